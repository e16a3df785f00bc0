#pragma once

#include "module/module_platform.h"
#include "text/text.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A platform for loader tests: real low memory for the block, made-up libraries and procedures,
// an entry point and exports that answer as told, and a record of every call.
namespace support {

class FakeModulePlatform : public module::ModulePlatform
{
public:
    enum class EntryPointAnswer { Accept, Refuse, CannotRun };

    struct Reservation
    {
        std::uint32_t preferred;
        std::uint32_t size;
        std::uint32_t address; // 0 when refused
    };
    struct EntryCall
    {
        std::uint32_t address;
        std::uint32_t moduleHandle;
        std::uint32_t reason;
        std::uint32_t reserved;
    };
    struct ProcedureQuery
    {
        std::uint32_t module;
        std::string name; // empty for a query by ordinal
        std::optional<std::uint16_t> ordinal;
    };
    struct Protection
    {
        std::uint32_t address;
        std::uint32_t size;
        module::PageAccess access;
    };
    struct ExportCall
    {
        std::uint32_t address;
        std::array<std::uint32_t, 10> arguments;
        text::Bytes data; // the arguments[1] bytes at arguments[0], read during the call
    };

    FakeModulePlatform();
    // Blocks still handed out (images left started) go with the platform, as with a process.
    ~FakeModulePlatform() override;
    FakeModulePlatform(const FakeModulePlatform&) = delete;
    FakeModulePlatform& operator=(const FakeModulePlatform&) = delete;

    // A library LoadLibraryA can load; GetModuleHandleA finds it only once it is loaded.
    void AddLibrary(const std::string& name, std::uint32_t handle, bool alreadyLoaded = false);
    void AddProcedure(const std::string& library, const std::string& name, std::uint32_t address);
    void AddProcedureByOrdinal(const std::string& library, std::uint16_t ordinal, std::uint32_t address);
    // Every library loads and every procedure resolves to a made-up address.
    void ResolveEverything(bool on) { resolveEverything_ = on; }

    void RefusePreferredAddress(bool on) { refusePreferred_ = on; }
    void RefuseEveryBlock(bool on) { refuseEveryBlock_ = on; }
    // Blocks larger than this are refused (0: no limit).
    void SetBlockSizeLimit(std::uint32_t limit) { blockSizeLimit_ = limit; }

    void SetEntryPointAnswer(EntryPointAnswer answer) { entryAnswer_ = answer; }
    // The result of export calls; no value means the export cannot be called.
    void SetExportResult(std::optional<std::uint32_t> result) { exportResult_ = result; }

    // Thread slots are handed out from 40 upwards; none at all when refused.
    void RefuseThreadSlots(bool on) { refuseThreadSlots_ = on; }
    void RefuseProtection(bool on) { refuseProtection_ = on; }

    std::size_t LiveBlocks() const { return live_.size(); }

    std::vector<Reservation> reservations;
    std::vector<std::uint32_t> releases;
    std::vector<std::string> moduleHandleQueries;
    std::vector<std::string> libraryLoads;
    std::vector<std::uint32_t> libraryFrees;
    std::vector<Protection> protections;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> flushes;
    std::vector<std::uint32_t> threadSlots;
    std::vector<std::uint32_t> threadSlotReleases;
    std::vector<ProcedureQuery> procedureQueries;
    std::vector<EntryCall> entryCalls;
    std::vector<ExportCall> exportCalls;

    std::uint32_t ReserveBlock(std::uint32_t preferred, std::uint32_t size) override;
    void ReleaseBlock(std::uint32_t address, std::uint32_t size) override;
    bool ProtectPages(std::uint32_t address, std::uint32_t size, module::PageAccess access) override;
    void FlushInstructionCache(std::uint32_t address, std::uint32_t size) override;
    std::optional<std::uint32_t> AllocateThreadSlot() override;
    void ReleaseThreadSlot(std::uint32_t slot) override;
    std::uint32_t GetModuleHandleA(const char* libraryName) override;
    std::uint32_t LoadLibraryA(const char* libraryName) override;
    void FreeLibrary(std::uint32_t module) override;
    std::uint32_t GetProcAddress(std::uint32_t module, const char* procedureName) override;
    std::uint32_t GetProcAddressByOrdinal(std::uint32_t module, std::uint16_t ordinal) override;
    std::optional<std::int32_t> CallEntryPoint(std::uint32_t address, std::uint32_t moduleHandle, std::uint32_t reason,
                                               std::uint32_t reserved) override;
    std::optional<std::uint32_t> CallExport(std::uint32_t address,
                                            const std::array<std::uint32_t, 10>& arguments) override;

private:
    struct Library
    {
        std::uint32_t handle;
        bool loaded;
        std::map<std::string, std::uint32_t> byName;
        std::map<std::uint16_t, std::uint32_t> byOrdinal;
    };

    Library* FindLibrary(const std::string& name);
    Library* FindLibrary(std::uint32_t handle);

    std::unique_ptr<module::ModulePlatform> memory_;
    std::map<std::string, Library> libraries_;
    std::map<std::uint32_t, std::uint32_t> live_;
    bool resolveEverything_ = false;
    bool refusePreferred_ = false;
    bool refuseEveryBlock_ = false;
    bool refuseThreadSlots_ = false;
    bool refuseProtection_ = false;
    std::uint32_t blockSizeLimit_ = 0;
    EntryPointAnswer entryAnswer_ = EntryPointAnswer::Accept;
    std::optional<std::uint32_t> exportResult_ = 0;
    std::uint32_t nextMadeUp_ = 0x7E000000;
};

// The 32-bit word at `address` in the low memory a loader filled, as the image reads it.
std::uint32_t ReadBlock32(std::uint32_t address);

} // namespace support
