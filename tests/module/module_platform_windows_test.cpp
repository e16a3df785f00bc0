#include "module/module_platform.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

// The Windows platform layer on its own: blocks, page protection, libraries, thread slots and
// calls into machine code written here.
namespace {

using module::PageAccess;

class WindowsPlatformTest : public ::testing::Test
{
protected:
    std::unique_ptr<module::ModulePlatform> platform = module::CreateDefaultModulePlatform();

    // A block holding `code`, made executable as the loader does it.
    std::uint32_t PlaceCode(const std::vector<std::uint8_t>& code)
    {
        std::uint32_t block = platform->ReserveBlock(0, 0x1000);
        EXPECT_NE(block, 0u);
        std::memcpy(module::AddressToPointer(block), code.data(), code.size());
        EXPECT_TRUE(platform->ProtectPages(block, 0x1000, PageAccess{true, false, true}));
        platform->FlushInstructionCache(block, 0x1000);
        blocks.push_back(block);
        return block;
    }

    void TearDown() override
    {
        for (std::uint32_t block : blocks) {
            platform->ReleaseBlock(block, 0x1000);
        }
    }

    std::vector<std::uint32_t> blocks;
};

DWORD ProtectionAt(std::uint32_t address)
{
    MEMORY_BASIC_INFORMATION info{};
    VirtualQuery(module::AddressToPointer(address), &info, sizeof(info));
    return info.Protect;
}

TEST_F(WindowsPlatformTest, BlocksAreZeroFilledAndTakeThePreferredAddressOnlyWhenFree)
{
    constexpr std::uint32_t kSize = 0x30000;
    std::uint32_t anywhere = platform->ReserveBlock(0, kSize);
    ASSERT_NE(anywhere, 0u);
    const std::uint8_t* bytes = module::AddressToPointer(anywhere);
    EXPECT_TRUE(std::all_of(bytes, bytes + kSize, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(ProtectionAt(anywhere), static_cast<DWORD>(PAGE_READWRITE));

    EXPECT_EQ(platform->ReserveBlock(anywhere, kSize), 0u) << "taken";
    EXPECT_EQ(platform->ReserveBlock(anywhere + 0x1000, 0x1000), 0u) << "inside a taken block";
    platform->ReleaseBlock(anywhere, kSize);
    EXPECT_EQ(platform->ReserveBlock(anywhere, kSize), anywhere) << "free again";
    platform->ReleaseBlock(anywhere, kSize);
    EXPECT_EQ(platform->ReserveBlock(anywhere + 0x1000, 0x1000), 0u) << "not on the allocation granularity";
    EXPECT_EQ(platform->ReserveBlock(0, 0), 0u);
}

TEST_F(WindowsPlatformTest, PagesGetTheAccessAskedFor)
{
    struct Case
    {
        const char* name;
        PageAccess access;
        DWORD protection;
    };
    const Case cases[] = {
        {"read", {true, false, false}, PAGE_READONLY},
        {"read, write", {true, true, false}, PAGE_READWRITE},
        {"write alone", {false, true, false}, PAGE_READWRITE},
        {"read, execute", {true, false, true}, PAGE_EXECUTE_READ},
        {"everything", {true, true, true}, PAGE_EXECUTE_READWRITE},
        {"execute alone", {false, false, true}, PAGE_EXECUTE},
        {"nothing", {false, false, false}, PAGE_NOACCESS},
    };
    std::uint32_t block = platform->ReserveBlock(0, 0x2000);
    ASSERT_NE(block, 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(platform->ProtectPages(block + 0x1000, 0x1000, c.access));
        EXPECT_EQ(ProtectionAt(block + 0x1000), c.protection);
        EXPECT_EQ(ProtectionAt(block), static_cast<DWORD>(PAGE_READWRITE)) << "the page before is untouched";
    }
    EXPECT_FALSE(platform->ProtectPages(0x00001000, 0x1000, PageAccess{true, false, false})) << "nothing there";
    platform->ReleaseBlock(block, 0x2000);
}

// Each callee takes its arguments from the stack and removes as many bytes as its `ret` says.
TEST_F(WindowsPlatformTest, CallsKeepTheStackWhateverTheCalleeRemoves)
{
    // mov eax, 42; ret
    std::uint32_t none = PlaceCode({0xB8, 0x2A, 0x00, 0x00, 0x00, 0xC3});
    // mov eax, [esp+4]; add eax, [esp+8]; ret 8
    std::uint32_t two = PlaceCode({0x8B, 0x44, 0x24, 0x04, 0x03, 0x44, 0x24, 0x08, 0xC2, 0x08, 0x00});
    // mov eax, [esp+40]; ret 40
    std::uint32_t ten = PlaceCode({0x8B, 0x44, 0x24, 0x28, 0xC2, 0x28, 0x00});
    // mov eax, [esp+8]; ret 16: one argument more than an entry point gets
    std::uint32_t greedy = PlaceCode({0x8B, 0x44, 0x24, 0x08, 0xC2, 0x10, 0x00});

    const std::array<std::uint32_t, 10> arguments{3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(platform->CallExport(none, arguments), std::optional<std::uint32_t>(42));
        EXPECT_EQ(platform->CallExport(two, arguments), std::optional<std::uint32_t>(7));
        EXPECT_EQ(platform->CallExport(ten, arguments), std::optional<std::uint32_t>(12));
        EXPECT_EQ(platform->CallEntryPoint(two, 0x10000000, 1, 0), std::optional<std::int32_t>(0x10000001));
        EXPECT_EQ(platform->CallEntryPoint(greedy, 0x10000000, 1, 0), std::optional<std::int32_t>(1));
    }
}

TEST_F(WindowsPlatformTest, LibrariesAndProceduresComeFromTheSystemLoader)
{
    std::uint32_t kernel32 = platform->GetModuleHandleA("kernel32.dll");
    ASSERT_NE(kernel32, 0u);
    EXPECT_EQ(platform->GetProcAddress(kernel32, "GetTickCount"),
              static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(
                  reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "GetTickCount")))));
    EXPECT_EQ(platform->GetProcAddress(kernel32, "NoSuchProcedure"), 0u);
    EXPECT_EQ(platform->GetModuleHandleA("no-such-library.dll"), 0u);
    EXPECT_EQ(platform->LoadLibraryA("no-such-library.dll"), 0u);

    std::uint32_t ws2 = platform->LoadLibraryA("ws2_32.dll");
    ASSERT_NE(ws2, 0u);
    EXPECT_EQ(platform->GetModuleHandleA("ws2_32.dll"), ws2);
    std::uint32_t htonlByName = platform->GetProcAddress(ws2, "htonl");
    EXPECT_NE(htonlByName, 0u);
    EXPECT_EQ(platform->GetProcAddressByOrdinal(ws2, 8), htonlByName);
    EXPECT_EQ(platform->GetProcAddressByOrdinal(ws2, 0), 0u);
    platform->FreeLibrary(ws2);
}

TEST_F(WindowsPlatformTest, ThreadSlotsAreTheProcessesOwn)
{
    std::optional<std::uint32_t> first = platform->AllocateThreadSlot();
    std::optional<std::uint32_t> second = platform->AllocateThreadSlot();
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    ASSERT_TRUE(TlsSetValue(*first, reinterpret_cast<void*>(0x1234)));
    EXPECT_EQ(TlsGetValue(*first), reinterpret_cast<void*>(0x1234));
    platform->ReleaseThreadSlot(*second);
    platform->ReleaseThreadSlot(*first);
}

} // namespace
