/*
 * Keeps a command-line run from blocking on the library's windows. A timer started in the
 * constructor calls Poll every kPollMs milliseconds, Poll passes each visible top-level widget to
 * Handle, and Handle picks an action by object name or widget type. The handled_ set records each
 * window already acted on, so a box or dialog that stays visible until its queued click or reject
 * runs is answered only once. Clicks and rejects are queued, so they run from the event loop after
 * Poll has returned.
 */
#include "client/cli/unattended_windows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

namespace wardbank::cli {

namespace {

// How often the open windows are looked at; only windows wait on it, never data.
constexpr int kPollMs = 50;

// Queued, the click runs after the current poll returns, not in the middle of the walk over the
// windows.
void ClickLater(QAbstractButton* button) {
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

// Every text a window shows: labels, list lines and table cells.
QStringList TextsOf(QWidget* window) {
    // Only visible labels with non-blank text are taken. List lines are taken as they are, even
    // when blank.
    QStringList texts;
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().trimmed().isEmpty()) texts << label->text();
    for (QListWidget* list : window->findChildren<QListWidget*>())
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
    // Each table row becomes one line of its cells, with an absent item counting as an empty cell.
    for (QTableWidget* table : window->findChildren<QTableWidget*>())
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c)
                cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
            // A row whose cells are all blank is skipped. Otherwise cells "A", "" and "B" give the
            // line "A |  | B".
            if (!cells.join(QString()).trimmed().isEmpty())
                texts << cells.join(QStringLiteral(" | "));
        }
    return texts;
}

}  // namespace

// progress_ hands its lines to print_ with a tag in front; the lambda reads print_ only when a
// line arrives.
UnattendedWindows::UnattendedWindows(std::function<void(const QString&)> print,
                                     std::optional<Answer> answer)
    : print_(std::move(print)),
      answer_(answer),
      progress_([this](const QString& line) { print_(QStringLiteral("[진행] ") + line); }) {
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    // Polling starts at once and lasts as long as the object, since the timer is a member.
    timer_.start(kPollMs);
}

UnattendedWindows::~UnattendedWindows() = default;

void UnattendedWindows::Poll() {
    // topLevelWidgets also lists hidden windows, so only the visible ones are handled. A window
    // that opens and closes between two ticks is never seen.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) Handle(window);
}

void UnattendedWindows::Handle(QWidget* window) {
    const QString name = window->objectName();
    // Checked before handled_, so this dialog is looked at on every tick until its start button is
    // visible and enabled. It is then marked and clicked only once.
    if (name == QLatin1String("TransferDialog")) {
        // A receive with conditions waits for its start button: the default conditions serve.
        auto* start = window->findChild<QPushButton*>(QStringLiteral("start"));
        if (start && start->isVisible() && start->isEnabled() && !handled_.contains(window)) {
            handled_.insert(window);
            ClickLater(start);
        }
        return;
    }
    // Not marked, printed or closed, so it is left to close by itself.
    if (name == QLatin1String("FileTransferWindow")) return;
    if (handled_.contains(window)) return;
    // The box's text is printed once. The choice is the default button, replaced by the Yes or No
    // button when an answer was given and the box has that button. Failing that it is the first
    // button, and a box with no buttons at all is rejected.
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
        handled_.insert(window);
        print_(QStringLiteral("[메시지] ") + box->text());
        QAbstractButton* choice = box->defaultButton();
        if (answer_) {
            if (QAbstractButton* b =
                    box->button(*answer_ == Answer::Yes ? QMessageBox::Yes : QMessageBox::No))
                choice = b;
        }
        if (!choice && !box->buttons().isEmpty()) choice = box->buttons().first();
        if (choice) {
            ClickLater(choice);
        } else {
            QMetaObject::invokeMethod(box, &QDialog::reject, Qt::QueuedConnection);
        }
        return;
    }
    // Any other dialog is printed by title and texts and then rejected. A top-level widget that is
    // neither a message box nor a dialog is never marked and is looked at again on every tick.
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        handled_.insert(window);
        // A window that would wait for a person: its content is printed, and it is closed.
        print_(QStringLiteral("[창] ") + dialog->windowTitle());
        for (const QString& text : TextsOf(dialog))
            print_(QStringLiteral("    ") + text);
        QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    }
}

}  // namespace wardbank::cli
