#pragma once

#include "module/pe_format.h"
#include "text/text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes small, valid 32-bit DLL images in memory, so that each loader case is a few lines:
// build a good image, then break the one field the case is about.
namespace support {

// A built image with the places of its parts, for reading and patching.
struct PeImage
{
    struct Section
    {
        std::string name;
        std::uint32_t rva = 0;
        std::uint32_t virtualSize = 0;
        std::uint32_t fileOffset = 0;
        std::uint32_t rawSize = 0;
    };
    struct Import
    {
        std::string library;
        std::string name;           // empty for an import by ordinal
        std::uint32_t thunk = 0;    // the thunk as written in the file
        std::uint32_t thunkRva = 0; // its slot in the import address table
        std::uint32_t descriptorRva = 0;
    };

    text::Bytes bytes;
    std::uint32_t imageBase = 0;
    std::uint32_t ntHeadersOffset = 0;
    std::vector<Section> sections;
    std::vector<Import> imports;
    std::uint32_t exportDirectoryRva = 0;
    std::uint32_t importDirectoryRva = 0;
    std::uint32_t relocationDirectoryRva = 0;

    std::size_t FileHeaderOffset() const;
    std::size_t OptionalHeaderOffset() const;
    std::size_t DataDirectoryOffset(std::size_t index) const;
    std::size_t SectionHeaderOffset(std::size_t index) const;
    // The file offset of the byte that lands at `rva`; throws std::out_of_range when no section's
    // raw data holds it.
    std::size_t FileOffsetOf(std::uint32_t rva) const;

    std::uint32_t Read32(std::size_t offset) const;
    void Write16(std::size_t offset, std::uint16_t value);
    void Write32(std::size_t offset, std::uint32_t value);
    void Write32AtRva(std::uint32_t rva, std::uint32_t value) { Write32(FileOffsetOf(rva), value); }
};

class PeBuilder
{
public:
    static constexpr std::uint32_t kCode =
        module::IMAGE_SCN_CNT_CODE | module::IMAGE_SCN_MEM_EXECUTE | module::IMAGE_SCN_MEM_READ;
    static constexpr std::uint32_t kData =
        module::IMAGE_SCN_CNT_INITIALIZED_DATA | module::IMAGE_SCN_MEM_READ | module::IMAGE_SCN_MEM_WRITE;

    // A DLL for the i386 with image base 0x10000000, section alignment 0x1000, file alignment
    // 0x200, no sections and no entry point.
    PeBuilder();

    PeBuilder& SetImageBase(std::uint32_t imageBase);
    PeBuilder& SetMachine(std::uint16_t machine);
    PeBuilder& SetCharacteristics(std::uint16_t characteristics);
    PeBuilder& SetEntryPoint(std::uint32_t rva);
    PeBuilder& SetExportBase(std::uint32_t base);

    // Adds a section after the previous one and gives its address. A virtual size of 0 takes the
    // data's size; a larger one leaves the rest of the section zero-filled.
    std::uint32_t AddSection(std::string name, text::Bytes data, std::uint32_t virtualSize = 0,
                             std::uint32_t characteristics = kData);

    // Stores the absolute address of `targetRva` at `rva` and marks it with a HIGHLOW relocation.
    void AddPointer(std::uint32_t rva, std::uint32_t targetRva);
    // A bare relocation entry of any type; the value at `rva` is left as the section data has it.
    void AddRelocation(std::uint32_t rva, std::uint16_t type);

    void AddImport(std::string library, std::string name, std::uint16_t hint = 0);
    // The thunk is the ordinal flag with `ordinalBits` (only its low 16 bits are an ordinal).
    void AddImportByOrdinal(std::string library, std::uint32_t ordinalBits);

    // Exports keep the order they are added in the address table; their names are sorted, so
    // names added out of order give a name ordinal table out of order.
    void AddExport(std::string name, std::uint32_t rva);
    // The forwarder text is stored right before the export's name, as linkers do.
    void AddForwardedExport(std::string name, std::string forwarder);

    PeImage Build() const;

private:
    struct SectionSpec
    {
        std::string name;
        text::Bytes data;
        std::uint32_t rva;
        std::uint32_t virtualSize;
        std::uint32_t characteristics;
    };
    struct ImportSpec
    {
        std::string library;
        std::string name;
        std::uint16_t hint;
        std::uint32_t thunk;
    };
    struct ExportSpec
    {
        std::string name;
        std::uint32_t rva;
        std::string forwarder;
    };
    struct RelocationSpec
    {
        std::uint32_t rva;
        std::uint16_t type;
    };

    std::uint32_t NextSectionRva() const;

    std::uint32_t imageBase_ = 0x10000000;
    static constexpr std::uint32_t kSectionAlignment = 0x1000;
    static constexpr std::uint32_t kFileAlignment = 0x200;
    std::uint16_t machine_ = module::IMAGE_FILE_MACHINE_I386;
    std::uint16_t characteristics_ =
        module::IMAGE_FILE_EXECUTABLE_IMAGE | module::IMAGE_FILE_32BIT_MACHINE | module::IMAGE_FILE_DLL;
    std::uint32_t entryPoint_ = 0;
    std::uint32_t exportBase_ = 1;
    static constexpr const char* kLibraryName = "built.dll";
    std::vector<SectionSpec> sections_;
    std::vector<ImportSpec> imports_;
    std::vector<ExportSpec> exports_;
    std::vector<RelocationSpec> relocations_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pointers_;
};

// Little-endian helpers for section contents.
void Put16(text::Bytes& bytes, std::size_t offset, std::uint16_t value);
void Put32(text::Bytes& bytes, std::size_t offset, std::uint32_t value);
std::uint32_t Get32(const text::Bytes& bytes, std::size_t offset);

} // namespace support
