#include "module/memory_module.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace module {
namespace {

constexpr std::uint64_t kNtHeadersSize = sizeof(IMAGE_NT_HEADERS32);
constexpr std::uint64_t kSectionHeaderSize = sizeof(IMAGE_SECTION_HEADER);
constexpr std::uint64_t kUint32Limit = std::numeric_limits<std::uint32_t>::max();

template <typename T>
T ReadAt(const std::uint8_t* base, std::uint64_t offset)
{
    T value;
    std::memcpy(&value, base + offset, sizeof(T));
    return value;
}

template <typename T>
void WriteAt(std::uint8_t* base, std::uint64_t offset, const T& value)
{
    std::memcpy(base + offset, &value, sizeof(T));
}

} // namespace

// The block of one load, shared by a module and its clones; released when the last one lets go.
class MemoryModule::MappedBlock
{
public:
    MappedBlock(ModulePlatform& platform, std::uint32_t address, std::uint32_t size)
        : platform_(platform), address_(address), size_(size)
    {
    }
    MappedBlock(const MappedBlock&) = delete;
    MappedBlock& operator=(const MappedBlock&) = delete;
    ~MappedBlock() { ReleaseImageMemory(platform_, address_, size_); }

private:
    ModulePlatform& platform_;
    std::uint32_t address_;
    std::uint32_t size_;
};

MemoryModule::MemoryModule(ModulePlatform& platform) : platform_(platform) {}

MemoryModule::~MemoryModule()
{
    // A loaded image goes with its memory but without a detach call: no image code runs here.
    MemoryModule::ReleaseMembers();
}

void MemoryModule::ReleaseMembers()
{
    dosHeader = {};
    ntHeaders = {};
    sections.clear();
    sections.shrink_to_fit();
}

std::unique_ptr<MemoryModule> MemoryModule::Clone() const
{
    return std::unique_ptr<MemoryModule>(new MemoryModule(*this));
}

bool MemoryModule::LoadFromMemory(const text::Bytes& image)
{
    if (imageBase != 0) {
        return false;
    }
    if (image.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return false;
    }
    const std::uint8_t* data = image.data();
    auto size = static_cast<std::int32_t>(image.size());
    if (!ParseHeaders(data, size)) {
        return false;
    }
    std::uint32_t imageSize = ComputeImageSize();
    if (imageSize == 0) {
        return false;
    }
    std::uint32_t address = AllocateImageMemory(platform_, ntHeaders.OptionalHeader.ImageBase, imageSize);
    if (address == 0) {
        return false;
    }
    auto block = std::make_shared<MappedBlock>(platform_, address, imageSize);
    blockSize_ = imageSize;
    auto fail = [this] {
        blockSize_ = 0;
        return false;
    };

    MapImage(address, data);
    if (ntHeaders.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC].Size > 0) {
        if (!WalkRelocations(address, [](std::uint64_t) {})) {
            return fail();
        }
        ApplyRelocations(address);
    }
    if (!ResolveImports(address)) {
        return fail();
    }
    if (CallsEntryPoint()) {
        std::uint32_t entryOffset = ntHeaders.OptionalHeader.AddressOfEntryPoint;
        if (!InBlock(entryOffset, 1)) {
            return fail();
        }
        std::optional<std::int32_t> accepted =
            platform_.CallEntryPoint(address + entryOffset, 0, DLL_PROCESS_ATTACH, 0);
        if (!accepted) {
            return fail();
        }
        if (*accepted == 0) {
            platform_.CallEntryPoint(address + entryOffset, 0, DLL_PROCESS_DETACH, 0);
            return fail();
        }
    }
    block_ = std::move(block);
    imageBase = address;
    return true;
}

void MemoryModule::Unload()
{
    if (imageBase == 0) {
        return;
    }
    bool lastHolder = block_.use_count() == 1;
    std::uint32_t entryOffset = ntHeaders.OptionalHeader.AddressOfEntryPoint;
    if (lastHolder && CallsEntryPoint() && InBlock(entryOffset, 1)) {
        platform_.CallEntryPoint(imageBase + entryOffset, 0, DLL_PROCESS_DETACH, 0);
    }
    block_.reset();
    imageBase = 0;
    blockSize_ = 0;
}

std::uint32_t MemoryModule::FindExport(std::string_view name) const
{
    if (imageBase == 0) {
        return 0;
    }
    const IMAGE_DATA_DIRECTORY& directory = ntHeaders.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (directory.Size == 0 || !InBlock(directory.VirtualAddress, sizeof(IMAGE_EXPORT_DIRECTORY))) {
        return 0;
    }
    const std::uint8_t* base = AddressToPointer(imageBase);
    auto exports = ReadAt<IMAGE_EXPORT_DIRECTORY>(base, directory.VirtualAddress);
    if (exports.NumberOfNames == 0 ||
        !InBlock(exports.AddressOfFunctions, std::uint64_t{exports.NumberOfFunctions} * 4) ||
        !InBlock(exports.AddressOfNames, std::uint64_t{exports.NumberOfNames} * 4) ||
        !InBlock(exports.AddressOfNameOrdinals, std::uint64_t{exports.NumberOfNames} * 2)) {
        return 0;
    }
    // Each name is read through its own pointer: linkers store forwarder texts between names.
    for (std::uint64_t k = 0; k < exports.NumberOfNames; ++k) {
        std::uint32_t nameOffset = ReadAt<std::uint32_t>(base, exports.AddressOfNames + 4 * k);
        std::optional<std::string_view> candidate = NameInBlock(imageBase, nameOffset);
        if (!candidate) {
            return 0;
        }
        if (*candidate == name) {
            auto index = ReadAt<std::uint16_t>(base, exports.AddressOfNameOrdinals + 2 * k);
            if (index >= exports.NumberOfFunctions) {
                return 0;
            }
            auto rva = ReadAt<std::uint32_t>(base, exports.AddressOfFunctions + std::uint64_t{index} * 4);
            // A forwarder names a function of another library: it is text, not code to call.
            bool forwarded = rva >= directory.VirtualAddress &&
                             std::uint64_t{rva} < std::uint64_t{directory.VirtualAddress} + directory.Size;
            if (forwarded || !InBlock(rva, 1)) {
                return 0;
            }
            return imageBase + rva;
        }
    }
    return 0;
}

std::uint32_t MemoryModule::GetEntryAddress() const
{
    return imageBase == 0 ? 0 : imageBase + ntHeaders.OptionalHeader.AddressOfEntryPoint;
}

std::uint32_t MemoryModule::GetImageBase() const
{
    return imageBase;
}

bool MemoryModule::ParseHeaders(const std::uint8_t* data, std::int32_t size)
{
    if (data == nullptr || size < static_cast<std::int32_t>(sizeof(IMAGE_DOS_HEADER))) {
        return false;
    }
    auto available = static_cast<std::uint64_t>(size);
    std::memcpy(&dosHeader, data, sizeof(dosHeader));
    if (dosHeader.e_magic != IMAGE_DOS_SIGNATURE) {
        return false;
    }
    auto ntOffset = static_cast<std::uint64_t>(static_cast<std::uint32_t>(dosHeader.e_lfanew));
    if (ntOffset + kNtHeadersSize > available) {
        return false;
    }
    std::memcpy(&ntHeaders, data + ntOffset, sizeof(ntHeaders));
    const IMAGE_FILE_HEADER& file = ntHeaders.FileHeader;
    if (ntHeaders.Signature != IMAGE_NT_SIGNATURE || (file.Characteristics & IMAGE_FILE_EXECUTABLE_IMAGE) == 0 ||
        file.SizeOfOptionalHeader != sizeof(IMAGE_OPTIONAL_HEADER32)) {
        return false;
    }
    std::uint64_t tableOffset = ntOffset + kNtHeadersSize;
    if (tableOffset + kSectionHeaderSize * file.NumberOfSections > available) {
        return false;
    }
    sections.assign(file.NumberOfSections, IMAGE_SECTION_HEADER{});
    for (std::size_t i = 0; i < sections.size(); ++i) {
        std::memcpy(&sections[i], data + tableOffset + kSectionHeaderSize * i, sizeof(IMAGE_SECTION_HEADER));
    }
    for (const IMAGE_SECTION_HEADER& section : sections) {
        if (std::uint64_t{section.PointerToRawData} + section.SizeOfRawData > available) {
            return false;
        }
    }
    if (ntHeaders.OptionalHeader.SizeOfHeaders > available) {
        return false;
    }
    headersOffset_ = static_cast<std::uint32_t>(ntOffset);
    return true;
}

std::uint32_t MemoryModule::ComputeImageSize()
{
    std::uint32_t alignment = ntHeaders.OptionalHeader.SectionAlignment;
    if (alignment == 0) {
        return 0;
    }
    std::uint32_t headers = ntHeaders.OptionalHeader.SizeOfHeaders;
    std::uint32_t total = AlignUp(headers, alignment);
    if (total < headers) {
        return 0;
    }
    for (const IMAGE_SECTION_HEADER& section : sections) {
        std::uint64_t extent = std::max(section.SizeOfRawData, section.VirtualSize);
        std::uint64_t unaligned = section.VirtualAddress + extent;
        if (unaligned > kUint32Limit) {
            return 0;
        }
        std::uint32_t end = AlignUp(static_cast<std::uint32_t>(unaligned), alignment);
        if (end < unaligned) {
            return 0;
        }
        total = std::max(total, end);
    }
    // The header copies are refreshed from the block, so the section table must lie inside it.
    std::uint64_t tableEnd = headersOffset_ + kNtHeadersSize + kSectionHeaderSize * sections.size();
    if (tableEnd > total) {
        return 0;
    }
    return total;
}

std::uint32_t MemoryModule::AlignUp(std::uint32_t value, std::uint32_t alignment)
{
    if (alignment == 0) {
        return 0;
    }
    std::uint64_t rounded = (std::uint64_t{value} + alignment - 1) / alignment * alignment;
    return static_cast<std::uint32_t>(rounded);
}

void MemoryModule::MapImage(std::uint32_t block, const std::uint8_t* data)
{
    std::uint8_t* base = AddressToPointer(block);
    std::uint32_t headers = ntHeaders.OptionalHeader.SizeOfHeaders;
    if (InBlock(0, headers)) {
        std::memcpy(base, data, headers);
    }
    for (const IMAGE_SECTION_HEADER& section : sections) {
        if (section.VirtualAddress == 0) {
            break;
        }
        if (InBlock(section.VirtualAddress, section.SizeOfRawData) && section.SizeOfRawData > 0) {
            std::memcpy(base + section.VirtualAddress, data + section.PointerToRawData, section.SizeOfRawData);
        }
    }
    if (!InBlock(headersOffset_, kNtHeadersSize + kSectionHeaderSize * sections.size())) {
        return;
    }
    std::memcpy(&dosHeader, base, sizeof(dosHeader));
    std::memcpy(&ntHeaders, base + headersOffset_, sizeof(ntHeaders));
    for (std::size_t i = 0; i < sections.size(); ++i) {
        std::memcpy(&sections[i], base + headersOffset_ + kNtHeadersSize + kSectionHeaderSize * i,
                    sizeof(IMAGE_SECTION_HEADER));
    }
}

template <typename Apply>
bool MemoryModule::WalkRelocations(std::uint32_t block, Apply apply) const
{
    const IMAGE_DATA_DIRECTORY& directory = ntHeaders.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC];
    if (!InBlock(directory.VirtualAddress, directory.Size)) {
        return false;
    }
    const std::uint8_t* base = AddressToPointer(block);
    std::uint64_t used = 0;
    // The last block may run past the directory's stated size; it counts while it lies in the image.
    while (used < directory.Size) {
        std::uint64_t blockStart = directory.VirtualAddress + used;
        if (!InBlock(blockStart, sizeof(IMAGE_BASE_RELOCATION))) {
            return false;
        }
        auto header = ReadAt<IMAGE_BASE_RELOCATION>(base, blockStart);
        if (header.VirtualAddress == 0 || header.SizeOfBlock < sizeof(IMAGE_BASE_RELOCATION)) {
            break;
        }
        if (!InBlock(blockStart, header.SizeOfBlock)) {
            return false;
        }
        std::uint64_t entries = (header.SizeOfBlock - sizeof(IMAGE_BASE_RELOCATION)) / 2;
        for (std::uint64_t i = 0; i < entries; ++i) {
            auto entry = ReadAt<std::uint16_t>(base, blockStart + sizeof(IMAGE_BASE_RELOCATION) + 2 * i);
            if ((entry >> 12) != IMAGE_REL_BASED_HIGHLOW) {
                continue;
            }
            std::uint64_t target = std::uint64_t{header.VirtualAddress} + (entry & 0x0FFF);
            if (!InBlock(target, 4)) {
                return false;
            }
            apply(target);
        }
        used += header.SizeOfBlock;
    }
    return true;
}

void MemoryModule::ApplyRelocations(std::uint32_t block)
{
    std::uint32_t delta = block - ntHeaders.OptionalHeader.ImageBase;
    std::uint8_t* base = AddressToPointer(block);
    WalkRelocations(block, [base, delta](std::uint64_t target) {
        WriteAt<std::uint32_t>(base, target, ReadAt<std::uint32_t>(base, target) + delta);
    });
}

bool MemoryModule::ResolveImports(std::uint32_t block)
{
    const IMAGE_DATA_DIRECTORY& directory = ntHeaders.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) {
        return true;
    }
    std::uint8_t* base = AddressToPointer(block);
    for (std::uint64_t at = directory.VirtualAddress;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        if (!InBlock(at, sizeof(IMAGE_IMPORT_DESCRIPTOR))) {
            return false;
        }
        auto descriptor = ReadAt<IMAGE_IMPORT_DESCRIPTOR>(base, at);
        if (descriptor.FirstThunk == 0) {
            return true;
        }
        std::optional<std::string_view> library = NameInBlock(block, descriptor.Name);
        if (!library) {
            return false;
        }
        std::uint32_t handle = platform_.GetModuleHandleA(library->data());
        if (handle == 0) {
            handle = platform_.LoadLibraryA(library->data());
        }
        if (handle == 0) {
            return false;
        }
        for (std::uint64_t thunkAt = descriptor.FirstThunk;; thunkAt += 4) {
            if (!InBlock(thunkAt, 4)) {
                return false;
            }
            auto thunk = ReadAt<std::uint32_t>(base, thunkAt);
            if (thunk == 0) {
                break;
            }
            std::uint32_t procedure = 0;
            if ((thunk & IMAGE_ORDINAL_FLAG32) != 0) {
                procedure = platform_.GetProcAddressByOrdinal(handle, static_cast<std::uint16_t>(thunk & 0xFFFF));
            } else {
                std::optional<std::string_view> name =
                    NameInBlock(block, std::uint64_t{thunk} + IMAGE_IMPORT_BY_NAME_NAME_OFFSET);
                if (!name) {
                    return false;
                }
                procedure = platform_.GetProcAddress(handle, name->data());
            }
            if (procedure == 0) {
                return false;
            }
            WriteAt<std::uint32_t>(base, thunkAt, procedure);
        }
    }
}

bool MemoryModule::InBlock(std::uint64_t offset, std::uint64_t length) const
{
    return offset <= blockSize_ && length <= blockSize_ - offset;
}

std::optional<std::string_view> MemoryModule::NameInBlock(std::uint32_t block, std::uint64_t offset) const
{
    if (offset >= blockSize_) {
        return std::nullopt;
    }
    const auto* start = reinterpret_cast<const char*>(AddressToPointer(block)) + offset;
    const void* end = std::memchr(start, 0, blockSize_ - offset);
    if (end == nullptr) {
        return std::nullopt;
    }
    return std::string_view(start, static_cast<const char*>(end) - start);
}

bool MemoryModule::CallsEntryPoint() const
{
    return (ntHeaders.FileHeader.Characteristics & IMAGE_FILE_DLL) != 0 &&
           ntHeaders.OptionalHeader.AddressOfEntryPoint != 0;
}

std::uint32_t AllocateImageMemory(ModulePlatform& platform, std::uint32_t preferred, std::uint32_t size)
{
    if (size == 0) {
        return 0;
    }
    if (preferred != 0) {
        if (std::uint32_t address = platform.ReserveBlock(preferred, size)) {
            return address;
        }
    }
    return platform.ReserveBlock(0, size);
}

void ReleaseImageMemory(ModulePlatform& platform, std::uint32_t address, std::uint32_t size)
{
    platform.ReleaseBlock(address, size);
}

} // namespace module
