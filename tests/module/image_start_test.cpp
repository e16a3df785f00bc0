#include "module/memory_module.h"

#include "support/pe_builder/fake_module_platform.h"
#include "support/pe_builder/pe_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What the loader does to start an image and what it keeps for it: the thread-storage slot and
// callbacks, page protection, the libraries it loaded, forwarded and ordinal exports, and the
// data directories an image really has.
namespace {

using module::MemoryModule;
using module::PageAccess;
using support::FakeModulePlatform;
using support::PeBuilder;
using support::PeImage;
using support::ReadBlock32;

// A DLL with code, data and a thread-storage directory with two callbacks.
struct ThreadStorageDll
{
    PeBuilder builder;
    std::uint32_t code = 0;
    std::uint32_t data = 0;

    ThreadStorageDll()
    {
        code = builder.AddSection(".text", text::Bytes(0x40, 0xC3), 0, PeBuilder::kCode);
        data = builder.AddSection(".data", text::Bytes(0x20, 0));
        builder.SetThreadStorage(data + 8, {code + 0x10, code + 0x20});
        builder.SetEntryPoint(code + 0x30);
    }
};

class ImageStartTest : public ::testing::Test
{
protected:
    FakeModulePlatform platform;
    MemoryModule loader{platform};
};

TEST_F(ImageStartTest, TheThreadSlotIsSetAndCallbacksRunBeforeTheEntryAndAtDetach)
{
    ThreadStorageDll dll;
    platform.RefusePreferredAddress(true); // the directory's addresses are relocated first
    ASSERT_TRUE(loader.LoadFromMemory(dll.builder.Build().bytes));
    std::uint32_t base = loader.GetImageBase();
    ASSERT_EQ(platform.threadSlots, std::vector<std::uint32_t>{40});
    EXPECT_EQ(ReadBlock32(base + dll.data + 8), 40u);

    using Call = FakeModulePlatform::EntryCall;
    auto calls = [&](std::uint32_t reason) {
        return std::vector<std::pair<std::uint32_t, std::uint32_t>>{
            {base + dll.code + 0x10, reason}, {base + dll.code + 0x20, reason}, {base + dll.code + 0x30, reason}};
    };
    auto seen = [&] {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        for (const Call& call : platform.entryCalls) {
            EXPECT_EQ(call.moduleHandle, base);
            EXPECT_EQ(call.reserved, 0u);
            out.emplace_back(call.address, call.reason);
        }
        return out;
    };
    EXPECT_EQ(seen(), calls(module::DLL_PROCESS_ATTACH));
    EXPECT_TRUE(platform.threadSlotReleases.empty());

    platform.entryCalls.clear();
    loader.Unload();
    EXPECT_EQ(seen(), calls(module::DLL_PROCESS_DETACH));
    EXPECT_EQ(platform.threadSlotReleases, std::vector<std::uint32_t>{40});
}

TEST_F(ImageStartTest, AnImageThatIsNoDllHasNoCodeCalled)
{
    ThreadStorageDll exe;
    exe.builder.SetCharacteristics(module::IMAGE_FILE_EXECUTABLE_IMAGE | module::IMAGE_FILE_32BIT_MACHINE);
    ASSERT_TRUE(loader.LoadFromMemory(exe.builder.Build().bytes));
    EXPECT_EQ(ReadBlock32(loader.GetImageBase() + exe.data + 8), 40u) << "its slot is still given";
    loader.Unload();
    EXPECT_TRUE(platform.entryCalls.empty());
    EXPECT_EQ(platform.threadSlotReleases, std::vector<std::uint32_t>{40});
}

TEST_F(ImageStartTest, ThreadStorageThatCannotBeGivenRefusesTheImage)
{
    struct Case
    {
        const char* name;
        void (*setUp)(FakeModulePlatform&, PeImage&);
    };
    const Case cases[] = {
        {"no slot left", [](FakeModulePlatform& p, PeImage&) { p.RefuseThreadSlots(true); }},
        {"callbacks that cannot run",
         [](FakeModulePlatform& p, PeImage&) {
             p.SetEntryPointAnswer(FakeModulePlatform::EntryPointAnswer::CannotRun);
         }},
        {"index variable outside the image",
         [](FakeModulePlatform&, PeImage& i) {
             i.Write32AtRva(i.tlsDirectoryRva + offsetof(module::IMAGE_TLS_DIRECTORY32, AddressOfIndex), 0x7FFF0000);
         }},
        {"callback array outside the image",
         [](FakeModulePlatform&, PeImage& i) {
             i.Write32AtRva(i.tlsDirectoryRva + offsetof(module::IMAGE_TLS_DIRECTORY32, AddressOfCallBacks),
                            0x0FFF0000);
         }},
        {"a callback outside the image",
         [](FakeModulePlatform&, PeImage& i) {
             i.Write32AtRva(i.tlsDirectoryRva + sizeof(module::IMAGE_TLS_DIRECTORY32) + 4, 0x20000000);
         }},
        {"directory outside the image",
         [](FakeModulePlatform&, PeImage& i) {
             i.Write32(i.DataDirectoryOffset(module::IMAGE_DIRECTORY_ENTRY_TLS), 0x7FFF0000);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeModulePlatform fresh;
        ThreadStorageDll dll;
        PeImage image = dll.builder.Build();
        c.setUp(fresh, image);
        MemoryModule module(fresh);
        EXPECT_FALSE(module.LoadFromMemory(image.bytes));
        EXPECT_EQ(fresh.LiveBlocks(), 0u);
        EXPECT_EQ(fresh.threadSlotReleases, fresh.threadSlots) << "a slot taken is given back";
        for (const auto& call : fresh.entryCalls) {
            EXPECT_NE(call.address - call.moduleHandle, dll.code + 0x30) << "the entry point never runs";
        }
    }
}

TEST_F(ImageStartTest, EachPageGetsTheAccessOfItsSectionsAndTheCodeIsFlushed)
{
    PeBuilder builder;
    std::uint32_t code = builder.AddSection(".text", text::Bytes(0x1800, 0xC3), 0, PeBuilder::kCode);
    std::uint32_t rdata = builder.AddSection(".rdata", text::Bytes(0x10, 1), 0,
                                             module::IMAGE_SCN_CNT_INITIALIZED_DATA | module::IMAGE_SCN_MEM_READ);
    std::uint32_t data = builder.AddSection(".data", text::Bytes(0x10, 2), 0x3000);
    builder.AddPointer(data, code);
    PeImage image = builder.Build();
    ASSERT_TRUE(loader.LoadFromMemory(image.bytes));
    std::uint32_t base = loader.GetImageBase();

    const PageAccess readOnly{true, false, false};
    const PageAccess readExecute{true, false, true};
    const PageAccess readWrite{true, true, false};
    std::uint32_t relocEnd = image.relocationDirectoryRva + 0x1000;
    std::vector<FakeModulePlatform::Protection> want = {
        {base, 0x1000, readOnly},                                // the headers
        {base + code, 0x2000, readExecute},                      // code over two pages
        {base + rdata, 0x1000, readOnly},                        // read-only data
        {base + data, 0x3000, readWrite},                        // data and its zero fill
        {base + image.relocationDirectoryRva, 0x1000, readOnly}, // relocations
    };
    ASSERT_EQ(platform.protections.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(platform.protections[i].address, want[i].address);
        EXPECT_EQ(platform.protections[i].size, want[i].size);
        EXPECT_EQ(platform.protections[i].access, want[i].access);
    }
    EXPECT_EQ(platform.flushes, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{base, relocEnd}}));
    ASSERT_EQ(platform.entryCalls.size(), 0u);

    FakeModulePlatform refusing;
    refusing.RefuseProtection(true);
    MemoryModule module(refusing);
    EXPECT_FALSE(module.LoadFromMemory(image.bytes));
    EXPECT_EQ(refusing.LiveBlocks(), 0u);
}

TEST_F(ImageStartTest, ASharedPageGetsWhatAnySectionOnItAsksFor)
{
    PeBuilder builder;
    builder.SetSectionAlignment(0x200).SetFileAlignment(0x200);
    builder.AddSection(".text", text::Bytes(0x100, 0xC3), 0, PeBuilder::kCode);
    builder.AddSection(".data", text::Bytes(0x100, 2));
    ASSERT_TRUE(loader.LoadFromMemory(builder.Build().bytes));
    ASSERT_EQ(platform.protections.size(), 2u);
    EXPECT_EQ(platform.protections[0].address, loader.GetImageBase());
    EXPECT_EQ(platform.protections[0].access, (PageAccess{true, false, false})) << "the headers";
    EXPECT_EQ(platform.protections[1].address, loader.GetImageBase() + 0x1000);
    EXPECT_EQ(platform.protections[1].size, 0x400u) << "up to the end of the block";
    EXPECT_EQ(platform.protections[1].access, (PageAccess{true, true, true})) << "code and data on one page";
}

TEST_F(ImageStartTest, LibrariesLoadedForTheImageAreFreedWhenItIsUnloaded)
{
    ThreadStorageDll dll;
    dll.builder.AddImport("user32.dll", "MessageBeep");
    dll.builder.AddImport("gdi32.dll", "GetStockObject");
    dll.builder.AddImport("ws2_32.dll", "htonl");
    platform.AddLibrary("user32.dll", 0x72000000, true); // already loaded: not ours to free
    platform.AddProcedure("user32.dll", "MessageBeep", 0x72000010);
    platform.AddLibrary("gdi32.dll", 0x73000000);
    platform.AddProcedure("gdi32.dll", "GetStockObject", 0x73000010);
    platform.AddLibrary("ws2_32.dll", 0x74000000);
    platform.AddProcedure("ws2_32.dll", "htonl", 0x74000010);
    ASSERT_TRUE(loader.LoadFromMemory(dll.builder.Build().bytes));
    std::unique_ptr<MemoryModule> clone = loader.Clone();

    loader.Unload();
    EXPECT_TRUE(platform.libraryFrees.empty()) << "the clone still holds the image";
    clone->Unload();
    EXPECT_EQ(platform.libraryFrees, (std::vector<std::uint32_t>{0x74000000, 0x73000000}));
}

TEST_F(ImageStartTest, AForwardedExportIsResolvedThroughThePlatform)
{
    PeBuilder builder;
    std::uint32_t code = builder.AddSection(".text", text::Bytes(0x40, 0xC3), 0, PeBuilder::kCode);
    builder.AddExport("Own", code);
    builder.AddForwardedExport("ByName", "OTHER.Function");
    builder.AddForwardedExport("ByOrdinal", "OTHER.#5");
    builder.AddForwardedExport("Loaded", "KERNEL32.GetTickCount");
    builder.AddForwardedExport("Missing", "NOWHERE.Function");
    builder.AddForwardedExport("NoDot", "Function");
    builder.AddForwardedExport("BadOrdinal", "OTHER.#5x");
    builder.AddForwardedExport("HugeOrdinal", "OTHER.#65536");
    platform.AddLibrary("other.dll", 0x75000000);
    platform.AddProcedure("other.dll", "Function", 0x75000100);
    platform.AddProcedureByOrdinal("other.dll", 5, 0x75000500);
    platform.AddLibrary("kernel32.dll", 0x76000000, true);
    platform.AddProcedure("kernel32.dll", "GetTickCount", 0x76000200);
    ASSERT_TRUE(loader.LoadFromMemory(builder.Build().bytes));

    struct Case
    {
        const char* name;
        std::uint32_t want;
    };
    const Case cases[] = {
        {"Own", loader.GetImageBase() + code},
        {"ByName", 0x75000100},
        {"ByOrdinal", 0x75000500},
        {"Loaded", 0x76000200},
        {"Missing", 0},
        {"NoDot", 0},
        {"BadOrdinal", 0},
        {"HugeOrdinal", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loader.FindExport(c.name), c.want);
    }
    EXPECT_EQ(platform.moduleHandleQueries.front(), "OTHER.dll");
    loader.Unload();
    EXPECT_FALSE(platform.libraryFrees.empty());
    for (std::uint32_t freed : platform.libraryFrees) {
        EXPECT_EQ(freed, 0x75000000u) << "only the library loaded for a forwarder";
    }
}

TEST_F(ImageStartTest, ExportsAreFoundByOrdinalCountingTheBase)
{
    PeBuilder builder;
    std::uint32_t code = builder.AddSection(".text", text::Bytes(0x100, 0xC3), 0, PeBuilder::kCode);
    const char* names[] = {"Zulu", "Alpha", "Mike"};
    for (std::uint32_t i = 0; i < 3; ++i) {
        builder.AddExport(names[i], code + 0x10 * i);
    }
    builder.AddForwardedExport("Forwarded", "OTHER.Function");
    builder.SetExportBase(7);
    PeImage image = builder.Build();
    // An address table entry of 0 is a hole in the ordinals.
    std::uint32_t functions = image.Read32(image.FileOffsetOf(image.exportDirectoryRva) +
                                           offsetof(module::IMAGE_EXPORT_DIRECTORY, AddressOfFunctions));
    image.Write32AtRva(functions + 4, 0);
    platform.AddLibrary("other.dll", 0x75000000);
    platform.AddProcedure("other.dll", "Function", 0x75000100);
    EXPECT_EQ(loader.FindExportByOrdinal(7), 0u) << "nothing loaded";
    ASSERT_TRUE(loader.LoadFromMemory(image.bytes));
    std::uint32_t base = loader.GetImageBase();

    struct Case
    {
        std::uint32_t ordinal;
        std::uint32_t want;
    };
    const Case cases[] = {{0, 0},           {6, 0},  {7, base + code}, {8, 0},         {9, base + code + 0x20},
                          {10, 0x75000100}, {11, 0}, {0x10007, 0},     {0xFFFFFFFF, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ordinal);
        EXPECT_EQ(loader.FindExportByOrdinal(c.ordinal), c.want);
    }
    EXPECT_EQ(loader.FindExport("Zulu"), base + code);
    EXPECT_EQ(loader.FindExport("Alpha"), 0u) << "its slot is empty";
}

TEST_F(ImageStartTest, DirectoriesAtOrPastTheirCountAreAbsent)
{
    struct Case
    {
        const char* name;
        std::uint32_t count;
        bool exports;
        bool imports;
        bool relocations;
    };
    const Case cases[] = {
        {"all sixteen", 16, true, true, true},
        {"only exports and imports", 2, true, true, false},
        {"only exports", 1, true, false, false},
        {"none", 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeBuilder builder;
        std::uint32_t code = builder.AddSection(".text", text::Bytes(0x40, 0xC3), 0, PeBuilder::kCode);
        std::uint32_t data = builder.AddSection(".data", text::Bytes(0x10, 0));
        builder.AddPointer(data, code);
        builder.AddExport("Alpha", code);
        builder.AddImport("user32.dll", "MessageBeep");
        builder.SetNumberOfRvaAndSizes(c.count);
        FakeModulePlatform fresh;
        fresh.ResolveEverything(true);
        fresh.RefusePreferredAddress(true);
        MemoryModule module(fresh);
        ASSERT_TRUE(module.LoadFromMemory(builder.Build().bytes));
        std::uint32_t base = module.GetImageBase();
        EXPECT_EQ(module.FindExport("Alpha") != 0, c.exports);
        EXPECT_EQ(!fresh.procedureQueries.empty(), c.imports);
        EXPECT_EQ(ReadBlock32(base + data) == base + code, c.relocations);
    }
}

// A name pointer that leads nowhere loses only its own name.
TEST_F(ImageStartTest, OneBadExportNamePointerCostsOnlyThatName)
{
    PeBuilder builder;
    std::uint32_t code = builder.AddSection(".text", text::Bytes(0x400, 0xC3), 0, PeBuilder::kCode);
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < 137; ++i) {
        names.push_back("Export" + std::to_string(1000 + i));
        builder.AddExport(names.back(), code + 4 * i);
    }
    PeImage image = builder.Build();
    std::uint32_t pointers = image.Read32(image.FileOffsetOf(image.exportDirectoryRva) +
                                          offsetof(module::IMAGE_EXPORT_DIRECTORY, AddressOfNames));
    image.Write32AtRva(pointers + 4 * 50, 0x7FFFFFF0);
    ASSERT_TRUE(loader.LoadFromMemory(image.bytes));

    int found = 0;
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        std::uint32_t want = i == 50 ? 0 : loader.GetImageBase() + code + 4 * i;
        EXPECT_EQ(loader.FindExport(names[i]), want);
        found += want != 0 ? 1 : 0;
    }
    EXPECT_EQ(found, 136);
}

} // namespace
