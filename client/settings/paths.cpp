/*
 * Works out the program folder and the paths under it. The folder comes from
 * WARDBANK_PROGRAM_FOLDER when set, else the user's office folder for a packaged installation,
 * else the executable's folder; PrepareProgramFolder builds that office folder on a packaged
 * start. InitPaths derives every fixed path from the folder, and LoadFolderPaths or
 * ApplyConfiguredFolders then replace the send, receive and result folders with configured ones
 * that are not empty.
 */
#include "client/settings/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "client/log/folders.h"
#include "client/settings/edi_config.h"
#include "client/settings/office_folder.h"

namespace wardbank {
namespace {

QString FromEnvironment() {
    // Trimmed, so a variable holding only blanks counts as unset.
    return qEnvironmentVariable("WARDBANK_PROGRAM_FOLDER").trimmed();
}

QString WithSeparator(const QString& folder) {
    return folder.endsWith(PathSeparator()) ? folder : folder + PathSeparator();
}

}  // namespace

bool RunningFromPackage() {
    // Without a QCoreApplication the executable's folder cannot be asked for, so the run counts as
    // not packaged.
    return QCoreApplication::instance() &&
           IsPackagedInstallation(QCoreApplication::applicationDirPath());
}

bool PrepareProgramFolder(QString* failure) {
    // With the variable set the folder is the caller's own choice, so nothing is prepared here.
    if (!FromEnvironment().isEmpty() || !RunningFromPackage()) return true;
    return PrepareOfficeFolder(UserOfficeFolder(), QCoreApplication::applicationDirPath(), failure);
}

QChar PathSeparator() {
    return QDir::separator();
}

QString ProgramFolder() {
    QString folder = FromEnvironment();
    if (folder.isEmpty())
        folder = RunningFromPackage()
                     ? UserOfficeFolder()
                     : QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    return WithSeparator(QDir::toNativeSeparators(folder));
}

QString ProgramFilePath() {
    // The fixed name is used whenever the folder is not the executable's own, and also without a
    // QCoreApplication, so every process gets the same path: folder '/srv/wb' gives
    // '/srv/wb/wardbank'.
    if (!FromEnvironment().isEmpty() || !QCoreApplication::instance() || RunningFromPackage())
        return ProgramFolder() + QString::fromLatin1(kProgramFileName);
    return QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
}

TPaths InitPaths(const QString& programFolder) {
    TPaths p;
    const QChar sep = PathSeparator();
    // WithSeparator appends only when missing, so '/srv/wb' and '/srv/wb/' give the same paths.
    p.ProgramFolder = WithSeparator(programFolder);
    p.DataFolder = p.ProgramFolder + "Data" + sep;
    p.SettingsFile = p.ProgramFolder + "Firm.ini";
    p.PictureFolder = p.ProgramFolder + "Bmps" + sep;
    p.TerminalProgram = p.ProgramFolder + "Vistaport" + sep + "Vistaport.exe";
    p.TerminalSettingsFile = p.ProgramFolder + "Vistaport" + sep + "Vistaport.ini";
    p.SendFolder = p.ProgramFolder + "Send" + sep;
    p.RecvFolder = p.ProgramFolder + "Recv" + sep;
    p.ResultFolder = p.ProgramFolder + "Result" + sep;
    p.ScriptFolder = p.ProgramFolder + "Script" + sep;
    p.TempFolder = p.ProgramFolder + "Temp" + sep;
    return p;
}

void ApplyConfiguredFolders(const TEdiConfig& config, TPaths& paths) {
    // An empty configured folder keeps the default under the program folder rather than
    // turning into the root folder, which the transfer window would then empty.
    auto apply = [](const QString& configured, QString& target) {
        QString folder = EnsureTrailingBackslash(configured);
        if (!folder.isEmpty()) target = folder;
    };
    apply(config.SendDir, paths.SendFolder);
    apply(config.RecvDir, paths.RecvFolder);
    apply(config.ResultDir, paths.ResultFolder);
}

bool LoadFolderPaths(const Installation& installation, TPaths& paths) {
    TEdiConfig config;
    // A configuration that cannot be read leaves paths untouched.
    if (!ReadEdiConfig(installation, config)) return false;
    ApplyConfiguredFolders(config, paths);
    return true;
}

}  // namespace wardbank
