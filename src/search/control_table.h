#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "search/controls.h"

// The main window's fifteen controls in one table: what the window builds, what the recording
// fake starts with, and the column layout the search logic reads. Texts here are UTF-8.
namespace search {

enum class ControlKind { PictureBox, Label, ReportList, EditBox, Button, GroupBox };

// Window-data fonts: bold at a character height in pixels; Default is the system's GUI font.
enum class ControlFont { Default, Bold14, Bold16, Bold21 };

// Per kind: lists with or without grid lines, labels black on one line or red, centred and
// wrapped, picture boxes bare or in a double frame.
enum class ControlLook { Plain, GridLines, RedWrapped, DoubleFrame };

struct ControlGeometry
{
    int left;
    int top;
    int width;
    int height;
};

struct ListColumnSpec
{
    std::string_view title;
    int width;
};

struct ControlSpec
{
    ControlId id;
    std::string_view name; // the window-data name, also the widget's object name
    std::string_view role;
    ControlKind kind;
    ControlGeometry geometry; // in the parent's client area
    bool inGroupBox;          // the parent is 分组框1, not the window
    ControlFont font;
    ControlLook look;
    std::span<const ListColumnSpec> columns; // report lists only
    // Caption or content at start; for a picture box the resource of its picture.
    std::string_view initialText;
    bool visible;
    bool tabStop;
};

// Columns of the results list.
struct HitColumn
{
    static constexpr int Type = 0;
    static constexpr int Name = 1;
    static constexpr int JumpAddress = 2;
};

// Columns of the links list.
struct LinkColumn
{
    static constexpr int Link = 0;
    static constexpr int Password = 1;
};

// The one column of the hot-keyword list.
struct HotKeywordColumn
{
    static constexpr int Keyword = 0;
};

inline constexpr std::array<ListColumnSpec, 3> kHitColumns{{{"类型", 80}, {"名称", 200}, {"跳转地址", 80}}};
inline constexpr std::array<ListColumnSpec, 2> kLinkColumns{{{"连接", 430}, {"密码", 180}}};
inline constexpr std::array<ListColumnSpec, 1> kHotKeywordColumns{{{"全网热搜", 148}}};
static_assert(kHitColumns.size() == HitColumn::JumpAddress + 1);
static_assert(kLinkColumns.size() == LinkColumn::Password + 1);
static_assert(kHotKeywordColumns.size() == HotKeywordColumn::Keyword + 1);

inline constexpr std::string_view kLabelPlaceholder = "透明标签";

// In the order of the window data, which is also the order of ControlId.
// clang-format off
inline constexpr std::array<ControlSpec, 15> kControls{{
    {ControlId::图片框2, "图片框2", "chat-group invitation picture", ControlKind::PictureBox, {659, 513, 117, 43}, false,
     ControlFont::Default, ControlLook::Plain, {}, ":/app/invite.png", false, false},
    {ControlId::透明标签4, "透明标签4", "today's visits", ControlKind::Label, {456, 32, 144, 24}, false,
     ControlFont::Bold14, ControlLook::Plain, {}, kLabelPlaceholder, true, false},
    {ControlId::透明标签3, "透明标签3", "total visits", ControlKind::Label, {456, 8, 144, 24}, false,
     ControlFont::Bold14, ControlLook::Plain, {}, kLabelPlaceholder, true, false},
    {ControlId::超级列表框3, "超级列表框3", "hot keywords", ControlKind::ReportList, {640, 64, 152, 448}, false,
     ControlFont::Default, ControlLook::Plain, kHotKeywordColumns, {}, true, true},
    {ControlId::透明标签2, "透明标签2", "service announcement", ControlKind::Label, {648, 19, 144, 24}, false,
     ControlFont::Bold14, ControlLook::Plain, {}, kLabelPlaceholder, true, false},
    {ControlId::透明标签1, "透明标签1", "hint under the links list", ControlKind::Label, {128, 512, 360, 40}, false,
     ControlFont::Bold21, ControlLook::Plain, {}, "点击上方连接即可复制地址到剪切板", true, false},
    {ControlId::超级列表框2, "超级列表框2", "links and passwords of the chosen hit", ControlKind::ReportList,
     {15, 387, 616, 120}, false, ControlFont::Bold14, ControlLook::GridLines, kLinkColumns, {}, true, true},
    {ControlId::透明2, "透明2", "update time of the chosen hit", ControlKind::Label, {32, 312, 176, 32}, true,
     ControlFont::Bold16, ControlLook::RedWrapped, {}, {}, true, false},
    {ControlId::图片框1, "图片框1", "preview picture of the chosen hit", ControlKind::PictureBox, {26, 56, 184, 248},
     true, ControlFont::Default, ControlLook::DoubleFrame, {}, {}, true, false},
    {ControlId::透明1, "透明1", "name of the chosen hit", ControlKind::Label, {24, 16, 200, 40}, true,
     ControlFont::Bold16, ControlLook::RedWrapped, {}, {}, true, false},
    {ControlId::按钮1, "按钮1", "search button", ControlKind::Button, {304, 7, 96, 41}, false, ControlFont::Bold16,
     ControlLook::Plain, {}, "搜索", true, true},
    {ControlId::编辑框1, "编辑框1", "search box", ControlKind::EditBox, {17, 12, 280, 32}, false, ControlFont::Default,
     ControlLook::Plain, {}, "搜索内容,不支持同音字", true, true},
    {ControlId::跳转地址, "跳转地址", "jump address of the chosen hit (hidden)", ControlKind::EditBox,
     {264, 360, 368, 20}, false, ControlFont::Default, ControlLook::Plain, {}, {}, false, true},
    {ControlId::分组框1, "分组框1", "frame of the chosen hit's detail", ControlKind::GroupBox, {16, 56, 240, 328}, false,
     ControlFont::Default, ControlLook::Plain, {}, {}, true, false},
    {ControlId::超级列表框1, "超级列表框1", "search results", ControlKind::ReportList, {264, 64, 368, 320}, false,
     ControlFont::Default, ControlLook::GridLines, kHitColumns, {}, true, true},
}};
// clang-format on

constexpr bool TableFollowsControlIds()
{
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        if (static_cast<std::size_t>(kControls[i].id) != i)
            return false;
    }
    return true;
}
static_assert(TableFollowsControlIds(), "kControls lists the controls in ControlId order");

constexpr const ControlSpec& Spec(ControlId id)
{
    return kControls[static_cast<std::size_t>(id)];
}

// Columns of a report list; 0 for any other control.
constexpr int ColumnCount(ControlId id)
{
    return static_cast<int>(Spec(id).columns.size());
}

} // namespace search
