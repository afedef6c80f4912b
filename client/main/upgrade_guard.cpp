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

std::string ProductKey() {
    return std::string("Software\\PATCHDESK\\") + kProductCode;
}

std::uint64_t LastSerial(platform::registry::Store& registry) {
    const auto key = registry.OpenKey(ProductKey(), false);
    const auto text = key ? key->ReadText(kSignedSerialValue) : std::nullopt;
    return text ? std::strtoull(text->c_str(), nullptr, 10) : 0;
}

}  // namespace

bool AcceptDownload(const UpgradeGuardContext& context) {
    const QString folder = QDir(context.programFolder).filePath(QStringLiteral("Upgrade"));
    QFile keyFile(QDir(context.programFolder).filePath(QString::fromLatin1(kPublicKeyFileName)));
    if (!keyFile.exists()) {
        static bool said = false;
        if (!said && context.log)
            context.log(QStringLiteral("업그레이드 서명 확인 없음: upgrade.pub이 없습니다."),
                        false);
        said = true;
        return true;
    }
    TDownloadCheck check;
    if (keyFile.open(QIODevice::ReadOnly)) check.publicKey = keyFile.read(4096).toStdString();
    check.lastSerial = LastSerial(context.registry);
    check.installedVersion = [&registry = context.registry](const std::string& name) {
        const auto key = registry.OpenKey(ProductKey() + "\\" + name, false);
        return key ? key->ReadText("Ver") : std::nullopt;
    };
    const TDownloadResult result = CheckDownload(folder.toStdString(), check);
    if (result.verdict == TDownloadVerdict::Accepted) {
        auto key = context.registry.OpenKey(ProductKey(), true);
        if (!key || !key->WriteText(kSignedSerialValue, std::to_string(result.serial))) {
            // An accepted set whose serial cannot be kept could be replayed later: not installed.
            if (context.log)
                context.log(QStringLiteral("업그레이드 거부: 일련번호를 기록할 수 없습니다."),
                            true);
            platform::fs::EmptyFolder(folder.toStdString());
            context.messages.ErrorBox(UpgradeRefusedText());
            return false;
        }
        if (context.log)
            context.log(QStringLiteral("업그레이드 서명 확인: 일련번호 %1").arg(result.serial),
                        false);
        return true;
    }
    if (context.log)
        context.log(QStringLiteral("업그레이드 거부: %1 (%2)")
                        .arg(QString::fromUtf8(VerdictText(result.verdict)),
                             QString::fromStdString(result.detail)),
                    true);
    platform::fs::EmptyFolder(folder.toStdString());
    context.messages.ErrorBox(UpgradeRefusedText());
    return false;
}

}  // namespace wardbank
