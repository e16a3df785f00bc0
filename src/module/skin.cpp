#include "module/skin.h"

#include <cstring>
#include <limits>

namespace module {
namespace {

constexpr std::string_view kAttachExportName = "SkinH_AttachRes";

void ApplyOwnSkin(const text::Bytes& skinData, const StyleSheetCallback& applyStyleSheet)
{
    if (!applyStyleSheet || skinData.size() < kSkinBlobMagic.size() ||
        std::memcmp(skinData.data(), kSkinBlobMagic.data(), kSkinBlobMagic.size()) != 0) {
        return;
    }
    const auto* sheet = reinterpret_cast<const char*>(skinData.data()) + kSkinBlobMagic.size();
    applyStyleSheet(std::string_view(sheet, skinData.size() - kSkinBlobMagic.size()));
}

} // namespace

Skin::StagedData::StagedData(ModulePlatform& owner, std::uint32_t at, std::uint32_t length)
    : platform(owner), address(at), size(length)
{
}

Skin::StagedData::~StagedData()
{
    if (!keep) {
        platform.ReleaseBlock(address, size);
    }
}

Skin::Skin() : ownPlatform_(CreateDefaultModulePlatform()), platform_(*ownPlatform_), libraryImage_(SkinLibraryImage())
{
}

Skin::Skin(ModulePlatform& platform, text::Bytes libraryImage)
    : platform_(platform), libraryImage_(std::move(libraryImage))
{
}

Skin::~Skin()
{
    if (libraryStarted_) {
        for (auto& copy : staged_) {
            copy->keep = true;
        }
    }
}

void Skin::SkinCreateHook()
{
    skinModule_ = std::make_unique<MemoryModule>(platform_);
}

void Skin::SkinLoadHook()
{
    if (skinModule_) {
        libraryStarted_ = skinModule_->LoadFromMemory(libraryImage_) || libraryStarted_;
    }
}

void Skin::SkinAttachHook(const text::Bytes& skinBlob, const StyleSheetCallback& applyStyleSheet)
{
    AttachSkin(skinBlob, applyStyleSheet);
}

void Skin::SkinReleaseHook()
{
    if (skinModule_) {
        skinModule_->ReleaseMembers();
        skinModule_.reset();
    }
}

std::uint32_t Skin::AttachSkin(const text::Bytes& skinData, const StyleSheetCallback& applyStyleSheet)
{
    std::uint32_t exportAddress = skinModule_ ? skinModule_->FindExport(kAttachExportName) : 0;
    if (exportAddress != 0) {
        if (std::optional<std::uint32_t> result = CallAttachExport(exportAddress, skinData)) {
            return *result;
        }
    }
    ApplyOwnSkin(skinData, applyStyleSheet);
    return 0;
}

std::optional<std::uint32_t> Skin::CallAttachExport(std::uint32_t exportAddress, const text::Bytes& skinData)
{
    constexpr std::uint64_t kAddressLimit = std::uint64_t{std::numeric_limits<std::uint32_t>::max()} + 1;
    if (skinData.size() >= kAddressLimit) {
        return std::nullopt;
    }
    auto size = static_cast<std::uint32_t>(skinData.size());
    std::uint32_t address = 0;
    if (size != 0) {
        // The library may keep the address, and a 32-bit one reaches only the low 4 GiB: it gets a
        // copy there that the Skin owns, never the caller's bytes, which may be gone after the call.
        std::uint32_t block = platform_.ReserveBlock(0, size);
        if (block == 0) {
            return std::nullopt;
        }
        auto& copy = staged_.emplace_back(std::make_unique<StagedData>(platform_, block, size));
        std::memcpy(AddressToPointer(copy->address), skinData.data(), size);
        address = copy->address;
    }
    std::array<std::uint32_t, 10> arguments{address, size, 0, 0, 0, 0, 0, 0, 0, 0};
    return platform_.CallExport(exportAddress, arguments);
}

} // namespace module
