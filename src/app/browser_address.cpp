#include "app/browser_address.h"

#include <QDesktopServices>
#include <QUrl>

namespace app {

bool IsBrowsableAddress(const QUrl& address)
{
    if (!address.isValid())
        return false;
    const QString scheme = address.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    return !address.host().isEmpty();
}

QUrl BrowsableAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return IsBrowsableAddress(url) ? url : QUrl();
}

bool OpenInBrowser(const QUrl& address)
{
    return IsBrowsableAddress(address) && QDesktopServices::openUrl(address);
}

} // namespace app
