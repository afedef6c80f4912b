// The staged applier run as a program: the ends before any work (command line, registry),
// each with its message, and the downloads discarded at every end.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <fstream>

#include "platform/registry/registry.h"
#include "scratch.h"

namespace {

// One run of the applier: its arguments, whether the product key is written to the registry first,
// and the text expected on standard error after the "[patchapply] " prefix.
struct Case {
    QStringList args;
    bool registered;
    QString message;  // empty: ends without one
};

TEST(PatchapplyRun, EndsBeforeTheWorkWithTheirMessagesAndDiscardsDownloads) {
    // "xy" shows the code is upper-cased before the message is built; "nb" passes the command line
    // but finds no registry key, so it ends with the registry message.
    const std::vector<Case> cases = {
        {{}, true, ""},
        {{"NB"}, true, ""},
        {{"xy", "wardbank"}, true, "Application not found : XY"},
        {{"NB", ""}, true, "실행파일이 파라미터로 입력되지 않았습니다."},
        {{"nb", "wardbank"}, false, "레지스트리 정보오류로 인해 자동업그레이드를 종료 합니다."},
    };
    // All cases share one folder, so the registry file is removed on each pass; otherwise a key
    // written for an earlier case would still be there for the unregistered one.
    const auto folder = wbtest::FreshFolder(wbtest::TestName());
    for (const Case& c : cases) {
        const std::string registry = (folder / "registry.db").string();
        std::filesystem::remove(registry);
        if (c.registered) {
            auto store = platform::registry::Store::Open(registry);
            auto key = store->OpenKey("Software\\PATCHDESK\\NB\\Setup.exe", true);
            ASSERT_TRUE(key && key->WriteText("Dir", folder.string()) &&
                        key->WriteText("Ver", "1"));
        }
        // A leftover download and an empty zipTemp folder are planted before every run; the check
        // at the end needs both gone, whichever way the run ended.
        std::filesystem::create_directories(folder / "Upgrade" / "zipTemp");
        std::ofstream(folder / "Upgrade" / "a.txt") << "downloaded";
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("WARDBANK_REGISTRY", QString::fromStdString(registry));
        env.insert("WARDBANK_AUTOQUIT_MS", "1");
        // The offscreen platform lets the applier create its window without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QString::fromStdString(folder.string()));
        p.start(WB_PROGRAM_DIR "/patchapply", c.args);
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // An empty message means no "[patchapply]" line may appear at all.
        if (c.message.isEmpty())
            EXPECT_FALSE(err.contains("[patchapply]")) << err.toStdString();
        else
            EXPECT_TRUE(err.contains("[patchapply] " + c.message)) << err.toStdString();
        EXPECT_TRUE(std::filesystem::is_empty(folder / "Upgrade"))
            << c.args.join(' ').toStdString();
    }
}

}  // namespace
