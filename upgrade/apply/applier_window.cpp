/*
 * Implements ApplierView as a small Qt window: status text in a label, progress in a bar from 0 to
 * 100, messages through ShowMessage, and an About box on the right-click menu.
 */
#include "upgrade/apply/applier_window.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cstdio>

namespace patchapply {

void ShowMessage(QWidget* parent, const QString& text) {
    // With the variable set, the message goes to standard error and the call returns at once, so
    // an unattended run never blocks on a modal box.
    if (qEnvironmentVariableIsSet("WARDBANK_AUTOQUIT_MS")) {
        std::fprintf(stderr, "[patchapply] %s\n", text.toUtf8().constData());
        return;
    }
    QMessageBox::information(parent, QStringLiteral("Patchapply"), text);
}

ApplierWindow::ApplierWindow(QWidget* parent)
    : QWidget(parent), progress_(new QProgressBar(this)), status_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("자동 업그레이드 설치"));
    setObjectName(QStringLiteral("ApplierWindow"));
    // The object names let each widget be found by name with findChild.
    progress_->setObjectName(QStringLiteral("ProgressBar"));
    status_->setObjectName(QStringLiteral("lblStatus"));
    progress_->setRange(0, 100);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(progress_);
    resize(360, 80);
    auto* about = new QAction(QStringLiteral("Patchapply 정보(&A)..."), this);
    about->setObjectName(QStringLiteral("actAbout"));
    connect(about, &QAction::triggered, this, &ApplierWindow::ShowAbout);
    addAction(about);
    // Shows the window's actions, here only About, as its context menu.
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void ApplierWindow::SetProgress(int percent) {
    progress_->setValue(percent);
}

void ApplierWindow::SetStatus(const std::string& text) {
    status_->setText(QString::fromStdString(text));
    // Processes pending events so the new text is painted at once rather than only when control
    // returns to the event loop.
    QCoreApplication::processEvents();
}

void ApplierWindow::Message(const std::string& text) {
    ShowMessage(this, QString::fromStdString(text));
}

void ApplierWindow::ShowAbout() {
    QMessageBox::about(this, QStringLiteral("Patchapply 정보"),
                       QStringLiteral("Patchapply\n내려받은 프로그램 파일을 설치합니다."));
}

}  // namespace patchapply
