#include "support/pe_builder/pe_builder.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>
#include <stdexcept>

namespace support {
namespace {

using module::IMAGE_DATA_DIRECTORY;
using module::IMAGE_DOS_HEADER;
using module::IMAGE_EXPORT_DIRECTORY;
using module::IMAGE_FILE_HEADER;
using module::IMAGE_IMPORT_DESCRIPTOR;
using module::IMAGE_NT_HEADERS32;
using module::IMAGE_OPTIONAL_HEADER32;
using module::IMAGE_SECTION_HEADER;

constexpr std::uint32_t kNtHeadersOffset = 0x80;
constexpr std::uint32_t kFirstSectionRva = 0x1000;

std::uint32_t Align(std::uint32_t value, std::uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

template <typename T>
void PutStruct(text::Bytes& bytes, std::size_t offset, const T& value)
{
    if (offset + sizeof(T) > bytes.size()) {
        throw std::out_of_range("structure past the end of the image");
    }
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

// Appends a NUL-terminated text and gives the offset it starts at.
std::uint32_t AppendName(text::Bytes& bytes, const std::string& name)
{
    auto at = static_cast<std::uint32_t>(bytes.size());
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(0);
    return at;
}

} // namespace

void Put16(text::Bytes& bytes, std::size_t offset, std::uint16_t value)
{
    PutStruct(bytes, offset, value);
}

void Put32(text::Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    PutStruct(bytes, offset, value);
}

std::uint32_t Get32(const text::Bytes& bytes, std::size_t offset)
{
    if (offset + 4 > bytes.size()) {
        throw std::out_of_range("read past the end of the image");
    }
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

std::size_t PeImage::FileHeaderOffset() const
{
    return ntHeadersOffset + offsetof(IMAGE_NT_HEADERS32, FileHeader);
}

std::size_t PeImage::OptionalHeaderOffset() const
{
    return ntHeadersOffset + offsetof(IMAGE_NT_HEADERS32, OptionalHeader);
}

std::size_t PeImage::DataDirectoryOffset(std::size_t index) const
{
    return OptionalHeaderOffset() + offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory) +
           index * sizeof(IMAGE_DATA_DIRECTORY);
}

std::size_t PeImage::SectionHeaderOffset(std::size_t index) const
{
    return ntHeadersOffset + sizeof(IMAGE_NT_HEADERS32) + index * sizeof(IMAGE_SECTION_HEADER);
}

std::size_t PeImage::FileOffsetOf(std::uint32_t rva) const
{
    for (const Section& section : sections) {
        if (rva >= section.rva && rva - section.rva < section.rawSize) {
            return section.fileOffset + (rva - section.rva);
        }
    }
    throw std::out_of_range("no section holds this address in the file");
}

std::uint32_t PeImage::Read32(std::size_t offset) const
{
    return Get32(bytes, offset);
}

void PeImage::Write16(std::size_t offset, std::uint16_t value)
{
    Put16(bytes, offset, value);
}

void PeImage::Write32(std::size_t offset, std::uint32_t value)
{
    Put32(bytes, offset, value);
}

PeBuilder::PeBuilder() = default;

PeBuilder& PeBuilder::SetImageBase(std::uint32_t imageBase)
{
    imageBase_ = imageBase;
    return *this;
}

PeBuilder& PeBuilder::SetMachine(std::uint16_t machine)
{
    machine_ = machine;
    return *this;
}

PeBuilder& PeBuilder::SetCharacteristics(std::uint16_t characteristics)
{
    characteristics_ = characteristics;
    return *this;
}

PeBuilder& PeBuilder::SetEntryPoint(std::uint32_t rva)
{
    entryPoint_ = rva;
    return *this;
}

PeBuilder& PeBuilder::SetExportBase(std::uint32_t base)
{
    exportBase_ = base;
    return *this;
}

std::uint32_t PeBuilder::NextSectionRva() const
{
    if (sections_.empty()) {
        return Align(kFirstSectionRva, kSectionAlignment);
    }
    const SectionSpec& last = sections_.back();
    auto extent = std::max(last.virtualSize, static_cast<std::uint32_t>(last.data.size()));
    return Align(last.rva + std::max<std::uint32_t>(extent, 1), kSectionAlignment);
}

std::uint32_t PeBuilder::AddSection(std::string name, text::Bytes data, std::uint32_t virtualSize,
                                    std::uint32_t characteristics)
{
    std::uint32_t rva = NextSectionRva();
    if (virtualSize == 0) {
        virtualSize = static_cast<std::uint32_t>(data.size());
    }
    sections_.push_back({std::move(name), std::move(data), rva, virtualSize, characteristics});
    return rva;
}

void PeBuilder::AddPointer(std::uint32_t rva, std::uint32_t targetRva)
{
    pointers_.emplace_back(rva, targetRva);
}

void PeBuilder::AddRelocation(std::uint32_t rva, std::uint16_t type)
{
    relocations_.push_back({rva, type});
}

void PeBuilder::AddImport(std::string library, std::string name, std::uint16_t hint)
{
    imports_.push_back({std::move(library), std::move(name), hint, 0});
}

void PeBuilder::AddImportByOrdinal(std::string library, std::uint32_t ordinalBits)
{
    imports_.push_back({std::move(library), {}, 0, module::IMAGE_ORDINAL_FLAG32 | ordinalBits});
}

void PeBuilder::AddExport(std::string name, std::uint32_t rva)
{
    exports_.push_back({std::move(name), rva, {}});
}

void PeBuilder::AddForwardedExport(std::string name, std::string forwarder)
{
    exports_.push_back({std::move(name), 0, std::move(forwarder)});
}

PeImage PeBuilder::Build() const
{
    PeImage image;
    image.imageBase = imageBase_;
    image.ntHeadersOffset = kNtHeadersOffset;
    std::vector<SectionSpec> sections = sections_;
    std::vector<RelocationSpec> relocations = relocations_;
    IMAGE_DATA_DIRECTORY directories[module::IMAGE_NUMBEROF_DIRECTORY_ENTRIES]{};

    for (const auto& [rva, target] : pointers_) {
        auto holder = std::find_if(sections.begin(), sections.end(), [rva = rva](const SectionSpec& s) {
            return rva >= s.rva && rva - s.rva + 4 <= s.data.size();
        });
        if (holder == sections.end()) {
            throw std::logic_error("a pointer must lie in a section's data");
        }
        Put32(holder->data, rva - holder->rva, imageBase_ + target);
        relocations.push_back({rva, module::IMAGE_REL_BASED_HIGHLOW});
    }

    auto nextRva = [&] {
        const SectionSpec& last = sections.back();
        auto extent = std::max(last.virtualSize, static_cast<std::uint32_t>(last.data.size()));
        return Align(last.rva + std::max<std::uint32_t>(extent, 1), kSectionAlignment);
    };
    std::uint32_t rva = sections.empty() ? Align(kFirstSectionRva, kSectionAlignment) : nextRva();

    if (!exports_.empty()) {
        auto count = static_cast<std::uint32_t>(exports_.size());
        std::uint32_t functionsAt = sizeof(IMAGE_EXPORT_DIRECTORY);
        std::uint32_t namesAt = functionsAt + 4 * count;
        std::uint32_t ordinalsAt = namesAt + 4 * count;
        text::Bytes data(ordinalsAt + 2 * count);
        std::uint32_t libraryNameAt = AppendName(data, kLibraryName);

        std::vector<std::uint32_t> byName(count);
        std::iota(byName.begin(), byName.end(), 0u);
        std::sort(byName.begin(), byName.end(),
                  [this](std::uint32_t a, std::uint32_t b) { return exports_[a].name < exports_[b].name; });
        // As GNU ld lays them out: in name order, each forwarder text just before its name.
        for (std::uint32_t k = 0; k < count; ++k) {
            std::uint32_t index = byName[k];
            const ExportSpec& entry = exports_[index];
            std::uint32_t address = entry.forwarder.empty() ? entry.rva : rva + AppendName(data, entry.forwarder);
            Put32(data, functionsAt + 4 * index, address);
            Put32(data, namesAt + 4 * k, rva + AppendName(data, entry.name));
            Put16(data, ordinalsAt + 2 * k, static_cast<std::uint16_t>(index));
        }
        IMAGE_EXPORT_DIRECTORY directory{};
        directory.Name = rva + libraryNameAt;
        directory.Base = exportBase_;
        directory.NumberOfFunctions = count;
        directory.NumberOfNames = count;
        directory.AddressOfFunctions = rva + functionsAt;
        directory.AddressOfNames = rva + namesAt;
        directory.AddressOfNameOrdinals = rva + ordinalsAt;
        PutStruct(data, 0, directory);
        directories[module::IMAGE_DIRECTORY_ENTRY_EXPORT] = {rva, static_cast<std::uint32_t>(data.size())};
        image.exportDirectoryRva = rva;
        auto size = static_cast<std::uint32_t>(data.size());
        sections.push_back({".edata", std::move(data), rva, size, kData});
        rva = nextRva();
    }

    if (!imports_.empty()) {
        std::vector<std::string> libraries;
        for (const ImportSpec& entry : imports_) {
            if (std::find(libraries.begin(), libraries.end(), entry.library) == libraries.end()) {
                libraries.push_back(entry.library);
            }
        }
        auto descriptorsSize = static_cast<std::uint32_t>((libraries.size() + 1) * sizeof(IMAGE_IMPORT_DESCRIPTOR));
        text::Bytes data(descriptorsSize);
        struct Tables
        {
            std::uint32_t lookupAt;
            std::uint32_t addressAt;
        };
        std::vector<Tables> tables;
        for (const std::string& library : libraries) {
            auto count = static_cast<std::uint32_t>(std::count_if(
                imports_.begin(), imports_.end(), [&](const ImportSpec& e) { return e.library == library; }));
            auto lookupAt = static_cast<std::uint32_t>(data.size());
            data.resize(data.size() + 2 * 4 * (count + 1));
            tables.push_back({lookupAt, lookupAt + 4 * (count + 1)});
        }
        for (std::size_t l = 0; l < libraries.size(); ++l) {
            std::uint32_t slot = 0;
            for (const ImportSpec& entry : imports_) {
                if (entry.library != libraries[l]) {
                    continue;
                }
                std::uint32_t thunk = entry.thunk;
                if (entry.name.size() > 0 || thunk == 0) {
                    auto hintAt = static_cast<std::uint32_t>(data.size());
                    data.resize(data.size() + 2);
                    Put16(data, hintAt, entry.hint);
                    AppendName(data, entry.name);
                    if (data.size() % 2 != 0) {
                        data.push_back(0);
                    }
                    thunk = rva + hintAt;
                }
                Put32(data, tables[l].lookupAt + 4 * slot, thunk);
                Put32(data, tables[l].addressAt + 4 * slot, thunk);
                image.imports.push_back({libraries[l], entry.name, thunk, rva + tables[l].addressAt + 4 * slot,
                                         rva + static_cast<std::uint32_t>(l * sizeof(IMAGE_IMPORT_DESCRIPTOR))});
                ++slot;
            }
        }
        for (std::size_t l = 0; l < libraries.size(); ++l) {
            IMAGE_IMPORT_DESCRIPTOR descriptor{};
            descriptor.OriginalFirstThunk = rva + tables[l].lookupAt;
            descriptor.Name = rva + AppendName(data, libraries[l]);
            descriptor.FirstThunk = rva + tables[l].addressAt;
            PutStruct(data, l * sizeof(IMAGE_IMPORT_DESCRIPTOR), descriptor);
        }
        directories[module::IMAGE_DIRECTORY_ENTRY_IMPORT] = {rva, descriptorsSize};
        image.importDirectoryRva = rva;
        auto size = static_cast<std::uint32_t>(data.size());
        sections.push_back({".idata", std::move(data), rva, size, kData});
        rva = nextRva();
    }

    if (!relocations.empty()) {
        std::map<std::uint32_t, std::vector<std::uint16_t>> pages;
        for (const RelocationSpec& entry : relocations) {
            pages[entry.rva & ~0xFFFu].push_back(static_cast<std::uint16_t>((entry.type << 12) | (entry.rva & 0xFFF)));
        }
        text::Bytes data;
        for (auto& [page, entries] : pages) {
            if (entries.size() % 2 != 0) {
                entries.push_back(0); // an ABSOLUTE entry pads the block to four bytes
            }
            auto at = data.size();
            data.resize(at + 8 + 2 * entries.size());
            Put32(data, at, page);
            Put32(data, at + 4, static_cast<std::uint32_t>(8 + 2 * entries.size()));
            for (std::size_t i = 0; i < entries.size(); ++i) {
                Put16(data, at + 8 + 2 * i, entries[i]);
            }
        }
        auto size = static_cast<std::uint32_t>(data.size());
        directories[module::IMAGE_DIRECTORY_ENTRY_BASERELOC] = {rva, size};
        image.relocationDirectoryRva = rva;
        sections.push_back(
            {".reloc", std::move(data), rva, size,
             module::IMAGE_SCN_CNT_INITIALIZED_DATA | module::IMAGE_SCN_MEM_READ | module::IMAGE_SCN_MEM_DISCARDABLE});
    }

    auto count = static_cast<std::uint32_t>(sections.size());
    std::uint32_t headersSize =
        Align(kNtHeadersOffset + sizeof(IMAGE_NT_HEADERS32) + count * sizeof(IMAGE_SECTION_HEADER), kFileAlignment);
    std::uint32_t fileSize = headersSize;
    for (const SectionSpec& section : sections) {
        std::uint32_t raw = Align(static_cast<std::uint32_t>(section.data.size()), kFileAlignment);
        image.sections.push_back({section.name, section.rva, section.virtualSize, raw == 0 ? 0 : fileSize, raw});
        fileSize += raw;
    }
    image.bytes.assign(fileSize, 0);

    IMAGE_DOS_HEADER dos{};
    dos.e_magic = module::IMAGE_DOS_SIGNATURE;
    dos.e_cblp = 0x90;
    dos.e_cp = 3;
    dos.e_cparhdr = 4;
    dos.e_maxalloc = 0xFFFF;
    dos.e_sp = 0xB8;
    dos.e_lfarlc = 0x40;
    dos.e_lfanew = static_cast<std::int32_t>(kNtHeadersOffset);
    PutStruct(image.bytes, 0, dos);

    IMAGE_NT_HEADERS32 nt{};
    nt.Signature = module::IMAGE_NT_SIGNATURE;
    IMAGE_FILE_HEADER& file = nt.FileHeader;
    file.Machine = machine_;
    file.NumberOfSections = static_cast<std::uint16_t>(count);
    file.SizeOfOptionalHeader = sizeof(IMAGE_OPTIONAL_HEADER32);
    file.Characteristics = characteristics_;
    IMAGE_OPTIONAL_HEADER32& optional = nt.OptionalHeader;
    optional.Magic = module::IMAGE_NT_OPTIONAL_HDR32_MAGIC;
    optional.MajorLinkerVersion = 2;
    optional.AddressOfEntryPoint = entryPoint_;
    optional.ImageBase = imageBase_;
    optional.SectionAlignment = kSectionAlignment;
    optional.FileAlignment = kFileAlignment;
    optional.MajorOperatingSystemVersion = 4;
    optional.MajorSubsystemVersion = 4;
    optional.SizeOfHeaders = headersSize;
    optional.Subsystem = 2;
    optional.SizeOfStackReserve = 0x200000;
    optional.SizeOfStackCommit = 0x1000;
    optional.SizeOfHeapReserve = 0x100000;
    optional.SizeOfHeapCommit = 0x1000;
    optional.NumberOfRvaAndSizes = module::IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
    std::copy(std::begin(directories), std::end(directories), std::begin(optional.DataDirectory));
    std::uint32_t imageEnd = Align(headersSize, kSectionAlignment);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const SectionSpec& section = sections[i];
        const PeImage::Section& placed = image.sections[i];
        imageEnd =
            std::max(imageEnd, Align(section.rva + std::max(section.virtualSize, placed.rawSize), kSectionAlignment));
        if ((section.characteristics & module::IMAGE_SCN_CNT_CODE) != 0) {
            optional.SizeOfCode += placed.rawSize;
            if (optional.BaseOfCode == 0) {
                optional.BaseOfCode = section.rva;
            }
        } else {
            optional.SizeOfInitializedData += placed.rawSize;
            if (optional.BaseOfData == 0) {
                optional.BaseOfData = section.rva;
            }
        }

        IMAGE_SECTION_HEADER header{};
        std::memcpy(header.Name, section.name.data(), std::min(section.name.size(), sizeof(header.Name)));
        header.VirtualSize = section.virtualSize;
        header.VirtualAddress = section.rva;
        header.SizeOfRawData = placed.rawSize;
        header.PointerToRawData = placed.fileOffset;
        header.Characteristics = section.characteristics;
        PutStruct(image.bytes, image.SectionHeaderOffset(i), header);
        std::copy(section.data.begin(), section.data.end(), image.bytes.begin() + placed.fileOffset);
    }
    optional.SizeOfImage = imageEnd;
    PutStruct(image.bytes, kNtHeadersOffset, nt);
    return image;
}

} // namespace support
