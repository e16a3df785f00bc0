#pragma once

#include <QObject>
#include <QStringListModel>

class QCompleter;
class QLineEdit;
class QMouseEvent;

namespace app {

// This run's earlier entries of an edit box, newest first, offered by a completer popup while
// the person types (entries that contain the typed text) or presses Down. Kept in memory only.
class EntryHistory : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxEntries = 100;

    explicit EntryHistory(QLineEdit& edit);

    // Puts `entry` first; an equal earlier entry moves up instead of appearing twice.
    void Add(const QString& entry);
    QStringList Entries() const { return model_.stringList(); }
    QCompleter& Completer() const { return *completer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool PassPressOn(const QMouseEvent& press);

    QLineEdit& edit_;
    QStringListModel model_;
    QCompleter* completer_;
};

} // namespace app
