// The password prompt window on the offscreen platform: OK submits the typed text, wrong
// tries show the prompt's messages and the fourth closes it.

#include "keelbox/frame/password_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "keelbox/frame/qt_application.h"

namespace keelbox {
namespace {

// Answers every message box that opens with OK and remembers its text.
class BoxCloser {
public:
    // A 5 ms timer polls for an active modal message box, records its text and accepts it. It
    // fires only while a Qt event loop runs, such as the loop of the box itself, so tests can open
    // modal boxes without a user.
    BoxCloser() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.push_back(box->text().toStdString());
                box->accept();
            }
        });
        timer_.start(5);
    }
    std::vector<std::string> texts;

private:
    QTimer timer_;
};

// A wrong password shows one message, clears the field and leaves the dialog rejected. The stored
// password then accepts it.
TEST(PasswordDialogTest, ConfirmsOnlyTheStoredPassword) {
    ASSERT_TRUE(EnsureGuiApplication());
    PasswordPrompt prompt("user001", "secret");
    PasswordDialog dialog(prompt);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "사용자 암호 입력");
    auto* loginId = dialog.findChild<QLineEdit*>("loginId");
    ASSERT_NE(loginId, nullptr);
    EXPECT_TRUE(loginId->isReadOnly());
    EXPECT_EQ(loginId->text().toStdString(), "user001");
    EXPECT_EQ(dialog.PasswordEdit()->echoMode(), QLineEdit::Password);

    BoxCloser closer;
    dialog.PasswordEdit()->setText("wrong");
    dialog.Confirm();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.PasswordEdit()->text().isEmpty());
    dialog.PasswordEdit()->setText("secret");
    dialog.Confirm();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(closer.texts, std::vector<std::string>{"암호가 잘못되었습니다. 다시 입력하십시오"});
}

TEST(PasswordDialogTest, FourthWrongTryCloses) {
    ASSERT_TRUE(EnsureGuiApplication());
    PasswordPrompt prompt("user001", "secret");
    PasswordDialog dialog(prompt);
    BoxCloser closer;
    // The zero-delay shot runs only once exec has started the dialog's event loop, so the dialog
    // is visible when the tries begin. The loop stops as soon as the dialog closes. The first
    // three tries show the retry message; the fourth shows the limit message and rejects.
    QTimer::singleShot(0, [&] {
        for (int i = 0; i < 4 && dialog.isVisible(); ++i) {
            dialog.PasswordEdit()->setText("nope");
            dialog.Confirm();
        }
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    ASSERT_EQ(closer.texts.size(), 4u);
    EXPECT_EQ(closer.texts.back(), "암호입력횟수를 초과하여 종료합니다.");
}

}  // namespace
}  // namespace keelbox
