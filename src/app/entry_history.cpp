#include "app/entry_history.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace app {

EntryHistory::EntryHistory(QLineEdit& edit) : QObject(&edit), edit_(edit), completer_(new QCompleter(this))
{
    completer_->setModel(&model_);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    completer_->setFilterMode(Qt::MatchContains);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setModelSorting(QCompleter::UnsortedModel);
    edit_.setCompleter(completer_);
    edit_.installEventFilter(this);
    // Installed after the completer's own filter, so it sees a press before the completer eats it.
    completer_->popup()->installEventFilter(this);
}

void EntryHistory::Add(const QString& entry)
{
    if (entry.isEmpty())
        return;
    QStringList entries = model_.stringList();
    entries.removeAll(entry);
    entries.prepend(entry);
    while (entries.size() > kMaxEntries)
        entries.removeLast();
    // A new list empties the offer's selection, and the completer then writes its prefix back into
    // the box: an entry chosen from the offer would give way to the text typed before it.
    completer_->setCompletionPrefix(edit_.text());
    model_.setStringList(entries);
}

bool EntryHistory::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == completer_->popup())
        return event->type() == QEvent::MouseButtonPress && PassPressOn(*static_cast<QMouseEvent*>(event));
    if (watched != &edit_ || event->type() != QEvent::KeyPress || completer_->popup()->isVisible())
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Down || key->modifiers() != Qt::NoModifier || model_.rowCount() == 0)
        return QObject::eventFilter(watched, event);
    // Down offers the entries that contain the box's text, or all of them when none does.
    completer_->setCompletionPrefix(edit_.text());
    if (completer_->completionCount() == 0)
        completer_->setCompletionPrefix(QString());
    completer_->complete();
    return true;
}

bool EntryHistory::PassPressOn(const QMouseEvent& press)
{
    QWidget* popup = completer_->popup();
    const QPoint global = press.globalPosition().toPoint();
    if (popup->rect().contains(popup->mapFromGlobal(global)))
        return false;
    // A press outside closes the popup and clicks what lies under the pointer, so that one click
    // on the search button searches instead of only closing the offer.
    popup->hide();
    const QPointer<QWidget> under = QApplication::widgetAt(global);
    if (under.isNull())
        return true;
    const QPoint local = under->mapFromGlobal(global);
    QMouseEvent down(QEvent::MouseButtonPress, local, global, press.button(), press.buttons(), press.modifiers());
    QCoreApplication::sendEvent(under, &down);
    if (!under.isNull()) {
        QMouseEvent up(QEvent::MouseButtonRelease, local, global, press.button(), Qt::NoButton, press.modifiers());
        QCoreApplication::sendEvent(under, &up);
    }
    return true;
}

} // namespace app
