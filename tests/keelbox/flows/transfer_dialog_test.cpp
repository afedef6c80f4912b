// The transfer window offscreen: the conditions panel and its button, the period switch, a
// re-receive whose period is reversed (the window stays), closing before a start, a window
// whose link is not configured, and the file-transfer window's percentage.
#include "keelbox/flows/transfer_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>

#include "keelbox/flows/otp_dialog.h"
#include "platform/text/cp949.h"
#include "tests/keelbox/flows/flows_fixture.h"

namespace keelbox::testing {
namespace {

// Fixture that makes sure one QApplication exists before the shared set-up runs, since the widgets
// below cannot be built without one, and points the settings at port 9.
class TransferDialogTest : public FlowsTest {
protected:
    void SetUp() override {
        // The arguments are static because QApplication keeps referring to argc and argv for its
        // whole life; it is created once per process and left alive so later tests reuse it.
        static int argc = 1;
        static char name[] = "transfer_dialog_test";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr) new QApplication(argc, argv);
        FlowsTest::SetUp();
        Configure("APT0002", "secret2", 9);  // nothing listens: no test here reaches the host
    }

    // Runs the window of the kind; act runs once it is open.
    bool RunWindow(OpKind kind, const std::function<void(TransferDialog&)>& act) {
        // Each window gets a LibraryState of its own, rooted at kRoot, and a CallContext over the
        // fixture's store, settings and recording view.
        LibraryState state;
        state.UseRoot(kRoot);
        CallContext context{state, *store_, Settings(*store_, kRoot), view_};
        TransferDialog dialog(kind, context, nullptr, TransferServices{});
        // dialog_ points at a local that dies when RunWindow returns, so it is set only for the
        // span of the modal run and cleared below.
        dialog_ = &dialog;
        // A zero-delay single shot queues act on the event loop that RunModal starts, so act sees
        // the window already shown; the window then ends either by act closing it or by its own
        // run finishing.
        QTimer::singleShot(0, &dialog, [&] { act(dialog); });
        // RunModal reports whether the window opened at all; it is false when the link question is
        // declined before showing.
        const bool opened = dialog.RunModal();
        // The results are read after the modal loop ends, so they hold what the run reached; an
        // untouched run reports kNeverBegan for both.
        sendResult_ = dialog.Run().SendResult();
        receiveResult_ = dialog.Run().ReceiveResult();
        dialog_ = nullptr;
        return opened;
    }

    TransferDialog* dialog_ = nullptr;
    int sendResult_ = 0;
    int receiveResult_ = 0;
};

// A re-receive whose From date lies after its To date must refuse to start, say kFromAfterTo and
// leave the window open with no transfer begun.
TEST_F(TransferDialogTest, ReversedPeriodKeepsTheReReceiveWindowOpen) {
    bool stillOpen = false;
    const bool opened = RunWindow(OpKind::ReReceive, [&](TransferDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("자료 재수신 V2.1.1.5"));
        EXPECT_TRUE(d.StartButton()->isVisible());
        EXPECT_TRUE(d.ConditionsPanel()->isVisible());
        EXPECT_EQ(d.ConditionsButton()->text(), QStringLiteral("<<수신조건"));
        EXPECT_EQ(d.StatusChoiceBox()->currentText(), QStringLiteral("기수신"));
        // If the To year is N, the From year becomes N+1, so From is later than To whatever the
        // other fields hold.
        d.FromFields().year->setValue(d.ToFields().year->value() + 1);
        d.StartButton()->click();
        // Read before the close click, so it tells whether the refused start left the window up.
        stillOpen = d.isVisible();
        d.CloseButton()->click();
    });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(Said(std::string(kFromAfterTo)));
    EXPECT_EQ(sendResult_, send_result::kNeverBegan);
    EXPECT_EQ(receiveResult_, receive_result::kNeverBegan);
}

// The conditions button toggles the panel and its own caption, and unchecking the period switch
// disables the From and To fields until it is checked again.
TEST_F(TransferDialogTest, ConditionsButtonAndPeriodSwitch) {
    RunWindow(OpKind::ReceiptSelect, [](TransferDialog& d) {
        d.ConditionsButton()->click();
        EXPECT_FALSE(d.ConditionsPanel()->isVisible());
        EXPECT_EQ(d.ConditionsButton()->text(), QStringLiteral("수신조건>>"));
        d.ConditionsButton()->click();
        EXPECT_TRUE(d.ConditionsPanel()->isVisible());
        d.PeriodSwitch()->setChecked(false);
        EXPECT_FALSE(d.FromFields().minute->isEnabled());
        EXPECT_FALSE(d.ToFields().year->isEnabled());
        d.PeriodSwitch()->setChecked(true);
        EXPECT_TRUE(d.ToFields().year->isEnabled());
        EXPECT_EQ(d.ToFields().hour->maximum(), 23);
        EXPECT_EQ(d.FromFields().minute->maximum(), 59);
        d.close();
    });
}

// Removing COM-TYPE leaves the link unconfigured; answering no to the one question keeps the
// window from opening, so act never runs.
TEST_F(TransferDialogTest, UnconfiguredLinkAsksAndNeverOpens) {
    (void)Section(kRoot, kComm).DeleteValue("COM-TYPE");
    view_.yesNoAnswers = {false};
    bool acted = false;
    EXPECT_FALSE(RunWindow(OpKind::Receive, [&](TransferDialog&) { acted = true; }));
    EXPECT_FALSE(acted);
    ASSERT_EQ(view_.Texts(RecordingView::Kind::Question).size(), 1u);
    EXPECT_EQ(view_.Texts(RecordingView::Kind::Question)[0], std::string(kLinkMissingQuestion));
    EXPECT_EQ(receiveResult_, receive_result::kNeverBegan);
}

// A plain Receive starts on its own, so its start button is hidden; connecting to port 9 fails and
// the run ends as kTransferFailed.
TEST_F(TransferDialogTest, SelfStartingRunClosesItsWindowWhenOver) {
    // Nothing listens on the port: the run fails to connect and the window closes by itself.
    bool startHidden = false;
    RunWindow(OpKind::Receive,
              [&](TransferDialog& d) { startHidden = d.StartButton()->isHidden(); });
    EXPECT_TRUE(startHidden);
    EXPECT_EQ(receiveResult_, receive_result::kTransferFailed);
    EXPECT_TRUE(Said("파일 송수신중지."));
}

// With WNDTOPCHECK and MOUSEFIXCHECK set, a pointer moved 300 pixels past the window's
// bottom-right corner must be pulled back inside the frame on the next mouse move.
TEST_F(TransferDialogTest, PointerStaysInsideAWindowOnTopWhenAsked) {
    SetInteger(kRoot, kUserInfo, "WNDTOPCHECK", 1);
    SetInteger(kRoot, kUserInfo, "MOUSEFIXCHECK", 1);
    RunWindow(OpKind::ReReceive, [](TransferDialog& d) {
        const QRect frame = d.frameGeometry();
        QCursor::setPos(frame.right() + 300, frame.bottom() + 300);
        QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QCursor::pos(), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&d, &move);
        EXPECT_TRUE(d.frameGeometry().contains(QCursor::pos()));
        EXPECT_TRUE(d.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        d.close();
    });
}

// Begin(false, 4096) opens the receiving caption; Progress(1024, 4096) is 1024 of 4096 bytes, so
// both the label and the bar show 25.
TEST_F(TransferDialogTest, FileTransferWindowShowsCaptionAndPercentage) {
    int cancels = 0;
    FileTransferWindow window(nullptr, [&] { ++cancels; });
    window.Begin(false, 4096);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("파일을 수신하고 있습니다..."));
    window.Progress(1024, 4096);
    EXPECT_EQ(window.PercentLabel()->text(), QStringLiteral("25 %"));
    EXPECT_EQ(window.Bar()->value(), 25);
    // The cancel button calls the callback given to the constructor exactly once.
    window.CancelButton()->click();
    EXPECT_EQ(cancels, 1);
}

// The challenge arrives as CP949 bytes and is shown decoded; confirming an empty answer is refused
// with kOtpEmpty, and a seven-character answer is cut to its first six.
TEST_F(TransferDialogTest, OneTimePasswordWindowRefusesAnEmptyResult) {
    OtpDialog dialog(platform::text::ToCp949("난수 123456"), view_);
    EXPECT_EQ(dialog.findChild<QLineEdit*>("challenge")->text(), QStringLiteral("난수 123456"));
    dialog.Confirm();
    // The result is still Rejected because the refused confirm did not accept the dialog.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);  // still open, nothing accepted
    const std::vector<std::string> texts = view_.AllTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), std::string(kOtpEmpty)), texts.end());
    dialog.ResultEdit()->setText(QStringLiteral("1234567"));  // six characters at most
    dialog.Confirm();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Result(), "123456");
}

}  // namespace
}  // namespace keelbox::testing
