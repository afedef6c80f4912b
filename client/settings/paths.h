#pragma once
// The program folder and the paths under it. Paths use the platform separator; every folder
// path ends with it (the separator plays the role the backslash plays on the first platform).

#include <QString>

namespace wardbank {

struct TEdiConfig;
class Installation;

// The platform path separator ('/' here).
QChar PathSeparator();

// The folder of the running program with a trailing separator: the environment variable
// WARDBANK_PROGRAM_FOLDER when set and not empty, else the user's office folder when the
// package manager installed the program (client/settings/office_folder.h), else
// QCoreApplication::applicationDirPath().
QString ProgramFolder();

// The full path of the program file: ProgramFolder() + the executable's name ("wardbank"
// when the folder comes from WARDBANK_PROGRAM_FOLDER or is the user's office folder, so the
// registry root of a relocated program folder does not depend on which process asks).
QString ProgramFilePath();

inline constexpr const char* kProgramFileName = "wardbank";

// Whether the running program's files were installed by the package manager
// (client/settings/office_folder.h): the office then lives in the user's data folder, and the
// package manager alone replaces the programs.
bool RunningFromPackage();

// The first-start step of both programs: when running from the package without
// WARDBANK_PROGRAM_FOLDER, makes the user's office folder (PrepareOfficeFolder); otherwise
// nothing. On failure says in Korean what could not be made.
bool PrepareProgramFolder(QString* failure);

struct TPaths {
    QString ProgramFolder;         // with trailing separator
    QString DataFolder;            // ProgramFolder + "Data/"
    QString SettingsFile;          // ProgramFolder + "Firm.ini"
    QString PictureFolder;         // ProgramFolder + "Bmps/"
    QString TerminalProgram;       // ProgramFolder + "Vistaport/Vistaport.exe"
    QString TerminalSettingsFile;  // TerminalProgram with ".ini" for its extension
    QString SendFolder;            // ProgramFolder + "Send/", or the configured SendDir
    QString RecvFolder;            // ProgramFolder + "Recv/", or the configured RecvDir
    QString ResultFolder;          // ProgramFolder + "Result/", or the configured ResultDir
    QString ScriptFolder;          // always ProgramFolder + "Script/"
    QString TempFolder;            // ProgramFolder + "Temp/"
};

// The paths of a program folder (given with or without its trailing separator), before the
// configured folders are loaded. The caller then runs LoadFolderPaths (InitPaths of the
// start-up sequence = this + FaultMode false + LoadFolderPaths).
TPaths InitPaths(const QString& programFolder);

// When the configuration can be read, the send, receive and result folders become the
// configured ones, trimmed and with a trailing separator. Returns whether it was read.
bool LoadFolderPaths(const Installation& installation, TPaths& paths);

// The same from a configuration already in hand.
void ApplyConfiguredFolders(const TEdiConfig& config, TPaths& paths);

}  // namespace wardbank
