/*
 * Reads and writes the communication configuration in the registry, and derives the registry root
 * and the key paths it lives under. Each group of values is a table pairing a value name with a
 * member pointer of TEdiConfig. One loop reads that list and another writes it, in the same order.
 * Installation carries the store, the root and the program folder from which every call takes its
 * key paths and folder defaults. EnsureEdiConfig and PrepareFolders combine reading, defaulting,
 * writing back and folder creation.
 */
#include "client/settings/edi_config.h"

#include <QDir>
#include <span>

#include "client/settings/paths.h"
#include "keelbox/frame/password_key.h"

namespace wardbank {
namespace {

using platform::registry::Key;

struct TextField {
    const char* name;
    QString TEdiConfig::*member;
};
struct FlagField {
    const char* name;
    bool TEdiConfig::*member;
};

// Fields 1-8, key Comm.
constexpr TextField kCommFields[] = {
    {"Connect1", &TEdiConfig::Connect1},   {"Connect2", &TEdiConfig::Connect2},
    {"Phone1", &TEdiConfig::Phone1},       {"Phone2", &TEdiConfig::Phone2},
    {"ModemInit", &TEdiConfig::ModemInit}, {"Port", &TEdiConfig::Port},
    {"Protocol", &TEdiConfig::Protocol},   {"Speed", &TEdiConfig::Speed},
};
// Fields 9, 11-14 (10, the password, is bytes), key UserInfo.
constexpr TextField kUserTextFields[] = {
    {"LoginID", &TEdiConfig::LoginID},     {"SendDir", &TEdiConfig::SendDir},
    {"RecvDir", &TEdiConfig::RecvDir},     {"ResultDir", &TEdiConfig::ResultDir},
    {"ScriptDir", &TEdiConfig::ScriptDir},
};
constexpr const char* kPasswordValue = "Password";
// Fields 15-23, key UserInfo, stored as integers 0 and 1.
constexpr FlagField kFlagFields[] = {
    {"DeleteCheck", &TEdiConfig::DeleteCheck},     {"AppendCheck", &TEdiConfig::AppendCheck},
    {"PasswordCheck", &TEdiConfig::PasswordCheck}, {"ErrorCheck", &TEdiConfig::ErrorCheck},
    {"CompressCheck", &TEdiConfig::CompressCheck}, {"ResultCheck", &TEdiConfig::ResultCheck},
    {"HeaderCheck", &TEdiConfig::HeaderCheck},     {"HeaderValCheck", &TEdiConfig::HeaderValCheck},
    {"MessageCheck", &TEdiConfig::MessageCheck},
};

QString WithSeparator(const QString& folder) {
    return folder.endsWith(PathSeparator()) ? folder : folder + PathSeparator();
}

void ReadTexts(const Key& key, std::span<const TextField> fields, const TEdiConfig& defaults,
               TEdiConfig& config) {
    for (const TextField& f : fields) {
        auto value = key.ReadText(f.name);
        // A value missing from the key takes the field's default, so every field in the table is
        // overwritten whatever config held before.
        config.*f.member = value ? QString::fromStdString(*value) : defaults.*f.member;
    }
}

bool WriteTexts(Key& key, std::span<const TextField> fields, const TEdiConfig& config) {
    // Stops at the first failed write; the values written before it stay written.
    for (const TextField& f : fields)
        if (!key.WriteText(f.name, (config.*f.member).toStdString())) return false;
    return true;
}

void MakeFolder(const QString& path) {
    if (!path.trimmed().isEmpty()) QDir().mkdir(path.trimmed());  // one level, errors ignored
}

}  // namespace

// The folder is normalised here, so every default folder derived from ProgramFolder() gets exactly
// one separator.
Installation::Installation(platform::registry::Store& store, QString root, QString programFolder)
    : store_(&store), root_(std::move(root)), program_folder_(WithSeparator(programFolder)) {}

std::string Installation::CommKeyPath() const {
    return "Software\\" + root_.toStdString() + "\\KEELBOX\\COMM";
}

std::string Installation::UserInfoKeyPath() const {
    return "Software\\" + root_.toStdString() + "\\KEELBOX\\USERINFO";
}

QString RegistryRootFor(const QString& programFile) {
    const QString source = QStringLiteral("Riv32.") + programFile;
    QString root;
    root.reserve(source.size());
    // "C:\Apps\bank.exe" becomes "Riv32.C.Apps.bank.exe": the colon is dropped and each backslash
    // turns into a dot.
    for (QChar c : source) {
        // A backslash is always made a dot, also where it is no separator: left in the root
        // it would split the registry key.
        if (c == PathSeparator() || c == u'\\')
            root += u'.';
        else if (c != u' ' && c != u':')
            root += c;
    }
    return root;
}

QString RegistryRoot() {
    // A function-local static: it is built on the first call, and that same value is returned
    // afterwards.
    static const QString root = RegistryRootFor(ProgramFilePath());
    return root;
}

TEdiConfig DefaultEdiConfig(const QString& programFolder) {
    const QString base = WithSeparator(programFolder);
    TEdiConfig c;
    c.Connect1 = QStringLiteral("01901망");
    c.Connect2 = QStringLiteral("DNS망");
    c.Phone1 = QStringLiteral("01901");
    c.Phone2 = QStringLiteral("01900");
    c.ModemInit = QStringLiteral("atz");
    c.Port = QStringLiteral("COM1");
    c.Protocol = QStringLiteral("Zmodem");
    c.Speed = QStringLiteral("38400");
    c.SendDir = base + "Send";
    c.RecvDir = base + "Recv";
    c.ResultDir = base + "Result";
    c.ScriptDir = base + "Script";
    return c;  // LoginID and Password empty; the flags carry their defaults
}

bool ReadEdiConfig(const Installation& installation, TEdiConfig& config) {
    const TEdiConfig defaults = DefaultEdiConfig(installation.ProgramFolder());
    auto comm = installation.Registry().OpenKey(installation.CommKeyPath(), false);
    if (!comm) return false;
    ReadTexts(*comm, kCommFields, defaults, config);

    auto user = installation.Registry().OpenKey(installation.UserInfoKeyPath(), false);
    if (!user) return false;
    ReadTexts(*user, kUserTextFields, defaults, config);
    auto password = user->ReadText(kPasswordValue);
    // The password is read as a text value but kept as raw bytes, with no conversion of its
    // characters.
    config.Password = password ? QByteArray::fromStdString(*password) : defaults.Password;
    for (const FlagField& f : kFlagFields) {
        auto value = user->ReadInteger(f.name);
        // Any nonzero integer counts as true; a missing value takes the default flag.
        config.*f.member = value ? *value != 0 : defaults.*f.member;
    }
    return true;
}

bool WriteEdiConfig(const Installation& installation, const TEdiConfig& config) {
    auto comm = installation.Registry().OpenKey(installation.CommKeyPath(), true);
    // Comm is written before UserInfo, so a failure in UserInfo leaves Comm already updated.
    if (!comm || !WriteTexts(*comm, kCommFields, config)) return false;

    auto user = installation.Registry().OpenKey(installation.UserInfoKeyPath(), true);
    if (!user || !WriteTexts(*user, kUserTextFields, config)) return false;
    if (!user->WriteText(kPasswordValue, config.Password.toStdString())) return false;
    for (const FlagField& f : kFlagFields)
        if (!user->WriteInteger(f.name, config.*f.member ? 1 : 0)) return false;
    return true;
}

TEdiConfig EnsureEdiConfig(const Installation& installation) {
    TEdiConfig config;
    // A read that fails after Comm was read still replaces the whole record with defaults, not
    // only the UserInfo part.
    if (!ReadEdiConfig(installation, config))
        config = DefaultEdiConfig(installation.ProgramFolder());
    (void)WriteEdiConfig(installation, config);  // on failure the defaults serve from memory
    // ScriptDir is not created here. Each folder is trimmed and created one level deep, so a
    // configured path whose parent is missing stays uncreated.
    MakeFolder(config.SendDir);
    MakeFolder(config.RecvDir);
    MakeFolder(config.ResultDir);
    return config;
}

bool PrepareFolders(const Installation& installation, TPaths& paths) {
    TEdiConfig config;
    if (!ReadEdiConfig(installation, config)) return false;
    const QString base = installation.ProgramFolder();
    const QChar sep = PathSeparator();
    // These are the fixed folders under the program folder, not the configured ones. Each parent
    // comes before its Old subfolder because MakeFolder creates only one level.
    MakeFolder(base + "Send");
    MakeFolder(base + "Send" + sep + "Old");
    MakeFolder(base + "Recv");
    MakeFolder(base + "Recv" + sep + "Old");
    MakeFolder(base + "Result");
    if (!WriteEdiConfig(installation, config)) return false;
    return LoadFolderPaths(installation, paths);
}

QString ReadLoginId(const Installation& installation) {
    auto user = installation.Registry().OpenKey(installation.UserInfoKeyPath(), false);
    if (!user) return {};
    auto id = user->ReadText("LoginID");
    return id ? QString::fromStdString(*id) : QString();
}

QString ReadLinkName(const Installation& installation) {
    auto comm = installation.Registry().OpenKey(installation.CommKeyPath(), false);
    // A missing key or value reads as 0, so "TCP" is also the answer for any integer other than 1
    // and 2.
    switch (comm ? comm->ReadInteger("COM-TYPE").value_or(0) : 0) {
        case 1:
            return QStringLiteral("PPP");
        case 2:
            return QStringLiteral("모뎀");
        default:
            return QStringLiteral("TCP");
    }
}

QByteArray TerminalPassword(const QByteArray& stored) {
    QByteArray plain = stored;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        // The key byte is computed as the table is: the base plus the position.
        auto key = static_cast<std::uint8_t>(keelbox::kPasswordKeyBase + i);
        // Both sides are 8-bit, so the subtraction wraps modulo 256 and the key wraps at positions
        // past 255. A stored byte equal to key + 0x41, modulo 256, comes back as 0x41.
        plain[i] = static_cast<char>(static_cast<std::uint8_t>(plain[i]) - key);
    }
    return plain;
}

void EnsureAppTypeCode(const Installation& installation) {
    auto user = installation.Registry().OpenKey(installation.UserInfoKeyPath(), false);
    // The key is opened without creating it, and any AppTypeCode already there, even an empty one,
    // is left as it is.
    if (!user || user->HasValue("AppTypeCode")) return;
    (void)user->WriteText("AppTypeCode", kAppTypeCode);
}

std::string ClientKeyPath(const Installation& installation) {
    return "Software\\" + installation.Root().toStdString() + "\\WARDBANK";
}

QString ReadDatabaseConnection(const Installation& installation) {
    const std::optional<platform::registry::Key> key =
        installation.Registry().OpenKey(ClientKeyPath(installation), false);
    if (!key) return {};
    // A missing key and a missing value both give an empty string; blanks around the value are
    // trimmed.
    return QString::fromStdString(key->ReadText("Database").value_or(std::string())).trimmed();
}

bool WriteDatabaseConnection(const Installation& installation, const QString& connection) {
    std::optional<platform::registry::Key> key =
        installation.Registry().OpenKey(ClientKeyPath(installation), true);
    // The key is opened with creation, so the client's section is made when missing; the value is
    // written untrimmed.
    return key && key->WriteText("Database", connection.toStdString());
}

}  // namespace wardbank
