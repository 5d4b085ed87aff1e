// Opening a page: xdg-open's exit tells whether a browser took it; one that cannot start is no
// browser either.
#include <gtest/gtest.h>

#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include "app/PageOpener.h"

using namespace quellor;

TEST(PageOpener, TheOpenersExitTellsWhetherTheBrowserTookThePage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A stand-in for xdg-open that notes the address and exits as told.
    auto opener = [&](const QString& name, int exitCode) {
        const QString path = dir.filePath(name);
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QString("#!/bin/sh\nprintf '%s' \"$1\" > '%1.url'\nexit %2\n").arg(path).arg(exitCode).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    struct Case {
        QString opener;
        bool opened;
    };
    const Case cases[] = {
        {opener("browser-found", 0), true},
        {opener("no-browser", 3), false},   // xdg-open's "a required tool could not be found"
        {opener("action-failed", 4), false},
        {dir.filePath("missing"), false},   // no such program
    };
    const QUrl url("https://larchfen.com/quellor/support?a=b&c=d");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener.toStdString());
        QObject context;
        std::optional<bool> answer;
        int answers = 0;
        openPageInBrowser(url, &context, [&](bool opened) { answer = opened;
            ++answers; }, c.opener);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 20000));
        EXPECT_EQ(*answer, c.opened);
        QTest::qWait(0);
        EXPECT_EQ(answers, 1);
        if (QFile::exists(c.opener)) {
            QFile noted(c.opener + ".url");
            ASSERT_TRUE(noted.open(QIODevice::ReadOnly));
            EXPECT_EQ(noted.readAll(), url.toEncoded());
        }
    }
}
