#pragma once

#include "module/memory_module.h"
#include "module/module_platform.h"
#include "text/text.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace module {

// The skin library image the build was given; empty when none was, so loading it fails.
text::Bytes SkinLibraryImage();

// Skin data of our own format: these four bytes, then a Qt style sheet.
inline constexpr std::string_view kSkinBlobMagic = ".SHE";

// Applies a style sheet to the application's window; supplied by the window side.
using StyleSheetCallback = std::function<void(std::string_view styleSheet)>;

// Owner of SkinModule and of the start-up, attach and exit hooks that create, load, use and
// destroy it.
class Skin
{
public:
    // Uses the machine's own platform layer and the embedded skin library image.
    Skin();
    // The platform must outlive the Skin.
    explicit Skin(ModulePlatform& platform, text::Bytes libraryImage = SkinLibraryImage());
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;
    ~Skin();

    void SkinCreateHook();
    // Loads and starts the library image in SkinModule; a failure leaves it empty and is not
    // reported.
    void SkinLoadHook();
    // Attaches the skin data to the window; the outcome is not reported.
    void SkinAttachHook(const text::Bytes& skinBlob, const StyleSheetCallback& applyStyleSheet);
    void SkinReleaseHook();

    // Hands a copy of the skin data, kept as long as the Skin, to the library's "SkinH_AttachRes"
    // and gives its result. Where no export can be called, styles the window itself from skin data
    // of our own format and gives 0.
    std::uint32_t AttachSkin(const text::Bytes& skinData, const StyleSheetCallback& applyStyleSheet);

    // Null before SkinCreateHook and after SkinReleaseHook.
    const MemoryModule* SkinModule() const { return skinModule_.get(); }

private:
    std::optional<std::uint32_t> CallAttachExport(std::uint32_t exportAddress, const text::Bytes& skinData);

    std::unique_ptr<ModulePlatform> ownPlatform_;
    ModulePlatform& platform_;
    text::Bytes libraryImage_;
    // Skin data handed to the library stays where it was put for as long as the Skin lives: the
    // library may keep referring to it. Declared before the module, so it outlives it.
    struct StagedData
    {
        ModulePlatform& platform;
        std::uint32_t address;
        std::uint32_t size;
        // Set when a started library outlives the Skin: it may still read the data.
        bool keep = false;
        StagedData(ModulePlatform& owner, std::uint32_t at, std::uint32_t length);
        StagedData(const StagedData&) = delete;
        StagedData& operator=(const StagedData&) = delete;
        ~StagedData();
    };
    std::vector<std::unique_ptr<StagedData>> staged_;
    std::unique_ptr<MemoryModule> skinModule_;
    // A started library stays mapped to the end of the process, with the data it was handed.
    bool libraryStarted_ = false;
};

} // namespace module
