/*
 * Shows the daily logs of the settings' result folder in a modal list and routes its buttons to
 * the list functions of daily_log_list. Relist fills the list from ListDailyLogs at the clock's
 * current time and runs again after each successful delete. Chosen turns the selected rows back
 * into UTF-8 names, which DeleteDailyLogs and LogToView receive. The two Run functions read the
 * result folder and the stay-on-top flag from the user-info section of the settings.
 */
#include "keelbox/setup/daily_log_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "keelbox/frame/file_io.h"
#include "keelbox/frame/qt_text.h"
#include "keelbox/frame/text_viewer_window.h"
#include "keelbox/setup/daily_log_list.h"

namespace keelbox {
namespace {

std::filesystem::path ResultFolder(const Settings& settings) {
    // The folder is stored as CP949 text in the settings and is converted to a path here.
    return PathFromCp949(settings.Text(kUserInfo, "RESULTDIR"));
}

bool TopMost(const Settings& settings) {
    return settings.Flag(kUserInfo, "WNDTOPCHECK");
}

QPushButton* Button(QWidget* parent, const char* name, const char* text) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

DailyLogWindow::DailyLogWindow(std::filesystem::path resultDir, const platform::clock::Clock& clock,
                               View& view, bool topMost, QWidget* parent)
    : QDialog(parent),
      resultDir_(std::move(resultDir)),
      clock_(clock),
      view_(view),
      topMost_(topMost) {
    setObjectName("DailyLogWindow");
    setWindowTitle(Q(kLogListCaption));
    setModal(true);
    // This is set before the dialog is shown, and the same flag is passed on to the log viewer.
    if (topMost_) setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Q(kLogListText), this));
    logs_ = new QListWidget(this);
    logs_->setObjectName("logs");
    // Several logs can be chosen at once, which delete uses; view takes only the first of them.
    logs_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(logs_);
    auto* buttons = new QHBoxLayout;
    delete_ = Button(this, "delete", "삭제");
    view_button_ = Button(this, "view", "내역보기");
    auto* close = Button(this, "close", "종료");
    buttons->addWidget(delete_);
    buttons->addWidget(view_button_);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(delete_, &QPushButton::clicked, this, &DailyLogWindow::DeleteChosen);
    connect(view_button_, &QPushButton::clicked, this, &DailyLogWindow::ViewChosen);
    // Double-clicking views through the current selection, meaning the first selected row in list
    // order, not necessarily the clicked row.
    connect(logs_, &QListWidget::itemDoubleClicked, this, &DailyLogWindow::ViewChosen);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    Relist();
}

void DailyLogWindow::Relist() {
    logs_->clear();
    for (const std::string& name : ListDailyLogs(resultDir_, clock_.Now()))
        logs_->addItem(Q(name));
    const bool any = logs_->count() > 0;
    if (any) {
        // Making the last row current also selects it, so view works without the user picking a
        // row first.
        QListWidgetItem* last = logs_->item(logs_->count() - 1);
        logs_->setCurrentItem(last);
        logs_->scrollToItem(last);
    }
    // With no logs, both buttons are disabled, so an empty choice arises only when the user clears
    // the selection.
    delete_->setEnabled(any);
    view_button_->setEnabled(any);
}

std::vector<std::string> DailyLogWindow::Chosen() const {
    std::vector<std::string> chosen;
    for (int row = 0; row < logs_->count(); ++row) {
        QListWidgetItem* item = logs_->item(row);
        if (!item->isSelected()) continue;
        const QByteArray name = item->text().toUtf8();
        chosen.emplace_back(name.constData(), static_cast<std::size_t>(name.size()));
    }
    return chosen;
}

void DailyLogWindow::DeleteChosen() {
    // A refusal for nothing chosen leaves the list as it is; after deletion the list is rebuilt,
    // which also reruns the purge of old logs.
    if (DeleteDailyLogs(resultDir_, Chosen(), view_)) Relist();
}

void DailyLogWindow::ViewChosen() {
    if (auto file = LogToView(resultDir_, Chosen(), view_))
        ShowViewerOf(ViewerMode::Log, *file, view_, topMost_, this);
}

void RunDailyLogWindow(const Settings& settings, View& view, QWidget* parent) {
    DailyLogWindow window(ResultFolder(settings), platform::clock::SystemClock(), view,
                          TopMost(settings), parent);
    window.exec();
}

void RunNoticeViewer(const Settings& settings, View& view, QWidget* parent) {
    // Without a result folder there is no notice to show: the viewer says so and opens empty.
    auto file = ViewerFile(ViewerMode::Notice, ResultFolder(settings));
    ShowViewerOf(ViewerMode::Notice, file.value_or(std::filesystem::path()), view,
                 TopMost(settings), parent);
}

}  // namespace keelbox
