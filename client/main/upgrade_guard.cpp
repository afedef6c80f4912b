/*
 * Decides whether a download in the program folder's Upgrade folder may be installed. Without the
 * public key file every download passes. Otherwise CheckDownload judges it against the key, the
 * last accepted serial and the installed versions read from the registry, and an accepted serial
 * is written back before success is reported.
 */
#include "client/main/upgrade_guard.h"

#include <QDir>
#include <QFile>
#include <string>

#include "client/main/upgrade_check.h"
#include "platform/fs/fs.h"
#include "upgrade/signature/download_check.h"

namespace wardbank {

namespace {

using namespace upgrade::signature;

std::uint64_t LastSerial(platform::registry::Store& registry) {
    const auto key = registry.OpenKey(ProductKeyPath(), false);
    const auto text = key ? key->ReadText(kSignedSerialValue) : std::nullopt;
    // A missing key or value gives 0, and strtoull turns non-numeric text into 0.
    return text ? std::strtoull(text->c_str(), nullptr, 10) : 0;
}

}  // namespace

bool AcceptDownload(const UpgradeGuardContext& context) {
    const QString folder = QDir(context.programFolder).filePath(QStringLiteral("Upgrade"));
    QFile keyFile(QDir(context.programFolder).filePath(QString::fromLatin1(kPublicKeyFileName)));
    if (!keyFile.exists()) {
        // The static flag limits the no-key log line to once per process, however often this is
        // called.
        static bool said = false;
        if (!said && context.log)
            context.log(QStringLiteral("업그레이드 서명 확인 없음: upgrade.pub이 없습니다."),
                        false);
        said = true;
        return true;
    }
    TDownloadCheck check;
    // At most 4096 bytes are read; if the file cannot be opened, publicKey stays empty.
    if (keyFile.open(QIODevice::ReadOnly)) check.publicKey = keyFile.read(4096).toStdString();
    check.lastSerial = LastSerial(context.registry);
    // The lambda holds the registry by reference, so it must not be kept beyond this call.
    check.installedVersion = [&registry = context.registry](const std::string& name) {
        const auto key = registry.OpenKey(ProductKeyPath() + "\\" + name, false);
        return key ? key->ReadText("Ver") : std::nullopt;
    };
    const TDownloadResult result = CheckDownload(folder.toStdString(), check);
    // Nothing of a refused download stays to be installed by a later run.
    const auto refuse = [&](const QString& why) {
        if (context.log) context.log(QStringLiteral("업그레이드 거부: ") + why, true);
        platform::fs::EmptyFolder(folder.toStdString());
        context.messages.ErrorBox(UpgradeRefusedText());
        return false;
    };
    if (result.verdict != TDownloadVerdict::Accepted)
        return refuse(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(VerdictText(result.verdict)),
                                                    QString::fromStdString(result.detail)));
    // The key is opened with creation, so the first accepted serial can be recorded.
    auto key = context.registry.OpenKey(ProductKeyPath(), true);
    // An accepted set whose serial cannot be kept could be replayed later: not installed.
    if (!key || !key->WriteText(kSignedSerialValue, std::to_string(result.serial)))
        return refuse(QStringLiteral("일련번호를 기록할 수 없습니다."));
    if (context.log)
        context.log(QStringLiteral("업그레이드 서명 확인: 일련번호 %1").arg(result.serial), false);
    return true;
}

}  // namespace wardbank
