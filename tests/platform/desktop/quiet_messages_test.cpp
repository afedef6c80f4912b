// The platform's harmless warnings are dropped; everything else of Qt still reaches the log.
#include "platform/desktop/quiet_messages.h"

#include <gtest/gtest.h>

#include <QDebug>
#include <QString>
#include <QStringList>

namespace {

using platform::desktop::IsHarmlessQtMessage;

TEST(QuietQtMessages, OnlyThePlatformsUnsupportedWarningsAreDropped) {
    struct Case {
        QtMsgType type;
        const char* message;
        bool dropped;
    } cases[] = {
        {QtWarningMsg, "This plugin does not support propagateSizeHints()", true},
        {QtWarningMsg, "This plugin does not support raise()", true},
        {QtInfoMsg, "This plugin does not support grabbing the keyboard", true},
        {QtWarningMsg, "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'",
         true},
        // A runtime folder that is there but wrong is news.
        {QtWarningMsg, "QStandardPaths: wrong permissions on runtime directory /run/user/0", false},
        // The same words from a critical message, or inside another message, are kept.
        {QtCriticalMsg, "This plugin does not support propagateSizeHints()", false},
        {QtWarningMsg, "QSqlDatabase: QSQLITE driver not loaded", false},
        {QtWarningMsg, "warning: This plugin does not support raise()", false},
        {QtWarningMsg, "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsHarmlessQtMessage(c.type, QString::fromLatin1(c.message)), c.dropped)
            << c.message;
}

QStringList g_seen;
void Record(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_seen << message;
}

TEST(QuietQtMessages, TheFilterPassesOtherMessagesToTheHandlerInPlace) {
    QtMessageHandler before = qInstallMessageHandler(Record);
    platform::desktop::InstallQuietQtMessages();
    qWarning("This plugin does not support propagateSizeHints()");
    qWarning("QSqlDatabase: QSQLITE driver not loaded");
    qInstallMessageHandler(before);
    EXPECT_EQ(g_seen, QStringList{QStringLiteral("QSqlDatabase: QSQLITE driver not loaded")});
}

}  // namespace
