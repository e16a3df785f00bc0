#include "module/memory_module.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>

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

// The block of one load with what was acquired for it, shared by a module and its clones.
class MemoryModule::MappedBlock
{
public:
    MappedBlock(ModulePlatform& platform, std::uint32_t address, std::uint32_t size)
        : platform_(platform), address_(address), size_(size)
    {
    }
    MappedBlock(const MappedBlock&) = delete;
    MappedBlock& operator=(const MappedBlock&) = delete;
    ~MappedBlock()
    {
        if (!started_) {
            Release();
        }
    }

    void HoldLibrary(std::uint32_t handle) { libraries_.push_back(handle); }
    void HoldThreadSlot(std::uint32_t slot) { threadSlot_ = slot; }
    void MarkStarted() { started_ = true; }

    // Gives back everything, the libraries last loaded first.
    void Release()
    {
        if (released_) {
            return;
        }
        released_ = true;
        for (auto handle = libraries_.rbegin(); handle != libraries_.rend(); ++handle) {
            platform_.FreeLibrary(*handle);
        }
        libraries_.clear();
        if (threadSlot_) {
            platform_.ReleaseThreadSlot(*threadSlot_);
        }
        ReleaseImageMemory(platform_, address_, size_);
    }

private:
    ModulePlatform& platform_;
    std::uint32_t address_;
    std::uint32_t size_;
    std::vector<std::uint32_t> libraries_;
    std::optional<std::uint32_t> threadSlot_;
    bool started_ = false;
    bool released_ = false;
};

MemoryModule::MemoryModule(ModulePlatform& platform) : platform_(platform) {}

MemoryModule::~MemoryModule()
{
    // A loaded image goes without a detach call: no image code runs here.
    MemoryModule::ReleaseMembers();
}

void MemoryModule::ReleaseMembers()
{
    ForgetHeaders();
}

void MemoryModule::ForgetHeaders()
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
    auto fail = [this] {
        if (block_) {
            block_->Release();
            block_.reset();
        }
        blockSize_ = 0;
        ForgetHeaders();
        return false;
    };
    if (image.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return fail();
    }
    const std::uint8_t* data = image.data();
    auto size = static_cast<std::int32_t>(image.size());
    if (!ParseHeaders(data, size)) {
        return fail();
    }
    std::uint32_t imageSize = ComputeImageSize();
    if (imageSize == 0) {
        return fail();
    }
    std::uint32_t preferred = ntHeaders.OptionalHeader.ImageBase;
    // An image stripped of its relocations works only at the address it was linked for.
    bool movable = (ntHeaders.FileHeader.Characteristics & IMAGE_FILE_RELOCS_STRIPPED) == 0;
    std::uint32_t address =
        movable ? AllocateImageMemory(platform_, preferred, imageSize) : platform_.ReserveBlock(preferred, imageSize);
    if (address == 0) {
        return fail();
    }
    block_ = std::make_shared<MappedBlock>(platform_, address, imageSize);
    blockSize_ = imageSize;

    MapImage(address, data);
    if (Directory(IMAGE_DIRECTORY_ENTRY_BASERELOC).Size > 0) {
        if (!WalkRelocations(address, [](std::uint64_t, std::uint16_t) {})) {
            return fail();
        }
        ApplyRelocations(address);
    }
    if (!ResolveImports(address) || !AssignThreadSlot(address, *block_) || !ProtectSections(address)) {
        return fail();
    }
    bool accepted = true;
    bool ran = Notify(address, DLL_PROCESS_ATTACH, accepted);
    if (ran) {
        block_->MarkStarted();
    }
    if (!accepted) {
        if (ran) {
            Notify(address, DLL_PROCESS_DETACH, accepted);
        }
        return fail();
    }
    imageBase = address;
    return true;
}

void MemoryModule::Unload()
{
    if (imageBase == 0) {
        return;
    }
    if (block_.use_count() == 1) {
        bool ignored = true;
        Notify(imageBase, DLL_PROCESS_DETACH, ignored);
        block_->Release();
    }
    block_.reset();
    imageBase = 0;
    blockSize_ = 0;
}

// The thread-storage callbacks, then the entry point, as the system loader calls them for both
// attach and detach; an image that is no DLL is never started. `accepted` turns false when the
// entry point refuses or some code to call cannot run here; the result says whether any of the
// image's code ran.
bool MemoryModule::Notify(std::uint32_t block, std::uint32_t reason, bool& accepted)
{
    accepted = true;
    bool ran = false;
    if ((ntHeaders.FileHeader.Characteristics & IMAGE_FILE_DLL) == 0) {
        return ran;
    }
    accepted = false;
    std::optional<std::vector<std::uint32_t>> callbacks = ThreadCallbacks(block);
    if (!callbacks) {
        return ran;
    }
    for (std::uint32_t callback : *callbacks) {
        if (!platform_.CallEntryPoint(callback, block, reason, 0)) {
            return ran;
        }
        ran = true;
    }
    std::uint32_t entryOffset = ntHeaders.OptionalHeader.AddressOfEntryPoint;
    if (CallsEntryPoint()) {
        if (!InBlock(entryOffset, 1)) {
            return ran;
        }
        std::optional<std::int32_t> answer = platform_.CallEntryPoint(block + entryOffset, block, reason, 0);
        if (!answer) {
            return ran;
        }
        ran = true;
        accepted = *answer != 0;
        return ran;
    }
    accepted = true;
    return ran;
}

std::uint32_t MemoryModule::FindExport(std::string_view name) const
{
    if (imageBase == 0) {
        return 0;
    }
    const IMAGE_DATA_DIRECTORY directory = Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    if (directory.Size == 0 || !InBlock(directory.VirtualAddress, sizeof(IMAGE_EXPORT_DIRECTORY))) {
        return 0;
    }
    const std::uint8_t* base = AddressToPointer(imageBase);
    auto exports = ReadAt<IMAGE_EXPORT_DIRECTORY>(base, directory.VirtualAddress);
    if (exports.NumberOfNames == 0 || !InBlock(exports.AddressOfNames, std::uint64_t{exports.NumberOfNames} * 4) ||
        !InBlock(exports.AddressOfNameOrdinals, std::uint64_t{exports.NumberOfNames} * 2)) {
        return 0;
    }
    // Each name is read through its own pointer: linkers store forwarder texts between names. A
    // pointer that leads nowhere costs only its own name.
    for (std::uint64_t k = 0; k < exports.NumberOfNames; ++k) {
        std::uint32_t nameOffset = ReadAt<std::uint32_t>(base, exports.AddressOfNames + 4 * k);
        std::optional<std::string_view> candidate = NameInBlock(imageBase, nameOffset);
        if (candidate && *candidate == name) {
            return ExportAddress(ReadAt<std::uint16_t>(base, exports.AddressOfNameOrdinals + 2 * k));
        }
    }
    return 0;
}

std::uint32_t MemoryModule::FindExportByOrdinal(std::uint32_t ordinal) const
{
    if (imageBase == 0) {
        return 0;
    }
    const IMAGE_DATA_DIRECTORY directory = Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    if (directory.Size == 0 || !InBlock(directory.VirtualAddress, sizeof(IMAGE_EXPORT_DIRECTORY))) {
        return 0;
    }
    auto exports = ReadAt<IMAGE_EXPORT_DIRECTORY>(AddressToPointer(imageBase), directory.VirtualAddress);
    if (ordinal < exports.Base) {
        return 0;
    }
    return ExportAddress(ordinal - exports.Base);
}

// The address of entry `index` of the export address table; 0 for an empty or broken entry.
std::uint32_t MemoryModule::ExportAddress(std::uint32_t index) const
{
    const IMAGE_DATA_DIRECTORY directory = Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    const std::uint8_t* base = AddressToPointer(imageBase);
    auto exports = ReadAt<IMAGE_EXPORT_DIRECTORY>(base, directory.VirtualAddress);
    if (index >= exports.NumberOfFunctions ||
        !InBlock(exports.AddressOfFunctions, std::uint64_t{exports.NumberOfFunctions} * 4)) {
        return 0;
    }
    auto rva = ReadAt<std::uint32_t>(base, exports.AddressOfFunctions + std::uint64_t{index} * 4);
    if (rva == 0 || !InBlock(rva, 1)) {
        return 0;
    }
    // A forwarder is the text "LIBRARY.Function" or "LIBRARY.#ordinal", not code.
    bool forwarded = rva >= directory.VirtualAddress &&
                     std::uint64_t{rva} < std::uint64_t{directory.VirtualAddress} + directory.Size;
    if (!forwarded) {
        return imageBase + rva;
    }
    std::optional<std::string_view> forwarder = NameInBlock(imageBase, rva);
    return forwarder ? ResolveForwarder(*forwarder) : 0;
}

std::uint32_t MemoryModule::ResolveForwarder(std::string_view forwarder) const
{
    std::size_t dot = forwarder.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == forwarder.size()) {
        return 0;
    }
    std::string library(forwarder.substr(0, dot));
    library += ".dll";
    std::uint32_t handle = LibraryHandle(library.c_str(), *block_);
    if (handle == 0) {
        return 0;
    }
    std::string procedure(forwarder.substr(dot + 1));
    if (procedure[0] != '#') {
        return platform_.GetProcAddress(handle, procedure.c_str());
    }
    std::uint32_t ordinal = 0;
    const char* end = procedure.data() + procedure.size();
    const auto [stop, error] = std::from_chars(procedure.data() + 1, end, ordinal);
    if (error != std::errc{} || stop != end || ordinal > 0xFFFF) {
        return 0;
    }
    return platform_.GetProcAddressByOrdinal(handle, static_cast<std::uint16_t>(ordinal));
}

// A library of the process: one already loaded as it is, else one loaded and held by `holder`.
std::uint32_t MemoryModule::LibraryHandle(const char* name, MappedBlock& holder) const
{
    if (std::uint32_t handle = platform_.GetModuleHandleA(name)) {
        return handle;
    }
    std::uint32_t handle = platform_.LoadLibraryA(name);
    if (handle != 0) {
        holder.HoldLibrary(handle);
    }
    return handle;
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
        file.SizeOfOptionalHeader != sizeof(IMAGE_OPTIONAL_HEADER32) || file.Machine != IMAGE_FILE_MACHINE_I386 ||
        ntHeaders.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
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
    std::uint32_t headers = ntHeaders.OptionalHeader.SizeOfHeaders;
    if (headers > available) {
        return false;
    }
    // A section over the headers would overwrite the tables the loader reads back from the block.
    for (const IMAGE_SECTION_HEADER& section : sections) {
        if (section.VirtualAddress == 0 || section.VirtualAddress < headers) {
            return false;
        }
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

// Checks every entry before `apply` sees it: a type the loader does not know, or a target
// outside the block, refuses the whole image.
template <typename Apply>
bool MemoryModule::WalkRelocations(std::uint32_t block, Apply apply) const
{
    const IMAGE_DATA_DIRECTORY directory = Directory(IMAGE_DIRECTORY_ENTRY_BASERELOC);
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
            auto type = static_cast<std::uint16_t>(entry >> 12);
            std::uint64_t width = 0;
            switch (type) {
            case IMAGE_REL_BASED_ABSOLUTE:
                continue;
            case IMAGE_REL_BASED_HIGH:
            case IMAGE_REL_BASED_LOW:
                width = 2;
                break;
            case IMAGE_REL_BASED_HIGHLOW:
                width = 4;
                break;
            default:
                return false;
            }
            std::uint64_t target = std::uint64_t{header.VirtualAddress} + (entry & 0x0FFF);
            if (!InBlock(target, width)) {
                return false;
            }
            apply(target, type);
        }
        used += header.SizeOfBlock;
    }
    return true;
}

void MemoryModule::ApplyRelocations(std::uint32_t block)
{
    std::uint32_t delta = block - ntHeaders.OptionalHeader.ImageBase;
    std::uint8_t* base = AddressToPointer(block);
    WalkRelocations(block, [base, delta](std::uint64_t target, std::uint16_t type) {
        switch (type) {
        case IMAGE_REL_BASED_HIGH:
            WriteAt<std::uint16_t>(base, target,
                                   static_cast<std::uint16_t>(ReadAt<std::uint16_t>(base, target) + (delta >> 16)));
            break;
        case IMAGE_REL_BASED_LOW:
            WriteAt<std::uint16_t>(base, target,
                                   static_cast<std::uint16_t>(ReadAt<std::uint16_t>(base, target) + delta));
            break;
        default:
            WriteAt<std::uint32_t>(base, target, ReadAt<std::uint32_t>(base, target) + delta);
            break;
        }
    });
}

bool MemoryModule::ResolveImports(std::uint32_t block)
{
    const IMAGE_DATA_DIRECTORY directory = Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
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
        std::uint32_t handle = LibraryHandle(library->data(), *block_);
        if (handle == 0) {
            return false;
        }
        // What to import stands in the lookup table when there is one: a bound image keeps its
        // addresses of an earlier binding in the address table, which are rewritten here.
        std::uint64_t lookup =
            descriptor.OriginalFirstThunk != 0 ? descriptor.OriginalFirstThunk : descriptor.FirstThunk;
        for (std::uint64_t slot = 0;; slot += 4) {
            if (!InBlock(lookup + slot, 4) || !InBlock(descriptor.FirstThunk + slot, 4)) {
                return false;
            }
            auto thunk = ReadAt<std::uint32_t>(base, lookup + slot);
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
            WriteAt<std::uint32_t>(base, descriptor.FirstThunk + slot, procedure);
        }
    }
}

// Each page gets what the sections on it ask for (a page shared by sections gets what any of
// them asks for); the headers and the gaps between sections are read-only.
bool MemoryModule::ProtectSections(std::uint32_t block)
{
    constexpr std::uint64_t kPage = 0x1000;
    std::uint64_t pages = (std::uint64_t{blockSize_} + kPage - 1) / kPage;
    std::vector<PageAccess> access(pages, PageAccess{true, false, false});
    for (const IMAGE_SECTION_HEADER& section : sections) {
        std::uint64_t extent = section.VirtualSize != 0 ? section.VirtualSize : section.SizeOfRawData;
        std::uint64_t end = std::min<std::uint64_t>(section.VirtualAddress + extent, blockSize_);
        for (std::uint64_t page = section.VirtualAddress / kPage; page * kPage < end; ++page) {
            access[page].read = access[page].read || (section.Characteristics & IMAGE_SCN_MEM_READ) != 0;
            access[page].write = access[page].write || (section.Characteristics & IMAGE_SCN_MEM_WRITE) != 0;
            access[page].execute = access[page].execute || (section.Characteristics & IMAGE_SCN_MEM_EXECUTE) != 0;
        }
    }
    for (std::uint64_t first = 0; first < pages;) {
        std::uint64_t last = first + 1;
        while (last < pages && access[last] == access[first]) {
            ++last;
        }
        auto start = static_cast<std::uint32_t>(first * kPage);
        auto length = static_cast<std::uint32_t>(std::min<std::uint64_t>(last * kPage, blockSize_) - start);
        if (!platform_.ProtectPages(block + start, length, access[first])) {
            return false;
        }
        first = last;
    }
    platform_.FlushInstructionCache(block, blockSize_);
    return true;
}

// The image's thread-storage index variable gets a slot of its own, held as long as the image.
bool MemoryModule::AssignThreadSlot(std::uint32_t block, MappedBlock& holder)
{
    const IMAGE_DATA_DIRECTORY directory = Directory(IMAGE_DIRECTORY_ENTRY_TLS);
    if (directory.VirtualAddress == 0 || directory.Size == 0) {
        return true;
    }
    if (!InBlock(directory.VirtualAddress, sizeof(IMAGE_TLS_DIRECTORY32))) {
        return false;
    }
    std::uint8_t* base = AddressToPointer(block);
    auto tls = ReadAt<IMAGE_TLS_DIRECTORY32>(base, directory.VirtualAddress);
    if (tls.AddressOfIndex == 0) {
        return true;
    }
    std::uint32_t indexAt = tls.AddressOfIndex - block;
    if (!InBlock(indexAt, 4)) {
        return false;
    }
    std::optional<std::uint32_t> slot = platform_.AllocateThreadSlot();
    if (!slot) {
        return false;
    }
    holder.HoldThreadSlot(*slot);
    WriteAt<std::uint32_t>(base, indexAt, *slot);
    return true;
}

// The callback addresses of the thread-storage directory, read afresh for each notification as
// the image may change them; no value when the array or a callback lies outside the block.
std::optional<std::vector<std::uint32_t>> MemoryModule::ThreadCallbacks(std::uint32_t block) const
{
    std::vector<std::uint32_t> callbacks;
    const IMAGE_DATA_DIRECTORY directory = Directory(IMAGE_DIRECTORY_ENTRY_TLS);
    if (directory.VirtualAddress == 0 || directory.Size == 0) {
        return callbacks;
    }
    if (!InBlock(directory.VirtualAddress, sizeof(IMAGE_TLS_DIRECTORY32))) {
        return std::nullopt;
    }
    const std::uint8_t* base = AddressToPointer(block);
    auto tls = ReadAt<IMAGE_TLS_DIRECTORY32>(base, directory.VirtualAddress);
    if (tls.AddressOfCallBacks == 0) {
        return callbacks;
    }
    for (std::uint64_t at = std::uint32_t{tls.AddressOfCallBacks - block};; at += 4) {
        if (!InBlock(at, 4)) {
            return std::nullopt;
        }
        auto callback = ReadAt<std::uint32_t>(base, at);
        if (callback == 0) {
            return callbacks;
        }
        if (!InBlock(std::uint32_t{callback - block}, 1)) {
            return std::nullopt;
        }
        callbacks.push_back(callback);
    }
}

// Entries at or past NumberOfRvaAndSizes are not part of the image.
IMAGE_DATA_DIRECTORY MemoryModule::Directory(std::size_t index) const
{
    if (index >= ntHeaders.OptionalHeader.NumberOfRvaAndSizes || index >= IMAGE_NUMBEROF_DIRECTORY_ENTRIES) {
        return {};
    }
    return ntHeaders.OptionalHeader.DataDirectory[index];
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
