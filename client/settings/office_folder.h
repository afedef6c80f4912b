#pragma once
// The office's own folder in an installation made by the package manager. There the program
// files belong to the package manager and no user may write beside them, so each user's
// office (its tables, send, receive and result folders, modem scripts and logs) lives in the
// user's data folder, made on the first start from what the package ships.

#include <QString>

namespace wardbank {

// The file beside the program files that marks an installation made by the package manager.
inline constexpr const char* kPackagedMarkerFile = "packaged";

// Whether the program files in the folder were installed by the package manager.
bool IsPackagedInstallation(const QString& programFilesFolder);

// The office folder of the user in a packaged installation, with a trailing separator:
// "wardbank" in the user's data folder (~/.local/share/wardbank unless XDG_DATA_HOME says
// otherwise).
QString UserOfficeFolder();

// Makes the office folder's sub-folders and copies what the package ships and the office
// does not have yet: the empty tables (Data/Wardbank.db, readable by the user alone) and the
// sample modem scripts (Script/). What exists is never replaced. On failure says in Korean
// what could not be made.
bool PrepareOfficeFolder(const QString& officeFolder, const QString& programFilesFolder,
                         QString* failure);

// The line the daily log gets when a packaged installation leaves out the automatic upgrade.
QString PackagedUpgradeSkippedText();

}  // namespace wardbank
