#include <gtest/gtest.h>

#include <thread>

#include "support/fake_controls/fake_controls.h"
#include "text/codepage.h"

namespace {

using search::ControlId;
using support::FakeControls;

TEST(FakeControls, StartsInTheWindowsStartState)
{
    FakeControls fake;
    EXPECT_EQ(fake.Content(ControlId::编辑框1), text::Utf8ToGbk("搜索内容,不支持同音字"));
    EXPECT_EQ(fake.Caption(ControlId::透明标签2), text::Utf8ToGbk("透明标签"));
    EXPECT_FALSE(fake.Visible(ControlId::图片框2));
    EXPECT_TRUE(fake.Visible(ControlId::超级列表框1));
    EXPECT_TRUE(fake.Rows(ControlId::超级列表框3).empty());
    EXPECT_EQ(fake.CurrentRow(ControlId::超级列表框1), -1);
}

TEST(FakeControls, KeepsRowsLikeTheWindowAndRecordsEveryCall)
{
    FakeControls fake;
    EXPECT_EQ(fake.AppendRow(ControlId::超级列表框1), 0);
    fake.SetCell(ControlId::超级列表框1, 0, 2, "u");
    fake.SetCell(ControlId::超级列表框1, 0, 3, "ignored");
    EXPECT_EQ(fake.AppendRows(ControlId::超级列表框1, {{"a"}, {"b", "c", "d", "e"}}), 1);
    EXPECT_EQ(fake.GetCell(ControlId::超级列表框1, 0, 2), "u");
    EXPECT_EQ(fake.GetCell(ControlId::超级列表框1, 2, 2), "d");
    EXPECT_EQ(fake.GetCell(ControlId::超级列表框1, 3, 0), "");
    EXPECT_EQ(fake.Rows(ControlId::超级列表框1)[2].size(), 3u);
    fake.SetCurrentRow(ControlId::超级列表框1, 1);
    EXPECT_EQ(fake.CurrentRow(ControlId::超级列表框1), 1);
    fake.SetListNotice(ControlId::超级列表框2, "failed");
    EXPECT_EQ(fake.Notice(ControlId::超级列表框2), "failed");
    fake.DeleteAllRows(ControlId::超级列表框1);
    EXPECT_EQ(fake.CurrentRow(ControlId::超级列表框1), -1);
    fake.ShowMessage("m", "c");
    fake.RunOnUiThread([&] { fake.CopyToClipboard("clip"); });
    EXPECT_EQ(fake.Clipboard(), "clip");
    ASSERT_EQ(fake.Messages().size(), 1u);
    EXPECT_EQ(fake.Messages()[0].caption, "c");
    EXPECT_EQ(fake.Operations(),
              (std::vector<std::string>{"AppendRow", "SetCell", "SetCell", "AppendRows", "GetCell", "GetCell",
                                        "GetCell", "CurrentRow", "SetListNotice", "DeleteAllRows", "CurrentRow",
                                        "ShowMessage", "RunOnUiThread", "CopyToClipboard"}));
}

TEST(FakeControls, TakesCallsFromSeveralThreads)
{
    FakeControls fake;
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                const int row = fake.AppendRow(ControlId::超级列表框3);
                fake.SetCell(ControlId::超级列表框3, row, 0, "x");
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(fake.Rows(ControlId::超级列表框3).size(), 2000u);
    EXPECT_EQ(fake.Calls().size(), 4000u);
    for (const auto& row : fake.Rows(ControlId::超级列表框3))
        EXPECT_EQ(row[0], "x");
}

} // namespace
