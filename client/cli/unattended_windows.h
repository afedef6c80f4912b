#pragma once
// Answers the library's windows while a wardbank-cli command runs, so a scheduled run never
// waits for a person: message boxes are printed and answered (a question by its default
// button, or by the answer given on the command line), the transfer window is started when it
// waits for its start button and left to close by itself, and any other window (a result
// list, a notice, a password prompt) is printed and closed.

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <functional>
#include <optional>

#include "client/edi/library_progress.h"
#include "client/main/message_service.h"

class QWidget;

namespace wardbank::cli {

class UnattendedWindows : public QObject {
public:
    // print: where the windows' texts go. answer: the answer to a Yes/No question, when given.
    UnattendedWindows(std::function<void(const QString&)> print, std::optional<Answer> answer);
    ~UnattendedWindows() override;

private:
    void Poll();
    void Handle(QWidget* window);

    std::function<void(const QString&)> print_;
    std::optional<Answer> answer_;
    QTimer timer_;
    QSet<QWidget*> handled_;
    // Prints the transfer window's progress list, each line as it is added.
    LibraryProgress progress_;
};

}  // namespace wardbank::cli
