#include "app/web_address.h"

namespace app {

bool IsWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QUrl WebAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return IsWebAddress(url) ? url : QUrl();
}

} // namespace app
