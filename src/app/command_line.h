#pragma once

#include <QString>
#include <QStringList>

namespace app {

// What the command line asks for. The program takes no arguments beyond --help and --version.
struct CommandLineAnswer
{
    bool runWindow = true; // false: print the two texts and leave with exitCode
    int exitCode = 0;
    QString standardOutput;
    QString standardError;
};

// `arguments` starts with the program's own name, as QCoreApplication::arguments() does.
CommandLineAnswer ReadCommandLine(const QStringList& arguments);

// For a program started with arguments: answers them without opening a window (so also
// without a display) and returns the exit code: 0 after --help or --version, 2 otherwise.
int AnswerCommandLine(int& argc, char** argv);

} // namespace app
