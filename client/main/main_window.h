#pragma once
// TfmMain, the MDI frame of the program: two menu bars (MainMenu while no working window is
// open, SubMainMenu while one is), the background with its image buttons and the notice
// panel, the status strip, and the handlers of the menus. Windows that belong to other parts
// of the program reach the frame through WindowOpeners; a menu item whose opener is not
// given stays disabled.

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <optional>

#include "client/main/terminal.h"

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QNetworkAccessManager;
class QNetworkReply;
class QStackedWidget;
class QTextBrowser;
class QToolButton;

namespace wardbank {

class Choosers;
class Installation;
class MessageService;
class ProcessProbe;
struct TPaths;

// What the frame needs from the program; everything outlives the window.
struct MainWindowContext {
    MessageService& messages;
    Choosers& choosers;
    ProcessProbe& processes;
    Installation& installation;
    TPaths& paths;
    LogWriter log;
    QStringList arguments;  // the command line without the program name
    QString noticeUrl;      // the notice page; empty for none
    QString profileFolder;  // where bare profile-file names live (SystemProfileFolder())
};

// Openers of the windows other parts of the program provide.
struct WindowOpeners {
    std::function<QWidget*()> batchList;  // TfmApt1, a working window
    std::function<QWidget*()> groupList;  // TfmGroupApt1, a working window
    QString batchListClass = QStringLiteral("wardbank::TfmApt1");
    QString groupListClass = QStringLiteral("wardbank::TfmGroupApt1");
    // TfmEdi shown modally with mode 0 send, 1 send-receive, 2 receive, 3 re-receive.
    std::function<void(QWidget* owner, int mode)> ediTransfer;
    std::function<void(QWidget* owner)> sendResult;  // TfmSendResult
    // TfmHistory; the batch it was closed on to be shown, if any.
    std::function<std::optional<int>(QWidget* owner)> history;
    // Stands the batch window (a batchList window) on a batch.
    std::function<void(QWidget* batchWindow, int aptId)> showBatch;
    // TfmCode2 for code kind 0, 16 or 21.
    std::function<void(QWidget* owner, int kind, bool editable, const QString& caption)> codes;
    // TfmCode1, the institution settings.
    std::function<void(QWidget* owner, bool editable, const QString& caption)> institutions;
    // TfmConfig on its password page (1) or screen page (other).
    std::function<void(QWidget* owner, int page)> config;
    // The library's settings dialog; its result.
    std::function<int()> envSetup;
};

inline QString NoticeMissingText() {
    return QStringLiteral("공지사항 파일이 없습니다.");
}
inline QString FirstMenuHint() {
    return QStringLiteral("대량입출금,아파트뱅킹,CMS자금수납,받을어음,통장거래내역");
}

class TfmMain : public QMainWindow {
    Q_OBJECT
public:
    // Creation runs the start-up steps of the main window: the start log line, the caption
    // and hint pause, the active-window handler and PrepareFolders.
    TfmMain(MainWindowContext context, WindowOpeners openers = {}, QWidget* parent = nullptr);
    ~TfmMain() override;

    bool FaultMode() const { return fault_mode_; }

    // Opens a working window of the named class (QMetaObject class name) made by create,
    // unless the active one already is of that class; the active one must agree to close.
    void OpenWorkWindow(const QString& className, const std::function<QWidget*()>& create);
    // Asks the active working window to close; true when none is left open by it.
    bool CloseWorkWindow();
    void UpdateMainMenu();

    int WorkWindowCount() const;
    QMdiArea* MdiArea() const { return mdi_; }
    QMenuBar* CurrentMenu() const;
    bool CloseEnabled() const { return close_enabled_; }
    QWidget* Background() const { return background_; }
    QWidget* NoticePanel() const;

    // Handlers.
    void FormActivate();
    void SB11Click();
    void N67Click();
    void PC1Click();
    void SB7Click() { close(); }
    void EdiTransfer(int mode);
    void N22Click();
    void TransferHistoryClick();
    void mnuEditCodeClick(int kind, const QString& caption);
    void mnuShowCodeClick(int kind, const QString& caption);
    void N49Click(const QString& caption);
    void MenuItem60Click(const QString& caption);
    void mnuSetupClick(int page);
    void N23Click();
    void N47Click();
    void N58Click();
    void N54Click();
    void MenuItem20Click();

    // Asks for the notice page again (also done on first showing).
    void LoadNoticePage();

signals:
    // The notice page request ended: shown or hidden.
    void NoticeSettled(bool shown);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QMenuBar* BuildMainMenu();
    QMenuBar* BuildSubMainMenu();
    QWidget* BuildBackground();
    void ShowStartPicture(QLabel* picture) const;
    void ShowNotice(bool shown);
    QAction* AddItem(QMenu* menu, const char* name, const QString& caption,
                     std::function<void()> handler, bool enabled = true);
    void AddWorkWindow(QWidget* window);
    QMdiSubWindow* ActiveChild() const;
    void SetCloseEnabled(bool enabled);
    void NoticeFinished(QNetworkReply* reply);

    MainWindowContext ctx_;
    WindowOpeners openers_;
    bool fault_mode_ = false;
    bool close_enabled_ = true;
    bool shown_once_ = false;
    bool closed_ = false;
    bool destroying_ = false;
    bool menu_handler_attached_ = true;
    QStackedWidget* menus_;
    QMenuBar* main_menu_;
    QMenuBar* sub_main_menu_;
    QMdiArea* mdi_;
    QWidget* background_;
    QWidget* notice_panel_;
    QTextBrowser* web_;
    QNetworkAccessManager* network_;
};

}  // namespace wardbank
