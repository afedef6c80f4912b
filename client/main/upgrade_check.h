#pragma once
// The two start-up steps of the automatic upgrade: the versions of the installed program
// files are registered for the upgrade client, then the upgrade client is asked for newer
// files and, when it downloaded some, the applier is started and the program ends.

#include <QString>
#include <functional>
#include <string>

#include "client/main/message_service.h"
#include "platform/registry/registry.h"

namespace wardbank {

// The product code of this program in the installed-file registry.
inline constexpr const char* kProductCode = "NB";

// The installed-file registry of this program: "Software\PATCHDESK\NB".
inline std::string ProductKeyPath() {
    return std::string("Software\\PATCHDESK\\") + kProductCode;
}

// Key of the program itself in the installed-file registry (the upgrade client finds the
// main folder by it) and the file names of the two libraries registered with it.
inline QString ProgramKeyName() {
    return QStringLiteral("Setup.exe");
}
inline QString NumcheckLibraryFile() {
    return QStringLiteral("libnumcheck.so");
}
inline QString KeelboxLibraryFile() {
    return QStringLiteral("libkeelbox.so");
}
inline QString ApplierFileName() {
    return QStringLiteral("patchapply");
}

struct VersionFiles {
    QString programFolder;  // Dir of the program key: the folder the upgrade works in
    QString programFile;    // the running program file, whose version the program key gets
    QString libraryFolder;  // the folder that holds the two libraries
};

// Writes Dir and Ver of the program and of the two libraries under
// Software\PATCHDESK\NB, in that order, creating the keys. A file without a readable
// version gets an empty Ver. Stops at the first key that cannot be opened; true when all
// three were written.
bool RegisterVersions(platform::registry::Store& store, const VersionFiles& files);

// The upgrade client's export, and the start of the applier (true when it started).
using StartUpgradeFunction = std::function<int(const char* productCode, const char* userId)>;
using ApplierLauncher = std::function<bool()>;

// The words for a result of the upgrade client; empty for 1 and 2, which need none.
QString UpgradeResultMessage(int result);

// Asks for newer files with the login ID; starts the applier after a complete download. True
// when the applier was started (the program must then end at once).
bool RunUpgradeCheck(MessageService& messages, const StartUpgradeFunction& startUpgrade,
                     const QString& loginId, const ApplierLauncher& launchApplier);

// Starts the applier beside the program file with the product code and the program file
// name, working in the program folder.
bool LaunchApplier(const QString& programFile, const QString& programFolder);

}  // namespace wardbank
