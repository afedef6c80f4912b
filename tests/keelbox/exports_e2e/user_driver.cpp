/*
 * Drives the library's windows like a user. A 20 ms timer calls Poll, which scans the visible
 * top-level windows and gives the first one matching the front step to that step's act. Any
 * message box that no step matches is clicked away. Windows already acted on are remembered
 * through guarded pointers, so a window is matched twice only when the step allows it. When no
 * step advances for a minute, the driver rejects every visible dialog and records that it gave up.
 */
#include "tests/keelbox/exports_e2e/user_driver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <algorithm>

namespace wbtest {
namespace {

// 60000 ms: a minute without a step being reached before the driver gives up.
constexpr qint64 kPatienceMs = 60000;

}  // namespace

UserDriver::UserDriver() {
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
    sinceProgress_.start();
}

UserDriver::~UserDriver() {
    timer_.stop();
}

UserDriver& UserDriver::Expect(std::string name, Match match, Act act, bool again) {
    steps_.push_back(Step{std::move(name), std::move(match), std::move(act), again});
    return *this;
}

UserDriver& UserDriver::AnswerBox(const QString& part, QMessageBox::StandardButton button) {
    return Expect(
        "box " + part.toStdString(),
        [part](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            return box != nullptr && box->text().contains(part);
        },
        [button](QWidget* w) { ClickLater(static_cast<QMessageBox*>(w)->button(button)); });
}

std::vector<std::string> UserDriver::Pending() const {
    std::vector<std::string> names;
    for (const Step& step : steps_)
        names.push_back(step.name);
    return names;
}

bool UserDriver::Handled(QWidget* window) const {
    return std::any_of(handled_.begin(), handled_.end(),
                       [window](const QPointer<QWidget>& p) { return p.data() == window; });
}

void UserDriver::Poll() {
    if (!steps_.empty() && sinceProgress_.elapsed() > kPatienceMs) {
        gaveUp_ = true;
        // Restarting the clock means the dialogs are rejected at most once a minute, not on every
        // tick.
        sinceProgress_.restart();
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
                QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        return;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        if (!window->objectName().isEmpty() && !seen_.contains(window->objectName()))
            seen_ << window->objectName();
        const bool handled = Handled(window);
        // Only the front step is tried, so steps must be queued in the order their windows open.
        if (!steps_.empty() && (!handled || steps_.front().again) && steps_.front().match(window)) {
            Step step = std::move(steps_.front());
            steps_.pop_front();
            // A QPointer turns null when its window is deleted, so a new window at a reused
            // address is not taken as already handled.
            if (!handled) handled_.emplace_back(window);
            sinceProgress_.restart();
            step.act(window);
            // One action per tick. The next poll looks at the windows again after the queued
            // click.
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(window);
        if (box != nullptr && !handled) {
            // Nobody expected this box: note it and get it out of the way.
            unexpected_.push_back(box->text().toStdString());
            handled_.emplace_back(window);
            QAbstractButton* button = box->escapeButton();
            // The escape button is preferred, then the first button. A box with no buttons is
            // recorded but stays open.
            if (button == nullptr && !box->buttons().isEmpty()) button = box->buttons().first();
            if (button != nullptr) ClickLater(button);
            return;
        }
    }
}

void ClickLater(QAbstractButton* button) {
    // A queued click runs from the event loop, so the act returns before the click starts any
    // nested window.
    if (button != nullptr) QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
}

QAbstractButton* ButtonOf(QWidget* window, const QString& nameOrText) {
    if (auto* named = window->findChild<QAbstractButton*>(nameOrText)) return named;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->text() == nameOrText) return button;
    return nullptr;
}

void ExpectNoSurprises(const UserDriver& user) {
    // The streamed message is built only when the check fails, so front() is read only on a
    // non-empty list.
    EXPECT_TRUE(user.Pending().empty()) << "not reached: " << user.Pending().front();
    EXPECT_TRUE(user.UnexpectedBoxes().empty()) << user.UnexpectedBoxes().front();
    EXPECT_FALSE(user.GaveUp());
}

}  // namespace wbtest
