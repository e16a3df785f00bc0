#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace app {

namespace {

constexpr int kUsageError = 2;

CommandLineAnswer Refuse(const QString& name, const QString& reason)
{
    CommandLineAnswer answer;
    answer.runWindow = false;
    answer.exitCode = kUsageError;
    answer.standardError = QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(name, reason);
    return answer;
}

} // namespace

CommandLineAnswer ReadCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // "-platform" reads as one unknown option, as Qt programs spell their options, not as "-p -l ...".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Quvarin采集器: a desktop client for a resource-search service.\n"
                       "Settings come from the environment (QUVARIN_SERVICE_BASE and others)."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);

    const QString name = QCoreApplication::applicationName();
    if (!parser.parse(arguments))
        return Refuse(name, parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return Refuse(name, QStringLiteral("unexpected argument '%1'.").arg(parser.positionalArguments().first()));

    CommandLineAnswer answer;
    if (parser.isSet(help)) {
        answer.runWindow = false;
        answer.standardOutput = parser.helpText();
    } else if (parser.isSet(version)) {
        answer.runWindow = false;
        answer.standardOutput = QStringLiteral("%1 %2\n").arg(name, QCoreApplication::applicationVersion());
    }
    return answer;
}

int AnswerCommandLine(int& argc, char** argv)
{
    // A core application only: it decodes the arguments and names the program in the help.
    const QCoreApplication application(argc, argv);
    CommandLineAnswer answer = ReadCommandLine(QCoreApplication::arguments());
    if (answer.runWindow)
        answer = Refuse(QCoreApplication::applicationName(), QStringLiteral("no arguments are taken."));
    std::fputs(answer.standardOutput.toLocal8Bit().constData(), stdout);
    std::fputs(answer.standardError.toLocal8Bit().constData(), stderr);
    return answer.exitCode;
}

} // namespace app
