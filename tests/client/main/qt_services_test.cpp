// The Qt message service: its next-answer hooks, the input prompt's retry, and the wait
// window's drawing of the shared state.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "client/main/qt_message_service.h"
#include "client/main/startup.h"
#include "test_support.h"

namespace {

using namespace wardbank;

// SetNextAnswer supplies the answer for the next box, so no dialog has to be clicked. The answer
// comes back as given and the box's text is kept in LastText.
TEST(QtMessageService, NextAnswerHookAnswersWithoutABox) {
    wbtest::App();
    QtMessageService m;
    m.SetNextAnswer(Answer::Ok);
    EXPECT_EQ(m.AskOkCancel(DuplicateInstanceText()), Answer::Ok);
    EXPECT_EQ(m.LastText(), DuplicateInstanceText());
    m.SetNextAnswer(Answer::No);
    // The hooked No overrides the default of true that is passed in.
    EXPECT_FALSE(m.AskYesNo(QStringLiteral("q"), true));
    m.SetNextAnswer(Answer::Ok);
    // An InfoBox also consumes a hooked answer and records its text.
    m.InfoBox(QStringLiteral("i"));
    EXPECT_EQ(m.LastText(), QStringLiteral("i"));
}

TEST(QtMessageService, ScriptedPasswordEntries) {
    wbtest::App();
    QtMessageService m;
    // Entries are used in order. "x" fails against "pw" and raises the wrong-password box, which
    // the hooked Ok answers; "pw" then confirms. LastText still holds that box's text because the
    // right entry shows no box.
    m.SetNextEntries({QStringLiteral("x"), QStringLiteral("pw")});
    m.SetNextAnswer(Answer::Ok);  // the "wrong password" box
    EXPECT_TRUE(PromptSwPassword(m, QStringLiteral("pw")));
    EXPECT_EQ(m.LastText(), QStringLiteral("비밀번호가 다릅니다."));
}

// The check function decides each OK click. Retry leaves the dialog open with the whole entry
// selected, Accept closes it with QDialog::Accepted. checks == 2 shows the check ran once per
// click and not when the dialog opened.
TEST(TfrmUserInput, RetryKeepsThePromptOpenWithTheEntrySelected) {
    wbtest::App();
    int checks = 0;
    TfrmUserInput dialog(QStringLiteral("S/W 비밀번호 확인"), QStringLiteral("비밀번호"), true,
                         [&](const QString& e) {
                             ++checks;
                             return e == "ok" ? EntryVerdict::Accept : EntryVerdict::Retry;
                         });
    dialog.show();
    auto* edit = dialog.findChild<QLineEdit*>("edtInput");
    ASSERT_TRUE(edit);
    // Passing true for masking gives password echo mode.
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("S/W 비밀번호 확인"));
    edit->setText("bad");
    dialog.findChild<QPushButton*>("btnOK")->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(edit->selectedText(), QStringLiteral("bad"));
    edit->setText("ok");
    dialog.findChild<QPushButton*>("btnOK")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(checks, 2);
}

TEST(TfrmWaitMsg, DrawsMessageBarAndCounter) {
    wbtest::App();
    QtMessageService m;
    // The last argument false selects percent mode at 0 of 4. One step gives 1/4 = 25 % and a bar
    // value of 1.
    m.ShowWaitProgress(QStringLiteral("자료 변환중"), 0, 4, false);
    TfrmWaitMsg* w = m.WaitWindow();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    // The window has a fixed size and stays above other windows.
    EXPECT_EQ(w->size(), QSize(301, 63));
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    auto* counter = w->findChild<QLabel*>("lblCounter");
    auto* bar = w->findChild<QProgressBar*>("pgbProgress");
    EXPECT_EQ(counter->text(), QStringLiteral("0 %"));
    m.StepWaitProgress();
    EXPECT_EQ(counter->text(), QStringLiteral("25 %"));
    EXPECT_EQ(bar->value(), 1);
    // The message label sits at top 18 while the bar is shown and moves down to 25 once a plain
    // message hides the bar.
    EXPECT_EQ(w->findChild<QLabel*>("lblMessage")->geometry().top(), 18);

    m.ShowWaitMessage(QStringLiteral("잠시"));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(w->findChild<QLabel*>("lblMessage")->geometry().top(), 25);
    // Hide and Restore only toggle the visibility of the same window. Close destroys it, after
    // which WaitWindow returns null.
    m.HideWaitMessage();
    EXPECT_FALSE(w->isVisible());
    m.RestoreWaitMessage();
    EXPECT_TRUE(w->isVisible());
    m.CloseWaitMessage();
    EXPECT_EQ(m.WaitWindow(), nullptr);
}

// Long work in a modal window (an import in a detail window) offers 취 소 in the wait window:
// the button must take a real click although a modal window is up.
TEST(TfrmWaitMsg, CancelReachesThroughAModalWindow) {
    wbtest::App();
    QWidget owner;
    owner.show();
    // The service is given the owner widget, and the modal detail dialog is opened under the same
    // owner. The wait window therefore appears while that dialog is blocking input to other
    // windows.
    QtMessageService m(&owner);
    QDialog detail(&owner);
    detail.setModal(true);
    detail.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&detail));
    m.ShowWaitMessage(QStringLiteral("자료 변환 중...현재 0 건 처리"));
    // OfferWaitCancel shows the cancel button in the wait window, and WaitCancelled later reports
    // whether it was clicked.
    m.OfferWaitCancel();
    TfrmWaitMsg* w = m.WaitWindow();
    ASSERT_TRUE(w && QTest::qWaitForWindowExposed(w));
    auto* cancel = w->findChild<QPushButton*>("btnCancel");
    ASSERT_TRUE(cancel->isVisible());
    // Through the window system, where input to windows a modal window blocks is dropped.
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {},
                      cancel->mapTo(w, cancel->rect().center()));
    EXPECT_TRUE(m.WaitCancelled());
    m.CloseWaitMessage();
}

}  // namespace
