#pragma once

#include <QTranslator>

#include <memory>

namespace app {

// The Debian package of the font the program depends on for its Chinese texts.
inline constexpr const char* kChineseFontPackage = "fonts-wqy-microhei";

// Qt's own texts (standard buttons, the edit boxes' menus) in Simplified Chinese, the language of
// the whole window, whatever the system's locale. Installed on the application; null when Qt's
// translations are not there (the texts stay English).
std::unique_ptr<QTranslator> InstallQtChineseTexts();

// True when some installed font can draw Simplified Chinese.
bool HasChineseFont();

// Logs a warning through quvarin.window when no font can draw Simplified Chinese, naming the
// font package to install.
void WarnWithoutChineseFont();

} // namespace app
