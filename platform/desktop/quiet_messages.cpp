#include "platform/desktop/quiet_messages.h"

#include <QMessageLogContext>
#include <atomic>
#include <cstdio>

namespace platform::desktop {

namespace {

// What the platform plugins say when a window function has no meaning for them: "This plugin
// does not support propagateSizeHints()", "... raise()", "... grabbing the keyboard".
const QLatin1String kUnsupportedByPlugin("This plugin does not support ");
// A scheduler's or a service's run has no login session; Qt then makes its runtime folder
// under /tmp by itself, and says so at every start.
const QLatin1String kNoRuntimeFolder("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to ");

std::atomic<QtMessageHandler> g_next{nullptr};

void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (IsHarmlessQtMessage(type, message)) return;
    if (QtMessageHandler next = g_next.load()) {
        next(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

bool IsHarmlessQtMessage(QtMsgType type, const QString& message) {
    // Only warnings and below: a critical or fatal message is never dropped.
    if (type != QtWarningMsg && type != QtInfoMsg && type != QtDebugMsg) return false;
    return message.startsWith(kUnsupportedByPlugin) || message.startsWith(kNoRuntimeFolder);
}

void InstallQuietQtMessages() {
    static std::atomic<bool> installed{false};
    if (installed.exchange(true)) return;
    g_next.store(qInstallMessageHandler(QuietHandler));
}

}  // namespace platform::desktop
