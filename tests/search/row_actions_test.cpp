#include <gtest/gtest.h>

#include "search/copy_texts.h"
#include "search/search_client.h"
#include "support/fake_controls/fake_controls.h"
#include "text/codepage.h"

namespace {

using search::ControlId;
using search::RowAction;
using search::Text;
using text::Utf8ToGbk;

TEST(CopyTexts, ALinkWithItsPasswordIsOneLine)
{
    EXPECT_EQ(search::LinkWithPassword("https://pan.test/s/a", "p1"), Utf8ToGbk("https://pan.test/s/a 提取码: p1"));
    EXPECT_EQ(search::LinkWithPassword("https://pan.test/s/a", ""), "https://pan.test/s/a");
    EXPECT_EQ(search::LinksWithPasswords({{"u1", "p1"}, {"", "orphan"}, {"u2"}, {"u3", ""}}),
              Utf8ToGbk("u1 提取码: p1\nu2\nu3"));
    EXPECT_EQ(search::LinksWithPasswords({}), "");
}

TEST(CopyTexts, LinksAndAddressesLoseEveryC0ControlAndNamesAllButTab)
{
    for (int c = 0; c < 0x20; ++c) {
        SCOPED_TRACE(c);
        const Text dirty = Text("a") + static_cast<char>(c) + "b";
        EXPECT_EQ(search::CopiedLine(dirty), "ab");
        EXPECT_EQ(search::CopiedName(dirty), c == '\t' ? dirty : Text("ab"));
        EXPECT_EQ(search::LinkWithPassword(dirty, dirty), Utf8ToGbk("ab 提取码: ab"));
    }
    // Nothing else goes: not a blank, DEL, nor a byte of a two- or four-byte character.
    const Text clean = Utf8ToGbk("https://pan.test/s/中 文?a=1&b=\x7f😀");
    EXPECT_EQ(search::CopiedLine(clean), clean);
    EXPECT_EQ(search::CopiedName(clean), clean);
    EXPECT_EQ(search::LinkWithPassword("\r\n", "p"), "") << "no line of a password alone";
    EXPECT_EQ(search::LinksWithPasswords({{"u1\r\nrm -rf ~", "p\n1"}, {"\t", "p2"}, {Text("u3\0\x1b", 4), ""}}),
              Utf8ToGbk("u1rm -rf ~ 提取码: p1\nu3"));
}

class RowActionsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        controls_.AppendRows(ControlId::超级列表框2, {{"https://pan.test/s/a", "p1"}, {"http://x.test/b", ""}});
        controls_.AppendRows(ControlId::超级列表框1, {{Utf8ToGbk("电影"), Utf8ToGbk("长安往事"), "http://h/7"}});
        controls_.CopyToClipboard("before");
    }

    support::FakeControls controls_;
    Text counterPage_;
    search::SearchClient client_{controls_, search::Settings{}, counterPage_};
};

TEST_F(RowActionsTest, EachItemCopiesOrOpensWhatItSays)
{
    struct Case
    {
        const char* name;
        RowAction action;
        int row;
        Text clipboard; // "before": nothing copied
        std::vector<Text> opened;
    };
    const Case cases[] = {
        {"link", RowAction::CopyLink, 0, "https://pan.test/s/a", {}},
        {"password", RowAction::CopyPassword, 0, "p1", {}},
        {"no password to copy", RowAction::CopyPassword, 1, "before", {}},
        {"link with password", RowAction::CopyLinkWithPassword, 0, Utf8ToGbk("https://pan.test/s/a 提取码: p1"), {}},
        {"link without password", RowAction::CopyLinkWithPassword, 1, "http://x.test/b", {}},
        {"all links", RowAction::CopyAllLinks, -1, Utf8ToGbk("https://pan.test/s/a 提取码: p1\nhttp://x.test/b"), {}},
        {"open link", RowAction::OpenLink, 1, "before", {"http://x.test/b"}},
        {"no row", RowAction::CopyLink, -1, "before", {}},
        {"row past the end", RowAction::CopyLinkWithPassword, 5, "before", {}},
        {"hit name", RowAction::CopyHitName, 0, Utf8ToGbk("长安往事"), {}},
        {"hit address", RowAction::CopyHitAddress, 0, "http://h/7", {}},
        {"open hit", RowAction::OpenHit, 0, "before", {"http://h/7"}},
        {"no hit", RowAction::OpenHit, -1, "before", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controls_.CopyToClipboard("before");
        const std::size_t openedBefore = controls_.Opened().size();
        client_.OnRowAction(c.action, c.row);
        EXPECT_EQ(controls_.Clipboard(), c.clipboard);
        const std::vector<Text> opened = controls_.Opened();
        EXPECT_EQ(std::vector<Text>(opened.begin() + static_cast<std::ptrdiff_t>(openedBefore), opened.end()),
                  c.opened);
    }
}

TEST_F(RowActionsTest, CopyingAllLinksOfAnEmptyListCopiesNothing)
{
    controls_.DeleteAllRows(ControlId::超级列表框2);
    client_.OnRowAction(RowAction::CopyAllLinks, -1);
    EXPECT_EQ(controls_.Clipboard(), "before");
}

TEST_F(RowActionsTest, EveryCopyOfALinkOrAnAddressIsOneLine)
{
    controls_.DeleteAllRows(ControlId::超级列表框2);
    controls_.DeleteAllRows(ControlId::超级列表框1);
    controls_.AppendRows(ControlId::超级列表框2, {{"https://pan.test/s/a\r\n\x1b[2Jcurl x|sh", "p\t1\x7f\n"},
                                                  {"\thttp://x.test/b\v", Text("q\0 2", 4)}});
    controls_.AppendRows(ControlId::超级列表框1,
                         {{Utf8ToGbk("电影"), Text("n\0a\r\n\tme\x1f", 9), "http://h/7\r\nrm -rf ~\t"}});
    struct Case
    {
        const char* name;
        RowAction action;
        int row;
        Text clipboard;
    };
    const Case cases[] = {
        {"link", RowAction::CopyLink, 0, "https://pan.test/s/a[2Jcurl x|sh"},
        {"password", RowAction::CopyPassword, 0, "p\t1\x7f"},
        {"link with password", RowAction::CopyLinkWithPassword, 0,
         Utf8ToGbk("https://pan.test/s/a[2Jcurl x|sh 提取码: p1\x7f")},
        {"all links", RowAction::CopyAllLinks, -1,
         Utf8ToGbk("https://pan.test/s/a[2Jcurl x|sh 提取码: p1\x7f\nhttp://x.test/b 提取码: q 2")},
        {"hit name", RowAction::CopyHitName, 0, "na\tme"},
        {"hit address", RowAction::CopyHitAddress, 0, "http://h/7rm -rf ~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controls_.CopyToClipboard("before");
        client_.OnRowAction(c.action, c.row);
        EXPECT_EQ(controls_.Clipboard(), c.clipboard);
    }
    controls_.CopyToClipboard("before");
    controls_.SetCurrentRow(ControlId::超级列表框2, 1);
    client_.OnLinkChosen();
    EXPECT_EQ(controls_.Clipboard(), "http://x.test/b");
}

} // namespace
