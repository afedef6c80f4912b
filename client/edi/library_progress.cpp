#include "client/edi/library_progress.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QListWidget>

namespace wardbank {

namespace {

constexpr int kPollMs = 50;

}  // namespace

LibraryProgress::LibraryProgress(std::function<void(const QString&)> line)
    : line_(std::move(line)) {
    // The library's windows are shown inside its call, whose event loop keeps this running.
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start(kPollMs);
}

void LibraryProgress::Poll() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->objectName() == QLatin1String("TransferDialog"))
            Follow(window);
}

void LibraryProgress::Follow(QWidget* transferWindow) {
    if (window_ == transferWindow) return;
    window_ = transferWindow;
    told_ = 0;
    auto* list = transferWindow->findChild<QListWidget*>(QStringLiteral("progressList"));
    if (!list) return;
    // Each line as it is added: a poll could miss the last lines of a window that closes
    // between two polls, and those are the ones that say how the transfer ended.
    const auto tellNew = [this, list] {
        for (; told_ < list->count(); ++told_)
            line_(list->item(told_)->text());
    };
    tellNew();
    connect(list->model(), &QAbstractItemModel::rowsInserted, this, tellNew);
}

}  // namespace wardbank
