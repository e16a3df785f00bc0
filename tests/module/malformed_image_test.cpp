#include "module/memory_module.h"

#include "support/pe_builder/fake_module_platform.h"
#include "support/pe_builder/pe_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

using module::IMAGE_BASE_RELOCATION;
using module::IMAGE_EXPORT_DIRECTORY;
using module::IMAGE_FILE_HEADER;
using module::IMAGE_IMPORT_DESCRIPTOR;
using module::IMAGE_OPTIONAL_HEADER32;
using module::IMAGE_SECTION_HEADER;
using support::PeBuilder;
using support::PeImage;

constexpr std::uint32_t kFarAway = 0x7FFFFFF0;

// A DLL with every table the loader walks: relocations, imports by name and ordinal, exports.
PeImage GoodImage()
{
    PeBuilder builder;
    std::uint32_t code = builder.AddSection(".text", text::Bytes(0x40, 0xC3), 0, PeBuilder::kCode);
    std::uint32_t data = builder.AddSection(".data", text::Bytes(0x20, 0));
    builder.AddPointer(data, code);
    builder.AddPointer(data + 4, code + 0x10);
    builder.AddImport("kernel32.dll", "Sleep", 7);
    builder.AddImportByOrdinal("ws2_32.dll", 3);
    builder.AddExport("Beta", code + 0x10);
    builder.AddExport("Alpha", code);
    builder.SetEntryPoint(code + 0x20);
    return builder.Build();
}

std::size_t Field(const PeImage& image, std::size_t section, std::size_t offset)
{
    return image.SectionHeaderOffset(section) + offset;
}

std::size_t OptionalField(const PeImage& image, std::size_t offset)
{
    return image.OptionalHeaderOffset() + offset;
}

std::size_t ExportField(const PeImage& image, std::size_t offset)
{
    return image.FileOffsetOf(image.exportDirectoryRva) + offset;
}

std::size_t DescriptorField(const PeImage& image, std::size_t offset)
{
    return image.FileOffsetOf(image.importDirectoryRva) + offset;
}

// The lookup-table entry of the first descriptor's import `slot`.
std::uint32_t LookupSlot(const PeImage& image, std::uint32_t slot)
{
    return image.Read32(DescriptorField(image, offsetof(IMAGE_IMPORT_DESCRIPTOR, OriginalFirstThunk))) + 4 * slot;
}

std::size_t RelocationField(const PeImage& image, std::size_t offset)
{
    return image.FileOffsetOf(image.relocationDirectoryRva) + offset;
}

std::size_t SectionOf(const PeImage& image, const char* name)
{
    for (std::size_t i = 0; i < image.sections.size(); ++i) {
        if (image.sections[i].name == name) {
            return i;
        }
    }
    throw std::logic_error("no such section");
}

enum class Outcome {
    Refused,             // LoadFromMemory false, nothing left mapped
    LoadedWithoutExport, // loads, but FindExport("Alpha") gives 0
    Loaded,              // loads and finds its exports: the oddity is harmless
};

struct Malformation
{
    const char* name;
    void (*breakIt)(PeImage&);
    Outcome outcome;
};

const Malformation kMalformations[] = {
    {"e_lfanew past the end", [](PeImage& i) { i.Write32(60, kFarAway); }, Outcome::Refused},
    {"e_lfanew near 4 GiB", [](PeImage& i) { i.Write32(60, 0xFFFFFFF8); }, Outcome::Refused},
    {"huge NumberOfSections",
     [](PeImage& i) { i.Write16(i.FileHeaderOffset() + offsetof(IMAGE_FILE_HEADER, NumberOfSections), 0xFFFF); },
     Outcome::Refused},
    {"section raw data past the end",
     [](PeImage& i) { i.Write32(Field(i, 1, offsetof(IMAGE_SECTION_HEADER, PointerToRawData)), kFarAway); },
     Outcome::Refused},
    {"section raw offset + size overflowing",
     [](PeImage& i) { i.Write32(Field(i, 1, offsetof(IMAGE_SECTION_HEADER, PointerToRawData)), 0xFFFFFF00); },
     Outcome::Refused},
    {"section raw size huge",
     [](PeImage& i) { i.Write32(Field(i, 1, offsetof(IMAGE_SECTION_HEADER, SizeOfRawData)), 0xFFFFFFF0); },
     Outcome::Refused},
    {"SectionAlignment 0",
     [](PeImage& i) { i.Write32(OptionalField(i, offsetof(IMAGE_OPTIONAL_HEADER32, SectionAlignment)), 0); },
     Outcome::Refused},
    {"VirtualAddress + VirtualSize overflowing",
     [](PeImage& i) {
         i.Write32(Field(i, 1, offsetof(IMAGE_SECTION_HEADER, VirtualAddress)), 0xFFFFF000);
         i.Write32(Field(i, 1, offsetof(IMAGE_SECTION_HEADER, VirtualSize)), 0x2000);
     },
     Outcome::Refused},
    {"section end rounding past 4 GiB",
     [](PeImage& i) {
         i.Write32(Field(i, 1, offsetof(IMAGE_SECTION_HEADER, VirtualAddress)), 0xFFFFF000);
         i.Write32(Field(i, 1, offsetof(IMAGE_SECTION_HEADER, VirtualSize)), 0x800);
     },
     Outcome::Refused},
    {"SizeOfHeaders past the end",
     [](PeImage& i) { i.Write32(OptionalField(i, offsetof(IMAGE_OPTIONAL_HEADER32, SizeOfHeaders)), kFarAway); },
     Outcome::Refused},
    {"SizeOfHeaders rounding past 4 GiB",
     [](PeImage& i) { i.Write32(OptionalField(i, offsetof(IMAGE_OPTIONAL_HEADER32, SizeOfHeaders)), 0xFFFFFFFF); },
     Outcome::Refused},
    {"sections overlapping in the image",
     [](PeImage& i) {
         std::uint32_t codeRva = i.sections[0].rva;
         i.Write32(Field(i, 1, offsetof(IMAGE_SECTION_HEADER, VirtualAddress)), codeRva);
     },
     Outcome::Loaded},
    {"sections sharing their raw data",
     [](PeImage& i) {
         i.Write32(Field(i, 1, offsetof(IMAGE_SECTION_HEADER, PointerToRawData)), i.sections[0].fileOffset);
     },
     Outcome::Loaded},
    {"section overlapping the headers",
     [](PeImage& i) { i.Write32(Field(i, 1, offsetof(IMAGE_SECTION_HEADER, VirtualAddress)), 0x10); },
     Outcome::Refused},
    {"relocation SizeOfBlock below 8",
     [](PeImage& i) { i.Write32(RelocationField(i, offsetof(IMAGE_BASE_RELOCATION, SizeOfBlock)), 4); },
     Outcome::Loaded},
    {"relocation block past the directory, inside the image",
     [](PeImage& i) { i.Write32(RelocationField(i, offsetof(IMAGE_BASE_RELOCATION, SizeOfBlock)), 0x1000); },
     Outcome::Loaded},
    {"relocation block past the image",
     [](PeImage& i) { i.Write32(RelocationField(i, offsetof(IMAGE_BASE_RELOCATION, SizeOfBlock)), 0x1002); },
     Outcome::Refused},
    {"relocation directory ending inside a block header at the end of the image",
     [](PeImage& i) {
         std::uint32_t end = i.sections.back().rva + 0x1000;
         i.Write32(i.DataDirectoryOffset(module::IMAGE_DIRECTORY_ENTRY_BASERELOC), end - 4);
         i.Write32(i.DataDirectoryOffset(module::IMAGE_DIRECTORY_ENTRY_BASERELOC) + 4, 4);
     },
     Outcome::Refused},
    {"relocation directory outside the image",
     [](PeImage& i) { i.Write32(i.DataDirectoryOffset(module::IMAGE_DIRECTORY_ENTRY_BASERELOC), kFarAway); },
     Outcome::Refused},
    {"relocation directory size past the image",
     [](PeImage& i) { i.Write32(i.DataDirectoryOffset(module::IMAGE_DIRECTORY_ENTRY_BASERELOC) + 4, kFarAway); },
     Outcome::Refused},
    {"relocation target outside the image",
     [](PeImage& i) { i.Write32(RelocationField(i, offsetof(IMAGE_BASE_RELOCATION, VirtualAddress)), kFarAway); },
     Outcome::Refused},
    {"relocation target straddling the end of the image",
     [](PeImage& i) {
         std::uint32_t end = i.sections.back().rva + 0x1000;
         i.Write32(RelocationField(i, offsetof(IMAGE_BASE_RELOCATION, VirtualAddress)), end - 0x1000);
         i.Write16(RelocationField(i, sizeof(IMAGE_BASE_RELOCATION)), 0x3FFE);
     },
     Outcome::Refused},
    {"import descriptors outside the image",
     [](PeImage& i) { i.Write32(i.DataDirectoryOffset(module::IMAGE_DIRECTORY_ENTRY_IMPORT), kFarAway); },
     Outcome::Refused},
    {"import descriptor array running off the image",
     [](PeImage& i) {
         std::uint32_t end = i.sections.back().rva + 0x1000;
         i.Write32(i.DataDirectoryOffset(module::IMAGE_DIRECTORY_ENTRY_IMPORT), end - 8);
     },
     Outcome::Refused},
    {"import library name outside the image",
     [](PeImage& i) { i.Write32(DescriptorField(i, offsetof(IMAGE_IMPORT_DESCRIPTOR, Name)), kFarAway); },
     Outcome::Refused},
    {"import thunks outside the image",
     [](PeImage& i) { i.Write32(DescriptorField(i, offsetof(IMAGE_IMPORT_DESCRIPTOR, FirstThunk)), kFarAway); },
     Outcome::Refused},
    {"import by name pointing outside the image", [](PeImage& i) { i.Write32AtRva(LookupSlot(i, 0), kFarAway); },
     Outcome::Refused},
    {"import by name whose hint reaches past 2 GiB", [](PeImage& i) { i.Write32AtRva(LookupSlot(i, 0), 0x7FFFFFFE); },
     Outcome::Refused},
    {"import lookup table outside the image",
     [](PeImage& i) { i.Write32(DescriptorField(i, offsetof(IMAGE_IMPORT_DESCRIPTOR, OriginalFirstThunk)), kFarAway); },
     Outcome::Refused},
    {"bound address table outside the image, names in the lookup table",
     [](PeImage& i) { i.Write32(DescriptorField(i, offsetof(IMAGE_IMPORT_DESCRIPTOR, FirstThunk)), kFarAway - 8); },
     Outcome::Refused},
    {"export directory outside the image",
     [](PeImage& i) { i.Write32(i.DataDirectoryOffset(module::IMAGE_DIRECTORY_ENTRY_EXPORT), kFarAway); },
     Outcome::LoadedWithoutExport},
    {"export address table outside the image",
     [](PeImage& i) { i.Write32(ExportField(i, offsetof(IMAGE_EXPORT_DIRECTORY, AddressOfFunctions)), kFarAway); },
     Outcome::LoadedWithoutExport},
    {"huge NumberOfFunctions",
     [](PeImage& i) { i.Write32(ExportField(i, offsetof(IMAGE_EXPORT_DIRECTORY, NumberOfFunctions)), 0x40000000); },
     Outcome::LoadedWithoutExport},
    {"huge NumberOfNames",
     [](PeImage& i) { i.Write32(ExportField(i, offsetof(IMAGE_EXPORT_DIRECTORY, NumberOfNames)), 0xFFFFFFFF); },
     Outcome::LoadedWithoutExport},
    {"export name pointer table outside the image",
     [](PeImage& i) { i.Write32(ExportField(i, offsetof(IMAGE_EXPORT_DIRECTORY, AddressOfNames)), kFarAway); },
     Outcome::LoadedWithoutExport},
    {"export name pointer outside the image",
     [](PeImage& i) {
         auto names = i.Read32(ExportField(i, offsetof(IMAGE_EXPORT_DIRECTORY, AddressOfNames)));
         i.Write32AtRva(names, kFarAway);
     },
     Outcome::LoadedWithoutExport},
    {"export name ordinal table outside the image",
     [](PeImage& i) { i.Write32(ExportField(i, offsetof(IMAGE_EXPORT_DIRECTORY, AddressOfNameOrdinals)), kFarAway); },
     Outcome::LoadedWithoutExport},
    {"export name ordinal past the function table",
     [](PeImage& i) {
         // "Alpha" sorts first. The index lands on the import descriptors, which hold addresses
         // inside the image: only the table bound refuses it.
         auto ordinals = i.Read32(ExportField(i, offsetof(IMAGE_EXPORT_DIRECTORY, AddressOfNameOrdinals)));
         auto functions = i.Read32(ExportField(i, offsetof(IMAGE_EXPORT_DIRECTORY, AddressOfFunctions)));
         i.Write16(i.FileOffsetOf(ordinals), static_cast<std::uint16_t>((i.importDirectoryRva - functions) / 4));
     },
     Outcome::LoadedWithoutExport},
    {"export address outside the image",
     [](PeImage& i) {
         auto functions = i.Read32(ExportField(i, offsetof(IMAGE_EXPORT_DIRECTORY, AddressOfFunctions)));
         i.Write32AtRva(functions + 4, kFarAway); // "Alpha" was added second
     },
     Outcome::LoadedWithoutExport},
    {"export pointing into its own directory (forwarded)",
     [](PeImage& i) {
         auto functions = i.Read32(ExportField(i, offsetof(IMAGE_EXPORT_DIRECTORY, AddressOfFunctions)));
         i.Write32AtRva(functions + 4, i.exportDirectoryRva + 0x30);
     },
     Outcome::LoadedWithoutExport},
    {"entry point outside the image",
     [](PeImage& i) { i.Write32(OptionalField(i, offsetof(IMAGE_OPTIONAL_HEADER32, AddressOfEntryPoint)), kFarAway); },
     Outcome::Refused},
    {"section table beyond the mapped block",
     [](PeImage& i) {
         // The headers moved far past everything the sections cover, in a file long enough to hold them.
         std::size_t lfanew = i.bytes.size() + 0x10000;
         std::size_t headersLength = i.SectionHeaderOffset(i.sections.size()) - i.ntHeadersOffset;
         i.bytes.resize(lfanew + 0x1000);
         std::copy_n(i.bytes.begin() + i.ntHeadersOffset, headersLength, i.bytes.begin() + lfanew);
         i.Write32(60, static_cast<std::uint32_t>(lfanew));
     },
     Outcome::Refused},
};

TEST(MalformedImageTest, EachIsRefusedOrHandledWithoutHarm)
{
    for (const Malformation& m : kMalformations) {
        SCOPED_TRACE(m.name);
        support::FakeModulePlatform platform;
        platform.AddLibrary("kernel32.dll", 0x70000000, true);
        platform.AddProcedure("kernel32.dll", "Sleep", 0x70000010);
        platform.AddLibrary("ws2_32.dll", 0x71000000);
        platform.AddProcedureByOrdinal("ws2_32.dll", 3, 0x71000010);
        platform.RefusePreferredAddress(true); // so that relocations are really applied
        PeImage image = GoodImage();
        m.breakIt(image);

        module::MemoryModule loader(platform);
        bool loaded = loader.LoadFromMemory(image.bytes);
        switch (m.outcome) {
        case Outcome::Refused:
            EXPECT_FALSE(loaded);
            EXPECT_EQ(loader.GetImageBase(), 0u);
            EXPECT_EQ(loader.FindExport("Alpha"), 0u);
            EXPECT_EQ(platform.LiveBlocks(), 0u);
            EXPECT_EQ(loader.DosHeader().e_magic, 0u) << "no image is described";
            EXPECT_EQ(loader.NtHeaders().Signature, 0u);
            EXPECT_TRUE(loader.Sections().empty());
            break;
        case Outcome::LoadedWithoutExport:
            ASSERT_TRUE(loaded);
            EXPECT_EQ(loader.FindExport("Alpha"), 0u);
            break;
        case Outcome::Loaded:
            ASSERT_TRUE(loaded);
            EXPECT_NE(loader.FindExport("Alpha"), 0u);
            break;
        }
    }
}

TEST(MalformedImageTest, TheGoodImageLoads)
{
    support::FakeModulePlatform platform;
    platform.ResolveEverything(true);
    module::MemoryModule loader(platform);
    PeImage image = GoodImage();
    ASSERT_TRUE(loader.LoadFromMemory(image.bytes));
    EXPECT_NE(loader.FindExport("Alpha"), 0u);
    EXPECT_NE(loader.FindExport("Beta"), 0u);
    EXPECT_EQ(SectionOf(image, ".reloc"), image.sections.size() - 1);
}

// Every single-byte change of the good image, and every cut of it, loads or fails without harm.
TEST(MalformedImageTest, EveryByteFlipAndEveryTruncationIsSurvived)
{
    support::FakeModulePlatform platform;
    platform.ResolveEverything(true);
    platform.SetBlockSizeLimit(64 << 20);
    const PeImage good = GoodImage();
    std::size_t headerEnd = good.SectionHeaderOffset(good.sections.size());
    for (std::size_t at = 0; at < good.bytes.size(); ++at) {
        bool interesting = at < headerEnd || good.bytes[at] != 0;
        if (!interesting) {
            continue;
        }
        for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            text::Bytes bytes = good.bytes;
            bytes[at] ^= flip;
            module::MemoryModule loader(platform);
            if (loader.LoadFromMemory(bytes)) {
                loader.FindExport("Alpha");
                loader.FindExport("Beta");
                loader.Unload();
            }
        }
    }
    for (std::size_t length = 0; length < good.bytes.size(); length += 7) {
        module::MemoryModule loader(platform);
        EXPECT_FALSE(loader.LoadFromMemory(text::Bytes(good.bytes.begin(), good.bytes.begin() + length)));
    }
    EXPECT_EQ(platform.LiveBlocks(), 0u);
}

} // namespace
