#pragma once
// A walk through a program's windows that takes a picture of each as the display shows it.
//
// Each stop opens its window the way a user does (a menu item, a button), waits until the
// window is on the screen and painted, takes the picture from the display (what a person
// sees, window frame included), visits the stops inside it, and closes it again. Opening may
// block in a modal loop; the walk runs from a timer, which every loop serves, so a stop inside
// a modal window is reached while the outer window waits.

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace wardbank::tour {

struct Stop {
    Stop() = default;
    Stop(QString file, QString title, std::function<void(QWidget*)> open,
         std::function<bool(QWidget*)> match = {}, std::function<void(QWidget*)> close = {},
         std::vector<Stop> inner = {})
        : file(std::move(file)),
          title(std::move(title)),
          open(std::move(open)),
          match(std::move(match)),
          close(std::move(close)),
          inner(std::move(inner)) {}

    QString file;   // picture file name without ".png", a plain name
    QString title;  // what the index page says under the picture
    // Opens the window; `from` is the window of the enclosing stop. May block in a modal loop.
    std::function<void(QWidget* from)> open;
    // Which new window is the one to picture; by default the first new top-level window. The
    // main window's work area counts as a window too (see WorkWindowOf).
    std::function<bool(QWidget* window)> match;
    // Closes it; by default a dialog is rejected and any other window closed.
    std::function<void(QWidget* window)> close;
    std::vector<Stop> inner;
    // When the window shows what the picture is for (a run has ended); by default once shown.
    std::function<bool(QWidget* window)> ready;
    // False for a round that only opens and closes the window again: no picture is taken.
    bool picture = true;
    // Closing this window opens the window of the next stop (a message read before a window).
    bool opensNext = false;
    // After closing: what is wrong with the state the closing left, or empty.
    std::function<QString()> closedCheck;
};

struct Picture {
    QString file;
    QString title;
    QString fault;  // empty when the window was pictured and shows more than one colour
};

// True when every pixel of the picture has the same colour (a window that never painted).
bool OneColour(const QImage& image);

// The new working window of an MDI main window appears inside it, not as a window of its own:
// the walk pictures the main window then. Given the main window and a test for the working
// window, makes the match for such a stop.
std::function<bool(QWidget*)> WorkWindowOf(QWidget* main, const char* className);

class WindowTour : public QObject {
    Q_OBJECT
public:
    // Pictures go into folder. A window that does not show within waitMs is a fault.
    WindowTour(QString folder, int waitMs = 10000);

    // Walks the stops, starting with the one whose window is already shown (root). Ends when
    // every stop was visited; finished() then carries the pictures.
    void Start(QWidget* root, const QString& rootFile, const QString& rootTitle,
               std::vector<Stop> stops);
    const std::vector<Picture>& Pictures() const { return pictures_; }
    // Writes index.html beside the pictures.
    bool WriteIndex(const QString& heading) const;

signals:
    void finished();

private:
    enum class Phase { Open, Wait, Settle, Inner, Close, Gone };
    struct Visit {
        explicit Visit(const Stop* stop) : stop(stop) {}
        const Stop* stop;
        QPointer<QWidget> window;  // the window pictured
        QPointer<QWidget> from;
        std::vector<QWidget*> before;  // the windows shown before it opened
        std::vector<std::pair<QPointer<QWidget>, QRect>> placed;  // and where they were
        Phase phase = Phase::Open;
        std::size_t next = 0;  // the next inner stop
        qint64 since = 0;      // when the phase began
        bool stacked = false;  // a working window: the picture is of its main window
        int looks = 0;         // pictures taken so far
        QPixmap shot;          // the last one
        QString fault;         // what is wrong with it
    };

    void Tick();
    void Step(Visit& visit);
    QWidget* NewWindow(const Visit& visit) const;
    // Takes the window's picture from the display; false when it shows one colour.
    bool Take(Visit& visit);
    // Writes the last picture taken.
    void Keep(const Visit& visit);
    void Fail(const Stop& stop, const QString& fault);
    void CloseStray(const Visit& visit);
    void CloseLeftOpen(const Visit& visit);
    void CheckNoneMoved(const Visit& visit);

    QString folder_;
    int waitMs_;
    QTimer timer_;
    bool busy_ = false;
    Stop rootStop_;
    std::vector<Stop> stops_;
    std::vector<Visit> stack_;
    std::vector<Picture> pictures_;
};

}  // namespace wardbank::tour
