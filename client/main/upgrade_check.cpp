/*
 * Registers the installed file versions for the upgrade client and runs the upgrade check.
 * RegisterVersions writes one registry subkey per file through WriteEntry. RunUpgradeCheck turns
 * the client's numeric result either into the applier start or into a message box. LaunchApplier
 * starts the applier detached and returns whether it started.
 */
#include "client/main/upgrade_check.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "platform/process/file_version.h"
#include "platform/text/cp949.h"

namespace wardbank {
namespace {

QString WithSeparator(const QString& folder) {
    const QString native = QDir::toNativeSeparators(folder);
    // "/opt/wb" becomes "/opt/wb/"; a path already ending in the separator is left as it is.
    return native.endsWith(QDir::separator()) ? native : native + QDir::separator();
}

bool WriteEntry(platform::registry::Store& store, const QString& key, const QString& dir,
                const QString& file) {
    std::optional<platform::registry::Key> entry =
        store.OpenKey(ProductKeyPath() + "\\" + key.toStdString(), true);
    if (!entry) return false;
    // A file whose version cannot be read gets an empty Ver rather than failing the entry.
    const std::string version =
        platform::process::ReadFileVersion(file.toStdString()).value_or(std::string());
    // Ver is written only after Dir succeeds.
    return entry->WriteText("Dir", WithSeparator(dir).toStdString()) &&
           entry->WriteText("Ver", version);
}

}  // namespace

bool RegisterVersions(platform::registry::Store& store, const VersionFiles& files) {
    const QDir libraries(files.libraryFolder);
    // The chain stops at the first entry that fails, so later files are left unregistered.
    return WriteEntry(store, ProgramKeyName(), files.programFolder, files.programFile) &&
           WriteEntry(store, NumcheckLibraryFile(), files.libraryFolder,
                      libraries.filePath(NumcheckLibraryFile())) &&
           WriteEntry(store, KeelboxLibraryFile(), files.libraryFolder,
                      libraries.filePath(KeelboxLibraryFile()));
}

QString UpgradeResultMessage(int result) {
    switch (result) {
        case 1:
        case 2:
            // A result of 1 never reaches here from RunUpgradeCheck; 2 shows nothing.
            return {};
        case 10:
            return QStringLiteral("사용자 정보가 맞지 않습니다.");
        case 11:
            return QStringLiteral("네트웍 장애에 의한 패킷 에러 발생.");
        case 12:
            return QStringLiteral("서버에 접속할수 없습니다.");
        case 13:
            return QStringLiteral("서버와의 통신이 중단되었습니다.");
        case 14:
            return QStringLiteral("소켓 버퍼 OverFlow.");
        case 15:
            return QStringLiteral("사용자가 업그레이드을 종료 하였습니다.");
        case 16:
            return QStringLiteral("업데이트 정보 파일을 생성하지 못하였습니다.");
        case 17:
            return QStringLiteral("업데이트 파일의 수가 맞지 않습니다.");
        default:
            // Any unlisted result, including 0 and negatives, gets this generic text.
            return QStringLiteral("업그레이드 도중 알수 없는 오류가 발생하였습니다.");
    }
}

bool RunUpgradeCheck(MessageService& messages, const StartUpgradeFunction& startUpgrade,
                     const QString& loginId, const ApplierLauncher& launchApplier) {
    // The login ID is passed to the client as CP949 bytes; userId holds them for the duration of
    // the call.
    const std::string userId = platform::text::ToCp949(loginId.toStdString());
    const int result = startUpgrade(kProductCode, userId.c_str());
    // Only a result of 1 starts the applier, and the launcher's own result is returned.
    if (result == 1) return launchApplier();
    const QString message = UpgradeResultMessage(result);
    if (!message.isEmpty()) messages.InfoBox(message);
    return false;
}

bool LaunchApplier(const QString& programFile, const QString& programFolder) {
    const QFileInfo program(programFile);
    const QString applier = program.absoluteDir().filePath(ApplierFileName());
    // Program "/opt/wb/bin/wardbank" starts "/opt/wb/bin/patchapply" with the arguments "NB" and
    // "wardbank".
    return QProcess::startDetached(applier, {QString::fromLatin1(kProductCode), program.fileName()},
                                   programFolder);
}

}  // namespace wardbank
