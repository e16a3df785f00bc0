#include "module/memory_module.h"
#include "module/skin.h"

#include "support/pe_builder/pe_builder.h"
#include "support/pe_builder/windows_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

// DLLs started from memory in a real 32-bit Windows process (under Wine): DLLs built from
// tests/data/module and the threads library of the MinGW-w64 runtime.
namespace {

using module::MemoryModule;
using support::ModuleEvent;
using support::PeBuilder;

text::Bytes ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return text::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class WindowsDllTest : public ::testing::Test
{
protected:
    void SetUp() override { support::TakeModuleEvents(); }

    // Calls an export with up to ten arguments, the rest zeros.
    std::uint32_t Call(std::uint32_t address, std::initializer_list<std::uint32_t> given = {})
    {
        std::array<std::uint32_t, 10> arguments{};
        std::copy(given.begin(), given.end(), arguments.begin());
        std::optional<std::uint32_t> result = platform->CallExport(address, arguments);
        EXPECT_TRUE(result.has_value());
        return result.value_or(0);
    }

    std::uint32_t Call(const MemoryModule& loaded, const char* name, std::initializer_list<std::uint32_t> given = {})
    {
        std::uint32_t address = loaded.FindExport(name);
        EXPECT_NE(address, 0u) << name;
        return address == 0 ? 0 : Call(address, given);
    }

    std::unique_ptr<module::ModulePlatform> platform = module::CreateDefaultModulePlatform();
    const text::Bytes started = ReadFile(QUVARIN_STARTED_DLL);
};

TEST_F(WindowsDllTest, DllMainAndTheCallbacksGetTheImageBaseAttachFirstAndDetachAtUnload)
{
    ASSERT_FALSE(started.empty());
    MemoryModule loader(*platform);
    ASSERT_TRUE(loader.LoadFromMemory(started));
    std::uint32_t base = loader.GetImageBase();
    ASSERT_NE(base, 0u);
    EXPECT_EQ(support::TakeModuleEvents(), (std::vector<ModuleEvent>{{"tls", base, module::DLL_PROCESS_ATTACH},
                                                                     {"main", base, module::DLL_PROCESS_ATTACH}}));

    loader.Unload();
    EXPECT_EQ(support::TakeModuleEvents(), (std::vector<ModuleEvent>{{"tls", base, module::DLL_PROCESS_DETACH},
                                                                     {"main", base, module::DLL_PROCESS_DETACH}}));
}

TEST_F(WindowsDllTest, ThreadDataIsKeptApartOnTwoThreads)
{
    MemoryModule loader(*platform);
    ASSERT_TRUE(loader.LoadFromMemory(started));
    std::uint32_t slot = Call(loader, "ThreadStorageIndex");
    EXPECT_NE(slot, 0u) << "the index variable was given a slot of its own";

    EXPECT_EQ(Call(loader, "ThreadValue"), 7u);
    Call(loader, "SetThreadValue", {11});
    std::uint32_t seenThere = 0;
    std::uint32_t afterWrite = 0;
    support::RunOnOtherThread([&] {
        seenThere = Call(loader, "ThreadValue");
        Call(loader, "SetThreadValue", {22});
        afterWrite = Call(loader, "ThreadValue");
    });
    EXPECT_EQ(seenThere, 7u) << "a new thread starts from the initial value";
    EXPECT_EQ(afterWrite, 22u);
    EXPECT_EQ(Call(loader, "ThreadValue"), 11u) << "the other thread's write stays there";

    MemoryModule second(*platform);
    ASSERT_TRUE(second.LoadFromMemory(started));
    EXPECT_NE(Call(second, "ThreadStorageIndex"), slot) << "each loaded image has its own slot";
    EXPECT_EQ(Call(second, "ThreadValue"), 7u);
    second.Unload();
    loader.Unload();
}

TEST_F(WindowsDllTest, ImportsByNameAndByOrdinalAreBoundToTheSystemLibraries)
{
    ASSERT_EQ(platform->GetModuleHandleA("ws2_32.dll"), 0u) << "nothing else holds it";
    MemoryModule loader(*platform);
    ASSERT_TRUE(loader.LoadFromMemory(started));
    EXPECT_NE(platform->GetModuleHandleA("ws2_32.dll"), 0u) << "loaded for the image";
    EXPECT_EQ(Call(loader, "SwapBytes", {0x01020304}), 0x04030201u) << "htonl, imported by ordinal 8";

    // kernel32 forwards EnterCriticalSection to ntdll; the system loader follows the forward.
    std::uint32_t kernel32 = platform->GetModuleHandleA("kernel32.dll");
    std::uint32_t ntdll = platform->GetModuleHandleA("ntdll.dll");
    std::uint32_t target = platform->GetProcAddress(ntdll, "RtlEnterCriticalSection");
    ASSERT_NE(target, 0u);
    ASSERT_EQ(platform->GetProcAddress(kernel32, "EnterCriticalSection"), target);
    EXPECT_EQ(Call(loader, "EnterCriticalSectionAddress"), target);
    loader.Unload();
    EXPECT_EQ(platform->GetModuleHandleA("ws2_32.dll"), 0u) << "and freed with it";
}

// The headers of an image file, read where the file has them.
struct ImageFile
{
    explicit ImageFile(const text::Bytes& bytes)
    {
        module::IMAGE_DOS_HEADER dos;
        std::memcpy(&dos, bytes.data(), sizeof(dos));
        std::memcpy(&nt, bytes.data() + dos.e_lfanew, sizeof(nt));
        sections.resize(nt.FileHeader.NumberOfSections);
        std::memcpy(sections.data(), bytes.data() + dos.e_lfanew + sizeof(nt),
                    sections.size() * sizeof(module::IMAGE_SECTION_HEADER));
    }

    std::size_t Offset(std::uint32_t rva) const
    {
        for (const auto& section : sections) {
            if (rva >= section.VirtualAddress && rva < section.VirtualAddress + section.SizeOfRawData) {
                return section.PointerToRawData + (rva - section.VirtualAddress);
            }
        }
        throw std::out_of_range("no raw data at this address");
    }

    module::IMAGE_NT_HEADERS32 nt;
    std::vector<module::IMAGE_SECTION_HEADER> sections;
};

// A binder stored the addresses of its day in the address table; the names stand only in the
// lookup table, and the load binds again from them.
TEST_F(WindowsDllTest, ABoundImageIsBoundAgainFromItsLookupTable)
{
    text::Bytes bound = started;
    const ImageFile file(started);
    std::uint32_t importRva = file.nt.OptionalHeader.DataDirectory[module::IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    std::size_t stale = 0;
    for (std::size_t at = file.Offset(importRva);; at += sizeof(module::IMAGE_IMPORT_DESCRIPTOR)) {
        module::IMAGE_IMPORT_DESCRIPTOR descriptor;
        std::memcpy(&descriptor, bound.data() + at, sizeof(descriptor));
        if (descriptor.FirstThunk == 0) {
            break;
        }
        ASSERT_NE(descriptor.OriginalFirstThunk, 0u);
        descriptor.TimeDateStamp = 0xFFFFFFFF;
        std::memcpy(bound.data() + at, &descriptor, sizeof(descriptor));
        for (std::size_t slot = file.Offset(descriptor.FirstThunk); support::Get32(bound, slot) != 0; slot += 4) {
            support::Put32(bound, slot, 0x7BC81000 + static_cast<std::uint32_t>(stale++ * 16));
        }
    }
    ASSERT_GT(stale, 10u);

    MemoryModule loader(*platform);
    ASSERT_TRUE(loader.LoadFromMemory(bound));
    EXPECT_EQ(Call(loader, "SwapBytes", {0x0A0B0C0D}), 0x0D0C0B0Au);
    EXPECT_EQ(Call(loader, "ThrowAndCatch", {41}), 42u);
    EXPECT_EQ(Call(loader, "ThreadValue"), 7u);
    loader.Unload();
}

TEST_F(WindowsDllTest, AForwardedExportIsResolvedThroughTheSystemLoader)
{
    MemoryModule loader(*platform);
    ASSERT_TRUE(loader.LoadFromMemory(ReadFile(QUVARIN_TEST_DATA "/module/forwarder.dll")));
    std::uint32_t ticks = loader.FindExport("Ticks"); // KERNEL32.GetTickCount
    EXPECT_EQ(ticks, platform->GetProcAddress(platform->GetModuleHandleA("kernel32.dll"), "GetTickCount"));
    ASSERT_NE(ticks, 0u);
    EXPECT_NE(Call(ticks), 0u);
    EXPECT_EQ(Call(loader, "alpha"), 2u);
    loader.Unload();
}

TEST_F(WindowsDllTest, ATakenPreferredBaseMovesTheImageAndItRunsRelocated)
{
    constexpr std::uint32_t kPreferred = 0x62000000;
    std::uint32_t squatter = platform->ReserveBlock(kPreferred, 0x10000);
    ASSERT_EQ(squatter, kPreferred);

    MemoryModule loader(*platform);
    ASSERT_TRUE(loader.LoadFromMemory(started));
    EXPECT_NE(loader.GetImageBase(), kPreferred);
    EXPECT_EQ(loader.NtHeaders().OptionalHeader.ImageBase, kPreferred);
    const char* word = reinterpret_cast<const char*>(module::AddressToPointer(Call(loader, "Word", {0})));
    EXPECT_STREQ(word, "relocated");
    EXPECT_STREQ(reinterpret_cast<const char*>(module::AddressToPointer(Call(loader, "Word", {1}))), "words");
    EXPECT_EQ(Call(loader, "ThrowAndCatch", {6}), 7u) << "the unwinder's tables were relocated too";
    loader.Unload();
    platform->ReleaseBlock(squatter, 0x10000);
}

// Code whose absolute addresses are split into halves: HIGH fixes the upper 16 bits, LOW the
// lower, HIGHLOW a whole 32-bit address.
TEST_F(WindowsDllTest, HighAndLowRelocationsFixCodeThatRuns)
{
    constexpr std::uint32_t kPreferred = 0x64000000;
    constexpr std::uint32_t kTargetOffset = 0x40;
    PeBuilder builder;
    builder.SetImageBase(kPreferred);
    text::Bytes code(0x60, 0xCC);
    std::uint32_t codeRva = 0x1000; // the first section's address with the default alignments
    std::uint32_t target = kPreferred + codeRva + kTargetOffset;
    // Halves: xor eax, eax; mov ax, HIGH; shl eax, 16; mov ax, LOW; ret
    const std::uint8_t halves[] = {0x31, 0xC0, 0x66, 0xB8, 0, 0, 0xC1, 0xE0, 0x10, 0x66, 0xB8, 0, 0, 0xC3};
    std::copy(std::begin(halves), std::end(halves), code.begin());
    support::Put16(code, 4, static_cast<std::uint16_t>(target >> 16));
    support::Put16(code, 11, static_cast<std::uint16_t>(target & 0xFFFF));
    // Whole: mov eax, imm32; ret
    const std::uint8_t whole[] = {0xB8, 0, 0, 0, 0, 0xC3};
    std::copy(std::begin(whole), std::end(whole), code.begin() + 0x20);
    support::Put32(code, 0x21, target);
    ASSERT_EQ(builder.AddSection(".text", code, 0, PeBuilder::kCode), codeRva);
    builder.AddRelocation(codeRva + 4, module::IMAGE_REL_BASED_HIGH);
    builder.AddRelocation(codeRva + 11, module::IMAGE_REL_BASED_LOW);
    builder.AddRelocation(codeRva + 0x21, module::IMAGE_REL_BASED_HIGHLOW);
    builder.AddExport("Halves", codeRva);
    builder.AddExport("Whole", codeRva + 0x20);
    const text::Bytes image = builder.Build().bytes;

    for (bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "preferred base taken" : "at the preferred base");
        std::uint32_t squatter = taken ? platform->ReserveBlock(kPreferred, 0x10000) : 0;
        ASSERT_EQ(squatter != 0, taken);
        MemoryModule loader(*platform);
        ASSERT_TRUE(loader.LoadFromMemory(image));
        std::uint32_t base = loader.GetImageBase();
        EXPECT_EQ(base == kPreferred, !taken);
        EXPECT_EQ(Call(loader, "Halves"), base + codeRva + kTargetOffset);
        EXPECT_EQ(Call(loader, "Whole"), base + codeRva + kTargetOffset);
        loader.Unload();
        if (squatter != 0) {
            platform->ReleaseBlock(squatter, 0x10000);
        }
    }
}

TEST_F(WindowsDllTest, AnExceptionIsThrownAndCaughtInsideTheDll)
{
    MemoryModule loader(*platform);
    ASSERT_TRUE(loader.LoadFromMemory(started));
    for (std::uint32_t value : {0u, 1u, 12345u}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(Call(loader, "ThrowAndCatch", {value}), value + 1);
    }
    EXPECT_EQ(Call(loader, "ThrowAndCatch", {0xFFFFFFFF}), 0xFFFFFFFFu) << "nothing thrown: -1";
    loader.Unload();
}

TEST_F(WindowsDllTest, ExportsAreFoundByOrdinalAsByName)
{
    MemoryModule loader(*platform);
    ASSERT_TRUE(loader.LoadFromMemory(started));
    struct Case
    {
        const char* name;
        std::uint32_t ordinal;
    };
    const Case cases[] = {{"ThreadValue", 3}, {"Word", 7}, {"SwapBytes", 8}, {"AddTwo", 12}, {"SumOfTen", 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(loader.FindExport(c.name), 0u);
        EXPECT_EQ(loader.FindExportByOrdinal(c.ordinal), loader.FindExport(c.name));
    }
    for (std::uint32_t missing : {0u, 1u, 2u, 6u, 11u, 14u, 0xFFFFu, 0x10003u}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(loader.FindExportByOrdinal(missing), 0u);
    }
    EXPECT_EQ(Call(loader.FindExportByOrdinal(12), {40, 2}), 42u);
    // A stdcall export of two or of ten arguments, called with ten, leaves the stack as it was.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Call(loader, "AddTwo", {1, 2, 99, 99}), 3u);
        EXPECT_EQ(Call(loader, "SumOfTen", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 55u);
    }
    loader.Unload();
}

std::uint32_t Fnv1a(const text::Bytes& bytes)
{
    std::uint32_t hash = 2166136261u;
    for (std::uint8_t byte : bytes) {
        hash = (hash ^ byte) * 16777619u;
    }
    return hash & 0x7FFFFFFF;
}

TEST_F(WindowsDllTest, TheSkinEntryGetsTheDataAndAttachSkinGivesItsAnswer)
{
    std::string sheet = std::string(module::kSkinBlobMagic) + "QWidget { color: #123456; }";
    sheet.resize(7265, '\0');
    const text::Bytes blob(sheet.begin(), sheet.end());

    module::Skin skin(*platform, ReadFile(QUVARIN_SKIN_SAMPLE_DLL));
    skin.SkinCreateHook();
    skin.SkinLoadHook();
    ASSERT_NE(skin.SkinModule(), nullptr);
    ASSERT_NE(skin.SkinModule()->GetImageBase(), 0u) << "the library started";
    bool styledByUs = false;
    std::uint32_t answer = skin.AttachSkin(blob, [&](std::string_view) { styledByUs = true; });
    EXPECT_EQ(answer, Fnv1a(blob)) << "the entry hashed the 7265 bytes at the address it was given";
    EXPECT_FALSE(styledByUs) << "the library, not the style sheet, has the skin";

    text::Bytes notOurs = blob;
    notOurs[1] = 'X';
    EXPECT_EQ(skin.AttachSkin(notOurs, nullptr), 0xFFFFFFFFu) << "its refusal is passed back unchanged";
    skin.SkinReleaseHook();
}

// libwinpthread-1.dll of the MinGW-w64 runtime, a DLL written elsewhere, started from memory.
TEST_F(WindowsDllTest, TheRuntimesThreadsLibraryRunsFromMemory)
{
    const text::Bytes image = ReadFile(QUVARIN_WINPTHREAD_DLL);
    ASSERT_FALSE(image.empty());
    MemoryModule loader(*platform);
    ASSERT_TRUE(loader.LoadFromMemory(image));

    std::uint32_t self = Call(loader, "pthread_self");
    EXPECT_NE(self, 0u);
    EXPECT_EQ(Call(loader, "pthread_self"), self) << "the same thread, the same handle";

    std::uint32_t mutex = 0; // pthread_mutex_t is one pointer-sized word
    auto at = [](auto& object) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&object)); };
    ASSERT_EQ(Call(loader, "pthread_mutex_init", {at(mutex), 0}), 0u);
    ASSERT_EQ(Call(loader, "pthread_mutex_lock", {at(mutex)}), 0u);
    EXPECT_NE(Call(loader, "pthread_mutex_trylock", {at(mutex)}), 0u) << "held: EBUSY";

    struct Work
    {
        std::uint32_t input;
        std::uint32_t output;
    };
    Work work{20, 0};
    // The start routine runs on the new thread: it doubles the input and returns its address.
    auto start = +[](void* argument) -> void* {
        auto* task = static_cast<Work*>(argument);
        task->output = task->input * 2 + 1;
        return argument;
    };
    std::uint32_t thread = 0;
    ASSERT_EQ(Call(loader, "pthread_create",
                   {at(thread), 0, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(start)), at(work)}),
              0u);
    std::uint32_t returned = 0;
    ASSERT_EQ(Call(loader, "pthread_join", {thread, at(returned)}), 0u);
    EXPECT_EQ(work.output, 41u);
    EXPECT_EQ(returned, at(work)) << "the routine's result came back through the join";
    EXPECT_NE(thread, self);

    EXPECT_EQ(Call(loader, "pthread_mutex_unlock", {at(mutex)}), 0u);
    EXPECT_EQ(Call(loader, "pthread_mutex_trylock", {at(mutex)}), 0u) << "free again";
    EXPECT_EQ(Call(loader, "pthread_mutex_unlock", {at(mutex)}), 0u);
    EXPECT_EQ(Call(loader, "pthread_mutex_destroy", {at(mutex)}), 0u);
    loader.Unload();
}

} // namespace
