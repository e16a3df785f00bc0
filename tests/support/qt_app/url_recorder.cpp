#include "support/qt_app/url_recorder.h"

#include <QDesktopServices>

namespace apptest {

UrlRecorder::UrlRecorder(const QStringList& schemes) : schemes_(schemes)
{
    for (const QString& scheme : schemes_)
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

UrlRecorder::~UrlRecorder()
{
    for (const QString& scheme : schemes_)
        QDesktopServices::unsetUrlHandler(scheme);
}

void UrlRecorder::open(const QUrl& url)
{
    opened.push_back(url);
}

} // namespace apptest
