/*
 * Implements the checks that run before the main window exists: the process probe backed by the
 * platform process list, the lock-file instance marker, the S/W password prompt and the fault-mode
 * argument. RunStartupChecks drives them in a fixed order: claim the marker, wait out the
 * data-management program, wait out duplicate processes, then ask for the password. Every step
 * talks only through MessageService and the ProcessProbe and InstanceMarker interfaces.
 * LockFileMarker keeps the lock it took in lock_ for as long as the marker object lives.
 */
#include "client/main/startup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

#include "client/settings/firm_ini.h"
#include "platform/fs/process_lock.h"
#include "platform/process/process.h"

namespace wardbank {

bool SystemProcessProbe::IsProcessRunning(const QString& path) {
    // cleanPath normalises the path first, so "/opt/wb//x/../Tallykeep.exe" is looked up as
    // "/opt/wb/Tallykeep.exe".
    return platform::process::IsProcessRunning(QDir::cleanPath(path).toStdString());
}

bool SystemProcessProbe::IsDuplicateInstance() {
    const std::string self = platform::process::OwnExecutable();
    // The running process counts itself, so a duplicate means two or more; when the own executable
    // path is unknown, no duplicate is ever reported.
    return !self.empty() && platform::process::CountProcesses(self) >= 2;
}

LockFileMarker::LockFileMarker(const QString& programFolder) : folder_(programFolder) {}

LockFileMarker::~LockFileMarker() = default;

QString LockFileMarker::Path() const {
    return path_;
}

bool LockFileMarker::Claim() {
    // A second Claim on a marker that already holds its lock succeeds without opening another
    // lock.
    if (lock_ && lock_->Held()) return true;
    // The first 16 hex characters of a SHA-1 of the absolute folder path give each installation
    // folder its own, stable runtime lock name.
    const QString folderKey = QString::fromLatin1(
        QCryptographicHash::hash(QDir(folder_).absolutePath().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16));
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The program folder is tried first; the runtime folder is only a fallback, and only when the
    // platform reports one.
    QStringList candidates = {QDir(folder_).filePath(LockFileName())};
    if (!runtime.isEmpty())
        candidates << QDir(runtime).filePath(QStringLiteral("wardbank-%1.lock").arg(folderKey));
    for (const QString& candidate : candidates) {
        // The system releases the lock with its process, so a copy that crashed or was killed,
        // even while taking it, never keeps the next one out.
        auto lock = std::make_unique<platform::fs::ProcessLock>(candidate.toStdString());
        switch (lock->TryLock()) {
            case platform::fs::ProcessLock::Result::Taken:
                lock_ = std::move(lock);
                path_ = candidate;
                return true;
            case platform::fs::ProcessLock::Result::HeldByAnother:
                // Returning here means the runtime candidate is not tried once the folder lock is
                // found taken.
                return false;  // another copy holds it
            case platform::fs::ProcessLock::Result::CannotOpen:
                break;
        }
    }
    // Neither candidate could be opened: Path() becomes empty and start-up goes on without a mark.
    path_.clear();
    return true;
}

bool PromptSwPassword(MessageService& messages, const QString& storedPassword) {
    messages.HideWaitMessage();
    // The lambda counts wrong entries across tries: with kSwPasswordTries 3, two wrong entries
    // give Retry and the third gives Refuse.
    int failures = 0;
    const QString label = SwPasswordLabel();
    const bool confirmed =
        messages.PromptChecked(SwPasswordCaption(), label, [&](const QString& entry) {
            if (entry == storedPassword) return EntryVerdict::Accept;
            messages.InfoBox(QStringLiteral("%1가 다릅니다.").arg(label));
            ++failures;
            return failures < kSwPasswordTries ? EntryVerdict::Retry : EntryVerdict::Refuse;
        });
    // After a refused or cancelled prompt the wait window stays hidden.
    if (confirmed) messages.RestoreWaitMessage();
    return confirmed;
}

bool PromptSwPassword(MessageService& messages, const FirmIni& settings) {
    return PromptSwPassword(messages, settings.ReadSwPassword());
}

std::optional<bool> FaultModeFromArguments(const QStringList& arguments) {
    if (arguments.isEmpty()) return std::nullopt;
    // {"test"} gives true, {"run"} gives false, and only an empty list gives nullopt.
    return arguments.front().compare(QStringLiteral("TEST"), Qt::CaseInsensitive) == 0;
}

StartVerdict RunStartupChecks(MessageService& messages, ProcessProbe& processes,
                              InstanceMarker& marker, const QString& programFolder,
                              const QString& storedPassword) {
    if (!marker.Claim()) return StartVerdict::EndSilently;

    const QString dataManager = QDir(programFolder).filePath(DataManagerFileName());
    // Each OK checks the process list again, so the question repeats until the program has ended;
    // any other answer ends start-up.
    while (processes.IsProcessRunning(dataManager)) {
        if (messages.AskOkCancel(DataManagerRunningText()) != Answer::Ok) return StartVerdict::End;
    }
    while (processes.IsDuplicateInstance()) {
        if (messages.AskOkCancel(DuplicateInstanceText()) != Answer::Ok) return StartVerdict::End;
    }
    return PromptSwPassword(messages, storedPassword) ? StartVerdict::Proceed : StartVerdict::End;
}

}  // namespace wardbank
