/*
 * Builds and runs the program's fixed-size main frame: two stacked menu bars, an MDI area for
 * working windows, a background of a picture, image buttons and a notice panel, and a status
 * strip. Menu items and buttons call handlers that either open a working window through
 * OpenWorkWindow or hand off to the WindowOpeners callbacks. UpdateMainMenu keeps the visible menu
 * bar, the background and the greyed close button in step with whether any working window is open;
 * it runs after each switch and on sub-window activation. On first showing, the notice page is
 * fetched over HTTP, decoded, and shown or hidden, and NoticeSettled reports the outcome.
 */
#include "client/main/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolButton>
#include <QWindow>

#include "client/main/app_title.h"
#include "client/main/dialogs.h"
#include "client/main/file_view.h"
#include "client/main/message_service.h"
#include "client/main/pictures.h"
#include "client/main/qt_message_service.h"
#include "client/main/startup.h"
#include "client/settings/edi_config.h"
#include "client/settings/firm_ini.h"
#include "client/settings/paths.h"
#include "platform/fs/fs.h"
#include "platform/text/cp949.h"

namespace wardbank {
namespace {

// The client area is 758 wide and 522 - 19 = 503 high once the status strip is taken off; the
// picture (536) and notice panel (222) together span the full 758.
constexpr int kClientWidth = 758;
constexpr int kClientHeight = 522;
constexpr int kStatusHeight = 19;
constexpr int kPictureWidth = 536;
constexpr int kNoticeWidth = 222;
// Tooltip display time of the image buttons, in milliseconds (30 seconds).
constexpr int kHintPauseMs = 30000;
// A notice page is a small HTML page; anything larger is not one.
constexpr qint64 kMaxNoticeBytes = 1024 * 1024;

// The page text: CP949 when the page says it is Korean-coded, else UTF-8.
QString DecodeNotice(const QByteArray& body, const QByteArray& contentType) {
    // The charset is sniffed from the Content-Type header joined to the first 2048 bytes of the
    // body, lowercased, so a meta tag near the top of the page counts as well as the header.
    const QByteArray probe = (contentType + body.left(2048)).toLower();
    if (probe.contains("euc-kr") || probe.contains("cp949") || probe.contains("ks_c_5601"))
        return QString::fromStdString(
            platform::text::FromCp949(std::string_view(body.constData(), body.size())));
    // Any page that names none of the three Korean charset labels is taken as UTF-8.
    return QString::fromUtf8(body);
}

}  // namespace

// The order matters: BuildBackground is called after mdi_ exists, and both go in the same grid
// cell so the background can cover the MDI area; BuildBackground itself calls ShowNotice, which
// relies on notice_panel_ being set.
TfmMain::TfmMain(MainWindowContext context, WindowOpeners openers, QWidget* parent)
    : QMainWindow(parent), ctx_(std::move(context)), openers_(std::move(openers)) {
    setObjectName(QStringLiteral("fmMain"));
    setFont(KoreanFont(13));
    setWindowIcon(AppIcon());

    // Both menu bars are built once and swapped in a stack rather than rebuilt, so UpdateMainMenu
    // only changes the current page.
    menus_ = new QStackedWidget(this);
    menus_->setObjectName(QStringLiteral("MenuBars"));
    main_menu_ = BuildMainMenu();
    sub_main_menu_ = BuildSubMainMenu();
    menus_->addWidget(main_menu_);
    menus_->addWidget(sub_main_menu_);
    menus_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMenuWidget(menus_);

    auto* centre = new QWidget(this);
    centre->setObjectName(QStringLiteral("ClientArea"));
    auto* grid = new QGridLayout(centre);
    grid->setContentsMargins(0, 0, 0, 0);
    mdi_ = new QMdiArea(centre);
    mdi_->setObjectName(QStringLiteral("MdiArea"));
    background_ = BuildBackground();
    background_->setParent(centre);
    // mdi_ and background_ share cell 0,0; raise() puts the background on top while no working
    // window is open.
    grid->addWidget(mdi_, 0, 0);
    grid->addWidget(background_, 0, 0);
    background_->raise();
    // The client area is fixed at 758 x 503, and together with the fixed layout constraint below
    // this fixes the whole window size.
    centre->setFixedSize(kClientWidth, kClientHeight - kStatusHeight);
    setCentralWidget(centre);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("Panel1"));
    status->setFixedHeight(kStatusHeight);
    status->setSizeGripEnabled(false);
    auto* line = new QLabel(
        QStringLiteral("장애신고 및 사용문의 : 아던트 고객지원센터 (1588-0000)"), status);
    line->setObjectName(QStringLiteral("lblFaultLine"));
    status->addPermanentWidget(line, 1);
    setStatusBar(status);

    network_ = new QNetworkAccessManager(this);

    // Start-up, main window creation. Version registration and the upgrade check run in the
    // program entry just before this window is made.
    if (ctx_.log) ctx_.log(AppTitle() + QStringLiteral(" 시작"), false);
    setWindowTitle(AppTitle());
    // Fixed size, single border, only the system menu and the minimise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // SetFixedSize pins the window to its size hint, so it cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Each activation refreshes the menus, but not while OpenWorkWindow is switching windows,
    // since menu_handler_attached_ is false then.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] {
        if (menu_handler_attached_) UpdateMainMenu();
    });
    PrepareFolders(ctx_.installation, ctx_.paths);
    UpdateMainMenu();
    // Centres the window on the primary screen's available area, using its size hint; with no
    // primary screen the window keeps its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(), sizeHint());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

TfmMain::~TfmMain() {
    // Set first so that any UpdateMainMenu reached while children are torn down returns at once
    // instead of touching widgets that are being destroyed.
    destroying_ = true;
    // Drops the subWindowActivated connection, so closing sub-windows during destruction does not
    // call back into this frame.
    mdi_->disconnect(this);
}

// ---- menus ----

QAction* TfmMain::AddItem(QMenu* menu, const char* name, const QString& caption,
                          std::function<void()> handler, bool enabled) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromUtf8(name));
    action->setEnabled(enabled);
    // The handler is moved into the lambda; using this as the context object means the connection
    // is removed once the frame is gone.
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    return action;
}

// Builds the menu for the frame's idle state; each item that needs a WindowOpeners callback is
// enabled only when that callback is set.
QMenuBar* TfmMain::BuildMainMenu() {
    auto* bar = new QMenuBar;
    bar->setObjectName(QStringLiteral("MainMenu"));
    bar->setNativeMenuBar(false);
    const WindowOpeners& o = openers_;

    QMenu* work = bar->addMenu(QStringLiteral("업무"));
    work->setObjectName(QStringLiteral("mnuWork"));
    work->menuAction()->setStatusTip(FirstMenuHint());
    work->menuAction()->setToolTip(FirstMenuHint());
    AddItem(
        work, "SB11", QStringLiteral("아파트 뱅킹"), [this] { SB11Click(); }, bool(o.batchList));
    AddItem(
        work, "N67", QStringLiteral("아파트 뱅킹 그룹 관리"), [this] { N67Click(); },
        bool(o.groupList));
    AddItem(work, "PC1", QStringLiteral("PC 뱅킹 (홈뱅킹)"), [this] { PC1Click(); });
    work->addSeparator();
    AddItem(work, "SB7", QStringLiteral("종료"), [this] { SB7Click(); });

    QMenu* transfer = bar->addMenu(QStringLiteral("자료전송"));
    transfer->setObjectName(QStringLiteral("mnuTransfer"));
    const bool edi = bool(o.ediTransfer);
    // Mode numbers follow the ediTransfer contract: 0 send, 2 receive, 1 send-receive, 3
    // re-receive.
    AddItem(
        transfer, "N10", QStringLiteral("송신"), [this] { EdiTransfer(0); }, edi);
    AddItem(
        transfer, "N11", QStringLiteral("수신"), [this] { EdiTransfer(2); }, edi);
    AddItem(
        transfer, "N12", QStringLiteral("송수신"), [this] { EdiTransfer(1); }, edi);
    AddItem(
        transfer, "N14", QStringLiteral("문서 선택수신 (재수신)"), [this] { EdiTransfer(3); }, edi);
    transfer->addSeparator();
    AddItem(
        transfer, "N22", QStringLiteral("송신 결과 조회"), [this] { N22Click(); },
        bool(o.sendResult));
    AddItem(
        transfer, "N24", QStringLiteral("송수신 기록"), [this] { TransferHistoryClick(); },
        bool(o.history));

    QMenu* codes = bar->addMenu(QStringLiteral("코드설정"));
    codes->setObjectName(QStringLiteral("mnuCodes"));
    const struct {
        const char* name;
        const char* caption;
        int kind;
    } codeItems[] = {{"mnuEditCode0", "은행 코드", 0},
                     {"mnuEditCode21", "이체여부 코드", 21},
                     {"mnuEditCode16", "처리결과 코드", 16}};
    // Each code kind (0, 21, 16) is both bound to the handler and stored as the action's data; the
    // caption is reused in the dialog title with " 설정" appended.
    for (const auto& c : codeItems) {
        const QString caption = QString::fromUtf8(c.caption);
        QAction* a = AddItem(
            codes, c.name, caption,
            [this, kind = c.kind, caption] { mnuEditCodeClick(kind, caption); }, bool(o.codes));
        a->setData(c.kind);
    }

    QMenu* setup = bar->addMenu(QStringLiteral("환경설정"));
    setup->setObjectName(QStringLiteral("mnuSetup"));
    AddItem(
        setup, "N23", QStringLiteral("통신 환경 설정"), [this] { N23Click(); }, bool(o.envSetup));
    AddItem(
        setup, "N49", QStringLiteral("이용자설정 (이용기관)"),
        [this] { N49Click(QStringLiteral("이용자설정 (이용기관)")); }, bool(o.institutions));
    setup->addSeparator();
    // Password setup passes page 1 and screen setup passes page 2; the config opener treats every
    // page other than 1 as the screen page.
    AddItem(
        setup, "mnuSetupPassword", QStringLiteral("S/W 비밀번호 설정"),
        [this] { mnuSetupClick(1); }, bool(o.config))
        ->setData(1);
    AddItem(
        setup, "mnuSetupScreen", QStringLiteral("화면 설정"), [this] { mnuSetupClick(2); },
        bool(o.config))
        ->setData(2);

    QMenu* etc = bar->addMenu(QStringLiteral("기타"));
    etc->setObjectName(QStringLiteral("mnuEtc"));
    AddItem(etc, "N47", QStringLiteral("메모 화일 편집"), [this] { N47Click(); });
    return bar;
}

// Builds the menu shown while a working window is open. The working-window and transfer items are
// always disabled here, the code items open read-only, and the notice and about items appear only
// in this bar.
QMenuBar* TfmMain::BuildSubMainMenu() {
    auto* bar = new QMenuBar;
    bar->setObjectName(QStringLiteral("SubMainMenu"));
    bar->setNativeMenuBar(false);
    const WindowOpeners& o = openers_;

    QMenu* work = bar->addMenu(QStringLiteral("업무"));
    work->setObjectName(QStringLiteral("mnuWork"));
    work->menuAction()->setStatusTip(FirstMenuHint());
    work->menuAction()->setToolTip(FirstMenuHint());
    // While a working window is open the working windows cannot be switched from here.
    AddItem(
        work, "SB11", QStringLiteral("아파트 뱅킹"), [this] { SB11Click(); }, false);
    AddItem(
        work, "N67", QStringLiteral("아파트 뱅킹 그룹 관리"), [this] { N67Click(); }, false);
    AddItem(work, "PC1", QStringLiteral("PC 뱅킹 (홈뱅킹)"), [this] { PC1Click(); });
    work->addSeparator();
    // This 닫기 item takes Ctrl+F4 application-wide, so the shortcut reaches the frame even when
    // focus is inside a child.
    QAction* close =
        AddItem(work, "MenuItem20", QStringLiteral("닫기"), [this] { MenuItem20Click(); });
    close->setShortcut(QKeySequence(QStringLiteral("Ctrl+F4")));
    close->setShortcutContext(Qt::ApplicationShortcut);

    QMenu* transfer = bar->addMenu(QStringLiteral("자료전송"));
    transfer->setObjectName(QStringLiteral("mnuTransfer"));
    AddItem(
        transfer, "N10", QStringLiteral("송신"), [this] { EdiTransfer(0); }, false);
    AddItem(
        transfer, "N11", QStringLiteral("수신"), [this] { EdiTransfer(2); }, false);
    AddItem(
        transfer, "N12", QStringLiteral("송수신"), [this] { EdiTransfer(1); }, false);
    AddItem(
        transfer, "N14", QStringLiteral("문서 선택 수신 (재수신)"), [this] { EdiTransfer(3); },
        false);
    transfer->addSeparator();
    AddItem(
        transfer, "N22", QStringLiteral("송신 결과 조회"), [this] { N22Click(); },
        bool(o.sendResult));
    AddItem(
        transfer, "N24", QStringLiteral("송수신 기록"), [this] { TransferHistoryClick(); },
        bool(o.history));

    QMenu* codes = bar->addMenu(QStringLiteral("코드보기"));
    codes->setObjectName(QStringLiteral("mnuCodes"));
    const struct {
        const char* name;
        const char* caption;
        int kind;
    } codeItems[] = {{"mnuShowCode0", "은행 코드", 0},
                     {"mnuShowCode21", "이체여부 코드", 21},
                     {"mnuShowCode16", "처리결과 코드", 16}};
    for (const auto& c : codeItems) {
        const QString caption = QString::fromUtf8(c.caption);
        QAction* a = AddItem(
            codes, c.name, caption,
            [this, kind = c.kind, caption] { mnuShowCodeClick(kind, caption); }, bool(o.codes));
        a->setData(c.kind);
    }

    QMenu* setup = bar->addMenu(QStringLiteral("환경설정"));
    setup->setObjectName(QStringLiteral("mnuSetup"));
    AddItem(
        setup, "N23", QStringLiteral("통신 환경 설정"), [this] { N23Click(); }, bool(o.envSetup));
    AddItem(
        setup, "MenuItem60", QStringLiteral("이용자설정 (이용기관) 보기"),
        [this] { MenuItem60Click(QStringLiteral("이용자설정 (이용기관) 보기")); },
        bool(o.institutions));
    setup->addSeparator();
    AddItem(
        setup, "mnuSetupPassword", QStringLiteral("S/W 비밀번호 설정"),
        [this] { mnuSetupClick(1); }, bool(o.config))
        ->setData(1);
    // Screen setup passes page 0 here and page 2 in the main bar; both land on the screen page
    // because only 1 selects the password page.
    AddItem(
        setup, "mnuSetupScreen", QStringLiteral("화면 설정"), [this] { mnuSetupClick(0); },
        bool(o.config))
        ->setData(0);

    QMenu* etc = bar->addMenu(QStringLiteral("기타"));
    etc->setObjectName(QStringLiteral("mnuEtc"));
    AddItem(etc, "N47", QStringLiteral("메모 화일 편집"), [this] { N47Click(); });
    AddItem(etc, "N58", QStringLiteral("공지 사항 보기"), [this] { N58Click(); })->setData(1);
    AddItem(etc, "N54", QStringLiteral("누리은행 아파트뱅킹은..."), [this] { N54Click(); });
    return bar;
}

// ---- background ----

// The start picture chosen in the screen settings, from the picture folder; the drawn one
// when none is chosen or the file is missing or no picture.
void TfmMain::ShowStartPicture(QLabel* picture) const {
    // The name comes from the firm settings file and is read fresh on each call, so a change made
    // in the screen settings is picked up the next time this runs.
    const QString name = FirmIni(ctx_.paths.SettingsFile).MainPicture();
    const QByteArray utf8 = name.toUtf8();
    QPixmap chosen;
    // Only a bare file name is looked up, and only inside the picture folder, matched without
    // regard to case; anything else falls back to the drawn picture.
    if (platform::fs::IsPlainFileName(std::string_view(utf8.constData(), utf8.size()))) {
        const std::optional<std::filesystem::path> file =
            platform::fs::FindFileNoCase(ctx_.paths.PictureFolder.toStdString(),
                                         std::string_view(utf8.constData(), utf8.size()));
        if (file) chosen.load(QString::fromStdString(file->string()));
    }
    if (chosen.isNull()) {
        picture->setPixmap(BackgroundPicture(picture->size()));
        return;
    }
    // The office's own picture fills the area without being stretched: scaled to cover it,
    // the overhang cut evenly on both sides.
    const QSize area = picture->size();
    const QPixmap cover =
        chosen.scaled(area, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    picture->setPixmap(cover.copy((cover.width() - area.width()) / 2,
                                  (cover.height() - area.height()) / 2, area.width(),
                                  area.height()));
}

// Builds the widget that covers the MDI area while no working window is open: the start picture,
// four image buttons, and the notice panel at the right.
QWidget* TfmMain::BuildBackground() {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("ClientScrollBox"));
    box->setAutoFillBackground(true);
    const int height = kClientHeight - kStatusHeight;

    auto* picture = new QLabel(box);
    picture->setObjectName(QStringLiteral("Image0"));
    picture->setGeometry(0, 0, kPictureWidth, height);
    // Scaled contents matters only for the drawn picture; the chosen picture is already cropped to
    // the label's exact size.
    picture->setScaledContents(true);
    ShowStartPicture(picture);

    const struct {
        const char* name;
        const char* caption;
        ButtonGlyph glyph;
        const char* hint;
    } buttons[] = {
        {"DSBButton3", "아파트 뱅킹", ButtonGlyph::Batch,
         "아파트 주민계좌에서 출금하여 관리사무소\r\n수납계좌로 일괄 자동 이체 처리하는서비스"},
        {"DSBButton7", "PC 뱅킹", ButtonGlyph::PcBanking,
         "누리은행 PC뱅킹(홈뱅킹)을\r\n바로 실행합니다"},
        {"DSBButton8", "자료 송수신", ButtonGlyph::Transfer,
         "단위 업무별로 작성된 이체자료를\r\n은행에 송신하고 기존 송신자료의 결과를 수신"},
        {"DSBButton9", "종 료", ButtonGlyph::Exit, "프로그램 종료"},
    };
    // Buttons are 196x62 including the 6-pixel border allowance and are stacked from y = 150 in
    // steps of 56 + 20 = 76, giving y = 150, 226, 302 and 378.
    const QSize face(190, 56);
    int y = 150;
    for (const auto& b : buttons) {
        auto* button = new QToolButton(box);
        button->setObjectName(QString::fromUtf8(b.name));
        QIcon icon;
        icon.addPixmap(ButtonPicture(b.glyph, QString::fromUtf8(b.caption), false, face),
                       QIcon::Normal);
        icon.addPixmap(ButtonPicture(b.glyph, QString::fromUtf8(b.caption), true, face),
                       QIcon::Active);
        button->setIcon(icon);
        button->setIconSize(face);
        button->setAutoRaise(true);
        button->setToolTip(DisplayText(QString::fromUtf8(b.hint)));
        button->setToolTipDuration(kHintPauseMs);
        button->setGeometry(0, y, face.width() + 6, face.height() + 6);
        y += face.height() + 20;
    }
    // The buttons are looked up again by their unique object names after the loop so each can be
    // wired to its own handler; only the batch and send-receive buttons depend on an opener.
    auto* apt = box->findChild<QToolButton*>(QStringLiteral("DSBButton3"));
    apt->setEnabled(bool(openers_.batchList));
    connect(apt, &QToolButton::clicked, this, [this] { SB11Click(); });
    connect(box->findChild<QToolButton*>(QStringLiteral("DSBButton7")), &QToolButton::clicked, this,
            [this] { PC1Click(); });
    auto* sendReceive = box->findChild<QToolButton*>(QStringLiteral("DSBButton8"));
    sendReceive->setEnabled(bool(openers_.ediTransfer));
    // The send-receive button always opens the transfer in mode 1, send-receive.
    connect(sendReceive, &QToolButton::clicked, this, [this] { EdiTransfer(1); });
    connect(box->findChild<QToolButton*>(QStringLiteral("DSBButton9")), &QToolButton::clicked, this,
            [this] { SB7Click(); });

    notice_panel_ = new QWidget(box);
    notice_panel_->setObjectName(QStringLiteral("pan_noti"));
    notice_panel_->setGeometry(kPictureWidth, 0, kNoticeWidth, height);
    web_ = new QTextBrowser(notice_panel_);
    web_->setObjectName(QStringLiteral("web"));
    web_->setGeometry(0, 0, kNoticeWidth, height);
    // Links are not followed, so clicking one leaves the panel's page in place.
    web_->setOpenLinks(false);
    web_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    web_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Starts with the panel hidden, which also widens the picture to the full client width and
    // moves the buttons to match, until LoadNoticePage settles.
    ShowNotice(false);
    return box;
}

QWidget* TfmMain::NoticePanel() const {
    return notice_panel_;
}

// ---- working windows ----

int TfmMain::WorkWindowCount() const {
    return int(mdi_->subWindowList().size());
}

QMenuBar* TfmMain::CurrentMenu() const {
    return qobject_cast<QMenuBar*>(menus_->currentWidget());
}

// currentSubWindow is null while the frame itself is not active, so this falls back to the most
// recently activated sub-window, the last entry in activation-history order.
QMdiSubWindow* TfmMain::ActiveChild() const {
    if (QMdiSubWindow* current = mdi_->currentSubWindow()) return current;
    const QList<QMdiSubWindow*> all = mdi_->subWindowList(QMdiArea::ActivationHistoryOrder);
    return all.isEmpty() ? nullptr : all.last();
}

void TfmMain::AddWorkWindow(QWidget* window) {
    QMdiSubWindow* sub = mdi_->addSubWindow(window);
    // Deleting on close takes the sub-window out of subWindowList, so WorkWindowCount drops to
    // zero and UpdateMainMenu can switch back to the main menu.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Ctrl+F4 belongs to 닫기 of the frame's menu, which also keeps the menus in step; the
    // child's own system menu must not claim the same keys.
    if (QMenu* menu = sub->systemMenu())
        for (QAction* action : menu->actions())
            action->setShortcut(QKeySequence());
    sub->showMaximized();
    mdi_->setActiveSubWindow(sub);
}

// If the active window is already of the requested class, nothing happens. Otherwise the active
// window is asked to close first and the new one is made only when that close succeeds, so at most
// one working window is open at a time.
void TfmMain::OpenWorkWindow(const QString& className, const std::function<QWidget*()>& create) {
    QMdiSubWindow* active = ActiveChild();
    if (active && active->widget() &&
        className == QLatin1String(active->widget()->metaObject()->className()))
        return;
    // Turns off the activation handler so the close and add below do not run UpdateMainMenu
    // halfway through; it runs once at the end instead.
    menu_handler_attached_ = false;
    bool allowed = true;
    if (active) {
        // The background covers the switch so the frame never shows an empty area.
        background_->setVisible(true);
        // Closing asks the window's close query; a refusal leaves it open and opens nothing.
        allowed = active->close();
    }
    if (allowed) {
        // A null result from create opens nothing, and the menus then go back to the no-window
        // state.
        if (QWidget* window = create()) AddWorkWindow(window);
    }
    menu_handler_attached_ = true;
    UpdateMainMenu();
}

// Returns true when no window was open or the active one closed, and false when its close was
// refused.
bool TfmMain::CloseWorkWindow() {
    QMdiSubWindow* active = ActiveChild();
    if (!active) return true;
    if (!active->close()) return false;
    // Lets events queued by the close run before the caller goes on.
    QCoreApplication::processEvents();
    return true;
}

void TfmMain::UpdateMainMenu() {
    if (destroying_) return;
    const bool hasChild = WorkWindowCount() > 0;
    QMenuBar* wanted = hasChild ? sub_main_menu_ : main_menu_;
    // A change is detected when the stack shows the wrong bar, the background's visibility does
    // not yet match, or the close button is still in the state for the other case, since the
    // background should be visible and close enabled exactly when there is no child.
    const bool changed = menus_->currentWidget() != wanted ||
                         background_->isVisibleTo(this) == hasChild || close_enabled_ == hasChild;
    menus_->setCurrentWidget(wanted);
    background_->setVisible(!hasChild);
    // Lowering the background with a child open lets the MDI area show on top in their shared grid
    // cell.
    if (hasChild)
        background_->lower();
    else
        background_->raise();
    SetCloseEnabled(!hasChild);
    // Pending events are processed only when something actually changed, so repeated calls with no
    // change do not spin the event loop.
    if (changed) QCoreApplication::processEvents();
}

void TfmMain::SetCloseEnabled(bool enabled) {
    // An unchanged state returns early, which avoids needless flag updates on every menu refresh.
    if (close_enabled_ == enabled) return;
    close_enabled_ = enabled;
    // The frame's buttons are named one by one, so that the close button alone goes grey.
    Qt::WindowFlags flags = windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint;
    flags.setFlag(Qt::WindowCloseButtonHint, enabled);
    // Told to the shown window as it is: setWindowFlags would re-create it, and a re-created
    // window flickers, loses its place (it moved up by its title bar) and the keyboard focus.
    overrideWindowFlags(flags);
    if (QWindow* shown = windowHandle()) shown->setFlags(flags);
}

// ---- events ----

void TfmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Everything below runs only on the first showing; minimise and restore will not fetch the
    // notice page again.
    if (shown_once_) return;
    shown_once_ = true;
    EnsureAppTypeCode(ctx_.installation);
    LoadNoticePage();
}

void TfmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Runs on each gain of activation, not on loss.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfmMain::FormActivate() {
    // Re-reads fault mode from the command line each time the frame is activated; when the
    // arguments give no mode, the previous value stays.
    if (std::optional<bool> mode = FaultModeFromArguments(ctx_.arguments)) fault_mode_ = *mode;
}

void TfmMain::closeEvent(QCloseEvent* event) {
    // The frame's Close is greyed while a working window is open.
    if (!close_enabled_) {
        event->ignore();
        return;
    }
    // closed_ ensures the end line is logged at most once, even if more close events arrive after
    // the first is accepted.
    if (!closed_ && ctx_.log) ctx_.log(AppTitle() + QStringLiteral(" 종료"), false);
    closed_ = true;
    event->accept();
}

// ---- handlers ----

void TfmMain::SB11Click() {
    if (openers_.batchList) OpenWorkWindow(openers_.batchListClass, openers_.batchList);
}

void TfmMain::N67Click() {
    if (openers_.groupList) OpenWorkWindow(openers_.groupListClass, openers_.groupList);
}

void TfmMain::PC1Click() {
    // 1024x768 is used when the window has no screen; the screen size found is written into the
    // terminal program's placement file before it runs.
    QSize screenSize(1024, 768);
    if (QScreen* s = screen()) screenSize = s->geometry().size();
    // The placement is a convenience for the terminal program; failing to write it does not
    // keep the program from starting.
    WriteTerminalPlacement(ctx_.profileFolder + QStringLiteral("Vistaport.ini"), screenSize.width(),
                           screenSize.height());
    // Blocks until the terminal program ends, repainting the frame through the callback meanwhile;
    // a false result only shows a message.
    if (!RunAndWait(ctx_.paths.TerminalProgram, QString(), ctx_.log, ctx_.processes,
                    [this] { repaint(); }))
        ctx_.messages.InfoBox(TerminalStartFailedText());
}

void TfmMain::EdiTransfer(int mode) {
    if (openers_.ediTransfer) openers_.ediTransfer(this, mode);
}

void TfmMain::N22Click() {
    if (openers_.sendResult) openers_.sendResult(this);
}

void TfmMain::TransferHistoryClick() {
    if (!openers_.history) return;
    // The history dialog returns the batch it was closed on, if any; with no batch or no
    // batch-list opener nothing more happens.
    const std::optional<int> batch = openers_.history(this);
    if (!batch || !openers_.batchList) return;
    OpenWorkWindow(openers_.batchListClass, openers_.batchList);
    QMdiSubWindow* active = ActiveChild();
    // The active child is checked again because OpenWorkWindow may have opened nothing, for
    // example when the old window refused to close or create returned null; showBatch is called
    // only on a real batch-list window.
    if (openers_.showBatch && active && active->widget() &&
        openers_.batchListClass == QLatin1String(active->widget()->metaObject()->className()))
        openers_.showBatch(active->widget(), *batch);
}

void TfmMain::mnuEditCodeClick(int kind, const QString& caption) {
    if (openers_.codes) openers_.codes(this, kind, true, caption + QStringLiteral(" 설정"));
}

void TfmMain::mnuShowCodeClick(int kind, const QString& caption) {
    if (openers_.codes) openers_.codes(this, kind, false, caption + QStringLiteral(" 보기"));
}

void TfmMain::N49Click(const QString& caption) {
    if (openers_.institutions) openers_.institutions(this, true, caption);
}

void TfmMain::MenuItem60Click(const QString& caption) {
    if (openers_.institutions) openers_.institutions(this, false, caption);
}

void TfmMain::mnuSetupClick(int page) {
    if (openers_.config) openers_.config(this, page);
    // The screen page may have chosen another start picture.
    if (auto* picture = background_->findChild<QLabel*>(QStringLiteral("Image0")))
        ShowStartPicture(picture);
}

void TfmMain::N23Click() {
    // A missing opener or a dialog result of zero or less means nothing was saved, so the folder
    // reload and login write are skipped.
    if (!openers_.envSetup || openers_.envSetup() <= 0) return;
    TEdiConfig config;
    // The terminal login is written only from a config that could be read; the folder paths are
    // reloaded first because the settings dialog may have changed them.
    if (!ReadEdiConfig(ctx_.installation, config)) return;
    LoadFolderPaths(ctx_.installation, ctx_.paths);
    WriteTerminalLogin(ctx_.paths.TerminalSettingsFile, config);
}

void TfmMain::N47Click() {
    // Opens an editable modal file view rooted at the program folder.
    TfmFileView view(ctx_.messages, ctx_.choosers, ctx_.paths.ProgramFolder, this);
    view.SetReadOnly(false);
    view.exec();
}

void TfmMain::N58Click() {
    // The library names the file in lower case; its case does not matter here.
    const QString folder = ctx_.paths.ProgramFolder + QStringLiteral("Result");
    // The file is looked up in the Result subfolder; when it is not found only a message is shown.
    const std::optional<std::filesystem::path> notice =
        platform::fs::FindFileNoCase(folder.toStdString(), "Notice.inf");
    if (!notice) {
        ctx_.messages.InfoBox(NoticeMissingText());
        return;
    }
    TfmFileView view(ctx_.messages, ctx_.choosers, ctx_.paths.ProgramFolder, this);
    view.SetReadOnly(true);
    view.SetWordWrap(true);
    view.SetFilePath(QString::fromStdString(notice->string()));
    view.exec();
}

void TfmMain::N54Click() {
    TfmAbout about(this);
    about.exec();
}

void TfmMain::MenuItem20Click() {
    // UpdateMainMenu runs even if the close was refused, in which case it finds nothing to change.
    CloseWorkWindow();
    UpdateMainMenu();
}

// ---- notice page ----

// Without a notice the picture takes the whole client area, so no empty strip stays where the
// panel would be; the image buttons keep their place at the picture's right edge.
void TfmMain::ShowNotice(bool shown) {
    QWidget* box = notice_panel_->parentWidget();
    // Example: with the notice shown the picture is 536 wide and each 196-wide button sits at x =
    // 536 - 196 - 24 = 316; with it hidden the picture is 758 wide and the buttons move to x =
    // 538.
    const int width = shown ? kPictureWidth : kClientWidth;
    auto* picture = box->findChild<QLabel*>(QStringLiteral("Image0"));
    // The picture is reloaded only when its width changes or it has none yet, because
    // ShowStartPicture reads the settings and the picture file each time.
    if (picture->width() != width || picture->pixmap().isNull()) {
        picture->resize(width, picture->height());
        ShowStartPicture(picture);
    }
    for (auto* button : box->findChildren<QToolButton*>())
        if (button->objectName().startsWith(QLatin1String("DSBButton")))
            button->move(width - button->width() - 24, button->y());
    notice_panel_->setVisible(shown);
}

void TfmMain::LoadNoticePage() {
    // The panel stays hidden until the reply arrives, so a slow or failed fetch never leaves an
    // empty panel showing.
    ShowNotice(false);
    // With no notice URL, NoticeSettled(false) is emitted at once instead of after a request.
    if (ctx_.noticeUrl.isEmpty()) {
        emit NoticeSettled(false);
        return;
    }
    QNetworkRequest request(QUrl(ctx_.noticeUrl.toLower()));
    // The transfer is aborted if no data arrives for 15 seconds.
    request.setTransferTimeout(15000);
    QNetworkReply* reply = network_->get(request);
    // Aborting once more than 1 MiB has arrived makes the reply finish with an error, which
    // NoticeFinished treats as no notice; using reply as the context ties the lambda's life to the
    // reply.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxNoticeBytes) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { NoticeFinished(reply); });
}

void TfmMain::NoticeFinished(QNetworkReply* reply) {
    // deleteLater keeps the reply alive for the rest of this call, so its attributes and body can
    // still be read below.
    reply->deleteLater();
    // The status is 0 when there is no HTTP status, which passes the under-400 test; the error
    // code still has to be NoError.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    // An unreachable page, an error answer or an empty one leaves the panel hidden.
    const bool ok = reply->error() == QNetworkReply::NoError && status < 400 &&
                    !body.trimmed().isEmpty() && body.size() <= kMaxNoticeBytes;
    if (ok) {
        web_->setHtml(
            DecodeNotice(body, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()));
        ShowNotice(true);
    } else {
        web_->clear();
        ShowNotice(false);
    }
    // NoticeSettled is emitted on both paths, so a listener hears about every request exactly
    // once.
    emit NoticeSettled(ok);
}

}  // namespace wardbank
