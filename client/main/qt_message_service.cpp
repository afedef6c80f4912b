/*
 * Answers the message service's hooks with real windows: a QMessageBox, a TfrmUserInput dialog and
 * a single TfrmWaitMsg held through a QPointer. Because of the QPointer, a deleted wait window
 * reads as null, and the next RenderWait builds a new one. The wait window's 취 소 button calls
 * onCancel, which the service wires to RequestWaitCancel. Queued answers and scripted entries are
 * handled in ShowBox and RunPrompt before any window is built. DisplayText turns the line breaks
 * of box and wait texts into single newlines.
 */
#include "client/main/qt_message_service.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "client/main/app_title.h"
#include "client/main/pictures.h"

namespace wardbank {

QString DisplayText(const QString& text) {
    QString out = text;
    // CRLF goes first so it becomes one break: "a\r\nb" gives "a\nb", whereas replacing lone CRs
    // first would give "a\n\nb".
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

// ---- TfrmWaitMsg ----

TfrmWaitMsg::TfrmWaitMsg(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmWaitMsg"));
    setWindowTitle(AppTitle());
    // Render's absolute geometries assume this fixed size.
    setFixedSize(301, 63);
    setFont(KoreanFont());
    // The children are placed by absolute geometry; the window has no layout.
    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("imgIcon"));
    icon_->setPixmap(AppIconPixmap(32));
    icon_->setGeometry(12, 15, 32, 32);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("lblMessage"));
    message_->setWordWrap(true);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("pgbProgress"));
    bar_->setTextVisible(false);
    bar_->setGeometry(56, 38, 203, 12);
    counter_ = new QLabel(this);
    counter_->setObjectName(QStringLiteral("lblCounter"));
    counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    counter_->setGeometry(222, 4, 75, 16);
    cancel_ = new QPushButton(QStringLiteral("취 소"), this);
    cancel_->setObjectName(QStringLiteral("btnCancel"));
    cancel_->setGeometry(232, 34, 60, 22);
    cancel_->setVisible(false);
    // While onCancel is empty, a press does nothing.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (onCancel) onCancel();
    });
}

void TfrmWaitMsg::Render(const WaitState& state) {
    message_->setText(DisplayText(state.message));
    if (state.progress) {
        message_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        message_->setGeometry(56, 18, 203, 18);
        // The upper bound is never below the minimum: minimum 5 with maximum 0 gives the range 5
        // to 5.
        bar_->setRange(state.minimum, qMax(state.minimum, state.maximum));
        bar_->setValue(state.position);
        counter_->setText(state.CounterText());
    } else {
        message_->setAlignment(Qt::AlignCenter);
        message_->setGeometry(56, 25, 203, 18);
    }
    // A cancellable wait keeps the right end for its button.
    const int width = state.cancellable ? 170 : 203;
    bar_->setGeometry(56, 38, width, 12);
    // Only the width changes; the x and y set above stay, and a message without a bar is narrowed
    // as well.
    message_->setGeometry(message_->x(), message_->y(), width, message_->height());
    bar_->setVisible(state.progress);
    counter_->setVisible(state.progress);
    cancel_->setVisible(state.cancellable);
    // Visibility is set last, so a window that becomes visible already shows the new contents.
    setVisible(state.visible);
}

void TfrmWaitMsg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The window has no frame, so a two-line bevel is drawn: dark outside, light inside.
    p.fillRect(rect(), palette().window());
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}

// Every point of the window acts as its caption: pressing and moving drags it.
void TfrmWaitMsg::mousePressEvent(QMouseEvent* event) {
    // The offset from the frame's top-left is stored so that moving keeps the pressed point under
    // the cursor.
    drag_offset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TfrmWaitMsg::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - drag_offset_);
}

// ---- TfrmUserInput ----

TfrmUserInput::TfrmUserInput(const QString& caption, const QString& label, bool masked,
                             std::function<EntryVerdict(const QString&)> check, QWidget* parent)
    : QDialog(parent), check_(std::move(check)) {
    setObjectName(QStringLiteral("frmUserInput"));
    setWindowTitle(caption);
    setFont(KoreanFont());
    auto* labelWidget = new QLabel(label, this);
    labelWidget->setObjectName(QStringLiteral("lblInput"));
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("edtInput"));
    if (masked) edit_->setEchoMode(QLineEdit::Password);
    // Korean entry stays possible in the field.
    edit_->setAttribute(Qt::WA_InputMethodEnabled, true);
    auto* ok = new QPushButton(QStringLiteral("확 인"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    // As the default button, OK is also chosen by Enter, which runs OkClicked.
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("취 소"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* row = new QHBoxLayout;
    row->addWidget(labelWidget);
    row->addWidget(edit_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TfrmUserInput::OkClicked);
    // Cancel rejects without calling check.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmUserInput::Entry() const {
    return edit_->text();
}
void TfrmUserInput::SetEntry(const QString& text) {
    edit_->setText(text);
}

void TfrmUserInput::OkClicked() {
    // Every OK runs check; the dialog closes only on Accept or Refuse.
    switch (check_(edit_->text())) {
        case EntryVerdict::Accept:
            accept();
            break;
        case EntryVerdict::Refuse:
            reject();
            break;
        case EntryVerdict::Retry:
            edit_->setFocus();
            edit_->selectAll();
            break;
    }
}

// ---- QtMessageService ----

QtMessageService::~QtMessageService() {
    // The window's parent may already have deleted it; the QPointer then reads null, and deleting
    // null does nothing.
    delete wait_window_.data();
}

Answer QtMessageService::ShowBox(BoxKind kind, const QString& caption, const QString& text,
                                 const ButtonSet& buttons) {
    // The text is stored before the queued-answer check, so LastText also covers boxes that were
    // answered without showing.
    last_text_ = text;
    // A queued answer is returned as is, even when the box does not offer it.
    if (!next_answers_.empty()) {
        const Answer a = next_answers_.front();
        next_answers_.pop_front();
        return a;
    }
    QMessageBox box(owner_);
    box.setWindowTitle(caption);
    box.setText(DisplayText(text));
    box.setFont(KoreanFont());
    box.setIcon(kind == BoxKind::Information ? QMessageBox::Information
                : kind == BoxKind::Error     ? QMessageBox::Critical
                                             : QMessageBox::Question);
    auto standard = [](Answer a) {
        switch (a) {
            case Answer::Ok:
                return QMessageBox::Ok;
            case Answer::Cancel:
                return QMessageBox::Cancel;
            case Answer::Yes:
                return QMessageBox::Yes;
            case Answer::No:
                return QMessageBox::No;
        }
        // Reached only for a value outside the listed enumerators.
        return QMessageBox::Ok;
    };
    for (Answer a : buttons.buttons)
        box.addButton(standard(a));
    box.setDefaultButton(standard(buttons.defaultButton));
    // Esc chooses Cancel or No when offered, else the default.
    box.setEscapeButton(box.button(QMessageBox::Cancel) ? box.button(QMessageBox::Cancel)
                        : box.button(QMessageBox::No)   ? box.button(QMessageBox::No)
                                                        : box.defaultButton());
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (Answer a : buttons.buttons)
        if (clicked == box.button(standard(a))) return a;
    // When no offered button matches, a lone-OK box gives Ok and any other gives Cancel, which
    // AskYesNo reads as not Yes.
    return buttons.defaultButton == Answer::Ok && buttons.buttons.size() == 1 ? Answer::Ok
                                                                              : Answer::Cancel;
}

bool QtMessageService::RunPrompt(const PromptRequest& request, QString& entry,
                                 const std::function<EntryVerdict(const QString&)>& check) {
    // Each scripted entry goes through check as if confirmed with OK; Retry moves on to the next
    // entry.
    if (prompt_scripted_) {
        // Entries typed and confirmed in turn; the script running out counts as Cancel.
        while (!next_entries_.empty()) {
            std::optional<QString> next = next_entries_.front();
            next_entries_.pop_front();
            if (!next) break;
            entry = *next;
            const EntryVerdict v = check(entry);
            if (v == EntryVerdict::Accept) {
                // A script serves one prompt only: it is cleared on every exit, so the following
                // prompt shows the dialog.
                next_entries_.clear();
                prompt_scripted_ = false;
                return true;
            }
            if (v == EntryVerdict::Refuse) break;
        }
        next_entries_.clear();
        prompt_scripted_ = false;
        return false;
    }
    TfrmUserInput dialog(request.caption, request.label, request.masked, check, owner_);
    dialog.SetEntry(entry);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // The entry is handed back even on Cancel; PromptText then discards it.
    entry = dialog.Entry();
    return ok;
}

void QtMessageService::RenderWait(const WaitState& state, bool created) {
    if (!wait_window_) {
        // Work run from a modal window waits above that window: a window the modal one does
        // not own takes no input while it is up, and 취 소 could not be pressed.
        QWidget* modal = QApplication::activeModalWidget();
        wait_window_ = new TfrmWaitMsg(modal ? modal : owner_);
        wait_window_->onCancel = [this] { RequestWaitCancel(); };
    }
    // The window is centred only when first created, so a window the user dragged keeps its place
    // on later renders.
    if (created) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect r = wait_window_->frameGeometry();
            // The available geometry leaves out areas such as the taskbar.
            r.moveCenter(screen->availableGeometry().center());
            wait_window_->move(r.topLeft());
        }
    }
    wait_window_->Render(state);
}

void QtMessageService::DestroyWait() {
    // The QPointer becomes null, so the next RenderWait builds a new window above whatever window
    // is modal at that time.
    delete wait_window_.data();
}

void QtMessageService::ProcessPendingEvents() {
    QCoreApplication::processEvents();
}

void QtMessageService::RestoreCursor() {
    // Each setOverrideCursor call stacks one cursor, so the loop pops them all.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

}  // namespace wardbank
