#include "client/main/application.h"

#include <cstdio>
#include <exception>

#include "client/main/message_service.h"
#include "platform/desktop/quiet_messages.h"
#include "platform/desktop/translations.h"

namespace wardbank {

WardbankApplication::WardbankApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Drawn off screen (unattended runs), the platform's warnings are noise in the output.
    platform::desktop::InstallQuietQtMessages();
    platform::desktop::InstallKoreanTranslations(*this);
}

bool WardbankApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        Report(QString::fromUtf8(e.what()));
    } catch (...) {
        Report(QStringLiteral("알 수 없는 오류가 발생했습니다."));
    }
    return false;
}

void WardbankApplication::Report(const QString& text) {
    // An error raised while the error box itself is up is written out, not boxed again.
    if (!handler_ || reporting_) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return;
    }
    reporting_ = true;
    try {
        handler_(text);
    } catch (...) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
    reporting_ = false;
}

std::function<void(const QString&)> MakeErrorHandler(MessageService& messages, LogWriter log) {
    return [&messages, log = std::move(log)](const QString& text) {
        messages.ErrorBox(text);
        if (log) log(text, true);
    };
}

}  // namespace wardbank
