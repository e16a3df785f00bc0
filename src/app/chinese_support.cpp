#include "app/chinese_support.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>

#include "app/log_categories.h"

namespace app {

std::unique_ptr<QTranslator> InstallQtChineseTexts()
{
    auto translator = std::make_unique<QTranslator>();
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qCInfo(lcWindow, "Qt's Chinese translations are not installed; its own texts stay English");
        return nullptr;
    }
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

bool HasChineseFont()
{
    return !QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty();
}

void WarnWithoutChineseFont()
{
    if (!HasChineseFont())
        qCWarning(lcWindow,
                  "no font for Chinese text is installed, so the window's texts show as boxes; "
                  "install the package %s",
                  kChineseFontPackage);
}

} // namespace app
