#pragma once
// Starting outside programs and waiting for them (RunAndWait), and the settings the client
// writes for the outside terminal program before it starts it.

#include <QByteArray>
#include <QString>
#include <functional>

namespace wardbank {

class ProcessProbe;
struct TEdiConfig;

// One log line: message and whether it is an error line.
using LogWriter = std::function<void(const QString& message, bool error)>;

// The window placement the terminal program is started with.
struct TerminalPlacement {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    bool operator==(const TerminalPlacement&) const = default;
};

inline constexpr int kTerminalDefaultCx = 669;
inline constexpr int kTerminalDefaultCy = 567;

// Centres a window of cx by cy on the screen, leaving 27 pixels for the task bar; both
// divisions truncate towards zero.
TerminalPlacement PlaceTerminal(int screenWidth, int screenHeight, int cx, int cy);

// The folder where a bare profile-file name ("Vistaport.ini") lives: the platform's
// per-user settings folder ${XDG_CONFIG_HOME:-$HOME/.config}/wardbank/, with its separator.
QString SystemProfileFolder();

// Reads cx and cy from [Preference] (defaults 669 and 567), writes ScreenCX and ScreenCY in
// [BarState-Summary], then x, y, cx and cy in [Preference]. False when the file cannot be
// written.
bool WriteTerminalPlacement(const QString& iniPath, int screenWidth, int screenHeight,
                            TerminalPlacement* written = nullptr);

// After the communication settings changed: [Modem] Port and BaudRate, [Login] ID and
// Password (the stored password made plain with TerminalPassword) in the terminal program's
// own settings file.
bool WriteTerminalLogin(const QString& iniPath, const TEdiConfig& config);

inline QString TerminalStartFailedText() {
    return QStringLiteral("PC뱅킹 모듈 호출에 실패했습니다.");
}

// Starts a program (working folder = its own folder) with the parameter text, logs
// "실행시작 ", then waits while it, or any process of that program file, runs, calling
// `keepAlive` between checks (the caller repaints its windows there). Input typed or clicked
// meanwhile is discarded. Logs "실행완료 " or "실행실패 " with path and parameters; returns
// whether it started.
bool RunAndWait(const QString& program, const QString& parameters, const LogWriter& log,
                ProcessProbe& processes, const std::function<void()>& keepAlive = {});

}  // namespace wardbank
