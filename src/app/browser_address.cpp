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
    // User information hides the real host behind a familiar name ("https://pan.example@evil/").
    return !address.host().isEmpty() && address.userInfo().isEmpty() && !address.authority().contains(u'@');
}

QUrl BrowsableAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!IsBrowsableAddress(url))
        return {};
    // Also an empty user information ("http://@host/"): the address is given as a browser reads it.
    const qsizetype start = text.indexOf(QLatin1String("//"));
    qsizetype end = start < 0 ? -1 : start + 2;
    while (end >= 0 && end < text.size() && !QStringView(u"/?#").contains(text.at(end)))
        ++end;
    if (start >= 0 && QStringView(text).mid(start + 2, end - start - 2).contains(u'@'))
        return {};
    return url;
}

bool OpenInBrowser(const QUrl& address)
{
    return IsBrowsableAddress(address) && QDesktopServices::openUrl(address);
}

} // namespace app
