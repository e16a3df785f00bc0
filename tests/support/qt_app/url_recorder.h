#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace apptest {

// Takes the place of the browser for the given schemes while it lives.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    explicit UrlRecorder(const QStringList& schemes);
    ~UrlRecorder() override;

    QList<QUrl> opened;

public slots:
    void open(const QUrl& url);

private:
    QStringList schemes_;
};

} // namespace apptest
