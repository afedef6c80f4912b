#pragma once
// The office installs only what its vendor signed: when the program folder holds the vendor's
// public key (upgrade.pub), a complete download is checked against its signed manifest before
// the applier may install it. A refused download is removed whole, the clerk is told in one
// sentence, and the log says which check failed. Without the key every download is installed
// as it comes, and the log says so once per run.

#include <QString>

#include "client/main/message_service.h"
#include "platform/registry/registry.h"

namespace wardbank {

inline QString UpgradeRefusedText() {
    return QStringLiteral(
        "업그레이드 파일의 서명을 확인할 수 없어 업그레이드를 하지 않았습니다.\r"
        "프로그램은 지금 버전으로 계속 사용할 수 있습니다.");
}

// Where the last serial this office accepted is kept.
inline constexpr const char* kSignedSerialValue = "SignedSerial";

struct UpgradeGuardContext {
    platform::registry::Store& registry;
    MessageService& messages;
    QString programFolder;  // holds upgrade.pub and the download folder Upgrade
    // A line for the daily log (error lines are marked so).
    std::function<void(const QString& line, bool error)> log;
};

// True when the download may be installed. A checked download that is accepted records its
// serial.
bool AcceptDownload(const UpgradeGuardContext& context);

}  // namespace wardbank
