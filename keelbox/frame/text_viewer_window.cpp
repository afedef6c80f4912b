/*
 * Qt dialog that shows a ViewerPage: its heading label, a list with one item per line, and a close
 * button that accepts the dialog. RunTextViewerWindow builds it on the stack and blocks in exec.
 * ShowViewerOf loads the page first, so any missing or unreadable message box appears before the
 * window opens.
 */
#include "keelbox/frame/text_viewer_window.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "keelbox/frame/qt_text.h"

namespace keelbox {
namespace {

// Notice breaks out to the shared return, so any value outside the three cases also gets
// "NoticeWindow".
const char* ObjectNameOf(ViewerMode mode) {
    switch (mode) {
        case ViewerMode::ErrorList:
            return "ErrorListDialog";
        case ViewerMode::Log:
            return "LogViewer";
        case ViewerMode::Notice:
            break;
    }
    return "NoticeWindow";
}

}  // namespace

TextViewerWindow::TextViewerWindow(const ViewerPage& page, bool topMost, QWidget* parent)
    : QDialog(parent) {
    setObjectName(ObjectNameOf(page.mode));
    // The error list's caption is empty, which leaves that window without a title.
    setWindowTitle(Q(page.caption));
    setModal(true);
    if (topMost) setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(Q(page.heading), this);
    heading->setObjectName("heading");
    // The dialog is the parent and deletes the list with itself; Lines() hands out this same
    // pointer.
    lines_ = new QListWidget(this);
    lines_->setObjectName("lines");
    lines_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (const std::string& line : page.lines)
        lines_->addItem(Q(line));
    auto* close = new QPushButton(QStringLiteral("닫기"), this);
    close->setObjectName("close");
    layout->addWidget(heading);
    layout->addWidget(lines_);
    layout->addWidget(close);
    // Accepting ends the exec() run by RunTextViewerWindow.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(640, 420);
}

void RunTextViewerWindow(const ViewerPage& page, bool topMost, QWidget* parent) {
    TextViewerWindow window(page, topMost, parent);
    // Blocks until the dialog closes; the window is destroyed when this function returns.
    window.exec();
}

void ShowViewerOf(ViewerMode mode, const std::filesystem::path& file, View& view, bool topMost,
                  QWidget* parent) {
    RunTextViewerWindow(LoadViewerPage(mode, file, view), topMost, parent);
}

}  // namespace keelbox
