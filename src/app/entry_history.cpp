#include "app/entry_history.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>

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
    model_.setStringList(entries);
}

bool EntryHistory::eventFilter(QObject* watched, QEvent* event)
{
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

} // namespace app
