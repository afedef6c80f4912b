// The terminal program's settings and RunAndWait with real child processes.

#include "client/main/terminal.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include "client/settings/edi_config.h"
#include "client/settings/ini_file.h"
#include "keelbox/frame/password_key.h"
#include "test_support.h"

namespace {

using namespace wardbank;

// One QCoreApplication serves the whole test binary and is made on the first call. argc and argv
// are static because the application keeps referring to them for as long as it lives.
QCoreApplication& CoreApp() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    // Left alive to the end: destroying it among the static objects at exit is
    // too late for the platform objects it owns.
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

TEST(TerminalPlacement, CentredLeavingRoomForTheTaskBar) {
    // x = (1024 − 669) / 2 = 177.5, truncated to 177, and y = (768 − 567 − 27) / 2 = 87. At
    // 800×600, x = 131 / 2 = 65 and y = (33 − 27) / 2 = 3. At 640×480, x = −29 / 2 gives −14 and y
    // = −114 / 2 gives −57. Width and height pass through unchanged.
    EXPECT_EQ(PlaceTerminal(1024, 768, 669, 567), (TerminalPlacement{177, 87, 669, 567}));
    EXPECT_EQ(PlaceTerminal(800, 600, 669, 567), (TerminalPlacement{65, 3, 669, 567}));
    // Larger than the screen: negative, truncated towards zero.
    EXPECT_EQ(PlaceTerminal(640, 480, 669, 567), (TerminalPlacement{-14, -57, 669, 567}));
}

// The placement is computed from the screen size and written to the profile file together with
// that screen size.
TEST(TerminalPlacement, WrittenIntoTheProfileFile) {
    const QString folder = wbtest::FreshFolder("placement");
    const QString ini = folder + "win/Vistaport.ini";
    TerminalPlacement p;
    ASSERT_TRUE(WriteTerminalPlacement(ini, 1024, 768, &p));
    EXPECT_EQ(p, (TerminalPlacement{177, 87, 669, 567}));
    EXPECT_EQ(ReadProfileInteger(ini, "BarState-Summary", "ScreenCX", 0), 1024);
    EXPECT_EQ(ReadProfileInteger(ini, "BarState-Summary", "ScreenCY", 0), 768);
    EXPECT_EQ(ReadProfileInteger(ini, "Preference", "x", 0), 177);
    EXPECT_EQ(ReadProfileInteger(ini, "Preference", "y", 0), 87);

    // A stored size is kept and used; other settings of the file survive.
    ASSERT_TRUE(WriteProfileInteger(ini, "Preference", "cx", 800));
    ASSERT_TRUE(WriteProfileString(ini, "Other", "Keep", "yes"));
    // At 1280×1024 the stored cx of 800 is used: x = (1280 − 800) / 2 = 240 and y = (1024 − 567 −
    // 27) / 2 = 215, with the height still 567.
    ASSERT_TRUE(WriteTerminalPlacement(ini, 1280, 1024, &p));
    EXPECT_EQ(p, (TerminalPlacement{240, 215, 800, 567}));
    EXPECT_EQ(ReadProfileString(ini, "Other", "Keep"), QStringLiteral("yes"));

    // A nonsense size from the file is bounded, not trusted.
    ASSERT_TRUE(WriteProfileString(ini, "Preference", "cx", "99999999999"));
    ASSERT_TRUE(WriteTerminalPlacement(ini, 1024, 768, &p));
    // 99999999999 is held to 100000 instead of being used as read.
    EXPECT_EQ(p.cx, 100000);
}

// The config holds the password scrambled by keelbox::ScramblePassword, and the terminal's profile
// receives it in plain text. Port, speed and login ID go under the Modem and Login sections.
TEST(TerminalLogin, PortSpeedIdAndPlainPassword) {
    const QString folder = wbtest::FreshFolder("login");
    const QString ini = folder + "Vistaport.ini";
    TEdiConfig config = DefaultEdiConfig(folder);
    config.Port = "COM3";
    config.Speed = "57600";
    config.LoginID = "APT001";
    const std::string stored = keelbox::ScramblePassword("pass12");
    config.Password = QByteArray::fromStdString(stored);
    ASSERT_TRUE(WriteTerminalLogin(ini, config));
    EXPECT_EQ(ReadProfileString(ini, "Modem", "Port"), QStringLiteral("COM3"));
    EXPECT_EQ(ReadProfileString(ini, "Modem", "BaudRate"), QStringLiteral("57600"));
    EXPECT_EQ(ReadProfileString(ini, "Login", "ID"), QStringLiteral("APT001"));
    EXPECT_EQ(ReadProfileString(ini, "Login", "Password"), QStringLiteral("pass12"));
}

class RunAndWaitTest : public ::testing::Test {
protected:
    // Each test gets the shared application and a fresh folder named after the test, so scripts
    // and their output files never mix between tests.
    void SetUp() override {
        CoreApp();
        folder =
            wbtest::FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // The writer collects every message and fails the test if any is flagged as an error. Even the
    // start-failure line must therefore arrive unflagged.
    LogWriter Log() {
        return [this](const QString& m, bool e) {
            EXPECT_FALSE(e);
            lines << m;
        };
    }
    QString folder;
    QStringList lines;
    wbtest::FakeProcesses processes;
};

TEST_F(RunAndWaitTest, WaitsForTheProgramInItsOwnFolder) {
    const QString script = folder + "tool/run.sh";
    QDir().mkpath(folder + "tool");
    // The script writes its working folder and first argument into ran.txt by a relative path.
    // Where that file lands, and what it holds, show the folder and parameter the program ran
    // with.
    ASSERT_TRUE(wbtest::WriteAll(script, "#!/bin/sh\npwd > ran.txt\necho \"$1\" >> ran.txt\n"));
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    int keepAlive = 0;
    EXPECT_TRUE(RunAndWait(script, QStringLiteral("arg1"), Log(), processes, [&] { ++keepAlive; }));
    // Finished before RunAndWait returned, in its own folder, with its parameter.
    const QByteArray ran = wbtest::ReadAll(folder + "tool/ran.txt");
    // The expected text is the tool folder's canonical path, then the argument on its own line.
    EXPECT_EQ(ran, QDir(folder + "tool").canonicalPath().toUtf8() + "\narg1\n");
    // One line is logged before the start and one after the end, each naming the program and its
    // parameter.
    EXPECT_EQ(lines, QStringList({"실행시작 " + script + " arg1", "실행완료 " + script + " arg1"}));
}

TEST_F(RunAndWaitTest, WaitsWhileTheProcessListStillShowsTheProgram) {
    const QString script = folder + "quick.sh";
    ASSERT_TRUE(wbtest::WriteAll(script, "#!/bin/sh\nexit 0\n"));
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    processes.dataManagerChecksRunning = 2;  // a copy it left behind, seen twice more
    EXPECT_TRUE(RunAndWait(script, QString(), Log(), processes));
    // Two checks still see the program and a third finds it gone, giving 3.
    EXPECT_EQ(processes.runningChecks, 3);
}

// A program that cannot start makes RunAndWait return false. With an empty parameter, each log
// line keeps its trailing space.
TEST_F(RunAndWaitTest, ProgramThatCannotStart) {
    const QString missing = folder + "Vistaport/Vistaport.exe";
    EXPECT_FALSE(RunAndWait(missing, QString(), Log(), processes));
    EXPECT_EQ(lines, QStringList({"실행시작 " + missing + " ", "실행실패 " + missing + " "}));
}

}  // namespace
