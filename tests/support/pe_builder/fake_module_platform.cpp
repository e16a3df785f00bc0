#include "support/pe_builder/fake_module_platform.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace support {
namespace {

// Library names are matched as Windows does, without regard to letter case.
std::string Key(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

} // namespace

FakeModulePlatform::FakeModulePlatform() : memory_(module::CreateDefaultModulePlatform()) {}

FakeModulePlatform::~FakeModulePlatform()
{
    for (const auto& [address, size] : live_) {
        memory_->ReleaseBlock(address, size);
    }
}

void FakeModulePlatform::AddLibrary(const std::string& name, std::uint32_t handle, bool alreadyLoaded)
{
    libraries_[Key(name)] = Library{handle, alreadyLoaded, {}, {}};
}

void FakeModulePlatform::AddProcedure(const std::string& library, const std::string& name, std::uint32_t address)
{
    libraries_.at(Key(library)).byName[name] = address;
}

void FakeModulePlatform::AddProcedureByOrdinal(const std::string& library, std::uint16_t ordinal, std::uint32_t address)
{
    libraries_.at(Key(library)).byOrdinal[ordinal] = address;
}

std::uint32_t FakeModulePlatform::ReserveBlock(std::uint32_t preferred, std::uint32_t size)
{
    std::uint32_t address = 0;
    bool allowed = !refuseEveryBlock_ && !(refusePreferred_ && preferred != 0) &&
                   (blockSizeLimit_ == 0 || size <= blockSizeLimit_);
    if (allowed) {
        address = memory_->ReserveBlock(preferred, size);
    }
    reservations.push_back({preferred, size, address});
    if (address != 0) {
        live_[address] = size;
    }
    return address;
}

void FakeModulePlatform::ReleaseBlock(std::uint32_t address, std::uint32_t size)
{
    releases.push_back(address);
    auto held = live_.find(address);
    if (held != live_.end() && held->second == size) {
        live_.erase(held);
        memory_->ReleaseBlock(address, size);
    }
}

bool FakeModulePlatform::ProtectPages(std::uint32_t address, std::uint32_t size, module::PageAccess access)
{
    protections.push_back({address, size, access});
    return !refuseProtection_;
}

void FakeModulePlatform::FlushInstructionCache(std::uint32_t address, std::uint32_t size)
{
    flushes.emplace_back(address, size);
}

std::optional<std::uint32_t> FakeModulePlatform::AllocateThreadSlot()
{
    if (refuseThreadSlots_) {
        return std::nullopt;
    }
    threadSlots.push_back(40 + static_cast<std::uint32_t>(threadSlots.size()));
    return threadSlots.back();
}

void FakeModulePlatform::ReleaseThreadSlot(std::uint32_t slot)
{
    threadSlotReleases.push_back(slot);
}

void FakeModulePlatform::FreeLibrary(std::uint32_t module)
{
    libraryFrees.push_back(module);
}

std::uint32_t FakeModulePlatform::GetModuleHandleA(const char* libraryName)
{
    moduleHandleQueries.emplace_back(libraryName);
    Library* library = FindLibrary(libraryName);
    return library != nullptr && library->loaded ? library->handle : 0;
}

std::uint32_t FakeModulePlatform::LoadLibraryA(const char* libraryName)
{
    libraryLoads.emplace_back(libraryName);
    Library* library = FindLibrary(libraryName);
    if (library == nullptr && resolveEverything_) {
        nextMadeUp_ += 0x10000;
        AddLibrary(libraryName, nextMadeUp_);
        library = FindLibrary(libraryName);
    }
    if (library == nullptr) {
        return 0;
    }
    library->loaded = true;
    return library->handle;
}

std::uint32_t FakeModulePlatform::GetProcAddress(std::uint32_t module, const char* procedureName)
{
    procedureQueries.push_back({module, procedureName, std::nullopt});
    Library* library = FindLibrary(module);
    if (library == nullptr) {
        return 0;
    }
    auto found = library->byName.find(procedureName);
    if (found != library->byName.end()) {
        return found->second;
    }
    if (!resolveEverything_) {
        return 0;
    }
    nextMadeUp_ += 0x10;
    return library->byName[procedureName] = nextMadeUp_;
}

std::uint32_t FakeModulePlatform::GetProcAddressByOrdinal(std::uint32_t module, std::uint16_t ordinal)
{
    procedureQueries.push_back({module, {}, ordinal});
    Library* library = FindLibrary(module);
    if (library == nullptr) {
        return 0;
    }
    auto found = library->byOrdinal.find(ordinal);
    if (found != library->byOrdinal.end()) {
        return found->second;
    }
    if (!resolveEverything_) {
        return 0;
    }
    nextMadeUp_ += 0x10;
    return library->byOrdinal[ordinal] = nextMadeUp_;
}

std::optional<std::int32_t> FakeModulePlatform::CallEntryPoint(std::uint32_t address, std::uint32_t moduleHandle,
                                                               std::uint32_t reason, std::uint32_t reserved)
{
    entryCalls.push_back({address, moduleHandle, reason, reserved});
    switch (entryAnswer_) {
    case EntryPointAnswer::Accept:
        return 1;
    case EntryPointAnswer::Refuse:
        return 0;
    case EntryPointAnswer::CannotRun:
        break;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> FakeModulePlatform::CallExport(std::uint32_t address,
                                                            const std::array<std::uint32_t, 10>& arguments)
{
    ExportCall call{address, arguments, {}};
    if (exportResult_ && arguments[0] != 0) {
        const std::uint8_t* data = module::AddressToPointer(arguments[0]);
        call.data.assign(data, data + arguments[1]);
    }
    exportCalls.push_back(std::move(call));
    return exportResult_;
}

FakeModulePlatform::Library* FakeModulePlatform::FindLibrary(const std::string& name)
{
    auto found = libraries_.find(Key(name));
    return found == libraries_.end() ? nullptr : &found->second;
}

FakeModulePlatform::Library* FakeModulePlatform::FindLibrary(std::uint32_t handle)
{
    for (auto& [name, library] : libraries_) {
        if (library.handle == handle && library.loaded) {
            return &library;
        }
    }
    return nullptr;
}

std::uint32_t ReadBlock32(std::uint32_t address)
{
    std::uint32_t value;
    std::memcpy(&value, module::AddressToPointer(address), 4);
    return value;
}

} // namespace support
