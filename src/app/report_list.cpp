#include "app/report_list.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

#include "app/control_names.h"
#include "app/display_text.h"
#include "app/layout_budget.h"

namespace app {

namespace {

// Texts longer than this are elided once per cell and width and kept; shorter ones are cheap to
// lay out on every paint.
constexpr qsizetype kElidedOnce = 200;
constexpr qsizetype kKeptElisions = 4096;
constexpr qsizetype kKeptShownCells = 4096;

quint64 CellKey(int row, int column)
{
    return (static_cast<quint64>(static_cast<quint32>(row)) << 32) | static_cast<quint32>(column);
}

// Draws a divider row as a thin line across the cell. A long text is measured once: its elided
// form is kept until the list's rows change.
class CellDelegate : public QStyledItemDelegate
{
public:
    CellDelegate(const QAbstractItemModel* model, QObject* parent) : QStyledItemDelegate(parent)
    {
        const auto forget = [this] { elided_.clear(); };
        connect(model, &QAbstractItemModel::modelReset, this, forget);
        connect(model, &QAbstractItemModel::dataChanged, this, forget);
        connect(model, &QAbstractItemModel::rowsRemoved, this, forget);
        connect(model, &QAbstractItemModel::layoutChanged, this, forget);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        auto* model = qobject_cast<const ReportListModel*>(index.model());
        if (model != nullptr && model->IsDivider(index.row())) {
            painter->save();
            painter->setPen(QPen(QColor(160, 160, 160), 1));
            const int y = option.rect.center().y();
            painter->drawLine(option.rect.left() + 4, y, option.rect.right() - 4, y);
            painter->restore();
            return;
        }
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        bool restricted = false;
        if (const auto* view = qobject_cast<const ReportListView*>(item.widget)) {
            if (const int allowed = view->ColourClustersAllowed(index); allowed >= 0) {
                restricted = true;
                item.text = WithColourClustersAtMost(item.text, allowed).text + QChar(0x2026);
                // The ellipsis the text may already end with is not doubled.
                if (item.text.endsWith(QStringLiteral("\u2026\u2026")))
                    item.text.chop(1);
            }
        }
        const QStyle* style = item.widget != nullptr ? item.widget->style() : QApplication::style();
        // The kept elision is of the cell's whole shown text, not of one cut for this paint.
        if (item.text.size() > kElidedOnce && !restricted)
            item.text = Elided(item, index, *style);
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
    }

private:
    QString Elided(const QStyleOptionViewItem& item, const QModelIndex& index, const QStyle& style) const
    {
        // The width the style lays the text out in: its text area less its margin on each side.
        const int margin = style.pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, item.widget) + 1;
        const int width = style.subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget).width() - 2 * margin;
        const quint64 key = (static_cast<quint64>(static_cast<quint32>(index.row())) << 32) |
                            (static_cast<quint64>(index.column() & 0xFFFF) << 16) |
                            static_cast<quint64>(width & 0xFFFF);
        if (const auto found = elided_.constFind(key); found != elided_.cend())
            return *found;
        if (elided_.size() >= kKeptElisions)
            elided_.clear();
        // The style's own elision then meets a text that fits.
        return *elided_.insert(key, item.fontMetrics.elidedText(item.text, item.textElideMode, width));
    }

    mutable QHash<quint64, QString> elided_;
};

} // namespace

ReportListModel::ReportListModel(QStringList columnTitles, text::Text dividerText, QObject* parent)
    : QAbstractTableModel(parent), titles_(std::move(columnTitles)), dividerText_(std::move(dividerText)),
      columns_(static_cast<std::size_t>(titles_.size()))
{
}

int ReportListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : DataRowCount() + (HasNoticeRow() ? 1 : 0);
}

bool ReportListModel::HasNoticeRow() const
{
    return !rows_.empty() && !notice_.isEmpty();
}

int ReportListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_);
}

QVariant ReportListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.row() >= DataRowCount()) {
        // The notice row, one cell across the list, in grey.
        if (role == Qt::DisplayRole && index.column() == 0)
            return notice_;
        if (role == Qt::ForegroundRole)
            return QColor(128, 128, 128);
        return role == Qt::TextAlignmentRole ? QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter))
                                             : QVariant();
    }
    const auto shown = [this, &index](int column) { return Shown(index.row(), column); };
    switch (role) {
    case Qt::DisplayRole:
        if (IsDivider(index.row()) || !Exists(index.row(), index.column()))
            return QString();
        return shown(index.column());
    case Qt::AccessibleTextRole:
        if (IsDivider(index.row()) || !Exists(index.row(), index.column()))
            return QString();
        if ((index.column() == spokenName_ || index.column() == spokenType_) && Exists(index.row(), spokenName_) &&
            Exists(index.row(), spokenType_))
            return shown(spokenName_) + QStringLiteral("，") + shown(spokenType_);
        return shown(index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant ReportListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= titles_.size())
        return {};
    if (role == Qt::DisplayRole)
        return titles_[section];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags ReportListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= DataRowCount() || IsDivider(index.row()))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void ReportListModel::Clear()
{
    beginResetModel();
    std::vector<std::vector<text::Text>>().swap(rows_);
    shown_.clear();
    notice_.clear();
    endResetModel();
}

int ReportListModel::AppendRow()
{
    std::vector<std::vector<text::Text>> rows(1);
    return AppendTextRows(std::move(rows));
}

int ReportListModel::AppendTextRows(std::vector<std::vector<text::Text>>&& rows)
{
    SetNotice(QString());
    const int first = DataRowCount();
    if (rows.empty())
        return first;
    for (std::vector<text::Text>& row : rows)
        row.resize(columns_);
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    if (rows_.empty())
        rows_.swap(rows);
    else
        rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
    return first;
}

void ReportListModel::SetCellText(int row, int column, text::Text value)
{
    if (!Exists(row, column))
        return;
    const bool wasDivider = IsDivider(row);
    rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = std::move(value);
    shown_.remove(CellKey(row, column));
    if (wasDivider != IsDivider(row))
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    else
        emit dataChanged(index(row, column), index(row, column));
}

bool ReportListModel::Exists(int row, int column) const
{
    return row >= 0 && row < DataRowCount() && column >= 0 && column < columnCount();
}

QString ReportListModel::Cell(int row, int column) const
{
    return Exists(row, column) ? ToQString(rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)])
                               : QString();
}

text::Text ReportListModel::CellText(int row, int column) const
{
    return Exists(row, column) ? rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] : text::Text();
}

text::Text ReportListModel::CellTextStart(int row, int column, std::size_t maxBytes) const
{
    if (!Exists(row, column))
        return {};
    const text::Text& cell = rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    return cell.substr(0, maxBytes);
}

ReportListModel::ShownCell& ReportListModel::ShownEntry(int row, int column) const
{
    // A paint asks for each visible cell several times: its bounded text is made once.
    const quint64 key = CellKey(row, column);
    if (const auto found = shown_.find(key); found != shown_.end())
        return *found;
    if (shown_.size() >= kKeptShownCells)
        shown_.clear();
    return *shown_.insert(
        key, ShownCell{DisplayText(rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)])});
}

QString ReportListModel::Shown(int row, int column) const
{
    return ShownEntry(row, column).text;
}

int ReportListModel::ShownColourClusters(int row, int column) const
{
    if (row >= DataRowCount())
        return column == 0 ? ColourClusters(notice_) : 0;
    if (IsDivider(row) || !Exists(row, column))
        return 0;
    ShownCell& cell = ShownEntry(row, column);
    if (cell.colours < 0)
        cell.colours = ColourClusters(cell.text);
    return cell.colours;
}

void ReportListModel::SpeakNameWithType(int nameColumn, int typeColumn)
{
    spokenName_ = nameColumn;
    spokenType_ = typeColumn;
}

bool ReportListModel::IsDivider(int row) const
{
    return !dividerText_.empty() && Exists(row, 0) && rows_[static_cast<std::size_t>(row)][0] == dividerText_;
}

void ReportListModel::SetNotice(const QString& notice)
{
    const bool had = HasNoticeRow();
    const bool has = !rows_.empty() && !notice.isEmpty();
    const int row = DataRowCount();
    if (had && !has) {
        beginRemoveRows({}, row, row);
        notice_ = notice;
        endRemoveRows();
    } else if (!had && has) {
        beginInsertRows({}, row, row);
        notice_ = notice;
        endInsertRows();
    } else {
        notice_ = notice;
        if (has)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
}

ReportListView::ReportListView(ReportListModel* model, const std::vector<int>& columnWidths, bool gridLines,
                               QWidget* parent)
    : QTableView(parent), model_(model), noticeLabel_(new QLabel(viewport()))
{
    noticeLabel_->setObjectName(QStringLiteral("notice"));
    noticeLabel_->setTextFormat(Qt::PlainText);
    noticeLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    noticeLabel_->setWordWrap(true);
    noticeLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    noticeLabel_->setFocusPolicy(Qt::NoFocus);
    QPalette grey = noticeLabel_->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    noticeLabel_->setPalette(grey);
    noticeLabel_->hide();
    model_->setParent(this);
    setModel(model_);
    setItemDelegate(new CellDelegate(model_, this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(gridLines);
    setWordWrap(false);
    setSortingEnabled(false);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);

    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionResizeMode(QHeaderView::Interactive);
    for (std::size_t i = 0; i < columnWidths.size(); ++i)
        header->resizeSection(static_cast<int>(i), columnWidths[i]);

    QPalette colours = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Base, Qt::white);
        colours.setColor(group, QPalette::Text, Qt::black);
    }
    // The selection is not shown while the list has no focus.
    colours.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    setPalette(colours);

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &ReportListView::OnCurrentChanged);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ReportListView::OnSelectionChanged);
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { chosenRow_ = -1; });
    // The notice row after the rows is one cell across the whole list.
    const auto spanNotice = [this] {
        clearSpans();
        if (model_->HasNoticeRow() && model_->columnCount() > 1)
            setSpan(model_->DataRowCount(), 0, 1, model_->columnCount());
    };
    connect(model_, &QAbstractItemModel::rowsInserted, this, spanNotice);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, spanNotice);
    connect(model_, &QAbstractItemModel::modelReset, this, spanNotice);
    for (auto change : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model_, change, this, &ReportListView::UpdateNoticeLabel);
    connect(model_, &QAbstractItemModel::modelReset, this, &ReportListView::UpdateNoticeLabel);
}

int ReportListView::SelectedRow() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    int first = -1;
    for (const QModelIndex& index : selected) {
        if (first < 0 || index.row() < first)
            first = index.row();
    }
    return first;
}

void ReportListView::ShowNotice(const QString& notice)
{
    model_->SetNotice(notice);
    UpdateNoticeLabel();
    viewport()->update();
}

void ReportListView::UpdateNoticeLabel()
{
    const QString shown = model_->DataRowCount() == 0 ? model_->Notice() : QString();
    const bool changed = shown != noticeLabel_->text();
    noticeLabel_->setGeometry(viewport()->rect().adjusted(6, 6, -6, -6));
    noticeLabel_->setText(shown);
    noticeLabel_->setVisible(!shown.isEmpty());
    if (!changed)
        return;
    // The list's own description carries the notice, so a screen reader on the list reads it.
    if (describedAs_.isNull())
        describedAs_ = accessibleDescription();
    setAccessibleDescription(shown.isEmpty() ? describedAs_ : shown + QStringLiteral("。") + describedAs_);
    if (shown.isEmpty())
        return;
    // Read out as it changes ("正在搜索…", then what the search found), not only when visited.
    QAccessibleEvent alert(noticeLabel_, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    emit noticeAnnounced(shown);
}

int ReportListView::ColourClustersAllowed(const QModelIndex& index) const
{
    const auto found = colourAllowance_.constFind(CellKey(index.row(), index.column()));
    return found == colourAllowance_.cend() ? -1 : *found;
}

void ReportListView::paintEvent(QPaintEvent* event)
{
    // Shared out over the whole visible area, whatever part is repainted, so a cell always shows
    // the same while the list stands still.
    colourAllowance_.clear();
    const int rows = model_->rowCount();
    if (rows > 0) {
        const int first = std::max(rowAt(0), 0);
        const int below = rowAt(viewport()->height() - 1);
        const int last = below < 0 ? rows - 1 : below;
        int left = kColourClustersPerPaint;
        for (int row = first; row <= last; ++row) {
            for (int column = 0; column < model_->columnCount(); ++column) {
                const int colours = model_->ShownColourClusters(row, column);
                const int allowed = std::min(colours, left);
                left -= allowed;
                if (allowed < colours)
                    colourAllowance_.insert(CellKey(row, column), allowed);
            }
        }
    }
    QTableView::paintEvent(event);
}

void ReportListView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    noticeLabel_->setGeometry(viewport()->rect().adjusted(6, 6, -6, -6));
}

bool ReportListView::Choosable(const QModelIndex& index) const
{
    return index.isValid() && (model_->flags(index) & Qt::ItemIsSelectable);
}

void ReportListView::OnCurrentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (reverting_ || !current.isValid() || Choosable(current))
        return;
    // A divider never stays current, whoever moved the cursor onto it.
    reverting_ = true;
    selectionModel()->setCurrentIndex(previous, QItemSelectionModel::ClearAndSelect);
    reverting_ = false;
}

void ReportListView::OnSelectionChanged()
{
    if (reverting_ || quiet_)
        return;
    // An emptied selection keeps the last choice, so stepping back onto it is no new one.
    const int row = SelectedRow();
    if (row < 0 || row == chosenRow_)
        return;
    chosenRow_ = row;
    emit rowChosen();
}

void ReportListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // Only the left button chooses; the context menu acts on the row under the pointer.
        event->accept();
        return;
    }
    quiet_ = true;
    QTableView::mousePressEvent(event);
    quiet_ = false;
    const QModelIndex pressed = indexAt(event->position().toPoint());
    const int row = SelectedRow();
    if (Choosable(pressed) && row == pressed.row()) {
        chosenRow_ = row;
        emit rowChosen();
    }
}

void ReportListView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_F10 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
        // Shift+F10 opens the context menu, as the Menu key does.
        event->accept();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QPoint(), event->modifiers());
        contextMenuEvent(&menu);
        return;
    }
    const bool choose = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    if (!choose || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QTableView::keyPressEvent(event);
        return;
    }
    event->accept();
    const QModelIndex current = currentIndex();
    if (!Choosable(current))
        return;
    quiet_ = true;
    selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
    quiet_ = false;
    chosenRow_ = current.row();
    emit rowChosen();
}

void ReportListView::focusInEvent(QFocusEvent* event)
{
    const bool hadCurrent = currentIndex().isValid();
    QTableView::focusInEvent(event);
    // Qt makes the first row current when the list gets the focus; that row was not chosen.
    if (!hadCurrent && currentIndex().isValid() && SelectedRow() < 0) {
        reverting_ = true;
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        reverting_ = false;
    }
}

QString ReportListView::ToolTipAt(QPoint position) const
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid() || index.row() >= model_->DataRowCount() || model_->IsDivider(index.row()))
        return {};
    bool longer = false;
    // Only as much of the cell as a tip can hold (four bytes a character, and one more to tell a
    // longer text), so hovering over a huge cell copies no more than that.
    const std::size_t tipBytes = static_cast<std::size_t>(kMaxTipChars) * 4 + 1;
    const QString whole =
        TextPrefix(model_->CellTextStart(index.row(), index.column(), tipBytes), kMaxTipChars, &longer);
    // The item delegate keeps a small margin on both sides of the text.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const QRect area = visualRect(index).adjusted(margin, 0, -margin, 0);
    return CutOffTip(model_->data(index, Qt::DisplayRole).toString(), whole, longer, QFontMetrics(font()), area, false);
}

bool ReportListView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = ToolTipAt(help->pos());
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(indexAt(help->pos())));
    return true;
}

void ReportListView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (event->reason() == QContextMenuEvent::Mouse) {
        emit menuRequested(indexAt(event->pos()).row(), event->globalPos());
        return;
    }
    // From the keyboard: the chosen row, at the row itself.
    const int row = SelectedRow();
    const QModelIndex at = model_->index(std::max(row, 0), 0);
    const QPoint local = row >= 0 ? visualRect(at).center() : QPoint(4, 4);
    emit menuRequested(row, viewport()->mapToGlobal(local));
}

} // namespace app
