#pragma once

#include <QUrl>

namespace app {

// Only these go to the browser: a valid http or https address with a host.
bool IsWebAddress(const QUrl& url);

// `text` parsed strictly as an address; an empty QUrl when it is no web address.
QUrl WebAddress(const QString& text);

} // namespace app
