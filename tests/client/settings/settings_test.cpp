/*
 * Checks the program's stored settings. The EDI configuration is split over a communication key
 * and a user-info key in a registry store, under a root built from the program's path; the tests
 * also cover the folder paths loaded from it, the app type code, the unscrambling of the terminal
 * password and the Firm.ini file read through FirmIni. ConfigTest opens a private store inside a
 * fresh folder and points WARDBANK_PROGRAM_FOLDER at that folder, so the Installation and every
 * default folder lie inside it. FirmIniTest needs only a path to a file that does not exist yet.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "client/settings/edi_config.h"
#include "client/settings/firm_ini.h"
#include "client/settings/ini_file.h"
#include "client/settings/paths.h"
#include "keelbox/frame/password_key.h"
#include "platform/text/cp949.h"
#include "scratch.h"

namespace wardbank {
namespace {

using platform::registry::Store;

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = FreshFolder(CurrentTestName());
        // The store file sits in the test's own freshly emptied folder, so every test starts with
        // no keys.
        store_ = Store::Open((folder_ + "registry.db").toStdString());
        ASSERT_TRUE(store_);
        // The variable must be set before the Installation is built, because
        // RegistryRootFor(ProgramFilePath()) gives a different root for a different program
        // folder.
        qputenv("WARDBANK_PROGRAM_FOLDER", folder_.toUtf8());
        install_.emplace(*store_, RegistryRootFor(ProgramFilePath()), folder_);
    }
    // Cleared so the next test, or one outside this fixture, does not inherit this program folder.
    void TearDown() override { qunsetenv("WARDBANK_PROGRAM_FOLDER"); }

    // With create false, an absent key comes back as an empty optional rather than being made.
    std::optional<platform::registry::Key> Comm(bool create = false) {
        return store_->OpenKey(install_->CommKeyPath(), create);
    }
    std::optional<platform::registry::Key> User(bool create = false) {
        return store_->OpenKey(install_->UserInfoKeyPath(), create);
    }

    QString folder_;
    std::unique_ptr<Store> store_;
    std::optional<Installation> install_;
};

TEST_F(ConfigTest, FirstStartWritesAll23DefaultsAndMakesTheFolders) {
    TEdiConfig config = EnsureEdiConfig(*install_);
    EXPECT_EQ(config, DefaultEdiConfig(folder_));

    auto comm = Comm();
    ASSERT_TRUE(comm);
    // The names are looked up in mixed case, so value names in a key match regardless of case.
    const std::pair<const char*, const char*> texts[] = {
        {"CONNECT1", "01901망"}, {"Connect2", "DNS망"}, {"Phone1", "01901"},    {"Phone2", "01900"},
        {"ModemInit", "atz"},    {"Port", "COM1"},      {"Protocol", "Zmodem"}, {"Speed", "38400"},
    };
    for (auto [name, value] : texts)
        EXPECT_EQ(comm->ReadText(name), value) << name;

    auto user = User();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->ReadText("LOGINID"), "");
    EXPECT_EQ(user->ReadText("Password"), "");
    const std::string base = folder_.toStdString();
    EXPECT_EQ(user->ReadText("SENDDIR"), base + "Send");
    EXPECT_EQ(user->ReadText("RecvDir"), base + "Recv");
    EXPECT_EQ(user->ReadText("ResultDir"), base + "Result");
    EXPECT_EQ(user->ReadText("ScriptDir"), base + "Script");
    const std::pair<const char*, int> flags[] = {
        {"DELETECHECK", 1}, {"APPENDCHECK", 1},    {"PASSWORDCHECK", 0},
        {"ERRORCHECK", 0},  {"COMPRESSCHECK", 0},  {"RESULTCHECK", 1},
        {"HEADERCHECK", 0}, {"HEADERVALCHECK", 1}, {"MESSAGECHECK", 1},
    };
    for (auto [name, value] : flags) {
        // The check flags are stored as integers, not as text.
        EXPECT_EQ(user->KindOf(name), platform::registry::ValueKind::Integer) << name;
        EXPECT_EQ(user->ReadInteger(name), value) << name;
    }
    // Eight texts in the communication key, plus six texts and nine flags in the user key, make
    // 23. So no value beyond these is written.
    EXPECT_EQ(comm->ValueNames().size() + user->ValueNames().size(), 23u);

    for (const char* sub : {"Send", "Recv", "Result"})
        EXPECT_TRUE(QFileInfo(folder_ + sub).isDir()) << sub;
}

TEST_F(ConfigTest, CommWithoutUserInfoIsResetToDefaultsInBothKeys) {
    ASSERT_TRUE(Comm(true)->WriteText("PORT", "COM4"));
    TEdiConfig read;
    // Only the communication key exists, so the read fails on the user key but keeps what it had
    // already filled in.
    EXPECT_FALSE(ReadEdiConfig(*install_, read));
    EXPECT_EQ(read.Port, "COM4");  // fields 1-8 were read before the failure

    // EnsureEdiConfig treats this half-written state as unusable and rewrites both keys with
    // defaults, so COM4 is lost.
    TEdiConfig config = EnsureEdiConfig(*install_);
    EXPECT_EQ(config.Port, "COM1");
    EXPECT_EQ(Comm()->ReadText("Port"), "COM1");
    ASSERT_TRUE(User());
    EXPECT_EQ(User()->ReadInteger("DeleteCheck"), 1);
}

TEST_F(ConfigTest, MissingValuesTakeTheirDefaultAndAreWrittenBack) {
    TEdiConfig config = DefaultEdiConfig(folder_);
    config.LoginID = "apt0001";
    config.SendDir = folder_ + "Elsewhere";
    config.DeleteCheck = false;
    ASSERT_TRUE(WriteEdiConfig(*install_, config));
    // With two values removed, the read must fall back for those two alone.
    ASSERT_TRUE(User()->DeleteValue("ScriptDir"));
    ASSERT_TRUE(User()->DeleteValue("MessageCheck"));

    TEdiConfig read;
    // The read still succeeds. Each missing value takes its default, and the stored LoginID and
    // DeleteCheck come through unchanged.
    ASSERT_TRUE(ReadEdiConfig(*install_, read));
    EXPECT_EQ(read.ScriptDir, folder_ + "Script");
    EXPECT_TRUE(read.MessageCheck);
    EXPECT_EQ(read.LoginID, "apt0001");
    EXPECT_FALSE(read.DeleteCheck);

    (void)EnsureEdiConfig(*install_);
    // EnsureEdiConfig writes the defaults it filled in back to the key and leaves the values that
    // were present alone.
    EXPECT_EQ(User()->ReadText("ScriptDir"), (folder_ + "Script").toStdString());
    EXPECT_EQ(User()->ReadText("SendDir"), (folder_ + "Elsewhere").toStdString());
    EXPECT_EQ(ReadLoginId(*install_), "apt0001");
}

TEST_F(ConfigTest, ConfiguredFoldersAreTrimmedAndGetASeparator) {
    TEdiConfig config = DefaultEdiConfig(folder_);
    // Blanks on both sides are trimmed and a separator is appended. ResultDir already ends in one,
    // which is not doubled.
    config.SendDir = "  " + folder_ + "EDI/Send ";
    config.RecvDir = "";  // an empty folder keeps the default instead of becoming the root
    config.ResultDir = folder_ + "Res/";
    ASSERT_TRUE(WriteEdiConfig(*install_, config));

    TPaths paths = InitPaths(folder_);
    // ScriptFolder comes from the default ScriptDir with a separator added, just as the configured
    // folders do.
    ASSERT_TRUE(LoadFolderPaths(*install_, paths));
    EXPECT_EQ(paths.SendFolder, folder_ + "EDI/Send/");
    EXPECT_EQ(paths.RecvFolder, folder_ + "Recv/");
    EXPECT_EQ(paths.ResultFolder, folder_ + "Res/");
    EXPECT_EQ(paths.ScriptFolder, folder_ + "Script/");
}

TEST_F(ConfigTest, NoConfigurationLeavesThePathsUnderTheProgramFolder) {
    TPaths paths = InitPaths(folder_);
    // With no keys, LoadFolderPaths reports failure and every path keeps the value InitPaths gave
    // it.
    EXPECT_FALSE(LoadFolderPaths(*install_, paths));
    EXPECT_EQ(paths.ProgramFolder, folder_);
    EXPECT_EQ(paths.DataFolder, folder_ + "Data/");
    EXPECT_EQ(paths.SettingsFile, folder_ + "Firm.ini");
    EXPECT_EQ(paths.TerminalProgram, folder_ + "Vistaport/Vistaport.exe");
    EXPECT_EQ(paths.TerminalSettingsFile, folder_ + "Vistaport/Vistaport.ini");
    EXPECT_EQ(paths.SendFolder, folder_ + "Send/");
    // PrepareFolders fails in the same way and makes no folder at all.
    EXPECT_FALSE(PrepareFolders(*install_, paths));
    EXPECT_FALSE(QFileInfo(folder_ + "Send").exists());
}

TEST_F(ConfigTest, PrepareFoldersMakesTheOldFoldersAndReloadsPaths) {
    TEdiConfig config = DefaultEdiConfig(folder_);
    config.SendDir = folder_ + "Out";
    ASSERT_TRUE(WriteEdiConfig(*install_, config));
    TPaths paths = InitPaths(folder_);
    // Send and Recv, each with an Old subfolder, and Result are made under the program folder even
    // though SendDir names Out. The paths are then reloaded, so SendFolder follows the
    // configuration.
    EXPECT_TRUE(PrepareFolders(*install_, paths));
    for (const char* sub : {"Send", "Send/Old", "Recv", "Recv/Old", "Result"})
        EXPECT_TRUE(QFileInfo(folder_ + sub).isDir()) << sub;
    EXPECT_EQ(paths.SendFolder, folder_ + "Out/");
}

TEST_F(ConfigTest, AppTypeCodeIsAddedButNeverOverwrittenOrKeyCreated) {
    EnsureAppTypeCode(*install_);
    // Without the user-info key, nothing is written and the key is not created.
    EXPECT_FALSE(User());

    ASSERT_TRUE(User(true));
    EnsureAppTypeCode(*install_);
    // The default text is NRA, and the value is found by a name in a different case.
    EXPECT_EQ(User()->ReadText("apptypecode"), "NRA");

    ASSERT_TRUE(User()->WriteText("AppTypeCode", "XYZ"));
    // An existing value, under any case of the name, is left as it is.
    EnsureAppTypeCode(*install_);
    EXPECT_EQ(User()->ReadText("AppTypeCode"), "XYZ");
}

TEST_F(ConfigTest, ReadLoginIdWithoutKeyIsEmpty) {
    EXPECT_EQ(ReadLoginId(*install_), "");
}

TEST_F(ConfigTest, TerminalPasswordUndoesTheLibrarysScrambling) {
    for (std::string plain : {std::string("abc"), std::string("pass12345678"),
                              platform::text::ToCp949("비번1234"), std::string()}) {
        // The configuration keeps the scrambled bytes as they are, and TerminalPassword turns them
        // back into the plain text. The same holds for ASCII text, for CP949-encoded Korean and
        // for an empty password.
        std::string stored = keelbox::ScramblePassword(plain);
        TEdiConfig config = DefaultEdiConfig(folder_);
        config.Password = QByteArray::fromStdString(stored);
        ASSERT_TRUE(WriteEdiConfig(*install_, config));
        TEdiConfig read;
        ASSERT_TRUE(ReadEdiConfig(*install_, read));
        EXPECT_EQ(read.Password.toStdString(), stored);  // bytes kept as the library wrote them
        EXPECT_EQ(TerminalPassword(read.Password).toStdString(), plain);
    }
}

TEST(RegistryRoot, SeparatorsBecomeDotsBlanksAndColonsAreDropped) {
    const QChar sep = PathSeparator();
    QString file = sep + QString("Apt Bank") + sep + "Ward bank" + sep + "wardbank";
    // Each separator becomes a dot and blanks are dropped, so a leading separator leaves two dots
    // after Riv32. In the drive-letter form, the colon disappears and "C:\" becomes ".C.".
    EXPECT_EQ(RegistryRootFor(file), "Riv32..AptBank.Wardbank.wardbank");
    EXPECT_EQ(RegistryRootFor("C:\\Apt Bank\\Wardbank.exe"), "Riv32.C.AptBank.Wardbank.exe");
    EXPECT_NE(RegistryRootFor(sep + QString("one") + sep + "wardbank"),
              RegistryRootFor(sep + QString("two") + sep + "wardbank"));
    // A backslash never survives, whichever separator the platform uses.
    EXPECT_FALSE(RegistryRootFor("/a\\b/wardbank").contains(u'\\'));
}

TEST(RegistryRoot, TwoProgramFoldersGetTwoConfigurations) {
    // Store::OpenDefault opens whatever WARDBANK_REGISTRY points at, so the test runs only when
    // that store is the test's own.
    if (qEnvironmentVariableIsEmpty("WARDBANK_REGISTRY"))
        GTEST_SKIP() << "run through ctest: the default store must be the test's own";
    QString a = FreshFolder("root_a"), b = FreshFolder("root_b");
    auto store = Store::OpenDefault();
    ASSERT_TRUE(store);
    qputenv("WARDBANK_PROGRAM_FOLDER", a.toUtf8());
    // Each Installation takes the root and folder in force when it is built, so changing or
    // clearing the variable afterwards leaves it unchanged.
    Installation first(*store, RegistryRootFor(ProgramFilePath()), ProgramFolder());
    qputenv("WARDBANK_PROGRAM_FOLDER", b.toUtf8());
    Installation second(*store, RegistryRootFor(ProgramFilePath()), ProgramFolder());
    qunsetenv("WARDBANK_PROGRAM_FOLDER");
    EXPECT_EQ(first.ProgramFolder(), a);
    EXPECT_NE(first.Root(), second.Root());

    TEdiConfig config = DefaultEdiConfig(a);
    config.LoginID = "first";
    ASSERT_TRUE(WriteEdiConfig(first, config));
    EXPECT_EQ(ReadLoginId(first), "first");
    // A login written under one root is not visible under the other.
    EXPECT_EQ(ReadLoginId(second), "");
}

class FirmIniTest : public ::testing::Test {
protected:
    // Only the path is prepared, so FirmIni starts from a file that does not exist.
    void SetUp() override { path_ = FreshFolder(CurrentTestName()) + "Firm.ini"; }
    QByteArray FileBytes() const {
        QFile f(path_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString path_;
};

TEST_F(FirmIniTest, MissingFileGivesEveryDefault) {
    FirmIni ini(path_);
    EXPECT_EQ(ini.ReadSwPassword(), "");
    EXPECT_EQ(ini.NoticeTextColor(), 65535);
    EXPECT_EQ(ini.NoticeBackColor(), 0);
    EXPECT_EQ(ini.AptLimitMillions(), 5);
    EXPECT_EQ(ini.MainPicture(), "Main_Space.bmp");
    // Reading every default never creates the file.
    EXPECT_FALSE(QFile::exists(path_));
}

TEST_F(FirmIniTest, PasswordIsStoredComplemented) {
    FirmIni ini(path_);
    ASSERT_TRUE(ini.WriteSwPassword("abc"));
    // Each byte of the password is stored complemented, so the plain text doesn't appear in the
    // file. The line still ends in CRLF.
    EXPECT_TRUE(FileBytes().contains("Password=\x9E\x9D\x9C\r\n"));
    EXPECT_EQ(ini.ReadSwPassword(), "abc");
}

TEST_F(FirmIniTest, PasswordRoundTripsThroughAwkwardBytes) {
    FirmIni ini(path_);
    // A hanja whose first byte 0xDF complements to a blank, which a trimming reader would
    // lose; a Korean syllable; and an empty password.
    const QString hanja = QString::fromStdString(platform::text::FromCp949("\xDF\xA1"));
    for (const QString& pw : {QString(" x ") + hanja, QStringLiteral("암호 12"), QString()}) {
        ASSERT_TRUE(ini.WriteSwPassword(pw));
        // Each password, including the empty one, must read back exactly, blanks and all.
        EXPECT_EQ(ini.ReadSwPassword(), pw);
    }
}

TEST_F(FirmIniTest, PasswordThatWouldBreakTheLineIsRefused) {
    FirmIni ini(path_);
    ASSERT_TRUE(ini.WriteSwPassword("keep"));
    // 0xF5 complements to LF.
    const QString breaking = QString::fromStdString(platform::text::FromCp949("\xF5\xA1"));
    ASSERT_FALSE(breaking.isEmpty());
    // The whole write is refused, so the password saved before it stays readable.
    EXPECT_FALSE(ini.WriteSwPassword(breaking));
    EXPECT_EQ(ini.ReadSwPassword(), "keep");
}

TEST_F(FirmIniTest, SettingsRoundTripAndTheFileIsCp949) {
    FirmIni ini(path_);
    ASSERT_TRUE(ini.SetNoticeTextColor(0x00FF00));
    ASSERT_TRUE(ini.SetNoticeBackColor(0x123456));
    ASSERT_TRUE(ini.SetAptLimitMillions(12));
    ASSERT_TRUE(ini.SetMainPicture(QStringLiteral("배경.bmp")));
    ASSERT_TRUE(ini.WriteSwPassword("pw"));
    EXPECT_EQ(ini.NoticeTextColor(), 0x00FF00);
    EXPECT_EQ(ini.NoticeBackColor(), 0x123456);
    EXPECT_EQ(ini.AptLimitMillions(), 12);
    EXPECT_EQ(ini.MainPicture(), QStringLiteral("배경.bmp"));
    EXPECT_EQ(ini.ReadSwPassword(), "pw");
    QByteArray bytes = FileBytes();
    EXPECT_TRUE(bytes.contains(QByteArray::fromStdString(platform::text::ToCp949("배경.bmp"))));
    // The file is written in CP949, so the UTF-8 form of the Korean name must not appear in it.
    EXPECT_FALSE(bytes.contains(QStringLiteral("배경").toUtf8()));
}

}  // namespace
}  // namespace wardbank
