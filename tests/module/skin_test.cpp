#include "module/skin.h"

#include "support/pe_builder/fake_module_platform.h"
#include "support/pe_builder/pe_builder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

using module::Skin;
using support::FakeModulePlatform;
using support::PeBuilder;

// Skin data of our own format with NUL bytes inside, 7265 bytes long like the real one.
text::Bytes SampleBlob()
{
    std::string blob = std::string(module::kSkinBlobMagic) + "QPushButton { color: black; }";
    for (std::size_t i = blob.size(); i < 7265; ++i) {
        blob.push_back(static_cast<char>(i % 7 == 0 ? 0 : 'a' + i % 26));
    }
    return text::Bytes(blob.begin(), blob.end());
}

text::Bytes LibraryExporting(const std::string& name)
{
    PeBuilder builder;
    std::uint32_t code = builder.AddSection(".text", text::Bytes(0x20, 0xC3), 0, PeBuilder::kCode);
    builder.AddExport("SkinH_Other", code + 0x10);
    builder.AddExport(name, code);
    builder.SetEntryPoint(code + 0x18);
    return builder.Build().bytes;
}

struct SheetRecorder
{
    std::optional<std::string> sheet;
    int calls = 0;
    module::StyleSheetCallback Callback()
    {
        return [this](std::string_view text) {
            sheet = std::string(text);
            ++calls;
        };
    }
};

TEST(SkinTest, WithoutALibraryTheSkinDataStylesTheWindow)
{
    Skin skin;
    EXPECT_EQ(skin.SkinModule(), nullptr);
    skin.SkinCreateHook();
    skin.SkinLoadHook();
    ASSERT_NE(skin.SkinModule(), nullptr);
    EXPECT_EQ(skin.SkinModule()->GetImageBase(), 0u);

    text::Bytes blob = SampleBlob();
    SheetRecorder recorder;
    EXPECT_EQ(skin.AttachSkin(blob, recorder.Callback()), 0u);
    ASSERT_EQ(recorder.calls, 1);
    EXPECT_EQ(*recorder.sheet, std::string(blob.begin() + 4, blob.end()));
    EXPECT_EQ(recorder.sheet->size(), 7261u) << "the whole rest, NUL bytes included";
}

TEST(SkinTest, TheEmbeddedLibraryIsNoneOrADllImage)
{
    text::Bytes image = module::SkinLibraryImage();
    if (!image.empty()) {
        ASSERT_GE(image.size(), 2u);
        EXPECT_EQ(image[0], 'M');
        EXPECT_EQ(image[1], 'Z');
    }
}

TEST(SkinTest, DataNotOfOurFormatIsLeftAlone)
{
    Skin skin;
    skin.SkinCreateHook();
    for (std::string data : {"", ".SH", ".SHX QWidget {}", "SHE. QWidget {}"}) {
        SCOPED_TRACE(data);
        SheetRecorder recorder;
        EXPECT_EQ(skin.AttachSkin(text::Bytes(data.begin(), data.end()), recorder.Callback()), 0u);
        EXPECT_EQ(recorder.calls, 0);
    }
    EXPECT_EQ(skin.AttachSkin(SampleBlob(), nullptr), 0u) << "no callback: nothing to style";
}

TEST(SkinTest, TheExportGetsTheDataAddressItsByteLengthAndEightZeros)
{
    FakeModulePlatform platform;
    platform.SetExportResult(0xC0FFEE);
    Skin skin(platform, LibraryExporting("SkinH_AttachRes"));
    skin.SkinCreateHook();
    skin.SkinLoadHook();
    std::uint32_t exportAddress = skin.SkinModule()->FindExport("SkinH_AttachRes");
    ASSERT_NE(exportAddress, 0u);

    text::Bytes blob = SampleBlob();
    SheetRecorder recorder;
    EXPECT_EQ(skin.AttachSkin(blob, recorder.Callback()), 0xC0FFEEu);
    EXPECT_EQ(recorder.calls, 0) << "the library styles the window, not us";
    ASSERT_EQ(platform.exportCalls.size(), 1u);
    const auto& call = platform.exportCalls[0];
    EXPECT_EQ(call.address, exportAddress);
    EXPECT_EQ(call.arguments[1], 7265u);
    for (std::size_t i = 2; i < 10; ++i) {
        EXPECT_EQ(call.arguments[i], 0u) << "argument " << i;
    }
    EXPECT_EQ(call.data, blob) << "the address leads to exactly the skin data";
}

// The library may keep the address it was given: it must lead to the skin data for as long as
// the module lives, whatever happens to the caller's bytes.
TEST(SkinTest, TheDataHandedToTheLibraryOutlivesTheCallersBytes)
{
    FakeModulePlatform platform;
    platform.SetExportResult(1);
    Skin skin(platform, LibraryExporting("SkinH_AttachRes"));
    skin.SkinCreateHook();
    skin.SkinLoadHook();
    const text::Bytes expected = SampleBlob();

    std::uintptr_t callerEnd = 0;
    {
        text::Bytes temporary = SampleBlob();
        callerEnd = reinterpret_cast<std::uintptr_t>(temporary.data()) + temporary.size();
        ASSERT_EQ(skin.AttachSkin(temporary, nullptr), 1u);
    }
#ifdef __SANITIZE_ADDRESS__
    (void)callerEnd; // the sanitizer's heap lies wherever it likes
#else
    // Linked without PIE, the test's heap lies below 4 GiB as a 32-bit process's does.
    ASSERT_LE(callerEnd, 0x100000000ULL) << "the caller's bytes were reachable by a 32-bit library";
#endif
    text::Bytes reused(expected.size(), 0xEE); // takes the freed bytes again where it can
    ASSERT_EQ(platform.exportCalls.size(), 1u);
    std::uint32_t handed = platform.exportCalls[0].arguments[0];
    ASSERT_NE(handed, 0u);
    EXPECT_EQ(std::memcmp(module::AddressToPointer(handed), expected.data(), expected.size()), 0);
    EXPECT_NE(handed, reinterpret_cast<std::uintptr_t>(reused.data()));

    skin.SkinReleaseHook();
    EXPECT_EQ(std::memcmp(module::AddressToPointer(handed), expected.data(), expected.size()), 0)
        << "still there once the module is gone: it is released with the Skin";
}

TEST(SkinTest, AStartedLibraryKeepsItsImageAndDataToTheEnd)
{
    FakeModulePlatform platform;
    {
        Skin skin(platform, LibraryExporting("SkinH_AttachRes"));
        skin.SkinCreateHook();
        skin.SkinLoadHook();
        skin.AttachSkin(SampleBlob(), nullptr);
        EXPECT_EQ(platform.LiveBlocks(), 2u) << "the image and the copy of the skin data";
        skin.SkinReleaseHook();
    }
    EXPECT_EQ(platform.LiveBlocks(), 2u) << "the library may still run and read its data";
    EXPECT_EQ(platform.entryCalls.size(), 1u) << "and it was not detached";
}

TEST(SkinTest, TheStagedCopyIsReleasedWithTheSkinWhenNoLibraryRan)
{
    FakeModulePlatform platform;
    {
        Skin skin(platform, LibraryExporting("SkinH_AttachRes"));
        skin.SkinCreateHook();
        skin.SkinLoadHook();
        platform.SetEntryPointAnswer(FakeModulePlatform::EntryPointAnswer::CannotRun);
        skin.SkinLoadHook(); // a second load is refused and changes nothing
        skin.AttachSkin(SampleBlob(), nullptr);
        EXPECT_EQ(platform.LiveBlocks(), 2u);
    }
    EXPECT_EQ(platform.LiveBlocks(), 2u);

    FakeModulePlatform unstarted;
    unstarted.SetEntryPointAnswer(FakeModulePlatform::EntryPointAnswer::CannotRun);
    {
        Skin skin(unstarted, LibraryExporting("SkinH_AttachRes"));
        skin.SkinCreateHook();
        skin.SkinLoadHook();
        EXPECT_EQ(skin.AttachSkin(SampleBlob(), nullptr), 0u);
        EXPECT_EQ(unstarted.LiveBlocks(), 0u) << "nothing ran, nothing stays";
    }
    EXPECT_EQ(unstarted.LiveBlocks(), 0u);
}

TEST(SkinTest, ADifferentlyCasedExportGetsNoCall)
{
    FakeModulePlatform platform;
    Skin skin(platform, LibraryExporting("skinh_attachres"));
    skin.SkinCreateHook();
    skin.SkinLoadHook();
    ASSERT_NE(skin.SkinModule()->GetImageBase(), 0u);

    SheetRecorder recorder;
    EXPECT_EQ(skin.AttachSkin(SampleBlob(), recorder.Callback()), 0u);
    EXPECT_TRUE(platform.exportCalls.empty());
    EXPECT_EQ(recorder.calls, 1);
}

TEST(SkinTest, AnExportThatCannotBeCalledFallsBackToTheStyleSheet)
{
    FakeModulePlatform platform;
    platform.SetExportResult(std::nullopt);
    Skin skin(platform, LibraryExporting("SkinH_AttachRes"));
    skin.SkinCreateHook();
    skin.SkinLoadHook();

    SheetRecorder recorder;
    EXPECT_EQ(skin.AttachSkin(SampleBlob(), recorder.Callback()), 0u);
    EXPECT_EQ(platform.exportCalls.size(), 1u);
    EXPECT_EQ(recorder.calls, 1);
}

TEST(SkinTest, ALibraryThatRefusesToStartLeavesTheModuleEmpty)
{
    FakeModulePlatform platform;
    platform.SetEntryPointAnswer(FakeModulePlatform::EntryPointAnswer::Refuse);
    Skin skin(platform, LibraryExporting("SkinH_AttachRes"));
    skin.SkinCreateHook();
    skin.SkinLoadHook();
    EXPECT_EQ(skin.SkinModule()->GetImageBase(), 0u);

    SheetRecorder recorder;
    EXPECT_EQ(skin.AttachSkin(SampleBlob(), recorder.Callback()), 0u);
    EXPECT_TRUE(platform.exportCalls.empty());
    EXPECT_EQ(recorder.calls, 1);
}

TEST(SkinTest, TheReleaseHookDestroysTheModuleWithoutCallingTheLibrary)
{
    FakeModulePlatform platform;
    Skin skin(platform, LibraryExporting("SkinH_AttachRes"));
    skin.SkinCreateHook();
    skin.SkinLoadHook();
    ASSERT_EQ(platform.entryCalls.size(), 1u);
    skin.SkinAttachHook(SampleBlob(), nullptr);
    EXPECT_EQ(platform.exportCalls.size(), 1u);

    skin.SkinReleaseHook();
    EXPECT_EQ(skin.SkinModule(), nullptr);
    EXPECT_EQ(platform.entryCalls.size(), 1u) << "no detach at exit";
    SheetRecorder recorder;
    EXPECT_EQ(skin.AttachSkin(SampleBlob(), recorder.Callback()), 0u);
    EXPECT_EQ(platform.exportCalls.size(), 1u);
}

TEST(SkinTest, HooksLeftUnfilledDoNothing)
{
    FakeModulePlatform platform;
    Skin skin(platform, LibraryExporting("SkinH_AttachRes"));
    skin.SkinLoadHook(); // no module created yet
    skin.SkinReleaseHook();
    EXPECT_TRUE(platform.reservations.empty());
    EXPECT_TRUE(platform.entryCalls.empty());
}

// The shipped skin: our format, and a sheet that changes the look but never the layout.
TEST(SkinTest, TheShippedSkinChangesTheLookOnly)
{
    std::ifstream in(QUVARIN_SKIN_SHEET, std::ios::binary);
    std::string blob{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(blob.size(), 4u);
    ASSERT_EQ(blob.substr(0, 4), ".SHE");
    std::string sheet = blob.substr(4);

    // Comments out, then walk "selector { property: value; ... }".
    for (std::size_t open = sheet.find("/*"); open != std::string::npos; open = sheet.find("/*")) {
        sheet.erase(open, sheet.find("*/", open) + 2 - open);
    }
    int rules = 0;
    std::size_t at = 0;
    while (true) {
        std::size_t brace = sheet.find('{', at);
        if (brace == std::string::npos) {
            break;
        }
        std::size_t close = sheet.find('}', brace);
        ASSERT_NE(close, std::string::npos);
        std::string selector = sheet.substr(at, brace - at);
        std::string body = sheet.substr(brace + 1, close - brace - 1);
        SCOPED_TRACE(selector);
        ++rules;
        for (const char* kept : {"QLabel", "QFrame", "*"}) {
            EXPECT_EQ(selector.find(kept), std::string::npos) << "labels and picture boxes keep their colours";
        }
        std::size_t colon = 0;
        std::size_t start = 0;
        while ((colon = body.find(':', start)) != std::string::npos) {
            std::string property = body.substr(start, colon - start);
            property.erase(0, property.find_first_not_of(" \t\r\n"));
            for (const char* layout : {"font", "padding", "margin", "width", "height", "spacing", "size"}) {
                EXPECT_EQ(property.find(layout), std::string::npos) << property;
            }
            std::size_t semicolon = body.find(';', colon);
            start = semicolon == std::string::npos ? body.size() : semicolon + 1;
        }
        at = close + 1;
    }
    EXPECT_GT(rules, 5);
}

} // namespace
