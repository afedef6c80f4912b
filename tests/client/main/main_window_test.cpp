// The main window: menus and their switching, working windows and their close queries, the
// greyed Close, the start and end log lines, FaultMode, AppTypeCode, the notice panel, the
// notice file, the terminal program and the program-wide error handler.

#include "client/main/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include "client/log/log.h"
#include "client/main/app_title.h"
#include "client/main/file_view.h"
#include "client/main/scripted_messages.h"
#include "client/settings/edi_config.h"
#include "client/settings/firm_ini.h"
#include "client/settings/paths.h"
#include "keelbox/frame/password_key.h"
#include "platform/registry/registry.h"
#include "test_support.h"

namespace wardbank {

// Working windows of two kinds; the close query answers from a flag.
class TestWorkWindowA : public QWidget {
    Q_OBJECT
public:
    // The answer to the close query; when it is false, the frame's open and close paths must stop
    // at this window.
    bool allowClose = true;
    // Counts close queries, so tests can prove whether a window was asked.
    int queries = 0;

protected:
    void closeEvent(QCloseEvent* e) override {
        ++queries;
        if (allowClose)
            e->accept();
        else
            e->ignore();
    }
};

// A distinct class whose Q_OBJECT gives it its own metaObject class name, so the frame sees it as
// a second kind of working window.
class TestWorkWindowB : public TestWorkWindowA {
    Q_OBJECT
};

}  // namespace wardbank

namespace {

using namespace wardbank;
using wbtest::App;

// Each test builds a registry store in its own folder, an installation rooted there, the EDI
// configuration and the path set. The window itself is made later by Make, so each test chooses
// its own arguments, notice address and openers.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        folder =
            wbtest::FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        store = platform::registry::Store::Open((folder + "registry.db").toStdString());
        ASSERT_TRUE(store);
        installation =
            std::make_unique<Installation>(*store, RegistryRootFor(folder + "wardbank"), folder);
        // The EDI configuration is ensured before the paths are built. Some tests later read and
        // rewrite it through the installation.
        EnsureEdiConfig(*installation);
        paths = InitPaths(folder);
    }

    // The log writer records each line with its error flag instead of writing files, so tests can
    // check the start, end and run lines in order. The defaults give no arguments, no notice
    // address and no openers.
    std::unique_ptr<TfmMain> Make(QStringList arguments = {}, QString noticeUrl = {},
                                  WindowOpeners openers = {}) {
        LogWriter log = [this](const QString& m, bool e) { logLines.push_back({m, e}); };
        return std::make_unique<TfmMain>(
            MainWindowContext{messages, choosers, processes, *installation, paths, log,
                              std::move(arguments), std::move(noticeUrl), folder + "etc/"},
            std::move(openers));
    }

    // findChild searches recursively by object name, so items inside submenus are found too.
    static QAction* Item(QMenuBar* bar, const char* name) {
        return bar->findChild<QAction*>(QString::fromUtf8(name));
    }

    QString folder;
    std::unique_ptr<platform::registry::Store> store;
    std::unique_ptr<Installation> installation;
    TPaths paths;
    ScriptedMessages messages;
    wbtest::FakeChoosers choosers;
    wbtest::FakeProcesses processes;
    std::vector<std::pair<QString, bool>> logLines;
};

// Creation alone writes exactly one non-error start line and sets the caption. It also creates
// Send/Old, Recv/Old and Result under the folder, and starts on MainMenu with Close allowed.
TEST_F(MainWindowTest, CreationWritesStartLineAndPreparesFolders) {
    auto w = Make();
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_EQ(logLines[0].first, AppTitle() + QStringLiteral(" 시작"));
    EXPECT_FALSE(logLines[0].second);
    EXPECT_EQ(w->windowTitle(), AppTitle());
    for (const char* sub : {"Send/Old", "Recv/Old", "Result"})
        EXPECT_TRUE(QDir(folder + sub).exists()) << sub;
    EXPECT_EQ(w->CurrentMenu()->objectName(), QStringLiteral("MainMenu"));
    EXPECT_TRUE(w->CloseEnabled());
}

// Two menu bars exist. MainMenu is used while no working window is open and SubMainMenu while one
// is; they differ in the third top item and in some item texts and data. Items whose opener was
// not supplied are disabled.
TEST_F(MainWindowTest, MenusHoldTheirItemsAndLaterWindowsStayDisabled) {
    auto w = Make();
    auto* main = w->findChild<QMenuBar*>("MainMenu");
    auto* sub = w->findChild<QMenuBar*>("SubMainMenu");
    ASSERT_TRUE(main && sub);
    QStringList tops, subTops;
    for (QAction* a : main->actions())
        tops << a->text();
    for (QAction* a : sub->actions())
        subTops << a->text();
    EXPECT_EQ(tops, QStringList({"업무", "자료전송", "코드설정", "환경설정", "기타"}));
    EXPECT_EQ(subTops, QStringList({"업무", "자료전송", "코드보기", "환경설정", "기타"}));
    EXPECT_EQ(main->actions()[0]->statusTip(), FirstMenuHint());
    EXPECT_EQ(sub->actions()[0]->statusTip(), FirstMenuHint());

    // Without their windows these items open nothing and are disabled.
    for (const char* name : {"SB11", "N67", "N10", "N11", "N12", "N14", "N22", "mnuEditCode0",
                             "N23", "N49", "mnuSetupPassword", "mnuSetupScreen"})
        EXPECT_FALSE(Item(main, name)->isEnabled()) << name;
    // These items work without any opener, so they stay enabled.
    for (const char* name : {"PC1", "SB7", "N47"})
        EXPECT_TRUE(Item(main, name)->isEnabled()) << name;
    for (const char* name : {"PC1", "MenuItem20", "N47", "N58", "N54"})
        EXPECT_TRUE(Item(sub, name)->isEnabled()) << name;
    EXPECT_EQ(Item(sub, "MenuItem20")->shortcut(), QKeySequence("Ctrl+F4"));
    EXPECT_EQ(Item(main, "N14")->text(), QStringLiteral("문서 선택수신 (재수신)"));
    EXPECT_EQ(Item(sub, "N14")->text(), QStringLiteral("문서 선택 수신 (재수신)"));
    EXPECT_EQ(Item(sub, "MenuItem60")->text(), QStringLiteral("이용자설정 (이용기관) 보기"));
    // The data value carries the argument the item passes on: mnuSetupScreen gives page 2 from
    // MainMenu but 0 from SubMainMenu, and mnuEditCode21 gives kind 21.
    EXPECT_EQ(Item(main, "mnuSetupScreen")->data().toInt(), 2);
    EXPECT_EQ(Item(sub, "mnuSetupScreen")->data().toInt(), 0);
    EXPECT_EQ(Item(main, "mnuEditCode21")->data().toInt(), 21);
}

// Traced order: N10, N12, N11 and N14 call the transfer opener with modes 0, 1, 2 and 3.
// mnuEditCode16 calls the code opener with kind 16, editable. mnuSetupScreen opens config page 2.
// The DSBButton8 image button opens transfer mode 1. SubMainMenu's mnuShowCode0 opens kind 0,
// read-only.
TEST_F(MainWindowTest, OpenersEnableItemsWithTheirArguments) {
    std::vector<QString> calls;
    WindowOpeners o;
    o.ediTransfer = [&](QWidget*, int mode) { calls.push_back(QString("edi %1").arg(mode)); };
    o.codes = [&](QWidget*, int kind, bool editable, const QString& caption) {
        calls.push_back(QString("code %1 %2 %3").arg(kind).arg(editable).arg(caption));
    };
    o.config = [&](QWidget*, int page) { calls.push_back(QString("config %1").arg(page)); };
    auto w = Make({}, {}, o);
    auto* main = w->findChild<QMenuBar*>("MainMenu");
    for (const char* n : {"N10", "N12", "N11", "N14", "mnuEditCode16", "mnuSetupScreen"})
        Item(main, n)->trigger();
    w->findChild<QToolButton*>("DSBButton8")->click();
    auto* sub = w->findChild<QMenuBar*>("SubMainMenu");
    Item(sub, "mnuShowCode0")->trigger();
    EXPECT_EQ(calls, (std::vector<QString>{"edi 0", "edi 1", "edi 2", "edi 3",
                                           "code 16 1 처리결과 코드 설정", "config 2", "edi 1",
                                           "code 0 0 은행 코드 보기"}));
}

// Opening a working window hides the background, switches to SubMainMenu, drops the close-button
// hint and disables the transfer items on that menu. Closing the last one reverses all of it.
TEST_F(MainWindowTest, WorkingWindowSwitchesMenusAndGreysClose) {
    auto w = Make();
    w->show();
    ASSERT_TRUE(w->Background()->isVisible());
    w->OpenWorkWindow("wardbank::TestWorkWindowA", [] { return new TestWorkWindowA; });
    EXPECT_EQ(w->WorkWindowCount(), 1);
    auto* sub = w->findChild<QMenuBar*>("SubMainMenu");
    EXPECT_EQ(w->CurrentMenu(), sub);
    EXPECT_FALSE(w->Background()->isVisible());
    EXPECT_FALSE(w->CloseEnabled());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(w->isVisible());
    for (const char* n : {"N10", "N11", "N12", "N14", "SB11", "N67"})
        EXPECT_FALSE(Item(sub, n)->isEnabled()) << n;

    // The frame cannot be closed while the working window is open.
    EXPECT_FALSE(w->close());
    // close() returned false and the frame stayed open, and no end line was logged: the only line
    // is still the start line.
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(logLines.size(), 1u);

    // 닫기 by its shortcut, typed into the frame.
    w->activateWindow();
    // A window shortcut such as Ctrl+F4 fires only in the active window, so the test waits for
    // activation first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w->MdiArea()->currentSubWindow()->widget(), Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(w->WorkWindowCount(), 0);
    EXPECT_EQ(w->CurrentMenu()->objectName(), QStringLiteral("MainMenu"));
    EXPECT_TRUE(w->Background()->isVisible());
    EXPECT_TRUE(w->CloseEnabled());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);

    // With no working window left, the frame closes and logs the end line as the second entry.
    EXPECT_TRUE(w->close());
    ASSERT_EQ(logLines.size(), 2u);
    EXPECT_EQ(logLines[1].first, AppTitle() + QStringLiteral(" 종료"));
}

// OpenWorkWindow takes a class name and a factory; the factory runs only when a new window must
// actually be made.
TEST_F(MainWindowTest, OpenWorkWindowRespectsTheActiveOne) {
    auto w = Make();
    w->show();
    int made = 0;
    TestWorkWindowA* a = nullptr;
    w->OpenWorkWindow("wardbank::TestWorkWindowA", [&] {
        ++made;
        return a = new TestWorkWindowA;
    });
    ASSERT_EQ(made, 1);
    // Already the active working window: nothing happens, not even a close query.
    w->OpenWorkWindow("wardbank::TestWorkWindowA", [&] {
        ++made;
        return new TestWorkWindowA;
    });
    EXPECT_EQ(made, 1);
    EXPECT_EQ(a->queries, 0);

    // The active one refuses to close: it stays and nothing new is made.
    a->allowClose = false;
    // A different kind first asks the active window to close. When that is refused, the factory is
    // not called and the menus and background stay as they were.
    w->OpenWorkWindow("wardbank::TestWorkWindowB", [&] {
        ++made;
        return new TestWorkWindowB;
    });
    EXPECT_EQ(made, 1);
    EXPECT_EQ(a->queries, 1);
    EXPECT_EQ(w->WorkWindowCount(), 1);
    EXPECT_EQ(w->MdiArea()->currentSubWindow()->widget(), a);
    EXPECT_EQ(w->CurrentMenu()->objectName(), QStringLiteral("SubMainMenu"));
    EXPECT_FALSE(w->Background()->isVisible());

    // The refusal also keeps 닫기 from closing it.
    EXPECT_FALSE(w->CloseWorkWindow());
    EXPECT_EQ(w->WorkWindowCount(), 1);

    // Once it agrees, the new kind replaces it.
    a->allowClose = true;
    // The close query now passes, so the A window goes and the factory runs, keeping the count at
    // one.
    w->OpenWorkWindow("wardbank::TestWorkWindowB", [&] {
        ++made;
        return new TestWorkWindowB;
    });
    EXPECT_EQ(made, 2);
    EXPECT_EQ(w->WorkWindowCount(), 1);
    EXPECT_STREQ(w->MdiArea()->currentSubWindow()->widget()->metaObject()->className(),
                 "wardbank::TestWorkWindowB");
    EXPECT_TRUE(w->CloseWorkWindow());
    EXPECT_TRUE(w->CloseWorkWindow());  // none left: success
}

// Fault mode is decided only when FormActivate runs, not at creation. It is set only when the
// argument is test in any letter case; a longer word or no argument leaves it off.
TEST_F(MainWindowTest, FaultModeFollowsTheCommandLineOnActivation) {
    const struct {
        QStringList args;
        bool mode;
    } cases[] = {{{"test"}, true}, {{"TEST"}, true}, {{"testing"}, false}, {{}, false}};
    for (const auto& c : cases) {
        auto w = Make(c.args);
        EXPECT_FALSE(w->FaultMode());
        w->FormActivate();
        EXPECT_EQ(w->FaultMode(), c.mode) << c.args.join(' ').toStdString();
    }
}

// Five registry setups are run against the same UserInfo key. AppTypeCode is written as NRA only
// when the key exists and lacks the value. An existing value, even an empty one, is kept, and a
// missing key is not created by creation or by show.
TEST_F(MainWindowTest, AppTypeCodeWrittenOnlyIntoAnExistingKeyWithoutIt) {
    const std::string key = installation->UserInfoKeyPath();
    const struct {
        const char* name;
        bool keyExists;
        std::optional<std::string> before;
        std::optional<std::string> after;
    } cases[] = {
        {"missing value", true, std::nullopt, "NRA"},
        {"already NRA", true, "NRA", "NRA"},
        {"other value kept", true, "XYZ", "XYZ"},
        {"empty value kept", true, "", ""},
        {"missing key not created", false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        (void)store->DeleteKey(key);  // absent at first: nothing to delete
        if (c.keyExists) {
            auto k = store->OpenKey(key, true);
            ASSERT_TRUE(k);
            if (c.before) ASSERT_TRUE(k->WriteText("AppTypeCode", *c.before));
        }
        auto w = Make();
        if (!c.keyExists) ASSERT_FALSE(store->KeyExists(key));  // creation did not make it
        w->show();
        auto k = store->OpenKey(key, false);
        EXPECT_EQ(k.has_value(), c.keyExists);
        if (k) EXPECT_EQ(k->ReadText("AppTypeCode"), c.after);
        // Each window is closed before the next case, so no two cases share a live window.
        w->close();
    }
}

// Serves one HTTP answer to every connection.
class PageServer : public QTcpServer {
public:
    // Each accepted socket is answered once the data read contains a blank line, the end of the
    // request headers. The socket is then closed from this side.
    explicit PageServer(QByteArray answer) : answer_(std::move(answer)) {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().contains("\r\n\r\n")) return;
                    s->write(answer_);
                    s->disconnectFromHost();
                });
            }
        });
        // Listens on a free local port chosen by the system; Url reads that port back.
        listen(QHostAddress::LocalHost);
    }
    QString Url() const {
        // The scheme is in upper case, which URL parsing treats the same as http.
        return QStringLiteral("HTTP://127.0.0.1:%1/Notice/Apt.html").arg(serverPort());
    }

private:
    QByteArray answer_;
};

// Connects to NoticeSettled before showing the window, so a signal emitted during show is not
// missed. shown receives the signal's argument. The 10-second timer ends the wait if the signal
// never comes, and the return value tells whether it came.
bool WaitForNotice(TfmMain& w, bool* shown) {
    QEventLoop loop;
    bool settled = false;
    QObject::connect(&w, &TfmMain::NoticeSettled, &loop, [&](bool s) {
        settled = true;
        *shown = s;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    w.show();
    // If the signal already arrived during show, no event loop is needed.
    if (!settled) loop.exec();
    return settled;
}

// Five addresses are tried: a served page, a 404, an empty 200 body, a port that nothing listens
// on, and no address. Only the first one shows the panel.
TEST_F(MainWindowTest, NoticePanelShownOnlyWhenThePageLoads) {
    const QByteArray page =
        "<html><body>\xea\xb3\xb5\xec\xa7\x80 \xec\x82\xac\xed\x95\xad</body></html>";
    PageServer good(
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
        QByteArray::number(page.size()) + "\r\n\r\n" + page);
    PageServer missing("HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nRES");
    PageServer empty("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    // Listening and then closing yields a port number that nothing answers on.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const QString closedUrl = QStringLiteral("http://127.0.0.1:%1/x").arg(closed.serverPort());
    closed.close();

    const struct {
        const char* name;
        QString url;
        bool shown;
    } cases[] = {{"page", good.Url(), true},
                 {"not found", missing.Url(), false},
                 {"empty", empty.Url(), false},
                 {"unreachable", closedUrl, false},
                 {"no address", QString(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = Make({}, c.url);
        // Starts opposite to the expected value, so a signal that never set it fails the check.
        bool shown = !c.shown;
        ASSERT_TRUE(WaitForNotice(*w, &shown));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(w->NoticePanel()->isVisible(), c.shown);
        // The picture and the panel cover the client area between them: no empty strip.
        auto* picture = w->Background()->findChild<QLabel*>(QStringLiteral("Image0"));
        // The panel width counts only when the panel is visible. The picture must fill the rest,
        // scaled to exactly its label's width, and no image button may reach past it.
        const int panel = c.shown ? w->NoticePanel()->width() : 0;
        EXPECT_EQ(picture->width() + panel, w->Background()->width());
        EXPECT_EQ(picture->pixmap().width(), picture->width());
        for (auto* button : w->Background()->findChildren<QToolButton*>())
            EXPECT_LE(button->geometry().right(), picture->width()) << button->objectName().toStdString();
        if (c.shown)
            EXPECT_TRUE(w->findChild<QTextBrowser*>("web")->toPlainText().contains(
                QStringLiteral("공지 사항")));
        w->close();
    }
}

// Without Result/notice.inf, a box reports the file as missing. With the file present, it opens in
// a modal, read-only, wrapping editor. The check runs from a zero-delay timer because the modal
// view keeps N58Click from returning until the view is closed.
TEST_F(MainWindowTest, NoticeFileOpensReadOnlyOrSaysItIsMissing) {
    auto w = Make();
    w->N58Click();
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("공지사항 파일이 없습니다."));

    // The library leaves the file in lower case.
    ASSERT_TRUE(wbtest::WriteAll(folder + "Result/notice.inf", "\xb0\xf8\xc1\xf6\r\nline2"));
    QString seenText, seenTitle;
    bool readOnly = false, wraps = false;
    QTimer::singleShot(0, [&] {
        auto* view = qobject_cast<TfmFileView*>(QApplication::activeModalWidget());
        ASSERT_TRUE(view);
        seenText = view->Memo()->toPlainText();
        seenTitle = view->windowTitle();
        readOnly = view->Memo()->isReadOnly();
        wraps = view->Memo()->lineWrapMode() != QPlainTextEdit::NoWrap;
        view->close();
    });
    w->N58Click();
    EXPECT_EQ(seenText, QStringLiteral("공지\nline2"));
    EXPECT_TRUE(seenTitle.startsWith(QStringLiteral("메모 파일 편집 - ")));
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(wraps);
    // No new box appears: the second call found the file.
    EXPECT_EQ(messages.boxes.size(), 1u);
}

// Image buttons carry fixed hint texts (DSBButton7 only needs some hint), a 30-second tooltip
// duration and an icon. The two work buttons are disabled without openers, while exit and
// DSBButton7 are enabled. Clicking DSBButton9 closes the frame and logs the end line.
TEST_F(MainWindowTest, ImageButtonsAndTheirHints) {
    auto w = Make();
    const struct {
        const char* name;
        const char* hint;
        bool enabled;
    } cases[] = {
        {"DSBButton3",
         "아파트 주민계좌에서 출금하여 관리사무소\n수납계좌로 일괄 자동 이체 처리하는서비스",
         false},
        {"DSBButton8",
         "단위 업무별로 작성된 이체자료를\n은행에 송신하고 기존 송신자료의 결과를 수신", false},
        {"DSBButton9", "프로그램 종료", true},
        {"DSBButton7", nullptr, true},
    };
    for (const auto& c : cases) {
        auto* b = w->findChild<QToolButton*>(c.name);
        ASSERT_TRUE(b) << c.name;
        if (c.hint)
            EXPECT_EQ(b->toolTip(), QString::fromUtf8(c.hint));
        else
            EXPECT_FALSE(b->toolTip().isEmpty());
        EXPECT_EQ(b->isEnabled(), c.enabled) << c.name;
        EXPECT_EQ(b->toolTipDuration(), 30000);
        EXPECT_FALSE(b->icon().isNull());
    }
    w->show();
    w->findChild<QToolButton*>("DSBButton9")->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(logLines.back().first, AppTitle() + QStringLiteral(" 종료"));
}

TEST_F(MainWindowTest, TerminalProgramThatCannotStart) {
    auto w = Make();
    w->PC1Click();
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("PC뱅킹 모듈 호출에 실패했습니다."));
    ASSERT_GE(logLines.size(), 3u);
    EXPECT_EQ(logLines[1].first, "실행시작 " + paths.TerminalProgram + " ");
    EXPECT_EQ(logLines[2].first, "실행실패 " + paths.TerminalProgram + " ");
    // The placement was written before the attempt.
    const QByteArray ini = wbtest::ReadAll(folder + "etc/Vistaport.ini");
    EXPECT_TRUE(ini.contains("ScreenCX=")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("cx=669"));
}

// A shell script is written at paths.TerminalProgram and marked executable. Its touch of a
// relative name shows that the program runs in its own folder. The window waits for it to finish,
// logs a completion line as the third entry and shows no box.
TEST_F(MainWindowTest, TerminalProgramStartsAndIsWaitedFor) {
    QDir().mkpath(folder + "Vistaport");
    ASSERT_TRUE(wbtest::WriteAll(paths.TerminalProgram, "#!/bin/sh\ntouch started\n"));
    QFile::setPermissions(paths.TerminalProgram,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto w = Make();
    w->PC1Click();
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_TRUE(QFile::exists(folder + "Vistaport/started"));  // ran in its own folder
    ASSERT_EQ(logLines.size(), 3u);
    EXPECT_EQ(logLines[2].first, "실행완료 " + paths.TerminalProgram + " ");
}

// envSetup returns the dialog result after rewriting the EDI configuration with a scrambled
// password. With 0, the terminal settings file is not written. With 1, it receives the port, speed
// and ID, plus the password unscrambled back to pw12.
TEST_F(MainWindowTest, CommunicationSettingsFillTheTerminalLoginOnlyAfterOk) {
    QDir().mkpath(folder + "Vistaport");
    int result = 0;
    WindowOpeners o;
    o.envSetup = [&] {
        // What the library's settings window leaves behind.
        TEdiConfig config;
        EXPECT_TRUE(ReadEdiConfig(*installation, config));
        config.Port = QStringLiteral("COM3");
        config.Speed = QStringLiteral("9600");
        config.LoginID = QStringLiteral("APT0001");
        config.Password = QByteArray::fromStdString(keelbox::ScramblePassword("pw12"));
        EXPECT_TRUE(WriteEdiConfig(*installation, config));
        return result;
    };
    auto w = Make({}, {}, o);
    QAction* item = Item(w->findChild<QMenuBar*>("MainMenu"), "N23");
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_FALSE(QFile::exists(paths.TerminalSettingsFile));  // cancelled: nothing written
    result = 1;
    item->trigger();
    const QByteArray ini = wbtest::ReadAll(paths.TerminalSettingsFile);
    for (const char* line : {"Port=COM3", "BaudRate=9600", "ID=APT0001", "Password=pw12"})
        EXPECT_TRUE(ini.contains(line)) << line << "\n" << ini.toStdString();
}

// Two 4x4 BMPs of known colours are written into the picture folder, and the settings name one of
// them. The top-left pixel shows which picture is loaded.
TEST_F(MainWindowTest, StartPictureIsTheOneChosenInTheScreenSettings) {
    QDir().mkpath(paths.PictureFolder);
    const auto writePicture = [&](const char* name, Qt::GlobalColor colour) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(paths.PictureFolder + QString::fromLatin1(name), "BMP"));
    };
    writePicture("Main_Red.bmp", Qt::red);
    writePicture("Main_Blue.bmp", Qt::blue);
    const FirmIni ini(paths.SettingsFile);
    const auto shown = [](TfmMain& w) {
        return w.Background()->findChild<QLabel*>(QStringLiteral("Image0"))->pixmap().toImage();
    };

    ASSERT_TRUE(ini.SetMainPicture(QStringLiteral("MAIN_RED.BMP")));  // found without case
    WindowOpeners openers;
    // The config opener switches the setting to the blue picture, and the background reloads once
    // the opener returns.
    openers.config = [&](QWidget*, int) { ASSERT_TRUE(ini.SetMainPicture("Main_Blue.bmp")); };
    auto w = Make({}, {}, openers);
    EXPECT_EQ(shown(*w).pixelColor(0, 0), QColor(Qt::red));

    // The screen settings choose another picture; the background shows it at once.
    w->findChild<QAction*>(QStringLiteral("mnuSetupScreen"))->trigger();
    EXPECT_EQ(shown(*w).pixelColor(0, 0), QColor(Qt::blue));

    // A name that is no plain file name, or a missing file, gives the drawn picture.
    for (const char* name : {"../Main_Red.bmp", "Main_Gone.bmp"}) {
        ASSERT_TRUE(ini.SetMainPicture(QString::fromLatin1(name)));
        auto drawn = Make();
        // The drawn picture is wider than 4 pixels, which tells it apart from both written BMPs.
        EXPECT_GT(shown(*drawn).width(), 4) << name;
    }
}

}  // namespace

#include "main_window_test.moc"
