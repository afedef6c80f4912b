#pragma once
// The communication configuration the client shares with the communications library, kept in
// the registry of the current user under "Software\" + root + "\KEELBOX\COMM" and
// "...\KEELBOX\USERINFO".

#include <QByteArray>
#include <QString>

#include "platform/registry/registry.h"

namespace wardbank {

struct TPaths;

// The per-installation context of the configuration: which registry, which root, and the
// program folder the folder defaults derive from.
class Installation {
public:
    // programFolder is given with or without its trailing separator.
    Installation(platform::registry::Store& store, QString root, QString programFolder);

    platform::registry::Store& Registry() const { return *store_; }
    const QString& Root() const { return root_; }
    const QString& ProgramFolder() const { return program_folder_; }  // with separator

    // "Software\" + root + "\KEELBOX\COMM" and "...\USERINFO".
    std::string CommKeyPath() const;
    std::string UserInfoKeyPath() const;

private:
    platform::registry::Store* store_;
    QString root_;
    QString program_folder_;
};

// The client's own section of an installation: "Software\" + root + "\WARDBANK".
std::string ClientKeyPath(const Installation& installation);

// Where the client's tables live: empty for the SQLite file in the data folder, else a libpq
// connection string of a PostgreSQL server (the value Database of the client's section).
QString ReadDatabaseConnection(const Installation& installation);
[[nodiscard]] bool WriteDatabaseConnection(const Installation& installation,
                                           const QString& connection);

// The registry root of a program file: "Riv32." + path, where each path separator (and any
// backslash) becomes "." and blanks and colons are dropped.
QString RegistryRootFor(const QString& programFile);
// The root of this program, computed on first use from ProgramFilePath() and kept.
QString RegistryRoot();

struct TEdiConfig {
    // Comm
    QString Connect1, Connect2, Phone1, Phone2, ModemInit, Port, Protocol, Speed;
    // UserInfo
    QString LoginID;
    QByteArray Password;  // as the library stores it: scrambled bytes, not text
    QString SendDir, RecvDir, ResultDir, ScriptDir;
    bool DeleteCheck = true;
    bool AppendCheck = true;
    bool PasswordCheck = false;
    bool ErrorCheck = false;
    bool CompressCheck = false;
    bool ResultCheck = true;
    bool HeaderCheck = false;
    bool HeaderValCheck = true;
    bool MessageCheck = true;

    bool operator==(const TEdiConfig&) const = default;
};

// All 23 fields at their defaults; the four folders are programFolder + "Send", "Recv",
// "Result" and "Script" (no trailing separator, as the library keeps them).
TEdiConfig DefaultEdiConfig(const QString& programFolder);

// True when both keys exist. Reads fields 1-8 from Comm and 9-23 from UserInfo; a missing
// value takes its default. When Comm is missing nothing is read; when UserInfo is missing
// fields 1-8 stay read.
bool ReadEdiConfig(const Installation& installation, TEdiConfig& config);

// Creates missing keys; false at the first key that cannot be opened or value not written.
bool WriteEdiConfig(const Installation& installation, const TEdiConfig& config);

// Start-up: read, or default the whole record when the read fails; write it back; create
// the configured send, receive and result folders (one level, errors ignored). Returns the
// configuration in force.
TEdiConfig EnsureEdiConfig(const Installation& installation);

// Main window creation: when the configuration reads, create Send, Send/Old, Recv, Recv/Old
// and Result under the program folder, write the configuration back and, when that worked,
// reload the folder paths. Returns whether the paths were reloaded.
bool PrepareFolders(const Installation& installation, TPaths& paths);

// LoginID of UserInfo, or empty when the key or value is missing.
QString ReadLoginId(const Installation& installation);
// The link the library is set to use, as the transfer history names it: "TCP", "PPP", "모뎀".
QString ReadLinkName(const Installation& installation);

// The stored (scrambled) communication password made plain for the terminal program's
// settings file: byte i minus (kPasswordKeyBase + i), modulo 256.
QByteArray TerminalPassword(const QByteArray& stored);

// First showing of the main window: when UserInfo exists and has no AppTypeCode, writes
// "NRA". Never creates the key, never overwrites another value; errors are ignored.
void EnsureAppTypeCode(const Installation& installation);

inline constexpr const char* kAppTypeCode = "NRA";

}  // namespace wardbank
