#pragma once
// Answers the library's modal windows the way a user at the screen would. A timer polls the
// visible top-level windows; each expected step waits for its window and acts on it. Clicks are
// queued rather than made inside the timer's slot: a click may run a whole transfer with its
// own nested windows, and the timer must keep firing inside those.

#include <QElapsedTimer>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QWidget;

namespace wbtest {

class UserDriver : public QObject {
public:
    using Match = std::function<bool(QWidget*)>;
    using Act = std::function<void(QWidget*)>;

    UserDriver();
    ~UserDriver() override;

    // The next expected window: the first visible top-level window that matches gets the act.
    // A window already acted on is matched again only with again set.
    UserDriver& Expect(std::string name, Match match, Act act, bool again = false);
    // A message box whose text contains part, answered with the button.
    UserDriver& AnswerBox(const QString& part, QMessageBox::StandardButton button);

    // Steps not reached yet, by name.
    std::vector<std::string> Pending() const;
    // Message boxes that no step expected; they were closed so the call could end.
    const std::vector<std::string>& UnexpectedBoxes() const { return unexpected_; }
    // Object names of every top-level window seen.
    bool Saw(const QString& objectName) const { return seen_.contains(objectName); }
    // True when no step was reached for a long time and the open windows were closed, so a
    // library that waits for something the test never does fails instead of hanging.
    bool GaveUp() const { return gaveUp_; }

private:
    struct Step {
        std::string name;
        Match match;
        Act act;
        bool again;
    };
    void Poll();
    bool Handled(QWidget* window) const;

    QTimer timer_;
    QElapsedTimer sinceProgress_;
    bool gaveUp_ = false;
    std::deque<Step> steps_;
    std::vector<QPointer<QWidget>> handled_;
    std::vector<std::string> unexpected_;
    QStringList seen_;
};

// Every expected window came, no unexpected box had to be closed and the driver never gave up.
void ExpectNoSurprises(const UserDriver& user);

// Clicks the button once control is back in the event loop.
void ClickLater(QAbstractButton* button);

// The window's button with that object name, or with that text when no object name matches.
QAbstractButton* ButtonOf(QWidget* window, const QString& nameOrText);

}  // namespace wbtest
