#include "tools/screens/window_tour.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace wardbank::tour {

namespace {

constexpr int kTickMs = 40;
// After a window is exposed the window manager still places and decorates it and the first
// paint may still be on its way; the picture waits this long for a quiet display.
constexpr int kSettleMs = 400;
// How often a picture is taken again while the display shows one colour.
constexpr int kLooks = 10;

qint64 Now() {
    return QDateTime::currentMSecsSinceEpoch();
}

std::vector<QWidget*> ShownWindows() {
    std::vector<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Windows a user opens; tool tips, menus and pop-ups come and go by themselves.
        const Qt::WindowType type = w->windowType();
        if (type != Qt::Window && type != Qt::Dialog) continue;
        if (w->isVisible() && w->windowHandle()) shown.push_back(w);
    }
    return shown;
}

// Where the window is on the screen, its frame included. The frame's size comes from the
// window manager; until Qt has read it right it may give a frame smaller than the window,
// and then the window alone is taken.
QRect OnScreen(const QWidget* w) {
    const QRect frame = w->frameGeometry();
    return frame.contains(w->geometry()) ? frame : w->geometry();
}

bool Contains(const std::vector<QWidget*>& list, const QWidget* w) {
    return std::find(list.begin(), list.end(), w) != list.end();
}

void CloseWindow(QWidget* window) {
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}

QString Escaped(const QString& text) {
    return text.toHtmlEscaped();
}

}  // namespace

bool OneColour(const QImage& image) {
    if (image.isNull()) return true;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRgb first = rgb.pixel(0, 0);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (line[x] != first) return false;
    }
    return true;
}

std::function<bool(QWidget*)> WorkWindowOf(QWidget* main, const char* className) {
    return [main, className](QWidget* window) {
        if (window != main) return false;
        for (QWidget* w : main->findChildren<QWidget*>())
            if (w->inherits(className) && w->isVisible()) return true;
        return false;
    };
}

WindowTour::WindowTour(QString folder, int waitMs) : folder_(std::move(folder)), waitMs_(waitMs) {
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &WindowTour::Tick);
}

void WindowTour::Start(QWidget* root, const QString& rootFile, const QString& rootTitle,
                       std::vector<Stop> stops) {
    stops_ = std::move(stops);
    rootStop_ = Stop(rootFile, rootTitle, {});
    rootStop_.inner = stops_;
    Visit visit(&rootStop_);
    visit.window = root;
    visit.phase = Phase::Wait;
    visit.since = Now();
    stack_.push_back(std::move(visit));
    timer_.start();
}

void WindowTour::Tick() {
    // A stop's opener may run a modal loop that serves this timer again: one step at a time.
    if (busy_) return;
    busy_ = true;
    if (stack_.empty()) {
        timer_.stop();
        busy_ = false;
        emit finished();
        return;
    }
    Step(stack_.back());
    busy_ = false;
}

QWidget* WindowTour::NewWindow(const Visit& visit) const {
    const Stop& stop = *visit.stop;
    const std::vector<QWidget*> shown = ShownWindows();
    for (QWidget* w : shown)
        if (!Contains(visit.before, w) && (!stop.match || stop.match(w))) return w;
    if (stop.match)
        for (QWidget* w : shown)
            if (stop.match(w)) return w;
    return nullptr;
}

void WindowTour::Step(Visit& visit) {
    const Stop& stop = *visit.stop;
    switch (visit.phase) {
        case Phase::Open: {
            visit.before = ShownWindows();
            for (QWidget* w : visit.before)
                visit.placed.emplace_back(w, w->geometry());
            visit.phase = Phase::Wait;
            visit.since = Now();
            // Later, from the event loop: the opener may block until its window closes.
            QTimer::singleShot(0, this, [open = stop.open, from = visit.from] {
                if (open) open(from);
            });
            return;
        }
        case Phase::Wait: {
            if (!visit.window) visit.window = NewWindow(visit);
            QWidget* w = visit.window;
            if (w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed() &&
                (!stop.ready || stop.ready(w))) {
                visit.stacked = Contains(visit.before, w);
                visit.phase = Phase::Settle;
                visit.since = Now();
                return;
            }
            // A box nobody asked for tells what went wrong; it is the fault, and it goes.
            for (QWidget* shown : ShownWindows()) {
                auto* box = qobject_cast<QMessageBox*>(shown);
                if (box && !Contains(visit.before, shown) && w != shown) {
                    const QString text = box->text();
                    box->reject();
                    Fail(stop, QStringLiteral("unexpected message: %1").arg(text));
                    visit.phase = Phase::Gone;
                    visit.window = nullptr;
                    return;
                }
            }
            if (Now() - visit.since > waitMs_) {
                QStringList shown;
                for (QWidget* w : ShownWindows())
                    shown << QStringLiteral("%1 \"%2\"")
                                 .arg(QString::fromLatin1(w->metaObject()->className()),
                                      w->windowTitle());
                Fail(stop, QStringLiteral("the window did not open (shown: %1)")
                               .arg(shown.join(QStringLiteral(", "))));
                CloseStray(visit);
                stack_.pop_back();
            }
            return;
        }
        case Phase::Settle:
            if (!visit.window) {
                Fail(stop, QStringLiteral("the window closed by itself"));
                stack_.pop_back();
                return;
            }
            if (Now() - visit.since < kSettleMs) return;
            // A display that still shows one colour where the window paints has not caught
            // up yet (the window manager maps and decorates it first): look again later.
            if (stop.picture && !Take(visit) && ++visit.looks < kLooks) {
                visit.since = Now();
                return;
            }
            if (stop.picture) Keep(visit);
            visit.phase = Phase::Inner;
            return;
        case Phase::Inner:
            if (visit.next < stop.inner.size()) {
                Visit inner(&stop.inner[visit.next++]);
                inner.from = visit.window;
                inner.since = Now();
                stack_.push_back(std::move(inner));  // invalidates visit
                return;
            }
            visit.phase = Phase::Close;
            return;
        case Phase::Close:
            // The first window stays: the walk ends with it.
            if (stack_.size() == 1) {
                stack_.pop_back();
                return;
            }
            if (visit.window) {
                if (stop.close)
                    stop.close(visit.window);
                else
                    CloseWindow(visit.window);
            }
            visit.phase = Phase::Gone;
            visit.since = Now();
            return;
        case Phase::Gone: {
            QWidget* w = visit.window;
            // A stop that pictures its enclosing window again (after a run in it) leaves it.
            const bool gone = !w || !w->isVisible() || w == visit.from ||
                              (visit.stacked && stop.match && !stop.match(w));
            if (gone) {
                // The window manager may still be placing the windows the closing touched.
                if (Now() - visit.since < kSettleMs) return;
                CheckNoneMoved(visit);
                // Back at the first window, nothing the stop opened may stay.
                if (stack_.size() == 2 && !stop.opensNext) CloseLeftOpen(visit);
                if (stop.closedCheck)
                    if (const QString fault = stop.closedCheck(); !fault.isEmpty())
                        Fail(stop, fault);
                stack_.pop_back();
            } else if (Now() - visit.since > waitMs_) {
                Fail(stop, QStringLiteral("the window did not close"));
                stack_.pop_back();
            }
            return;
        }
    }
}

bool WindowTour::Take(Visit& visit) {
    QWidget* w = visit.window;
    w->raise();
    w->activateWindow();
    w->repaint();
    QGuiApplication::sync();
    QApplication::processEvents();
    const QRect frame = OnScreen(w);
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    visit.shot = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    visit.fault.clear();
    if (OneColour(visit.shot.toImage())) {
        // Tell a window that paints nothing from a display that shows nothing.
        visit.fault = OneColour(w->grab().toImage())
                          ? QStringLiteral("one colour: the window paints nothing")
                          : QStringLiteral(
                                "one colour on the display: %5 at %1,%2 %3x%4, "
                                "though the window paints")
                                .arg(frame.x())
                                .arg(frame.y())
                                .arg(frame.width())
                                .arg(frame.height())
                                .arg(QString::fromLatin1(w->metaObject()->className()));
    }
    return visit.fault.isEmpty();
}

void WindowTour::Keep(const Visit& visit) {
    const QString path = QDir(folder_).filePath(visit.stop->file + QStringLiteral(".png"));
    Picture picture{visit.stop->file, visit.stop->title, visit.fault};
    if (!visit.shot.save(path, "PNG")) picture.fault = QStringLiteral("cannot write %1").arg(path);
    pictures_.push_back(picture);
}

void WindowTour::Fail(const Stop& stop, const QString& fault) {
    pictures_.push_back({stop.file, stop.title, fault});
}

// Opening and closing a window leaves the others where the user put them.
void WindowTour::CheckNoneMoved(const Visit& visit) {
    for (const auto& [w, was] : visit.placed) {
        if (!w || !w->isVisible() || w->geometry().topLeft() == was.topLeft()) continue;
        const QPoint by = w->geometry().topLeft() - was.topLeft();
        Fail(*visit.stop, QStringLiteral("\"%1\" moved by %2,%3 while this window was open")
                              .arg(w->windowTitle())
                              .arg(by.x())
                              .arg(by.y()));
    }
}

void WindowTour::CloseLeftOpen(const Visit& visit) {
    for (QWidget* w : ShownWindows()) {
        if (w == stack_.front().window) continue;
        Fail(*visit.stop, QStringLiteral("\"%1\" stayed open").arg(w->windowTitle()));
        CloseWindow(w);
    }
}

void WindowTour::CloseStray(const Visit& visit) {
    for (QWidget* w : ShownWindows())
        if (!Contains(visit.before, w)) CloseWindow(w);
}

bool WindowTour::WriteIndex(const QString& heading) const {
    QString html = QStringLiteral(
                       "<!doctype html>\n<html lang=\"ko\"><head><meta charset=\"utf-8\">"
                       "<title>%1</title><style>"
                       "body{font-family:sans-serif;background:#eee}"
                       "main{display:flex;flex-wrap:wrap;gap:16px}"
                       "figure{background:#fff;margin:0;padding:8px;max-width:48%}"
                       "img{max-width:100%;border:1px solid #999}"
                       ".fault{color:#b00;font-weight:bold}"
                       "</style></head><body><h1>%1</h1><main>\n")
                       .arg(Escaped(heading));
    for (const Picture& p : pictures_) {
        html += QStringLiteral("<figure>");
        if (QFile::exists(QDir(folder_).filePath(p.file + QStringLiteral(".png"))))
            html += QStringLiteral("<a href=\"%1.png\"><img src=\"%1.png\" alt=\"%2\"></a>")
                        .arg(p.file, Escaped(p.title));
        html += QStringLiteral("<figcaption>%1 <code>%2.png</code>").arg(Escaped(p.title), p.file);
        if (!p.fault.isEmpty())
            html += QStringLiteral("<div class=\"fault\">%1</div>").arg(Escaped(p.fault));
        html += QStringLiteral("</figcaption></figure>\n");
    }
    html += QStringLiteral("</main></body></html>\n");
    QFile file(QDir(folder_).filePath(QStringLiteral("index.html")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(html.toUtf8()) >= 0 && file.flush();
}

}  // namespace wardbank::tour
