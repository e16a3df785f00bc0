#pragma once

class QUrl;

namespace app {

// True for an address the browser may be given: valid, http or https, with a host. A local
// path dressed as a web address ("https:/etc/passwd", "http:///etc/passwd") is not one.
bool IsBrowsableAddress(const QUrl& address);

// Opens a browsable address in the default browser; false when the address is refused or the
// system could not open it.
bool OpenInBrowser(const QUrl& address);

} // namespace app
