#pragma once

class QString;
class QUrl;

namespace app {

// True for an address the browser may be given: valid, http or https, with a host and without
// user information. A local path dressed as a web address ("https:/etc/passwd", "http:///etc/passwd")
// is not one, nor a host hidden behind a user name ("https://pan.example.com@127.0.0.1/").
bool IsBrowsableAddress(const QUrl& address);

// `text` parsed strictly as an address; an empty QUrl when it is not browsable.
QUrl BrowsableAddress(const QString& text);

// Opens a browsable address in the default browser; false when the address is refused or the
// system could not open it.
bool OpenInBrowser(const QUrl& address);

} // namespace app
