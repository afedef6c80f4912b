// The staged program run as a whole: it starts in a scratch program folder, shows its main
// window, writes its start and end log lines and ends; it runs on without a usable registry;
// it refuses a second copy, a wrong S/W password and the running data-management program.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include "client/settings/edi_config.h"
#include "client/settings/firm_ini.h"
#include "platform/registry/registry.h"
#include "platform/text/cp949.h"
#include "test_support.h"

namespace {

using namespace wardbank;

const QString kTitle = QStringLiteral("누리은행 아파트뱅킹 V1.3.2.6");

class WardbankRun : public ::testing::Test {
protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        static auto* app = new QCoreApplication(argc, argv);  // lives to the end
        (void)app;
        folder =
            wbtest::FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        program = QStringLiteral(WB_PROGRAM_DIR "/wardbank");
        ASSERT_TRUE(QFile::exists(program));
        // The delivered database, as an installation would have it.
        QDir().mkpath(folder + "Data");
        const QString db = QStringLiteral(WB_PROGRAM_DIR "/Data/Wardbank.db");
        ASSERT_TRUE(QFile::copy(db, folder + "Data/Wardbank.db"));
        registry = folder + "registry.db";
    }

    std::unique_ptr<QProcess> Start(int autoQuitMs) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("WARDBANK_PROGRAM_FOLDER", folder);
        env.insert("WARDBANK_REGISTRY", registry);
        env.insert("WARDBANK_NOTICE_URL", "");
        env.insert("WARDBANK_AUTOQUIT_MS", QString::number(autoQuitMs));
        env.insert("XDG_CONFIG_HOME", folder + "config");
        p->setProcessEnvironment(env);
        p->setProgram(program);
        p->setReadChannel(QProcess::StandardError);
        p->start();
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }

    // Runs to the end; the standard error text.
    QString Finish(QProcess& p, int* exitCode) {
        EXPECT_TRUE(p.waitForFinished(60000));
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return QString::fromUtf8(p.readAllStandardError());
    }

    // Waits until the standard error stream holds the text (or the program ends).
    static bool WaitForError(QProcess& p, const QByteArray& text, QByteArray* seen) {
        while (!seen->contains(text)) {
            if (p.state() == QProcess::NotRunning) return false;
            if (!p.waitForReadyRead(30000)) return seen->contains(text);
            *seen += p.readAllStandardError();
        }
        return true;
    }

    // The lines of every monthly log of the program folder, decoded.
    QStringList LogLines() const {
        QStringList lines;
        // Case-sensitive: the upgrade client's Upgrade.Log beside them is no monthly log.
        for (const QString& name :
             QDir(folder).entryList({"*.log"}, QDir::Files | QDir::CaseSensitive)) {
            const QByteArray bytes = wbtest::ReadAll(folder + name);
            const QString text = QString::fromStdString(
                platform::text::FromCp949(std::string_view(bytes.constData(), bytes.size())));
            for (const QString& line : text.split("\r\n", Qt::SkipEmptyParts))
                lines << line;
        }
        return lines;
    }

    int Count(const QStringList& lines, const QString& ending) const {
        int n = 0;
        for (const QString& l : lines)
            n += l.endsWith(ending);
        return n;
    }

    QString folder, program, registry;
};

TEST_F(WardbankRun, ShowsItsWindowLogsStartAndEndAndQuits) {
    auto p = Start(300);
    int code = 0;
    const QString err = Finish(*p, &code);
    EXPECT_EQ(code, 0) << err.toStdString();
    EXPECT_TRUE(err.contains("[window] " + kTitle)) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("[prompt] S/W 비밀번호 확인: 비밀번호 -> OK")));

    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].endsWith("      " + kTitle + QStringLiteral(" 시작")));
    EXPECT_TRUE(lines[1].endsWith("      " + kTitle + QStringLiteral(" 종료")));

    // The configuration, the folders and the application type are in place.
    for (const char* sub : {"Send/Old", "Recv/Old", "Result"})
        EXPECT_TRUE(QDir(folder + sub).exists()) << sub;
    auto store = platform::registry::Store::Open(registry.toStdString());
    ASSERT_TRUE(store);
    Installation installation(*store, RegistryRootFor(folder + "wardbank"), folder);
    auto key = store->OpenKey(installation.UserInfoKeyPath(), false);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ReadText("AppTypeCode"), std::optional<std::string>("NRA"));
    EXPECT_FALSE(QFile::exists(folder + "wardbank.lock"));  // released at the end
}

// A registry file whose folder cannot exist (its parent is a plain file): the program runs on
// with the defaults in memory, says so once, and sets up its folders as on a first start.
TEST_F(WardbankRun, UnusableRegistryRunsOnWithDefaultsAndSaysSoOnce) {
    ASSERT_TRUE(wbtest::WriteAll(folder + "not-a-folder", "x"));
    registry = folder + "not-a-folder/sub/registry.db";
    auto p = Start(300);
    int code = -1;
    const QString err = Finish(*p, &code);
    EXPECT_EQ(code, 0) << err.toStdString();
    EXPECT_TRUE(err.contains("[window] " + kTitle)) << err.toStdString();
    const QString box = QStringLiteral("설정을 저장할 수 없습니다. 기본 설정으로 계속합니다.");
    EXPECT_EQ(err.count(box), 1) << err.toStdString();
    for (const char* sub : {"Send/Old", "Recv/Old", "Result"})
        EXPECT_TRUE(QDir(folder + sub).exists()) << sub;
    EXPECT_FALSE(QFile::exists(registry));
    EXPECT_EQ(Count(LogLines(), QStringLiteral(" 종료")), 1);
}

TEST_F(WardbankRun, SecondCopyEndsSilently) {
    auto first = Start(60000);
    QByteArray seen;
    ASSERT_TRUE(WaitForError(*first, "[window]", &seen)) << seen.toStdString();

    auto second = Start(100);
    int code = -1;
    const QString err = Finish(*second, &code);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(err.contains("[prompt]")) << err.toStdString();
    EXPECT_FALSE(err.contains("[window]"));

    first->terminate();  // ends the first copy's wait; its end line is not the point here
    first->waitForFinished(30000);
    EXPECT_EQ(Count(LogLines(), QStringLiteral(" 시작")), 1);
}

TEST_F(WardbankRun, WrongPasswordEndsBeforeTheWindow) {
    ASSERT_TRUE(FirmIni(folder + "Firm.ini").WriteSwPassword(QStringLiteral("abc")));
    auto p = Start(100);
    int code = -1;
    const QString err = Finish(*p, &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(err.contains(QStringLiteral("비밀번호가 다릅니다."))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("-> Cancel")));
    EXPECT_FALSE(err.contains("[window]"));
    EXPECT_EQ(Count(LogLines(), QStringLiteral(" 시작")), 0);
}

TEST_F(WardbankRun, RefusesToRunBesideTheDataManagementProgram) {
    const QString manager = folder + "Tallykeep.exe";
    ASSERT_TRUE(QFile::copy("/bin/sleep", manager));
    QFile::setPermissions(manager, QFile::ReadOwner | QFile::ExeOwner);
    QProcess sleeper;
    sleeper.start(manager, {"60"});
    ASSERT_TRUE(sleeper.waitForStarted());

    auto p = Start(100);
    int code = -1;
    const QString err = Finish(*p, &code);
    sleeper.kill();
    sleeper.waitForFinished();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(err.contains(QStringLiteral("자료관리 프로그램을 종료시켜 주십시오. -> Cancel")))
        << err.toStdString();
    EXPECT_FALSE(err.contains("[prompt]"));
    EXPECT_FALSE(err.contains("[window]"));
}

}  // namespace
