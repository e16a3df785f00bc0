#include "module/memory_module.h"
#include "module/module_platform.h"

#include "support/pe_builder/pe_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using support::PeBuilder;

// Whether the mapping holding `address` may run code, from the kernel's view of the process.
bool ExecutableAt(std::uint32_t address)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        char permissions[5] = {};
        if (std::sscanf(line.c_str(), "%" SCNx64 "-%" SCNx64 " %4s", &start, &end, permissions) == 3 &&
            address >= start && address < end) {
            return permissions[2] == 'x';
        }
    }
    ADD_FAILURE() << "no mapping at " << address;
    return false;
}

class LinuxPlatformTest : public ::testing::Test
{
protected:
    std::unique_ptr<module::ModulePlatform> platform = module::CreateDefaultModulePlatform();
};

TEST_F(LinuxPlatformTest, BlocksAreZeroFilledAndBelow4GiB)
{
    constexpr std::uint32_t kSize = 0x30000;
    std::uint32_t anywhere = platform->ReserveBlock(0, kSize);
    ASSERT_NE(anywhere, 0u);
    EXPECT_LE(std::uint64_t{anywhere} + kSize, 0x100000000ULL);
    const std::uint8_t* bytes = module::AddressToPointer(anywhere);
    EXPECT_TRUE(std::all_of(bytes, bytes + kSize, [](std::uint8_t b) { return b == 0; }));
    module::AddressToPointer(anywhere)[kSize - 1] = 0x5A; // writable to its last byte
    platform->ReleaseBlock(anywhere, kSize);
}

TEST_F(LinuxPlatformTest, APreferredAddressIsTakenOnlyWhenFree)
{
    constexpr std::uint32_t kPreferred = 0x30000000;
    constexpr std::uint32_t kSize = 0x10000;
    std::uint32_t first = platform->ReserveBlock(kPreferred, kSize);
    ASSERT_EQ(first, kPreferred);
    EXPECT_EQ(platform->ReserveBlock(kPreferred, kSize), 0u) << "an existing mapping is never replaced";
    EXPECT_EQ(platform->ReserveBlock(kPreferred + 0x123, kSize), 0u) << "not a page boundary";
    EXPECT_EQ(platform->ReserveBlock(0xFFFF0000, 0x20000), 0u) << "would end past 4 GiB";
    EXPECT_EQ(platform->ReserveBlock(0, 0), 0u);
    platform->ReleaseBlock(first, kSize);
    std::uint32_t again = platform->ReserveBlock(kPreferred, kSize);
    EXPECT_EQ(again, kPreferred) << "free again after release";
    platform->ReleaseBlock(again, kSize);
}

TEST_F(LinuxPlatformTest, ThreadSlotsAreRealAndProtectionChangesNothing)
{
    std::optional<std::uint32_t> first = platform->AllocateThreadSlot();
    std::optional<std::uint32_t> second = platform->AllocateThreadSlot();
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    platform->ReleaseThreadSlot(*second);
    platform->ReleaseThreadSlot(*first);

    std::uint32_t block = platform->ReserveBlock(0, 0x1000);
    ASSERT_NE(block, 0u);
    EXPECT_TRUE(platform->ProtectPages(block, 0x1000, module::PageAccess{true, false, true}));
    EXPECT_FALSE(ExecutableAt(block));
    module::AddressToPointer(block)[0] = 1; // still writable
    platform->ReleaseBlock(block, 0x1000);
}

TEST_F(LinuxPlatformTest, NothingOfTheSystemIsThere)
{
    EXPECT_EQ(platform->GetModuleHandleA("kernel32.dll"), 0u);
    EXPECT_EQ(platform->LoadLibraryA("kernel32.dll"), 0u);
    EXPECT_EQ(platform->GetProcAddress(0x70000000, "Sleep"), 0u);
    EXPECT_EQ(platform->GetProcAddressByOrdinal(0x70000000, 1), 0u);
    EXPECT_FALSE(platform->CallEntryPoint(0x10001000, 0, 1, 0).has_value());
    EXPECT_FALSE(platform->CallExport(0x10001000, {}).has_value());
}

// Linux maps and relocates an image, then stops at the first step that would need Windows.
TEST_F(LinuxPlatformTest, LoadingFailsWhereTheSystemIsNeeded)
{
    struct Case
    {
        const char* name;
        bool imports;
        bool entryPoint;
        bool threadCallback;
        bool loads;
    };
    const Case cases[] = {
        {"imports", true, false, false, false},
        {"DLL entry point", false, true, false, false},
        {"thread-storage callback", false, false, true, false},
        {"neither: data only, with a thread slot", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeBuilder builder;
        std::uint32_t code = builder.AddSection(".text", text::Bytes(0x20, 0xC3), 0, PeBuilder::kCode);
        std::uint32_t data = builder.AddSection(".data", text::Bytes(8, 0));
        builder.AddPointer(data, code);
        builder.AddExport("SkinH_AttachRes", code);
        if (c.imports) {
            builder.AddImport("kernel32.dll", "Sleep");
        }
        if (c.entryPoint) {
            builder.SetEntryPoint(code + 0x10);
        }
        builder.SetThreadStorage(data + 4,
                                 c.threadCallback ? std::vector<std::uint32_t>{code} : std::vector<std::uint32_t>{});
        module::MemoryModule loader(*platform);
        EXPECT_EQ(loader.LoadFromMemory(builder.Build().bytes), c.loads);
        if (c.loads) {
            EXPECT_NE(loader.FindExport("SkinH_AttachRes"), 0u);
            EXPECT_LT(loader.GetImageBase(), 0xFFFFFFFFu);
            EXPECT_FALSE(ExecutableAt(loader.GetImageBase() + code)) << "never made executable";
            loader.Unload();
        } else {
            EXPECT_EQ(loader.GetImageBase(), 0u);
            EXPECT_EQ(loader.FindExport("SkinH_AttachRes"), 0u);
        }
    }
}

} // namespace
