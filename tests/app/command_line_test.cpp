#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/program_identity.h"

namespace {

struct Case
{
    const char* name;
    QStringList arguments; // after the program's name
    bool runWindow;
    int exitCode;
    const char* inOutput; // expected part of standard output ("" : output stays empty)
    const char* inError;  // expected part of standard error ("" : error stays empty)
};

TEST(CommandLine, AnswersHelpAndVersionAndRefusesTheRest)
{
    app::SetProgramIdentity();
    const Case cases[] = {
        {"no arguments", {}, true, 0, "", ""},
        {"--help", {"--help"}, false, 0, "-v, --version", ""},
        {"-h", {"-h"}, false, 0, "-h, --help", ""},
        {"--version", {"--version"}, false, 0, "quvarin 1.0\n", ""},
        {"-v", {"-v"}, false, 0, "quvarin 1.0\n", ""},
        {"help wins over version", {"--version", "--help"}, false, 0, "Usage:", ""},
        {"unknown option", {"--fast"}, false, 2, "", "Unknown option 'fast'"},
        {"Qt's own option", {"-platform", "offscreen"}, false, 2, "", "Unknown option 'platform'"},
        {"value for a flag", {"--help=all"}, false, 2, "", "Unexpected value after '--help'"},
        {"positional argument", {"星辰"}, false, 2, "", "unexpected argument '星辰'"},
        {"positional after help", {"--help", "file"}, false, 2, "", "unexpected argument 'file'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const app::CommandLineAnswer answer = app::ReadCommandLine(QStringList{"quvarin"} + c.arguments);
        EXPECT_EQ(answer.runWindow, c.runWindow);
        EXPECT_EQ(answer.exitCode, c.exitCode);
        const QString output = QString::fromUtf8(c.inOutput);
        const QString error = QString::fromUtf8(c.inError);
        if (output.isEmpty())
            EXPECT_TRUE(answer.standardOutput.isEmpty()) << answer.standardOutput.toStdString();
        else
            EXPECT_TRUE(answer.standardOutput.contains(output)) << answer.standardOutput.toStdString();
        if (error.isEmpty()) {
            EXPECT_TRUE(answer.standardError.isEmpty()) << answer.standardError.toStdString();
        } else {
            EXPECT_TRUE(answer.standardError.contains(error)) << answer.standardError.toStdString();
            EXPECT_TRUE(answer.standardError.contains("Try 'quvarin --help'.")) << answer.standardError.toStdString();
        }
    }
}

} // namespace
