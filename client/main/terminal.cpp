/*
 * Starts outside programs and waits for them, and writes the placement and login settings the
 * terminal program reads from its own ini file. RunAndWait blocks its caller but keeps the event
 * loop turning while an application-wide event filter swallows user input, so windows still
 * repaint while clicks and keys are dropped. Each Write function loads the whole ini, changes its
 * keys and saves it back, returning false when loading or saving fails.
 */
#include "client/main/terminal.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <algorithm>

#include "client/main/startup.h"
#include "client/settings/edi_config.h"
#include "client/settings/ini_file.h"

namespace wardbank {
namespace {

// Swallows mouse and keyboard input while installed.
class InputSwallower : public QObject {
protected:
    // Returning true consumes the event; every other event type passes through untouched.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
                return true;
            default:
                return false;
        }
    }
};

QString LogText(const char* verb, const QString& program, const QString& parameters) {
    // The verb carries its own trailing space: LogText("X ", "/opt/term", "-q") gives "X /opt/term
    // -q".
    return QString::fromUtf8(verb) + program + QLatin1Char(' ') + parameters;
}

}  // namespace

TerminalPlacement PlaceTerminal(int screenWidth, int screenHeight, int cx, int cy) {
    // A 1024 by 768 screen with the defaults gives x = (1024 - 669) / 2 = 177 and y = (768 - 567 -
    // 27) / 2 = 87.
    return {(screenWidth - cx) / 2, (screenHeight - cy - 27) / 2, cx, cy};
}

QString SystemProfileFolder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    // The trailing separator lets a bare file name be appended directly.
    return QDir(base).filePath(QStringLiteral("wardbank")) + QLatin1Char('/');
}

bool WriteTerminalPlacement(const QString& iniPath, int screenWidth, int screenHeight,
                            TerminalPlacement* written) {
    IniFile ini;
    if (!ini.Load(iniPath)) return false;
    // Stored sizes come from a file anyone may edit; keep them within a screen's reach.
    auto size = [&](const char* key, int fallback) {
        const std::int64_t v = ini.ReadInteger("Preference", key, fallback);
        // Clamping to plus or minus 100000 keeps the subtractions in PlaceTerminal within int; a
        // stored cx of 9999999999 becomes 100000.
        return static_cast<int>(std::clamp<std::int64_t>(v, -100000, 100000));
    };
    const TerminalPlacement p = PlaceTerminal(
        screenWidth, screenHeight, size("cx", kTerminalDefaultCx), size("cy", kTerminalDefaultCy));
    ini.WriteInteger("BarState-Summary", "ScreenCX", screenWidth);
    ini.WriteInteger("BarState-Summary", "ScreenCY", screenHeight);
    ini.WriteInteger("Preference", "x", p.x);
    ini.WriteInteger("Preference", "y", p.y);
    ini.WriteInteger("Preference", "cx", p.cx);
    ini.WriteInteger("Preference", "cy", p.cy);
    // The folder is created before saving, so a profile folder that does not exist yet does not
    // make the save fail.
    QDir().mkpath(QFileInfo(iniPath).absolutePath());
    if (!ini.Save(iniPath)) return false;
    if (written) *written = p;
    return true;
}

bool WriteTerminalLogin(const QString& iniPath, const TEdiConfig& config) {
    IniFile ini;
    if (!ini.Load(iniPath)) return false;
    // The decoded bytes go in through WriteRaw rather than WriteString.
    const QByteArray plain = TerminalPassword(config.Password);
    // The chain stops at the first failed write, and then nothing is saved.
    const bool ok =
        ini.WriteString("Modem", "Port", config.Port) &&
        ini.WriteString("Modem", "BaudRate", config.Speed) &&
        ini.WriteString("Login", "ID", config.LoginID) &&
        ini.WriteRaw("Login", "Password", std::string_view(plain.constData(), plain.size()));
    return ok && ini.Save(iniPath);
}

bool RunAndWait(const QString& program, const QString& parameters, const LogWriter& log,
                ProcessProbe& processes, const std::function<void()>& keepAlive) {
    log(LogText("실행시작 ", program, parameters), false);
    QProcess process;
    process.setProgram(program);
    // splitCommand splits on spaces and keeps quoted parts together.
    process.setArguments(QProcess::splitCommand(parameters));
    process.setWorkingDirectory(QFileInfo(program).absolutePath());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    // A program that never started returns before the filter is installed, so input is never
    // blocked for it.
    if (!process.waitForStarted()) {
        log(LogText("실행실패 ", program, parameters), false);
        return false;
    }
    InputSwallower swallower;
    QCoreApplication::instance()->installEventFilter(&swallower);
    // The started process first, then any other process of that file it may have left running.
    while (!process.waitForFinished(100)) {
        if (keepAlive) keepAlive();
        QCoreApplication::processEvents();
    }
    // A short local event loop waits 200 ms between looks, for any process of the same file left
    // running after the started one.
    while (processes.IsProcessRunning(program)) {
        if (keepAlive) keepAlive();
        // Windows keep painting between looks at the process list.
        QEventLoop pause;
        QTimer::singleShot(200, &pause, &QEventLoop::quit);
        pause.exec();
    }
    log(LogText("실행완료 ", program, parameters), false);
    // Clicks and keys that arrived while the program ran go nowhere.
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(&swallower);
    return true;
}

}  // namespace wardbank
