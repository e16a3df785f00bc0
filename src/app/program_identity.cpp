#include "app/program_identity.h"

#include <QGuiApplication>

namespace app {

void SetProgramIdentity()
{
    QCoreApplication::setApplicationName(QStringLiteral(QUVARIN_PROGRAM_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUVARIN_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(QUVARIN_APP_ID));
}

} // namespace app
