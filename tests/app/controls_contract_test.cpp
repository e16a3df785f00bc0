#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/control_names.h"
#include "app/main_window.h"
#include "app/report_list.h"
#include "search/control_table.h"
#include "support/fake_controls/eventing_controls.h"
#include "support/qt_app/qt_application.h"
#include "support/qt_app/recording_handlers.h"
#include "text/codepage.h"

// The same cases against the recording fake the search tests use and against the real window's
// controls, so the fake is known to behave as the window does.
namespace {

using search::ControlId;
using search::ControlKind;
using search::Text;
using Events = std::vector<std::string>;

constexpr ControlId kLists[] = {ControlId::超级列表框1, ControlId::超级列表框2, ControlId::超级列表框3};

class FakeSide
{
public:
    FakeSide() { fake_.SetHandlers(&handlers_); }

    search::Controls& Controls() { return fake_; }
    Text Caption(ControlId id) { return fake_.Caption(id); }
    bool Visible(ControlId id) { return fake_.Visible(id); }
    int RowCount(ControlId list) { return static_cast<int>(fake_.Rows(list).size()); }
    Text Notice(ControlId list) { return fake_.Notice(list); }
    void Choose(ControlId list, int row) { fake_.SetCurrentRow(list, row); }
    const Events& Heard() const { return handlers_.events; }

private:
    apptest::RecordingHandlers handlers_;
    support::EventingControls fake_;
};

class WindowSide
{
public:
    WindowSide()
    {
        apptest::EnsureApplication();
        window_ = std::make_unique<app::MainWindow>(QUrl());
        window_->Bind(handlers_);
    }

    search::Controls& Controls() { return window_->Controls(); }
    Text Caption(ControlId id)
    {
        QWidget* control = window_->Control(id);
        if (auto* label = qobject_cast<QLabel*>(control))
            return app::ToText(label->text());
        if (auto* button = qobject_cast<QPushButton*>(control))
            return app::ToText(button->text());
        if (auto* group = qobject_cast<QGroupBox*>(control))
            return app::ToText(group->title());
        return {};
    }
    bool Visible(ControlId id) { return !window_->Control(id)->isHidden(); }
    int RowCount(ControlId list) { return window_->List(list)->Model()->rowCount(); }
    Text Notice(ControlId list) { return app::ToText(window_->List(list)->Model()->Notice()); }
    void Choose(ControlId list, int row)
    {
        app::ReportListView* view = window_->List(list);
        view->selectionModel()->setCurrentIndex(view->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    }
    const Events& Heard() const { return handlers_.events; }

private:
    apptest::RecordingHandlers handlers_;
    std::unique_ptr<app::MainWindow> window_;
};

template <typename Side>
class ControlsContract : public testing::Test
{
protected:
    Side side;
};

using Sides = testing::Types<FakeSide, WindowSide>;
TYPED_TEST_SUITE(ControlsContract, Sides);

TYPED_TEST(ControlsContract, StartsInTheStateOfTheControlTable)
{
    auto& side = this->side;
    for (const search::ControlSpec& described : search::kControls) {
        SCOPED_TRACE(std::string(described.name));
        const Text initial = text::Utf8ToGbk(described.initialText);
        EXPECT_EQ(side.Visible(described.id), described.visible);
        switch (described.kind) {
        case ControlKind::EditBox:
            EXPECT_EQ(side.Controls().ReadContent(described.id), initial);
            break;
        case ControlKind::Label:
        case ControlKind::Button:
            EXPECT_EQ(side.Caption(described.id), initial);
            break;
        case ControlKind::ReportList:
            EXPECT_EQ(side.RowCount(described.id), 0);
            EXPECT_EQ(side.Controls().CurrentRow(described.id), -1);
            EXPECT_EQ(side.Notice(described.id), "");
            break;
        case ControlKind::GroupBox:
            EXPECT_EQ(side.Caption(described.id), "");
            break;
        case ControlKind::PictureBox:
            break;
        }
    }
    EXPECT_TRUE(side.Heard().empty());
}

TYPED_TEST(ControlsContract, MissingRowsAndCellsReadEmptyAndIgnoreWrites)
{
    auto& side = this->side;
    search::Controls& controls = side.Controls();
    struct Case
    {
        const char* name;
        int row;
        int column; // -2: one past the list's last column
    };
    const Case cases[] = {{"negative row", -1, 0},
                          {"row past the end", 1, 0},
                          {"negative column", 0, -1},
                          {"column past the end", 0, -2}};
    for (ControlId list : kLists) {
        const int columns = search::ColumnCount(list);
        controls.AppendRows(list, {{"a", "b", "c", "extra"}});
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(search::Spec(list).name) + ": " + c.name);
            const int column = c.column == -2 ? columns : c.column;
            controls.SetCell(list, c.row, column, "x");
            EXPECT_EQ(controls.GetCell(list, c.row, column), "");
        }
        SCOPED_TRACE(std::string(search::Spec(list).name));
        EXPECT_EQ(controls.GetCell(list, 0, columns - 1), Text(1, static_cast<char>('a' + columns - 1)));
        EXPECT_EQ(side.RowCount(list), 1) << "no write made a row";
    }
    EXPECT_EQ(controls.GetCell(ControlId::编辑框1, 0, 0), "") << "not a list";
    EXPECT_EQ(controls.CurrentRow(ControlId::编辑框1), -1);
}

TYPED_TEST(ControlsContract, AppendingReturnsTheIndexOfTheFirstNewRow)
{
    auto& side = this->side;
    search::Controls& controls = side.Controls();
    const ControlId list = ControlId::超级列表框1;
    EXPECT_EQ(controls.AppendRows(list, {{"a"}, {"b"}}), 0);
    EXPECT_EQ(controls.AppendRow(list), 2);
    EXPECT_EQ(controls.AppendRows(list, {}), 3) << "no rows: the row count";
    EXPECT_EQ(controls.AppendRows(list, {{"c"}}), 3);
    EXPECT_EQ(side.RowCount(list), 4);
    EXPECT_EQ(controls.RowCount(list), 4);
    EXPECT_EQ(controls.RowCount(ControlId::编辑框1), 0) << "not a list";
    controls.DeleteAllRows(list);
    EXPECT_EQ(controls.RowCount(list), 0);
    EXPECT_EQ(controls.AppendRow(list), 0);
}

TYPED_TEST(ControlsContract, EmptyingAListLosesItsCurrentRowAndItsNotice)
{
    auto& side = this->side;
    search::Controls& controls = side.Controls();
    for (ControlId list : kLists) {
        SCOPED_TRACE(std::string(search::Spec(list).name));
        controls.AppendRows(list, {{"a"}, {"b"}});
        side.Choose(list, 1);
        EXPECT_EQ(controls.CurrentRow(list), 1);
        controls.DeleteAllRows(list);
        EXPECT_EQ(controls.CurrentRow(list), -1);
        controls.SetListNotice(list, "n");
        EXPECT_EQ(side.Notice(list), "n");
        controls.AppendRow(list);
        EXPECT_EQ(side.Notice(list), "");
        controls.SetListNotice(list, "cut");
        EXPECT_EQ(side.Notice(list), "cut") << "a notice after the rows stays";
        EXPECT_EQ(controls.RowCount(list), 1);
        controls.DeleteAllRows(list);
        EXPECT_EQ(side.Notice(list), "");
    }
}

TYPED_TEST(ControlsContract, EveryWriteOfTheJumpAddressIsAContentChange)
{
    auto& side = this->side;
    search::Controls& controls = side.Controls();
    controls.WriteContent(ControlId::跳转地址, "http://a/1");
    EXPECT_EQ(side.Heard(), Events{"OnJumpAddressChanged"});
    controls.WriteContent(ControlId::跳转地址, "http://a/1");
    EXPECT_EQ(side.Heard().size(), 2u) << "the same text again";
    controls.WriteContent(ControlId::跳转地址, "");
    EXPECT_EQ(side.Heard().size(), 3u);
    EXPECT_EQ(controls.ReadContent(ControlId::跳转地址), "");
    controls.WriteContent(ControlId::编辑框1, text::Utf8ToGbk("电影"));
    EXPECT_EQ(side.Heard().size(), 3u) << "the search box has no content event";
    EXPECT_EQ(controls.ReadContent(ControlId::编辑框1), text::Utf8ToGbk("电影"));
}

} // namespace
