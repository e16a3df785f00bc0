#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QTableView>

#include <vector>

#include "text/text.h"

class QLabel;

namespace app {

// Rows of a report list: a fixed set of columns, rows of plain texts. Rows whose first cell equals
// the divider text are separators that cannot be chosen. Cells keep the program's own text and
// are converted only when the view asks for them, so a long list costs the UI thread nothing
// but the painted rows.
class ReportListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    ReportListModel(QStringList columnTitles, text::Text dividerText, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    // The rows the list was given (without a notice row).
    int DataRowCount() const { return static_cast<int>(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void Clear();
    // Each appends in one model insert and returns the index of the first new row.
    int AppendRow();
    // Takes the rows over; each is cut or filled up to the column count.
    int AppendTextRows(std::vector<std::vector<text::Text>>&& rows);
    // A cell that does not exist is left alone.
    void SetCellText(int row, int column, text::Text value);
    // The whole text; empty for a cell that does not exist. The list paints a bounded prefix.
    QString Cell(int row, int column) const;
    text::Text CellText(int row, int column) const;
    text::Text CellTextStart(int row, int column, std::size_t maxBytes) const;
    bool IsDivider(int row) const;

    // Shown in place of the rows while there are none, and as a last row that cannot be chosen
    // after them.
    const QString& Notice() const { return notice_; }
    void SetNotice(const QString& notice);
    bool HasNoticeRow() const;
    // Screen readers read the cells of these two columns as the row's name with its type.
    void SpeakNameWithType(int nameColumn, int typeColumn);
    // The colour clusters of what the cell shows, counted once while its text stays.
    int ShownColourClusters(int row, int column) const;

private:
    bool Exists(int row, int column) const;
    QString Shown(int row, int column) const;

    QStringList titles_;
    text::Text dividerText_;
    std::size_t columns_;
    std::vector<std::vector<text::Text>> rows_;
    QString notice_;
    struct ShownCell
    {
        QString text;
        int colours = -1; // counted at the first paint that needs it
    };
    ShownCell& ShownEntry(int row, int column) const;
    // What cells show, kept while their text stays.
    mutable QHash<quint64, ShownCell> shown_;
    int spokenName_ = -1;
    int spokenType_ = -1;
};

// A report-style list: column header shown (clickable, no sorting), single selection, grid lines
// on request. No row is current until the person chooses one. Reports each choice: a click,
// Enter or Space on a row (also the row already chosen), and a move of the selection to another
// row by the arrow keys or by code.
class ReportListView : public QTableView
{
    Q_OBJECT

public:
    ReportListView(ReportListModel* model, const std::vector<int>& columnWidths, bool gridLines,
                   QWidget* parent = nullptr);

    ReportListModel* Model() const { return model_; }
    // Index of the first selected row, -1 when no row is selected.
    int SelectedRow() const;
    // Shown inside an empty list, or as the last row after the rows; empty text removes it.
    void ShowNotice(const QString& notice);
    // The tooltip at a point of the viewport: the whole text of a cell that is cut off there.
    QString ToolTipAt(QPoint position) const;
    // The notice inside the empty list; hidden while rows are shown. The list's accessible
    // description begins with it meanwhile.
    QLabel* NoticeLabel() const { return noticeLabel_; }
    // How many colour clusters the cell may draw in the paint under way; -1: all it has.
    int ColourClustersAllowed(const QModelIndex& index) const;

signals:
    void rowChosen();
    // The notice inside the empty list changed to `notice`; screen readers were told.
    void noticeAnnounced(const QString& notice);
    // A context menu asked for over `row` (-1: no row there), at `globalPos`.
    void menuRequested(int row, QPoint globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateNoticeLabel();
    void OnCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void OnSelectionChanged();
    bool Choosable(const QModelIndex& index) const;

    ReportListModel* model_;
    QLabel* noticeLabel_;
    // The accessible description without a notice; null until the first notice.
    QString describedAs_;
    // Cells of the paint under way that draw fewer colour clusters than they have.
    QHash<quint64, int> colourAllowance_;
    bool reverting_ = false;
    // Set while a press or key handles the choice itself.
    bool quiet_ = false;
    // The row last announced; a selection that returns to it is no new choice.
    int chosenRow_ = -1;
};

} // namespace app
