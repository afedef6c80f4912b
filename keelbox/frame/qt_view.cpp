/*
 * Puts the View calls on Qt widgets. Each window-making call first checks EnsureGuiApplication and
 * does nothing, or answers false or No, when windows cannot be made on this thread. Boxes run
 * modally through RunBox, take parent_ as owner and stay on top when SetTopMost asked for it.
 */
#include "keelbox/frame/qt_view.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "keelbox/frame/password_dialog.h"
#include "keelbox/frame/qt_application.h"
#include "keelbox/frame/qt_text.h"
#include "keelbox/frame/text_viewer_window.h"

namespace keelbox {
namespace {

const char kCaption[] = "Keelbox";

// Only Stop maps to Critical; every other icon shows as Information.
QMessageBox::Icon IconOf(MessageIcon icon) {
    return icon == MessageIcon::Stop ? QMessageBox::Critical : QMessageBox::Information;
}

// Returns NoButton without showing anything when there is no usable application, so AskYesNo then
// answers No.
int RunBox(QWidget* parent, const std::string& text, QMessageBox::Icon icon,
           QMessageBox::StandardButtons buttons, bool topMost) {
    if (!EnsureGuiApplication()) return QMessageBox::NoButton;
    QMessageBox box(icon, kCaption, Q(text), buttons, parent);
    if (topMost) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    return box.exec();
}

}  // namespace

void AppendProgressLine(QListWidget* list, const std::string& text) {
    auto* item = new QListWidgetItem(Q(text), list);
    switch (ProgressLineColour(text)) {
        case ProgressColour::Red:
            item->setForeground(Qt::red);
            break;
        case ProgressColour::Blue:
            item->setForeground(Qt::blue);
            break;
        case ProgressColour::Black:
            item->setForeground(Qt::black);
            break;
    }
    list->scrollToItem(item);
    // Lets the list repaint during a long operation that runs no event loop of its own.
    QCoreApplication::processEvents();
}

void QtView::ShowMessageBox(const std::string& text, MessageIcon icon) {
    RunBox(parent_, text, IconOf(icon), QMessageBox::Ok, topMost_);
}

void QtView::ShowNotice(const std::string& text, MessageIcon icon) {
    if (!EnsureGuiApplication()) return;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->geometry();
        // Moves the pointer near the screen centre, for example on 1920x1080 to (960, 77 + 540 =
        // 617).
        QCursor::setPos(screen, area.width() / 2, area.height() / 14 + area.height() / 2);
    }
    // A notice stops the whole program until it is read, whatever window is in front.
    RunBox(parent_, text, IconOf(icon), QMessageBox::Ok, true);
}

void QtView::AddProgressLine(const std::string& text) {
    // progress_ is a QPointer, so once the list is destroyed, lines are silently dropped.
    if (progress_) AppendProgressLine(progress_, text);
}

bool QtView::AskYesNo(const std::string& text) {
    return RunBox(parent_, text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                  topMost_) == QMessageBox::Yes;
}

void QtView::ShowErrorList(const std::filesystem::path& errorLog) {
    if (!EnsureGuiApplication()) return;
    ShowViewerOf(ViewerMode::ErrorList, errorLog, *this, topMost_, parent_);
}

bool QtView::RunPasswordPrompt(PasswordPrompt& prompt) {
    if (!EnsureGuiApplication()) return false;
    PasswordDialog dialog(prompt, parent_);
    if (topMost_) dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    // True only when Confirm accepted the dialog; Cancel, a refusal and no display all give false.
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace keelbox
