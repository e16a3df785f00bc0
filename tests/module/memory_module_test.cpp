#include "module/memory_module.h"

#include "support/pe_builder/fake_module_platform.h"
#include "support/pe_builder/pe_builder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using module::MemoryModule;
using support::FakeModulePlatform;
using support::PeBuilder;
using support::PeImage;
using support::ReadBlock32;

text::Bytes Filled(std::size_t size, std::uint8_t byte)
{
    return text::Bytes(size, byte);
}

// Exposes the load steps a test wants to drive one by one.
class SteppedModule : public MemoryModule
{
public:
    using MemoryModule::AlignUp;
    using MemoryModule::MemoryModule;
    using MemoryModule::ParseHeaders;
};

class MemoryModuleTest : public ::testing::Test
{
protected:
    FakeModulePlatform platform;
    MemoryModule loader{platform};
};

// A DLL with code, data, two exports, an entry point and a pointer that needs relocating.
struct SampleDll
{
    PeBuilder builder;
    std::uint32_t code = 0;
    std::uint32_t data = 0;

    SampleDll()
    {
        code = builder.AddSection(".text", Filled(0x40, 0xC3), 0, PeBuilder::kCode);
        data = builder.AddSection(".data", Filled(0x20, 0x11));
        builder.AddPointer(data, code + 0x10);
        builder.AddExport("Alpha", code);
        builder.AddExport("Beta", code + 0x20);
        builder.SetEntryPoint(code + 0x30);
    }
};

TEST_F(MemoryModuleTest, LoadsAValidDllAtItsPreferredBase)
{
    SampleDll dll;
    PeImage image = dll.builder.Build();

    ASSERT_TRUE(loader.LoadFromMemory(image.bytes));
    std::uint32_t base = loader.GetImageBase();
    EXPECT_EQ(base, image.imageBase);
    EXPECT_EQ(loader.GetEntryAddress(), base + dll.code + 0x30);
    EXPECT_EQ(loader.FindExport("Alpha"), base + dll.code);
    EXPECT_EQ(loader.FindExport("Beta"), base + dll.code + 0x20);
    EXPECT_EQ(*module::AddressToPointer(base + dll.code), 0xC3);
    EXPECT_EQ(std::memcmp(module::AddressToPointer(base), image.bytes.data(), 0x200), 0);
    EXPECT_EQ(loader.NtHeaders().OptionalHeader.ImageBase, image.imageBase);
    EXPECT_EQ(loader.Sections().size(), image.sections.size());
}

struct HeaderCase
{
    const char* name;
    void (*breakIt)(PeImage&);
};

TEST_F(MemoryModuleTest, EachFailedHeaderTestRefusesTheImage)
{
    const HeaderCase cases[] = {
        {"empty input", [](PeImage& image) { image.bytes.clear(); }},
        {"63 bytes", [](PeImage& image) { image.bytes.resize(63); }},
        {"e_magic not MZ", [](PeImage& image) { image.Write16(0, 0x4D5A); }},
        {"e_lfanew leaves 247 bytes",
         [](PeImage& image) { image.Write32(offsetof(module::IMAGE_DOS_HEADER, e_lfanew), image.bytes.size() - 247); }},
        {"e_lfanew with the top bit set", [](PeImage& image) { image.Write32(60, 0x80000080); }},
        {"Signature not PE", [](PeImage& image) { image.Write32(image.ntHeadersOffset, 0x00004551); }},
        {"no executable-image bit",
         [](PeImage& image) {
             image.Write16(image.FileHeaderOffset() + offsetof(module::IMAGE_FILE_HEADER, Characteristics),
                           module::IMAGE_FILE_DLL | module::IMAGE_FILE_32BIT_MACHINE);
         }},
        {"optional header of 240 bytes",
         [](PeImage& image) {
             image.Write16(image.FileHeaderOffset() + offsetof(module::IMAGE_FILE_HEADER, SizeOfOptionalHeader), 240);
         }},
        {"optional header of 0 bytes",
         [](PeImage& image) {
             image.Write16(image.FileHeaderOffset() + offsetof(module::IMAGE_FILE_HEADER, SizeOfOptionalHeader), 0);
         }},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeModulePlatform fresh;
        MemoryModule module(fresh);
        PeImage image = SampleDll().builder.Build();
        c.breakIt(image);
        EXPECT_FALSE(module.LoadFromMemory(image.bytes));
        EXPECT_EQ(module.GetImageBase(), 0u);
        EXPECT_TRUE(fresh.reservations.empty());
        EXPECT_EQ(module.DosHeader().e_magic, 0u) << "no image is described";
        EXPECT_EQ(module.NtHeaders().Signature, 0u);
        EXPECT_TRUE(module.Sections().empty());
    }
}

TEST_F(MemoryModuleTest, ParseHeadersRefusesANegativeCount)
{
    PeImage image = SampleDll().builder.Build();
    SteppedModule stepped(platform);
    EXPECT_TRUE(stepped.ParseHeaders(image.bytes.data(), static_cast<std::int32_t>(image.bytes.size())));
    EXPECT_FALSE(stepped.ParseHeaders(image.bytes.data(), -1));
    EXPECT_FALSE(stepped.ParseHeaders(nullptr, 0));
}

TEST_F(MemoryModuleTest, SectionEndingExactlyAtTheEndIsAcceptedAndOneBytePastIsNot)
{
    PeImage image = SampleDll().builder.Build();
    const PeImage::Section& last = image.sections.back();
    ASSERT_EQ(last.fileOffset + last.rawSize, image.bytes.size());
    {
        MemoryModule exact(platform);
        EXPECT_TRUE(exact.LoadFromMemory(image.bytes));
        exact.Unload();
    }
    image.bytes.pop_back();
    MemoryModule shortOne(platform);
    EXPECT_FALSE(shortOne.LoadFromMemory(image.bytes));
    EXPECT_EQ(platform.LiveBlocks(), 0u);
}

TEST_F(MemoryModuleTest, OnlyAnI386Pe32ImageIsLoaded)
{
    struct Case
    {
        const char* name;
        std::uint16_t machine;
        std::uint16_t magic;
        bool loads;
    };
    const Case cases[] = {
        {"i386, PE32", module::IMAGE_FILE_MACHINE_I386, module::IMAGE_NT_OPTIONAL_HDR32_MAGIC, true},
        {"x86-64", 0x8664, module::IMAGE_NT_OPTIONAL_HDR32_MAGIC, false},
        {"ARM Thumb-2", 0x01C4, module::IMAGE_NT_OPTIONAL_HDR32_MAGIC, false},
        {"no machine", 0, module::IMAGE_NT_OPTIONAL_HDR32_MAGIC, false},
        {"PE32+ magic", module::IMAGE_FILE_MACHINE_I386, 0x020B, false},
        {"ROM magic", module::IMAGE_FILE_MACHINE_I386, 0x0107, false},
        {"no magic", module::IMAGE_FILE_MACHINE_I386, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeModulePlatform fresh;
        SampleDll dll;
        dll.builder.SetMachine(c.machine);
        PeImage image = dll.builder.Build();
        image.Write16(image.OptionalHeaderOffset() + offsetof(module::IMAGE_OPTIONAL_HEADER32, Magic), c.magic);
        image.Write32(image.OptionalHeaderOffset() + offsetof(module::IMAGE_OPTIONAL_HEADER32, SizeOfImage), 0);
        MemoryModule module(fresh);
        EXPECT_EQ(module.LoadFromMemory(image.bytes), c.loads);
        EXPECT_EQ(fresh.reservations.empty(), !c.loads);
        EXPECT_EQ(module.NtHeaders().FileHeader.Machine, c.loads ? c.machine : 0) << "no image is described";
    }
}

TEST_F(MemoryModuleTest, BlockSizeComesFromSectionsNotFromSizeOfImage)
{
    PeBuilder builder;
    builder.SetCharacteristics(module::IMAGE_FILE_EXECUTABLE_IMAGE);
    builder.AddSection(".text", Filled(0x10, 0x90), 0, PeBuilder::kCode);
    std::uint32_t bss = builder.AddSection(".bss", Filled(0x10, 0x77), 0x2345);
    PeImage image = builder.Build();
    image.Write32(image.OptionalHeaderOffset() + offsetof(module::IMAGE_OPTIONAL_HEADER32, SizeOfImage), 0x1000);

    ASSERT_TRUE(loader.LoadFromMemory(image.bytes));
    ASSERT_EQ(platform.reservations.size(), 1u);
    EXPECT_EQ(platform.reservations[0].size, bss + 0x3000);
    const std::uint8_t* tail = module::AddressToPointer(loader.GetImageBase() + bss);
    EXPECT_EQ(tail[0x0F], 0x77);
    ASSERT_EQ(image.sections[1].rawSize, 0x200u);
    EXPECT_EQ(tail[0x200], 0) << "bytes past the raw data stay zero";
    EXPECT_EQ(tail[0x2344], 0);
}

TEST_F(MemoryModuleTest, AlignUpRoundsToAMultiple)
{
    SteppedModule stepped(platform);
    EXPECT_EQ(stepped.AlignUp(0x1234, 0x1000), 0x2000u);
    EXPECT_EQ(stepped.AlignUp(0x2000, 0x1000), 0x2000u);
    EXPECT_EQ(stepped.AlignUp(0, 0x1000), 0u);
    EXPECT_EQ(stepped.AlignUp(7, 3), 9u);
    EXPECT_EQ(stepped.AlignUp(0x200, 0), 0u);
}

TEST_F(MemoryModuleTest, ASectionAtRvaZeroOrInsideTheHeadersIsRefused)
{
    struct Case
    {
        const char* name;
        std::uint32_t rva; // of the second section; 0xFFFFFFFF: SizeOfHeaders minus one
        bool loads;
    };
    const Case cases[] = {
        {"at RVA 0", 0, false},
        {"over the DOS header", 0x10, false},
        {"on the last header byte", 0xFFFFFFFF, false},
        {"right after the headers", 0x2000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeBuilder builder;
        builder.SetCharacteristics(module::IMAGE_FILE_EXECUTABLE_IMAGE);
        builder.AddSection(".one", Filled(0x10, 0x01));
        builder.AddSection(".two", Filled(0x10, 0x02));
        builder.AddSection(".three", Filled(0x10, 0x03));
        PeImage image = builder.Build();
        std::uint32_t headers =
            image.Read32(image.OptionalHeaderOffset() + offsetof(module::IMAGE_OPTIONAL_HEADER32, SizeOfHeaders));
        std::uint32_t rva = c.rva == 0xFFFFFFFF ? headers - 1 : c.rva;
        image.Write32(image.SectionHeaderOffset(1) + offsetof(module::IMAGE_SECTION_HEADER, VirtualAddress), rva);
        FakeModulePlatform fresh;
        MemoryModule module(fresh);
        EXPECT_EQ(module.LoadFromMemory(image.bytes), c.loads);
        EXPECT_EQ(fresh.reservations.empty(), !c.loads);
        EXPECT_EQ(module.Sections().size(), c.loads ? 3u : 0u);
    }
}

TEST_F(MemoryModuleTest, RelocationsAtThePreferredBaseLeaveTheImageUnchanged)
{
    SampleDll dll;
    PeImage image = dll.builder.Build();

    ASSERT_TRUE(loader.LoadFromMemory(image.bytes));
    EXPECT_EQ(loader.GetImageBase(), image.imageBase);
    EXPECT_EQ(ReadBlock32(loader.GetImageBase() + dll.data), image.imageBase + dll.code + 0x10);
}

TEST_F(MemoryModuleTest, RelocationsAreWalkedEvenAtThePreferredBase)
{
    SampleDll dll;
    PeImage image = dll.builder.Build();
    image.Write32AtRva(image.relocationDirectoryRva, 0x7FFFF000); // a block far outside the image

    EXPECT_FALSE(loader.LoadFromMemory(image.bytes));
    ASSERT_EQ(platform.reservations.size(), 1u);
    EXPECT_EQ(platform.reservations[0].address, image.imageBase);
}

TEST_F(MemoryModuleTest, HighLowHighAndLowEntriesAreAppliedAndAbsoluteSkipped)
{
    PeBuilder builder;
    std::uint32_t code = builder.AddSection(".text", Filled(0x10, 0xC3), 0, PeBuilder::kCode);
    text::Bytes data(0x1010, 0);
    support::Put32(data, 4, 0x10001111);
    support::Put16(data, 8, 0x1000);  // the high half of 0x10000000
    support::Put16(data, 10, 0xFFF0); // a low half the delta's low half carries over
    std::uint32_t rva = builder.AddSection(".data", data);
    builder.AddPointer(rva, code);
    builder.AddRelocation(rva + 4, module::IMAGE_REL_BASED_ABSOLUTE);
    builder.AddRelocation(rva + 8, module::IMAGE_REL_BASED_HIGH);
    builder.AddRelocation(rva + 10, module::IMAGE_REL_BASED_LOW);
    builder.AddPointer(rva + 0x100C, code + 4); // in the next page: a second block
    PeImage image = builder.Build();
    platform.RefusePreferredAddress(true);

    ASSERT_TRUE(loader.LoadFromMemory(image.bytes));
    std::uint32_t base = loader.GetImageBase();
    ASSERT_NE(base, image.imageBase);
    std::uint32_t delta = base - image.imageBase;
    EXPECT_EQ(ReadBlock32(base + rva), base + code);
    EXPECT_EQ(ReadBlock32(base + rva + 4), 0x10001111u);
    std::uint16_t high = 0;
    std::uint16_t low = 0;
    std::memcpy(&high, module::AddressToPointer(base + rva + 8), 2);
    std::memcpy(&low, module::AddressToPointer(base + rva + 10), 2);
    EXPECT_EQ(high, static_cast<std::uint16_t>(0x1000 + (delta >> 16)));
    EXPECT_EQ(low, static_cast<std::uint16_t>(0xFFF0 + delta));
    EXPECT_EQ(ReadBlock32(base + rva + 0x100C), base + code + 4);
}

TEST_F(MemoryModuleTest, ARelocationTypeTheLoaderDoesNotKnowRefusesTheImage)
{
    for (std::uint16_t type : {4, 5, 6, 7, 8, 9, 10, 11, 15}) {
        SCOPED_TRACE(type);
        FakeModulePlatform fresh;
        SampleDll dll;
        dll.builder.AddRelocation(dll.data + 8, type);
        MemoryModule module(fresh);
        EXPECT_FALSE(module.LoadFromMemory(dll.builder.Build().bytes));
        EXPECT_EQ(fresh.LiveBlocks(), 0u);
        EXPECT_TRUE(fresh.entryCalls.empty());
    }
}

TEST_F(MemoryModuleTest, AnImageStrippedOfRelocationsLoadsOnlyAtItsPreferredBase)
{
    PeBuilder builder;
    builder.SetCharacteristics(module::IMAGE_FILE_EXECUTABLE_IMAGE | module::IMAGE_FILE_RELOCS_STRIPPED);
    builder.AddSection(".data", Filled(0x10, 0x01));
    PeImage image = builder.Build();
    {
        FakeModulePlatform fresh;
        MemoryModule module(fresh);
        ASSERT_TRUE(module.LoadFromMemory(image.bytes));
        EXPECT_EQ(module.GetImageBase(), image.imageBase);
    }
    platform.RefusePreferredAddress(true);
    EXPECT_FALSE(loader.LoadFromMemory(image.bytes));
    ASSERT_EQ(platform.reservations.size(), 1u) << "no second place is asked for";
    EXPECT_EQ(platform.reservations[0].preferred, image.imageBase);
}

TEST_F(MemoryModuleTest, ARelocationBlockRunningPastTheStatedSizeIsApplied)
{
    SampleDll dll;
    dll.builder.AddPointer(dll.data + 4, dll.code + 0x20);
    PeImage image = dll.builder.Build();
    // The directory claims only the block's header; the block itself holds both entries.
    image.Write32(image.DataDirectoryOffset(module::IMAGE_DIRECTORY_ENTRY_BASERELOC) + 4, 8);
    platform.RefusePreferredAddress(true);

    ASSERT_TRUE(loader.LoadFromMemory(image.bytes));
    std::uint32_t base = loader.GetImageBase();
    ASSERT_NE(base, image.imageBase);
    EXPECT_EQ(ReadBlock32(base + dll.data), base + dll.code + 0x10);
    EXPECT_EQ(ReadBlock32(base + dll.data + 4), base + dll.code + 0x20);
}

TEST_F(MemoryModuleTest, RelocationDeltaWrapsAround)
{
    SampleDll dll;
    dll.builder.SetImageBase(0xFFFF0000); // never obtainable: the block goes elsewhere, below it
    PeImage image = dll.builder.Build();

    ASSERT_TRUE(loader.LoadFromMemory(image.bytes));
    std::uint32_t base = loader.GetImageBase();
    EXPECT_EQ(ReadBlock32(base + dll.data), base + dll.code + 0x10);
}

TEST_F(MemoryModuleTest, ImageWithoutRelocationsIsMappedUnrelocatedElsewhere)
{
    PeBuilder builder;
    builder.SetCharacteristics(module::IMAGE_FILE_EXECUTABLE_IMAGE);
    text::Bytes data(0x10, 0);
    support::Put32(data, 0, 0x10001000);
    std::uint32_t rva = builder.AddSection(".data", data);
    PeImage image = builder.Build();
    platform.RefusePreferredAddress(true);

    ASSERT_TRUE(loader.LoadFromMemory(image.bytes));
    EXPECT_NE(loader.GetImageBase(), image.imageBase);
    EXPECT_EQ(ReadBlock32(loader.GetImageBase() + rva), 0x10001000u);
}

TEST_F(MemoryModuleTest, ImportsByNameSkipTheHintAndByOrdinalPassTheLow16Bits)
{
    SampleDll dll;
    dll.builder.AddImport("KERNEL32.dll", "Sleep", 0x4142);
    dll.builder.AddImportByOrdinal("WS2_32.dll", 0x00051234);
    PeImage image = dll.builder.Build();
    platform.AddLibrary("kernel32.dll", 0x70000000);
    platform.AddProcedure("kernel32.dll", "Sleep", 0x70001230);
    platform.AddLibrary("ws2_32.dll", 0x71000000);
    platform.AddProcedureByOrdinal("ws2_32.dll", 0x1234, 0x71004560);

    ASSERT_TRUE(loader.LoadFromMemory(image.bytes));
    ASSERT_EQ(platform.procedureQueries.size(), 2u);
    EXPECT_EQ(platform.procedureQueries[0].name, "Sleep");
    EXPECT_EQ(platform.procedureQueries[0].module, 0x70000000u);
    EXPECT_EQ(platform.procedureQueries[1].ordinal, std::optional<std::uint16_t>(0x1234));
    EXPECT_EQ(platform.procedureQueries[1].module, 0x71000000u);
    std::uint32_t base = loader.GetImageBase();
    EXPECT_EQ(ReadBlock32(base + image.imports[0].thunkRva), 0x70001230u);
    EXPECT_EQ(ReadBlock32(base + image.imports[1].thunkRva), 0x71004560u);
}

TEST_F(MemoryModuleTest, AnAlreadyLoadedLibraryIsNotLoadedAgain)
{
    SampleDll dll;
    dll.builder.AddImport("user32.dll", "MessageBeep");
    dll.builder.AddImport("gdi32.dll", "GetStockObject");
    PeImage image = dll.builder.Build();
    platform.AddLibrary("user32.dll", 0x72000000, true);
    platform.AddProcedure("user32.dll", "MessageBeep", 0x72000010);
    platform.AddLibrary("gdi32.dll", 0x73000000, false);
    platform.AddProcedure("gdi32.dll", "GetStockObject", 0x73000010);

    ASSERT_TRUE(loader.LoadFromMemory(image.bytes));
    EXPECT_EQ(platform.moduleHandleQueries, (std::vector<std::string>{"user32.dll", "gdi32.dll"}));
    EXPECT_EQ(platform.libraryLoads, std::vector<std::string>{"gdi32.dll"});
}

// A bound image keeps the addresses of an earlier binding in its address table; the names are
// only in the lookup table.
TEST_F(MemoryModuleTest, ABoundAddressTableIsRewrittenFromTheLookupTable)
{
    SampleDll dll;
    dll.builder.AddImport("user32.dll", "MessageBeep");
    dll.builder.AddImportByOrdinal("ws2_32.dll", 3);
    PeImage image = dll.builder.Build();
    for (const PeImage::Import& import : image.imports) {
        image.Write32AtRva(import.thunkRva, 0x7BC81234); // stale bound addresses
        image.Write32AtRva(import.descriptorRva + offsetof(module::IMAGE_IMPORT_DESCRIPTOR, TimeDateStamp), 0xFFFFFFFF);
    }
    platform.AddLibrary("user32.dll", 0x72000000, true);
    platform.AddProcedure("user32.dll", "MessageBeep", 0x72000010);
    platform.AddLibrary("ws2_32.dll", 0x71000000);
    platform.AddProcedureByOrdinal("ws2_32.dll", 3, 0x71000030);

    ASSERT_TRUE(loader.LoadFromMemory(image.bytes));
    std::uint32_t base = loader.GetImageBase();
    EXPECT_EQ(ReadBlock32(base + image.imports[0].thunkRva), 0x72000010u);
    EXPECT_EQ(ReadBlock32(base + image.imports[1].thunkRva), 0x71000030u);
}

TEST_F(MemoryModuleTest, WithoutALookupTableTheAddressTableSaysWhatToImport)
{
    SampleDll dll;
    dll.builder.AddImport("user32.dll", "MessageBeep");
    PeImage image = dll.builder.Build();
    image.Write32AtRva(image.imports[0].descriptorRva + offsetof(module::IMAGE_IMPORT_DESCRIPTOR, OriginalFirstThunk),
                       0);
    platform.AddLibrary("user32.dll", 0x72000000, true);
    platform.AddProcedure("user32.dll", "MessageBeep", 0x72000010);

    ASSERT_TRUE(loader.LoadFromMemory(image.bytes));
    EXPECT_EQ(ReadBlock32(loader.GetImageBase() + image.imports[0].thunkRva), 0x72000010u);
}

TEST_F(MemoryModuleTest, MissingLibraryOrProcedureReleasesTheBlock)
{
    struct Case
    {
        const char* name;
        bool knowsLibrary;
    };
    for (Case c : {Case{"library missing", false}, Case{"procedure missing", true}}) {
        SCOPED_TRACE(c.name);
        FakeModulePlatform fresh;
        if (c.knowsLibrary) {
            fresh.AddLibrary("user32.dll", 0x72000000);
        }
        SampleDll dll;
        dll.builder.AddImport("user32.dll", "MessageBeep");
        MemoryModule module(fresh);
        EXPECT_FALSE(module.LoadFromMemory(dll.builder.Build().bytes));
        EXPECT_EQ(module.GetImageBase(), 0u);
        EXPECT_EQ(fresh.LiveBlocks(), 0u);
        EXPECT_TRUE(fresh.entryCalls.empty());
        EXPECT_EQ(module.NtHeaders().OptionalHeader.ImageBase, 0u) << "no image is described after a failure";
        EXPECT_EQ(fresh.libraryFrees,
                  c.knowsLibrary ? std::vector<std::uint32_t>{0x72000000} : std::vector<std::uint32_t>{});
    }
}

TEST_F(MemoryModuleTest, EntryPointIsCalledWithTheImageBaseAndAttach)
{
    SampleDll dll;
    PeImage image = dll.builder.Build();

    ASSERT_TRUE(loader.LoadFromMemory(image.bytes));
    ASSERT_EQ(platform.entryCalls.size(), 1u);
    const auto& call = platform.entryCalls[0];
    EXPECT_EQ(call.address, loader.GetImageBase() + dll.code + 0x30);
    EXPECT_EQ(call.moduleHandle, loader.GetImageBase());
    EXPECT_EQ(call.reason, module::DLL_PROCESS_ATTACH);
    EXPECT_EQ(call.reserved, 0u);
}

TEST_F(MemoryModuleTest, EntryPointRefusalLeadsToExactlyOneDetach)
{
    SampleDll dll;
    PeImage image = dll.builder.Build();
    platform.SetEntryPointAnswer(FakeModulePlatform::EntryPointAnswer::Refuse);

    EXPECT_FALSE(loader.LoadFromMemory(image.bytes));
    ASSERT_EQ(platform.entryCalls.size(), 2u);
    EXPECT_EQ(platform.entryCalls[1].address, platform.entryCalls[0].address);
    EXPECT_EQ(platform.entryCalls[1].moduleHandle, platform.reservations[0].address);
    EXPECT_EQ(platform.entryCalls[0].moduleHandle, platform.reservations[0].address);
    EXPECT_EQ(platform.entryCalls[1].reason, module::DLL_PROCESS_DETACH);
    EXPECT_EQ(platform.entryCalls[1].reserved, 0u);
    EXPECT_EQ(loader.GetImageBase(), 0u);
    EXPECT_EQ(platform.LiveBlocks(), 0u);
}

TEST_F(MemoryModuleTest, AnEntryPointThatCannotRunFailsTheLoad)
{
    SampleDll dll;
    platform.SetEntryPointAnswer(FakeModulePlatform::EntryPointAnswer::CannotRun);

    EXPECT_FALSE(loader.LoadFromMemory(dll.builder.Build().bytes));
    EXPECT_EQ(platform.entryCalls.size(), 1u);
    EXPECT_EQ(platform.LiveBlocks(), 0u);
}

TEST_F(MemoryModuleTest, EntryPointIsCalledOnlyForADllWithAnEntry)
{
    struct Case
    {
        const char* name;
        std::uint16_t characteristics;
        std::uint32_t entry;
    };
    const Case cases[] = {
        {"executable, not a DLL", module::IMAGE_FILE_EXECUTABLE_IMAGE, 0x1030},
        {"DLL without entry point", module::IMAGE_FILE_EXECUTABLE_IMAGE | module::IMAGE_FILE_DLL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeModulePlatform fresh;
        fresh.SetEntryPointAnswer(FakeModulePlatform::EntryPointAnswer::Refuse);
        SampleDll dll;
        dll.builder.SetCharacteristics(c.characteristics).SetEntryPoint(c.entry);
        MemoryModule module(fresh);
        EXPECT_TRUE(module.LoadFromMemory(dll.builder.Build().bytes));
        module.Unload();
        EXPECT_TRUE(fresh.entryCalls.empty());
    }
}

TEST_F(MemoryModuleTest, FindExportComparesNamesExactly)
{
    SampleDll dll;
    dll.builder.AddExport("SkinH_AttachRes", dll.code + 0x08);
    ASSERT_TRUE(loader.LoadFromMemory(dll.builder.Build().bytes));
    std::uint32_t base = loader.GetImageBase();

    EXPECT_EQ(loader.FindExport("Alpha"), base + dll.code) << "the first name";
    EXPECT_EQ(loader.FindExport("SkinH_AttachRes"), base + dll.code + 0x08);
    for (const char* miss : {"skinh_attachres", "SKINH_ATTACHRES", "SkinH_AttachRe", "SkinH_AttachRes2", "", "Gamma"}) {
        SCOPED_TRACE(miss);
        EXPECT_EQ(loader.FindExport(miss), 0u);
    }
}

TEST_F(MemoryModuleTest, NameOrdinalsOutOfOrderStillFindEachFunction)
{
    PeBuilder builder;
    std::uint32_t code = builder.AddSection(".text", Filled(0x100, 0xC3), 0, PeBuilder::kCode);
    const char* names[] = {"Zulu", "Alpha", "Mike", "Bravo", "Yankee"};
    for (std::uint32_t i = 0; i < 5; ++i) {
        builder.AddExport(names[i], code + 0x10 * i);
    }
    builder.SetExportBase(7); // the base is not subtracted from the name ordinals
    PeImage image = builder.Build();
    ASSERT_TRUE(loader.LoadFromMemory(image.bytes));

    for (std::uint32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(loader.FindExport(names[i]), loader.GetImageBase() + code + 0x10 * i);
    }
}

TEST_F(MemoryModuleTest, FindExportGivesZeroWhenThereIsNothingToSearch)
{
    EXPECT_EQ(loader.FindExport("Alpha"), 0u) << "nothing loaded";

    PeBuilder builder;
    builder.AddSection(".text", Filled(0x10, 0xC3), 0, PeBuilder::kCode);
    ASSERT_TRUE(loader.LoadFromMemory(builder.Build().bytes));
    EXPECT_EQ(loader.FindExport("Alpha"), 0u) << "no export directory";
}

TEST_F(MemoryModuleTest, AForwardedExportWhoseLibraryIsMissingGivesZero)
{
    SampleDll dll;
    dll.builder.AddForwardedExport("Forwarded", "OTHER.Function");
    ASSERT_TRUE(loader.LoadFromMemory(dll.builder.Build().bytes));

    EXPECT_EQ(loader.FindExport("Forwarded"), 0u);
    EXPECT_EQ(loader.FindExport("Beta"), loader.GetImageBase() + dll.code + 0x20);
}

// Linkers store a forwarder's text right before its name, so the names after it do not follow
// the previous name's end.
TEST_F(MemoryModuleTest, ExportsAfterAForwarderKeepTheirOwnAddresses)
{
    PeBuilder builder;
    std::uint32_t code = builder.AddSection(".text", Filled(0x40, 0xC3), 0, PeBuilder::kCode);
    builder.AddExport("Start", code);
    builder.AddForwardedExport("Ticks", "KERNEL32.GetTickCount");
    builder.AddExport("alpha", code + 0x10);
    builder.AddExport("beta", code + 0x20);
    ASSERT_TRUE(loader.LoadFromMemory(builder.Build().bytes));
    std::uint32_t base = loader.GetImageBase();

    struct Case
    {
        const char* name;
        std::uint32_t want;
    };
    const Case cases[] = {
        {"Start", base + code}, {"Ticks", 0}, {"alpha", base + code + 0x10}, {"beta", base + code + 0x20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loader.FindExport(c.name), c.want);
    }
    EXPECT_EQ(loader.FindExport("KERNEL32.GetTickCount"), 0u) << "a forwarder text is not a name";
}

TEST_F(MemoryModuleTest, ASecondLoadIsRefusedAndLeavesTheFirstInPlace)
{
    SampleDll first;
    ASSERT_TRUE(loader.LoadFromMemory(first.builder.Build().bytes));
    std::uint32_t base = loader.GetImageBase();

    PeBuilder other;
    std::uint32_t code = other.AddSection(".text", Filled(0x10, 0x90), 0, PeBuilder::kCode);
    other.AddExport("Other", code);
    EXPECT_FALSE(loader.LoadFromMemory(other.Build().bytes));
    EXPECT_EQ(loader.GetImageBase(), base);
    EXPECT_EQ(loader.FindExport("Alpha"), base + first.code);
    EXPECT_EQ(loader.FindExport("Other"), 0u);
    EXPECT_EQ(platform.reservations.size(), 1u);
    EXPECT_EQ(platform.entryCalls.size(), 1u);
}

TEST_F(MemoryModuleTest, UnloadDetachesReleasesAndAllowsAReload)
{
    loader.Unload();
    EXPECT_TRUE(platform.entryCalls.empty()) << "unloading nothing does nothing";
    EXPECT_TRUE(platform.releases.empty());

    SampleDll dll;
    PeImage image = dll.builder.Build();
    ASSERT_TRUE(loader.LoadFromMemory(image.bytes));
    std::uint32_t base = loader.GetImageBase();
    loader.Unload();

    ASSERT_EQ(platform.entryCalls.size(), 2u);
    EXPECT_EQ(platform.entryCalls[1].address, base + dll.code + 0x30);
    EXPECT_EQ(platform.entryCalls[1].reason, module::DLL_PROCESS_DETACH);
    EXPECT_EQ(platform.releases, std::vector<std::uint32_t>{base});
    EXPECT_EQ(platform.LiveBlocks(), 0u);
    EXPECT_EQ(loader.GetImageBase(), 0u);
    EXPECT_EQ(loader.GetEntryAddress(), 0u);
    EXPECT_EQ(loader.FindExport("Alpha"), 0u);

    ASSERT_TRUE(loader.LoadFromMemory(image.bytes));
    EXPECT_EQ(loader.FindExport("Alpha"), loader.GetImageBase() + dll.code);
}

TEST_F(MemoryModuleTest, ACloneSharesTheImageUntilTheLastHolderUnloads)
{
    SampleDll dll;
    ASSERT_TRUE(loader.LoadFromMemory(dll.builder.Build().bytes));
    std::unique_ptr<MemoryModule> clone = loader.Clone();
    EXPECT_EQ(clone->GetImageBase(), loader.GetImageBase());
    EXPECT_EQ(clone->FindExport("Beta"), loader.FindExport("Beta"));

    loader.Unload();
    EXPECT_EQ(platform.LiveBlocks(), 1u);
    EXPECT_EQ(platform.entryCalls.size(), 1u) << "the image is still held: no detach yet";
    EXPECT_EQ(clone->FindExport("Beta"), clone->GetImageBase() + dll.code + 0x20);

    clone->Unload();
    EXPECT_EQ(platform.LiveBlocks(), 0u);
    ASSERT_EQ(platform.entryCalls.size(), 2u);
    EXPECT_EQ(platform.entryCalls[1].reason, module::DLL_PROCESS_DETACH);
}

TEST_F(MemoryModuleTest, DestroyingALoadedModuleRunsNoImageCode)
{
    SampleDll dll;
    {
        MemoryModule module(platform);
        ASSERT_TRUE(module.LoadFromMemory(dll.builder.Build().bytes));
        module.ReleaseMembers();
        EXPECT_EQ(module.NtHeaders().Signature, 0u);
        EXPECT_TRUE(module.Sections().empty());
    }
    EXPECT_EQ(platform.entryCalls.size(), 1u);
    EXPECT_EQ(platform.LiveBlocks(), 1u) << "a started image stays mapped to the end of the process";
    EXPECT_TRUE(platform.libraryFrees.empty());

    PeBuilder inert;
    inert.AddSection(".text", Filled(0x10, 0xC3), 0, PeBuilder::kCode);
    {
        MemoryModule module(platform);
        ASSERT_TRUE(module.LoadFromMemory(inert.Build().bytes));
    }
    EXPECT_EQ(platform.LiveBlocks(), 1u) << "an image that never ran is released";
}

TEST_F(MemoryModuleTest, NoBlockAtEitherAddressFailsTheLoad)
{
    platform.RefuseEveryBlock(true);
    EXPECT_FALSE(loader.LoadFromMemory(SampleDll().builder.Build().bytes));
    ASSERT_EQ(platform.reservations.size(), 2u);
    EXPECT_EQ(platform.reservations[0].preferred, 0x10000000u);
    EXPECT_EQ(platform.reservations[1].preferred, 0u);
}

} // namespace
