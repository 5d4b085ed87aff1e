// The log on standard error: a terminal shows the "default" and "error" lines, and the debug and
// info lines only where Qt's logging rules ask for them; captures see every line.
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

#include "base/Logger.h"

namespace quellor {
namespace {

// What standard error receives while `write` runs.
template <class F>
QString stderrOf(F write) {
    QTemporaryFile file;
    EXPECT_TRUE(file.open());
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(file.handle(), 2);
    write();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    file.seek(0);
    return QString::fromUtf8(file.readAll());
}

TEST(Logger, TheTerminalShowsDebugAndInfoLinesOnlyWhenTheRulesAskForThem) {
    const Logger log("LoggerTest");
    LogCapture capture;
    Logger::setStderrEnabled(true);  // the tests keep it quiet otherwise
    struct Quiet {
        ~Quiet() { Logger::setStderrEnabled(!qEnvironmentVariableIsEmpty("QUELLOR_TEST_VERBOSE")); }
    } quietAgain;
    auto writeAll = [&] {
        log.debug("a debug line");
        log.info("an info line");
        log.notice("a default line");
        log.error("an error line");
    };
    const QString quiet = stderrOf(writeAll);
    EXPECT_FALSE(quiet.contains("debug line"));
    EXPECT_FALSE(quiet.contains("info line"));
    EXPECT_TRUE(quiet.contains("[com.larchfen.quellor] LoggerTest default: a default line\n"));
    EXPECT_TRUE(quiet.contains("[com.larchfen.quellor] LoggerTest error: an error line\n"));
    EXPECT_EQ(capture.records().size(), 4u) << "captures hear every line";

    QLoggingCategory::setFilterRules(QStringLiteral("com.larchfen.quellor.LoggerTest.debug=true"));
    const QString asked = stderrOf(writeAll);
    QLoggingCategory::setFilterRules(QString());
    EXPECT_TRUE(asked.contains("[com.larchfen.quellor] LoggerTest debug: a debug line\n"));
    EXPECT_FALSE(asked.contains("info line"));
    EXPECT_TRUE(asked.contains("a default line"));
    EXPECT_FALSE(stderrOf(writeAll).contains("debug line")) << "the rules in force decide, line by line";
}

}  // namespace
}  // namespace quellor
