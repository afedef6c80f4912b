#pragma once
// The application object with the program-wide error handler: an exception that escapes any
// event handler is shown in an error box and written to the log as an error line, and the
// program goes on.

#include <QApplication>
#include <functional>

#include "client/main/terminal.h"

namespace wardbank {

class MessageService;

class WardbankApplication : public QApplication {
public:
    WardbankApplication(int& argc, char** argv);
    // Installs the handler (start-up step 12); before that escaping errors are only logged to
    // the standard error stream.
    void SetErrorHandler(std::function<void(const QString&)> handler) {
        handler_ = std::move(handler);
    }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    void Report(const QString& text);
    std::function<void(const QString&)> handler_;
    bool reporting_ = false;
};

// The handler of step 12: ErrorBox with the text, then an error log line with it.
std::function<void(const QString&)> MakeErrorHandler(MessageService& messages, LogWriter log);

}  // namespace wardbank
