// The program-wide error handler: an exception escaping an event handler is shown in an error
// box, written to the log as an error line, and the program goes on.

#include "client/main/application.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <stdexcept>

#include "client/log/log.h"
#include "client/main/scripted_messages.h"
#include "platform/clock/clock.h"
#include "test_support.h"

namespace {

using namespace wardbank;

class Thrower : public QObject {
public:
    int handled = 0;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("잘못된 자료입니다");
        if (e->type() == QEvent::User + 1) throw 42;
        if (e->type() == QEvent::User + 2) {
            ++handled;
            return true;
        }
        return QObject::event(e);
    }
};

WardbankApplication& App() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    // Left alive to the end: destroying it among the static objects at exit is
    // too late for the platform objects it owns.
    static auto* app = new WardbankApplication(argc, argv);
    return *app;
}

TEST(ErrorHandler, BoxedLoggedAndTheProgramGoesOn) {
    WardbankApplication& app = App();
    const QString folder = wbtest::FreshFolder("handler");
    ScriptedMessages messages;
    platform::clock::FixedClock clock({2026, 12, 5, 14, 3, 22});
    app.SetErrorHandler(MakeErrorHandler(
        messages, [&](const QString& m, bool error) { WriteLog(folder, clock, m, error); }));

    Thrower target;
    QEvent failing(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &failing));
    // Posted events fail inside the event loop the same way.
    QCoreApplication::postEvent(&target, new QEvent(QEvent::Type(QEvent::User + 1)));
    QCoreApplication::postEvent(&target, new QEvent(QEvent::Type(QEvent::User + 2)));
    QCoreApplication::processEvents();
    EXPECT_EQ(target.handled, 1);  // the event after the failing one still ran

    ASSERT_EQ(messages.boxes.size(), 2u);
    EXPECT_EQ(messages.boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("잘못된 자료입니다"));
    EXPECT_FALSE(messages.boxes[1].text.isEmpty());

    const QByteArray log = wbtest::ReadAll(folder + "202612.log");
    const QByteArray expected =
        QByteArray("05 14:03:22 \xbf\xa1\xb7\xaf ") +  // " 에러 " in CP949
        QByteArray("\xc0\xdf\xb8\xf8\xb5\xc8 \xc0\xda\xb7\xe1\xc0\xd4\xb4\xcf\xb4\xd9\r\n");
    EXPECT_TRUE(log.startsWith(expected)) << log.toHex().toStdString();
    app.SetErrorHandler({});
}

}  // namespace
