// wardbank-screens --out FOLDER: starts the client on the program folder named by
// WARDBANK_PROGRAM_FOLDER (the demo office), opens every window of the client and of the
// communications library the way a clerk does, and writes a picture of each as the display
// shows it, with an index page. Meant for a virtual display with a window manager
// (scripts/screenshots.sh). Exits 0 only when every window opened and painted.
//
// The windows are the program's own, wired by the same parts as the program entry; only the
// start-up checks and the upgrade check are left out, as they would stop the walk.

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "client/log/log.h"
#include "client/main/application.h"
#include "client/main/choosers.h"
#include "client/main/main_window.h"
#include "client/main/pictures.h"
#include "client/main/qt_message_service.h"
#include "client/main/startup.h"
#include "client/program/program_windows.h"
#include "client/settings/edi_config.h"
#include "client/settings/paths.h"
#include "platform/clock/clock.h"
#include "platform/registry/registry.h"
#include "tools/screens/window_tour.h"

namespace {

using namespace wardbank;
using tour::Stop;

void Say(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}

// What a click on a menu item, a command or a button does, found by its object name.
void Trigger(QWidget* within, const char* name) {
    const QString wanted = QString::fromLatin1(name);
    if (auto* action = within->findChild<QAction*>(wanted)) {
        action->trigger();
        return;
    }
    if (auto* button = within->findChild<QAbstractButton*>(wanted)) {
        button->click();
        return;
    }
    Say(QStringLiteral("screens: nothing called %1 in %2").arg(wanted, within->objectName()));
}

void ClickText(QWidget* within, const QString& text) {
    for (auto* button : within->findChildren<QAbstractButton*>())
        if (button->text() == text) {
            button->click();
            return;
        }
    Say(QStringLiteral("screens: no button %1 in %2").arg(text, within->objectName()));
}

std::function<void(QWidget*)> Menu(TfmMain* main, const char* name) {
    return [main, name](QWidget*) { Trigger(main->CurrentMenu(), name); };
}

std::function<void(QWidget*)> Press(const char* name) {
    return [name](QWidget* from) { Trigger(from, name); };
}

template <typename Window>
std::function<bool(QWidget*)> Is() {
    return [](QWidget* w) { return qobject_cast<Window*>(w) != nullptr; };
}

std::function<bool(QWidget*)> Titled(const QString& title) {
    return [title](QWidget* w) { return w->windowTitle() == title; };
}

// A message read: its 확인.
void AcceptBox(QWidget* box) {
    static_cast<QDialog*>(box)->accept();
}

// A message the program shows before its window (the window opens when it is read): the
// message is a stop of its own, and the window the next.
Stop MessageFirst(QString file, QString title, std::function<void(QWidget*)> open) {
    Stop stop(std::move(file), std::move(title), std::move(open), Is<QMessageBox>(), AcceptBox);
    stop.opensNext = true;
    return stop;
}

std::function<bool(QWidget*)> Named(const char* name) {
    return [name](QWidget* w) { return w->objectName() == QLatin1String(name); };
}

// Selects a row of the grid of a working window, as a clerk clicks a batch.
void SelectRow(QWidget* from, int row) {
    for (auto* grid : from->findChildren<QTableView*>())
        if (grid->isVisible() && grid->model() && grid->model()->rowCount() > row) {
            grid->setFocus();
            grid->selectRow(row);
            return;
        }
}

void SelectFirstRow(QWidget* from) {
    SelectRow(from, 0);
}

Stop WorkWindow(TfmMain* main, const char* menuItem, const char* className, QString file,
                QString title, std::vector<Stop> inner) {
    Stop stop{std::move(file),
              std::move(title),
              Menu(main, menuItem),
              tour::WorkWindowOf(main, className),
              [main](QWidget*) { main->CloseWorkWindow(); },
              std::move(inner)};
    return stop;
}

std::vector<Stop> PrintStops() {
    Stop chooser{QStringLiteral("print-file-chooser"),
                 QStringLiteral("출력 파일 선택"),
                 [](QWidget* from) {
                     ClickText(from, QStringLiteral("파일에 저장"));
                     Trigger(from, "BtnBrowse");
                 },
                 Is<QFileDialog>(),
                 {},
                 {}};
    Stop options{QStringLiteral("print-options"),
                 QStringLiteral("출력 설정"),
                 [](QWidget* from) {
                     SelectFirstRow(from);
                     Trigger(from, "BtnPrint");
                 },
                 Named("fmPrintOption"),
                 {},
                 {chooser}};
    Stop preview{
        QStringLiteral("print-preview"),
        QStringLiteral("출력 미리 보기"),
        [](QWidget* from) {
            SelectFirstRow(from);
            // Set before the click, which returns only when the options close.
            QTimer::singleShot(1000, [] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == QLatin1String("fmPrintOption") && w->isVisible()) {
                        ClickText(w, QStringLiteral("프린터로 출력"));
                        for (auto* box : w->findChildren<QCheckBox*>())
                            if (box->isEnabled()) box->setChecked(true);
                        Trigger(w, "BtnOk");
                    }
            });
            Trigger(from, "BtnPrint");
        },
        Is<QPrintPreviewDialog>(),
        {},
        {}};
    return {options, preview};
}

// What a closed working window must leave: no frame, the main menu, the picture, and the
// main window's own close button back.
QString LeftAfterClosing(TfmMain* main) {
    QStringList wrong;
    if (main->WorkWindowCount() != 0) wrong << QStringLiteral("a working frame stays open");
    if (main->CurrentMenu()->objectName() != QLatin1String("MainMenu"))
        wrong << QStringLiteral("the menu is %1").arg(main->CurrentMenu()->objectName());
    if (!main->Background()->isVisible()) wrong << QStringLiteral("the picture is hidden");
    if (!main->CloseEnabled()) wrong << QStringLiteral("the close button stays grey");
    return wrong.join(QStringLiteral("; "));
}

// The batch window opened and closed five times with each way a clerk closes it; each round
// must end where it began, the main window where the clerk put it.
std::vector<Stop> ClosingRounds(TfmMain* main) {
    const auto batch = [main]() -> QWidget* {
        QMdiSubWindow* sub = main->MdiArea()->currentSubWindow();
        return sub ? sub->widget() : nullptr;
    };
    const std::vector<std::pair<QString, std::function<void()>>> ways{
        {QStringLiteral("닫 기"), [batch] { Trigger(batch(), "BtnClose"); }},
        {QStringLiteral("Ctrl+F4"),
         [main, batch] {
             // Keys go to the active window, as when the clerk has clicked into it. The
             // window manager may not hand the focus back after a dialog of another window
             // closed; the click would.
             main->activateWindow();
             if (!QTest::qWaitForWindowActive(main, 2000)) QApplication::setActiveWindow(main);
             QTest::keyClick(batch(), Qt::Key_F4, Qt::ControlModifier);
         }},
        {QStringLiteral("메뉴 닫기"), [main] { Trigger(main->CurrentMenu(), "MenuItem20"); }},
        {QStringLiteral("창의 ✕"), [main] { main->MdiArea()->currentSubWindow()->close(); }},
    };
    std::vector<Stop> rounds;
    for (const auto& [way, close] : ways)
        for (int round = 1; round <= 5; ++round) {
            Stop stop = WorkWindow(
                main, "SB11", "wardbank::TfmApt1",
                QStringLiteral("batch-close-%1").arg(rounds.size() + 1),
                QStringLiteral("아파트 이체 자료, %1로 닫기 %2회").arg(way).arg(round), {});
            stop.close = [close](QWidget*) { close(); };
            stop.picture = false;
            stop.closedCheck = [main] { return LeftAfterClosing(main); };
            rounds.push_back(std::move(stop));
        }
    return rounds;
}

std::vector<Stop> Stops(TfmMain* main) {
    const Stop layouts{QStringLiteral("layouts"),
                       QStringLiteral("자료 변환 설정"),
                       Press("mnuImport"),
                       Named("fmCatcApt"),
                       {},
                       {}};
    const Stop rows{QStringLiteral("batch-rows"),
                    QStringLiteral("이체 자료 내역"),
                    [](QWidget* from) {
                        SelectFirstRow(from);
                        Trigger(from, "BtnDetail");
                    },
                    Named("fmApt2"),
                    {},
                    {layouts}};
    std::vector<Stop> batchInner{
        rows,
        {QStringLiteral("batch-search"), QStringLiteral("검색"), Press("BtnSearch"), {}, {}, {}},
        {QStringLiteral("batch-result"),
         QStringLiteral("결과보기"),
         [](QWidget* from) {
             SelectFirstRow(from);
             Trigger(from, "BtnResult");
         },
         {},
         {},
         {}}};
    for (Stop& s : PrintStops())
        batchInner.push_back(s);

    const Stop groupRows{QStringLiteral("group-rows"),
                         QStringLiteral("그룹 이체 자료"),
                         [](QWidget* from) {
                             SelectFirstRow(from);
                             Trigger(from, "BtnDetail");
                         },
                         {},
                         {},
                         {}};

    const Stop linkSettings{QStringLiteral("library-link"),
                            QStringLiteral("인터넷접속 환경설정"),
                            [](QWidget* from) {
                                Trigger(from, "internet");
                                Trigger(from, "linkSetup");
                            },
                            {},
                            {},
                            {}};
    // Without a modem the library says so first, then shows the PPP settings all the same.
    const Stop noModem = MessageFirst(QStringLiteral("library-no-modem"),
                                      QStringLiteral("PPP접속: 모뎀이 없을 때"), [](QWidget* from) {
                                          Trigger(from, "dialup");
                                          Trigger(from, "linkSetup");
                                      });
    const Stop dialupSettings{QStringLiteral("library-dialup"), QStringLiteral("PPP접속 환경설정"),
                              [](QWidget*) {}, Titled(QStringLiteral("PPP접속 환경설정"))};
    const Stop modemSettings{QStringLiteral("library-modem"),
                             QStringLiteral("모뎀접속 환경설정"),
                             [](QWidget* from) {
                                 Trigger(from, "modem");
                                 Trigger(from, "linkSetup");
                             },
                             {},
                             {},
                             {}};
    // A file to print: the clerk opens the household file of the office.
    const Stop openFile{QStringLiteral("memo-open"), QStringLiteral("화일선택"),
                        Press("BtnOpenDlg"), Is<QFileDialog>(), [](QWidget* window) {
                            // Typed into the name box, as selectFile leaves a focused box
                            // alone.
                            auto* name =
                                window->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                            if (name) name->setText(QStringLiteral("households.txt"));
                            static_cast<QDialog*>(window)->accept();
                        }};
    const Stop printDialog{QStringLiteral("memo-print"),
                           QStringLiteral("인쇄"),
                           Press("BtnPrint"),
                           Is<QPrintDialog>(),
                           {},
                           {}};
    const Stop pageSetup{QStringLiteral("memo-page-setup"),
                         QStringLiteral("인쇄 설정"),
                         Press("BtnPrnSet"),
                         Is<QPageSetupDialog>(),
                         {},
                         {}};

    std::vector<Stop> stops{
        WorkWindow(main, "SB11", "wardbank::TfmApt1", QStringLiteral("batch"),
                   QStringLiteral("아파트 이체 자료"), batchInner),
        WorkWindow(main, "N67", "wardbank::TfmGroupApt1", QStringLiteral("groups"),
                   QStringLiteral("그룹 자료"), {groupRows}),
        {QStringLiteral("codes-banks"),
         QStringLiteral("은행 코드"),
         Menu(main, "mnuEditCode0"),
         {},
         {},
         {}},
        {QStringLiteral("codes-21"),
         QStringLiteral("이체여부 코드"),
         Menu(main, "mnuEditCode21"),
         {},
         {},
         {}},
        {QStringLiteral("codes-16"),
         QStringLiteral("처리결과 코드"),
         Menu(main, "mnuEditCode16"),
         {},
         {},
         {}},
        {QStringLiteral("institutions"),
         QStringLiteral("이용자설정 (이용기관)"),
         Menu(main, "N49"),
         {},
         {},
         {}},
        {QStringLiteral("settings-password"),
         QStringLiteral("S/W 비밀번호 설정"),
         Menu(main, "mnuSetupPassword"),
         {},
         {},
         {}},
        {QStringLiteral("settings-screen"),
         QStringLiteral("화면 설정"),
         Menu(main, "mnuSetupScreen"),
         {},
         {},
         {}},
        {QStringLiteral("transfer"), QStringLiteral("송신"), Menu(main, "N10"), {}, {}, {}},
        MessageFirst(QStringLiteral("send-results-none"),
                     QStringLiteral("송신 결과 조회: 결과가 없을 때"), Menu(main, "N22")),
        {QStringLiteral("send-results"), QStringLiteral("송신 결과 조회"), [](QWidget*) {},
         Titled(QStringLiteral("송신 결과 조회"))},
        {QStringLiteral("library-settings"),
         QStringLiteral("통신 환경 설정"),
         Menu(main, "N23"),
         {},
         {},
         {linkSettings, noModem, dialupSettings, modemSettings}},
        {QStringLiteral("memo"),
         QStringLiteral("메모 화일 편집"),
         Menu(main, "N47"),
         Named("fmFileView"),
         {},
         {openFile, printDialog, pageSetup}},
    };
    for (Stop& round : ClosingRounds(main))
        stops.push_back(std::move(round));
    // Last, a round trip with the sandbox host: the ready batches go out, the bank's answers
    // come back, and the batch window shows them.
    Stop run{QStringLiteral("send-receive-run"), QStringLiteral("송수신 결과"), Press("btnSend"),
             Named("fmEdi"), [](QWidget*) {}};
    // The run has ended when the window asks for nothing more and may be closed.
    run.ready = [](QWidget* window) {
        const auto* exit = window->findChild<QAbstractButton*>(QStringLiteral("btnExit"));
        const auto* message = window->findChild<QLabel*>(QStringLiteral("MsgLabel"));
        return exit && exit->isVisible() && exit->isEnabled() && message &&
               !message->text().contains(QStringLiteral("누르세요"));
    };
    stops.push_back({QStringLiteral("send-receive"),
                     QStringLiteral("송수신"),
                     Menu(main, "N12"),
                     Named("fmEdi"),
                     {},
                     {run}});
    // The record of that run, with the refused household and the bank's reason.
    stops.push_back({QStringLiteral("history"),
                     QStringLiteral("송수신 기록"),
                     Menu(main, "N24"),
                     Named("fmHistory"),
                     {},
                     {}});
    // The second batch holds the household whose account the bank refuses.
    const auto secondBatch = [](QWidget* from) { SelectRow(from, 1); };
    const Stop rowsAfter{QStringLiteral("batch-rows-after"),
                         QStringLiteral("송수신 후의 이체 자료 내역"),
                         [secondBatch](QWidget* from) {
                             secondBatch(from);
                             Trigger(from, "BtnDetail");
                         },
                         Named("fmApt2")};
    const Stop resultAfter{QStringLiteral("batch-result-after"),
                           QStringLiteral("송수신 후의 결과보기"), [secondBatch](QWidget* from) {
                               secondBatch(from);
                               Trigger(from, "BtnResult");
                           }};
    stops.push_back(WorkWindow(main, "SB11", "wardbank::TfmApt1", QStringLiteral("batch-after"),
                               QStringLiteral("송수신 후의 아파트 이체 자료"),
                               {rowsAfter, resultAfter}));
    return stops;
}

int Run(WardbankApplication& app, const QString& out, const QStringList& only) {
    std::string registryError;
    std::unique_ptr<platform::registry::Store> registry =
        platform::registry::Store::OpenDefault(&registryError);
    if (!registry) {
        Say(QStringLiteral("screens: registry: %1").arg(QString::fromStdString(registryError)));
        return 2;
    }
    Installation installation(*registry, RegistryRoot(), ProgramFolder());
    EnsureEdiConfig(installation);
    TPaths paths = InitPaths(ProgramFolder());
    LoadFolderPaths(installation, paths);

    QtMessageService messages;
    QtChoosers choosers;
    SystemProcessProbe processes;
    const QString programFolder = paths.ProgramFolder;
    LogWriter log = [programFolder](const QString& message, bool error) {
        WriteLog(programFolder, platform::clock::SystemClock(), message, error);
    };
    ProgramWindows parts(*registry, installation, paths, messages, log,
                         QCoreApplication::applicationDirPath() + QDir::separator());
    if (!parts.LibraryLoaded()) {
        Say(parts.LibraryFailure());
        return 2;
    }
    TfmMain main({messages,
                  choosers,
                  processes,
                  installation,
                  paths,
                  log,
                  {},
                  QString(),
                  SystemProfileFolder()},
                 parts.Openers());
    messages.SetOwner(&main);
    if (!parts.Data().OpenConfigured(paths.DataFolder, ReadDatabaseConnection(installation))) {
        Say(parts.Data().ConnectError());
        return 2;
    }
    main.show();

    tour::WindowTour walk(out);
    QObject::connect(&walk, &tour::WindowTour::finished, &app, [&] {
        walk.WriteIndex(QStringLiteral("아파트뱅킹 화면"));
        main.close();
        QCoreApplication::quit();
    });
    std::vector<Stop> stops = Stops(&main);
    if (!only.isEmpty())
        std::erase_if(stops, [&only](const Stop& stop) { return !only.contains(stop.file); });
    walk.Start(&main, QStringLiteral("main"), QStringLiteral("주 화면"), std::move(stops));
    app.exec();

    int faults = 0;
    for (const tour::Picture& p : walk.Pictures()) {
        Say(QStringLiteral("%1 %2.png %3")
                .arg(p.fault.isEmpty() ? "ok   " : "FAULT", p.file, p.fault));
        faults += p.fault.isEmpty() ? 0 : 1;
    }
    Say(QStringLiteral("screens: %1 windows, %2 faults, %3")
            .arg(walk.Pictures().size())
            .arg(faults)
            .arg(QDir(out).filePath(QStringLiteral("index.html"))));
    return faults == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    wardbank::WardbankApplication app(argc, argv);
    app.setFont(wardbank::KoreanFont(13));
    app.setWindowIcon(wardbank::AppIcon());
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("out"), QStringLiteral("folder for the pictures"),
                      QStringLiteral("FOLDER")});
    parser.addOption({QStringLiteral("only"),
                      QStringLiteral("only the windows whose pictures are named so (a,b,...)"),
                      QStringLiteral("NAMES")});
    parser.process(app);
    const QString out = parser.value(QStringLiteral("out"));
    if (out.isEmpty() || !QDir().mkpath(out)) {
        std::fprintf(stderr, "usage: wardbank-screens --out FOLDER\n");
        return 2;
    }
    const QString only = parser.value(QStringLiteral("only"));
    return Run(app, out, only.isEmpty() ? QStringList() : only.split(u','));
}
