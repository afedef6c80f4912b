#pragma once
// The checks that run before the main window exists: another copy already showing, the
// data-management program running, a second process of this program file, and the S/W
// password. They talk to the user only through the message service and see the machine only
// through the two small interfaces below, so they run headless in tests.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "client/main/message_service.h"

namespace platform::fs {
class ProcessLock;
}

namespace wardbank {

class FirmIni;

inline QString DataManagerRunningText() {
    return QStringLiteral(
        "이 프로그램은 자료관리 프로그램과 같이 사용할 수 없습니다.\r\r"
        "자료관리 프로그램을 종료시켜 주십시오.");
}
inline QString DuplicateInstanceText() {
    return QStringLiteral(
        "이 프로그램이 중복 실행되었습니다.\r\r하나만 제외하고 모두 종료시켜 주십시오.");
}
// Shown once at start-up when the registry cannot be used: the program runs on with the
// default settings in memory, and nothing set during this run is kept.
inline QString SettingsNotKeptText() {
    return QStringLiteral("설정을 저장할 수 없습니다. 기본 설정으로 계속합니다.");
}
// File name of the data-management program in the program folder.
inline QString DataManagerFileName() {
    return QStringLiteral("Tallykeep.exe");
}

// What the platform's process list says.
class ProcessProbe {
public:
    virtual ~ProcessProbe() = default;
    // Whether a process runs the given program file (paths compared without regard to case).
    virtual bool IsProcessRunning(const QString& path) = 0;
    // Whether a second process runs this program's own file.
    virtual bool IsDuplicateInstance() = 0;
};

class SystemProcessProbe : public ProcessProbe {
public:
    bool IsProcessRunning(const QString& path) override;
    bool IsDuplicateInstance() override;
};

// The mark a running copy leaves once it has taken the application title, so a later copy
// can end without a word. On the first platform this was the application window with the
// title; here it is a lock file that the running copy holds.
class InstanceMarker {
public:
    virtual ~InstanceMarker() = default;
    // Takes the mark; false when another live copy holds it.
    virtual bool Claim() = 0;
};

// A lock file in the program folder, held by the system for the process: a copy that died,
// however and whenever, leaves no lock behind. Where
// the program folder cannot hold the lock (a read-only installation), the lock lives in the
// user's runtime folder under a name made from the program folder; where neither can, no
// mark is kept and the program is not refused for it.
class LockFileMarker : public InstanceMarker {
public:
    explicit LockFileMarker(const QString& programFolder);
    ~LockFileMarker() override;
    bool Claim() override;
    // The lock file in use after Claim (empty when none could be made).
    QString Path() const;

private:
    std::unique_ptr<platform::fs::ProcessLock> lock_;
    QString folder_;
    QString path_;
};

inline QString LockFileName() {
    return QStringLiteral("wardbank.lock");
}

enum class StartVerdict {
    Proceed,      // go on to create the main window
    EndSilently,  // another copy already runs
    End,          // the user chose to end, or the password was not confirmed
};

// The S/W password prompt: up to three tries against the stored password (exact, with case;
// an empty stored password accepts only an empty entry). Any wait window is hidden while it
// shows and restored after a confirmed entry.
bool PromptSwPassword(MessageService& messages, const QString& storedPassword);
bool PromptSwPassword(MessageService& messages, const FirmIni& settings);

inline QString SwPasswordCaption() {
    return QStringLiteral("S/W 비밀번호 확인");
}
inline QString SwPasswordLabel() {
    return QStringLiteral("비밀번호");
}
inline constexpr int kSwPasswordTries = 3;

// FaultMode from the program's arguments (without the program name): nothing when there is
// no argument (the mode stays as it is), else whether the first one is "TEST" in any case.
std::optional<bool> FaultModeFromArguments(const QStringList& arguments);

// Steps 4, 6 and 7 of the start-up, ending with the password prompt.
StartVerdict RunStartupChecks(MessageService& messages, ProcessProbe& processes,
                              InstanceMarker& marker, const QString& programFolder,
                              const QString& storedPassword);

}  // namespace wardbank
