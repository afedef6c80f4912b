/*
 * Puts a transfer run on screen. TransferDialog builds the progress side and a hidden conditions
 * panel, creates the TransferRun that does the work, and serves as what that run calls back into
 * for percentages, button states, animations, the file window and nested dialogs. RunModal opens
 * the run, copies any override conditions in and loads them into the panel. It then either starts
 * at once or shows the panel and waits for 시 작, and each start first copies the panel back into
 * the run. Closing by button, Escape or the window frame goes ahead only when the run's Close
 * agrees.
 */
#include "keelbox/flows/transfer_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "keelbox/flows/otp_dialog.h"
#include "keelbox/frame/qt_application.h"
#include "keelbox/frame/qt_text.h"
#include "keelbox/frame/qt_view.h"
#include "keelbox/frame/text_viewer_window.h"
#include "keelbox/results/result_list_dialog.h"
#include "keelbox/setup/user_settings_window.h"
#include "platform/text/cp949.h"

namespace keelbox {
namespace {

// The condition fields keep CP949 bytes; the window shows and takes Unicode.
QString FromCp949(const std::string& cp949) {
    return Q(platform::text::FromCp949(cp949));
}

// toStdString gives UTF-8, which is what the CP949 converter is handed.
std::string ToCp949(const QString& text) {
    return platform::text::ToCp949(text.toStdString());
}

// The object name, such as fromYear or toMinute from BuildPeriodRow, lets each box be found by
// name.
QSpinBox* NewSpin(QWidget* parent, int low, int high, const char* name) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(low, high);
    spin->setObjectName(name);
    return spin;
}

// The progress side has this fixed width, and the layout sizes the window to its contents, so with
// the panel hidden this is the whole window's width.
constexpr int kNarrowWidth = 390;  // the window without the conditions panel
// StepAnimations cycles through these four in order, one per timer tick.
constexpr const char* kAnimationFrames[] = {"◐", "◓", "◑", "◒"};

}  // namespace

// The window's own 취소 button calls the given callback; TransferDialog passes OnCloseButton, so
// cancelling a file goes through the same run Close check as 종 료.
FileTransferWindow::FileTransferWindow(QWidget* parent, std::function<void()> cancel)
    : QDialog(parent) {
    setObjectName("FileTransferWindow");
    auto* layout = new QVBoxLayout(this);
    caption_ = new QLabel(this);
    animation_ = new QLabel(QStringLiteral("▶ ▶ ▶"), this);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    percent_ = new QLabel(QStringLiteral("0 %"), this);
    percent_->setObjectName("percent");
    cancel_ = new QPushButton(QStringLiteral("취소"), this);
    cancel_->setObjectName("cancel");
    layout->addWidget(caption_);
    layout->addWidget(animation_);
    layout->addWidget(bar_);
    layout->addWidget(percent_);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    connect(cancel_, &QPushButton::clicked, this, [cancel = std::move(cancel)] { cancel(); });
}

void FileTransferWindow::Begin(bool sending, std::uint64_t total) {
    const QString caption = Q(sending ? kSendingFileCaption : kReceivingFileCaption);
    setWindowTitle(caption);
    caption_->setText(caption);
    Progress(0, total);
    show();
}

void FileTransferWindow::Progress(std::uint64_t done, std::uint64_t total) {
    // A zero total counts as complete, which avoids dividing by zero: 0 of 0 shows 100 %, while
    // 512 of 2048 gives 51200 / 2048 = 25.
    const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
    bar_->setValue(percent);
    percent_->setText(QString::asprintf("%d %%", percent));
}

// The order matters: the settings set the top-most flag before any widget exists, confinement
// needs that flag too, and the TransferRun is created last, once every widget it may call back
// into is built.
TransferDialog::TransferDialog(OpKind kind, CallContext& context, QtView* view,
                               TransferServices services, QWidget* parent)
    : QDialog(parent), view_(view), context_(context) {
    setObjectName("TransferDialog");
    setWindowTitle(Q(WindowTitle(kind)));
    topMost_ = context.settings.Flag(kUserInfo, "WNDTOPCHECK");
    if (topMost_) setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The pointer is confined only in a top-most window. The filter is installed on the whole
    // application, so it sees every mouse move.
    confinePointer_ = topMost_ && context.settings.Flag(kUserInfo, "MOUSEFIXCHECK");
    if (confinePointer_) qApp->installEventFilter(this);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(BuildProgressSide());
    panel_ = BuildConditionsPanel();
    layout->addWidget(panel_);
    panel_->hide();
    // A fixed size constraint makes the window follow its contents, so showing or hiding the panel
    // widens or narrows it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The view is null when the context's view is not a QtView; progress lines then do not reach
    // this list.
    if (view_ != nullptr) {
        view_->SetProgressList(progress_);
        view_->SetTopMost(topMost_);
    }
    fileWindow_ = new FileTransferWindow(this, [this] { OnCloseButton(); });
    animationTimer_ = new QTimer(this);
    // 150 ms per animation frame.
    animationTimer_->setInterval(150);
    connect(animationTimer_, &QTimer::timeout, this, [this] { StepAnimations(); });
    run_ = std::make_unique<TransferRun>(kind, context, *this, std::move(services));
}

// Detaches the list so the view keeps no pointer to a widget about to be destroyed.
TransferDialog::~TransferDialog() {
    if (view_ != nullptr) view_->SetProgressList(nullptr);
}

QWidget* TransferDialog::BuildProgressSide() {
    auto* side = new QWidget(this);
    side->setFixedWidth(kNarrowWidth);
    auto* layout = new QVBoxLayout(side);
    auto* animations = new QHBoxLayout;
    left_ = new QLabel(side);
    centre_ = new QLabel(side);
    right_ = new QLabel(side);
    for (QLabel* label : {left_, centre_, right_}) {
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumHeight(24);
        animations->addWidget(label);
    }
    layout->addLayout(animations);
    auto* heading = new QLabel(QStringLiteral("진 행  상 태"), side);
    progress_ = new QListWidget(side);
    progress_->setObjectName("progressList");
    progress_->setMinimumWidth(345);
    bar_ = new QProgressBar(side);
    bar_->setObjectName("progressBar");
    bar_->setRange(0, 100);
    bar_->setValue(0);
    layout->addWidget(heading);
    layout->addWidget(progress_);
    layout->addWidget(bar_);
    auto* buttons = new QHBoxLayout;
    start_ = new QPushButton(QStringLiteral("시 작"), side);
    start_->setObjectName("start");
    close_ = new QPushButton(QStringLiteral("종 료"), side);
    close_->setObjectName("close");
    conditions_ = new QPushButton(QStringLiteral("수신조건>>"), side);
    conditions_->setObjectName("conditions");
    buttons->addWidget(start_);
    buttons->addWidget(close_);
    buttons->addWidget(conditions_);
    layout->addLayout(buttons);
    connect(start_, &QPushButton::clicked, this, [this] { OnStart(); });
    connect(close_, &QPushButton::clicked, this, [this] { OnCloseButton(); });
    // The button toggles the panel by its current visibility.
    connect(conditions_, &QPushButton::clicked, this,
            [this] { ShowConditions(panel_->isHidden()); });
    return side;
}

PeriodFields TransferDialog::BuildPeriodRow(QWidget* panel, const QString& caption,
                                            QGridLayout* grid, int row) {
    // Row 1 names its boxes from, and any other row to.
    const std::string prefix = row == 1 ? "from" : "to";
    PeriodFields f{NewSpin(panel, 1900, 2100, (prefix + "Year").c_str()),
                   NewSpin(panel, 1, 12, (prefix + "Month").c_str()),
                   NewSpin(panel, 1, 31, (prefix + "Day").c_str()),
                   NewSpin(panel, 0, 23, (prefix + "Hour").c_str()),
                   NewSpin(panel, 0, 59, (prefix + "Minute").c_str())};
    grid->addWidget(new QLabel(caption, panel), row, 0);
    int column = 1;
    // Columns 1 to 5 hold year, month, day, hour and minute in that order.
    for (QSpinBox* spin : {f.year, f.month, f.day, f.hour, f.minute})
        grid->addWidget(spin, row, column++);
    return f;
}

QWidget* TransferDialog::BuildConditionsPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName("conditionsPanel");
    auto* grid = new QGridLayout(panel);
    period_ = new QCheckBox(QStringLiteral("기간"), panel);
    period_->setObjectName("period");
    grid->addWidget(period_, 0, 0, 1, 6);
    from_ = BuildPeriodRow(panel, QStringLiteral("From"), grid, 1);
    to_ = BuildPeriodRow(panel, QStringLiteral("To"), grid, 2);
    partner_ = new QLineEdit(panel);
    partner_->setObjectName("partnerId");
    partner_->setMaxLength(7);
    document_ = new QLineEdit(panel);
    document_->setObjectName("documentName");
    // The box limits characters; TakeConditions also trims the converted CP949 text to
    // kDocumentNameLimit bytes.
    document_->setMaxLength(static_cast<int>(kDocumentNameLimit));
    status_ = new QComboBox(panel);
    status_->setObjectName("statusChoice");
    // The item order matches StatusChoice values 0, 1 and 2, which LoadConditions and
    // TakeConditions rely on by casting the index directly.
    status_->addItems(
        {QStringLiteral("미수신"), QStringLiteral("기수신"), QStringLiteral("기수신+미수신")});
    grid->addWidget(new QLabel(QStringLiteral("상대방 ID"), panel), 3, 0);
    grid->addWidget(partner_, 3, 1, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("문서명"), panel), 4, 0);
    grid->addWidget(document_, 4, 1, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("상태"), panel), 5, 0);
    grid->addWidget(status_, 5, 1, 1, 5);
    // Unchecking 기간 disables all ten period boxes, but TakeConditions still reads their values
    // along with periodOn.
    connect(period_, &QCheckBox::toggled, this, [this](bool on) {
        for (const PeriodFields* f : {&from_, &to_})
            for (QSpinBox* spin : {f->year, f->month, f->day, f->hour, f->minute})
                spin->setEnabled(on);
    });
    return panel;
}

void TransferDialog::LoadConditions() {
    const ReceiveConditions& c = run_->Conditions();
    const auto load = [](const PeriodFields& f, const ConditionTime& t) {
        f.year->setValue(t.year);
        f.month->setValue(t.month);
        f.day->setValue(t.day);
        f.hour->setValue(t.hour);
        f.minute->setValue(t.minute);
    };
    load(from_, c.from);
    load(to_, c.to);
    period_->setChecked(!c.periodOn);  // toggled either way, so the fields follow
    period_->setChecked(c.periodOn);
    partner_->setText(FromCp949(c.partnerId));
    document_->setText(FromCp949(c.documentName));
    status_->setCurrentIndex(static_cast<int>(c.status));
}

// The reverse of LoadConditions, run before every start so the run uses what is on screen. Text is
// converted to CP949 and cut to its byte limit: an 11-byte partner ID keeps its first 10 bytes.
void TransferDialog::TakeConditions() {
    ReceiveConditions& c = run_->Conditions();
    const auto take = [](const PeriodFields& f) {
        return ConditionTime{f.year->value(), f.month->value(), f.day->value(), f.hour->value(),
                             f.minute->value()};
    };
    c.from = take(from_);
    c.to = take(to_);
    c.periodOn = period_->isChecked();
    c.partnerId = ToCp949(partner_->text()).substr(0, kPartnerIdLimit);
    c.documentName = ToCp949(document_->text()).substr(0, kDocumentNameLimit);
    c.status = static_cast<StatusChoice>(status_->currentIndex());
}

void TransferDialog::ShowConditions(bool shown) {
    panel_->setVisible(shown);
    conditions_->setText(shown ? QStringLiteral("<<수신조건") : QStringLiteral("수신조건>>"));
}

// Returns false without showing the window when the run does not open; otherwise it returns true
// once the modal loop ends, whatever the run did.
bool TransferDialog::RunModal(const ReceiveConditions* overrides) {
    if (!run_->Open()) return false;
    // Overrides replace both period ends and the two text fields, and keep the defaults' periodOn
    // and status.
    if (overrides != nullptr) {
        ReceiveConditions& c = run_->Conditions();
        c.from = overrides->from;
        c.to = overrides->to;
        c.partnerId = overrides->partnerId;
        c.documentName = overrides->documentName;
    }
    LoadConditions();
    if (StartsByItself(run_->Kind())) {
        start_->hide();
        conditions_->hide();
        // Queued with zero delay, so the start runs only once exec's event loop is running and the
        // window is up.
        QTimer::singleShot(0, this, [this] { OnStart(); });
    } else {
        // Kinds that wait open with the conditions panel shown.
        ShowConditions(true);
    }
    exec();
    return true;
}

void TransferDialog::OnStart() {
    TakeConditions();
    run_->Start();
    // Confinement ends at the first start, whether it began by itself or through the button.
    confinePointer_ = false;
}

bool TransferDialog::eventFilter(QObject* watched, QEvent* event) {
    if (confinePointer_ && isVisible() && event->type() == QEvent::MouseMove) {
        // Checked against the window where it stands now, so a moved window takes the
        // confinement with it.
        const QRect frame = frameGeometry();
        const QPoint at = QCursor::pos();
        // Clamping puts a pointer that left the frame back on its nearest edge: at x = right + 40
        // with y inside, it moves to x = right at the same y.
        if (!frame.contains(at))
            QCursor::setPos(std::clamp(at.x(), frame.left(), frame.right()),
                            std::clamp(at.y(), frame.top(), frame.bottom()));
    }
    // Events are always passed on; the filter only moves the pointer and never swallows anything.
    return QDialog::eventFilter(watched, event);
}

void TransferDialog::OnCloseButton() {
    // The run decides whether closing is allowed at this moment; when it refuses, the window
    // stays.
    if (run_->Close()) CloseWindow();
}

void TransferDialog::closeEvent(QCloseEvent* event) {
    // Once leaving_ is set, later close events are accepted without asking the run again.
    if (leaving_ || run_->Close()) {
        event->accept();
        leaving_ = true;
        return;
    }
    event->ignore();
}

void TransferDialog::reject() {
    // Escape and the window's close go through the same closing as "종 료".
    OnCloseButton();
}

void TransferDialog::Beep() {
    QApplication::beep();
}

void TransferDialog::CloseWindow() {
    // leaving_ is set first, so any close event arriving while the window ends is accepted.
    leaving_ = true;
    confinePointer_ = false;
    fileWindow_->hide();
    animationTimer_->stop();
    done(QDialog::Accepted);
}

void TransferDialog::Percent(int percent) {
    // Values outside 0–100 are clamped: 120 shows as 100 and -5 as 0.
    bar_->setValue(std::clamp(percent, 0, 100));
}

void TransferDialog::FileTransferBegin(bool sending, std::uint64_t total) {
    fileWindow_->Begin(sending, total);
}

void TransferDialog::FileTransferProgress(std::uint64_t done, std::uint64_t total) {
    fileWindow_->Progress(done, total);
}

void TransferDialog::FileTransferEnd() {
    fileWindow_->hide();
}

void TransferDialog::Pump() {
    // Handles every pending event, so repaints and button clicks such as 종 료 take effect while the
    // caller is still busy.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TransferDialog::RunAnimations(bool playing) {
    // One timer serves both animations. It keeps running while either one is on, and the immediate
    // step blanks the labels at once when both are off.
    animating_ = playing;
    if (playing || centreAnimating_)
        animationTimer_->start();
    else
        animationTimer_->stop();
    StepAnimations();
}

void TransferDialog::RunCentreAnimation(bool playing) {
    centreAnimating_ = playing;
    // Reuses RunAnimations with the side's current state, so the shared timer starts or stops for
    // the combined state.
    RunAnimations(animating_);
}

void TransferDialog::StepAnimations() {
    // The counter grows on every step and modulo 4 picks the frame: a counter of 5 shows frame 1,
    // ◓.
    const QString frame = QString::fromUtf8(kAnimationFrames[animationFrame_++ % 4]);
    left_->setText(animating_ ? frame : QString());
    right_->setText(animating_ ? frame : QString());
    centre_->setText(centreAnimating_ ? QStringLiteral("⇄ ") + frame : QString());
}

void TransferDialog::EnableStart(bool enabled) {
    start_->setEnabled(enabled);
}

void TransferDialog::EnableClose(bool enabled) {
    close_->setEnabled(enabled);
}

void TransferDialog::EnableConditionsButton(bool enabled) {
    conditions_->setEnabled(enabled);
}

void TransferDialog::ShowDeliveryResults(const std::filesystem::path& resultDir) {
    keelbox::ShowDeliveryResults(run_->Router().GetView(), resultDir, topMost_, this);
}

bool TransferDialog::OpenUserSettings() {
    return RunUserSettingsWindow(context_.settings, context_.view, this);
}

std::optional<std::string> TransferDialog::AskOneTimePassword(const std::string& challenge) {
    OtpDialog dialog(challenge, run_->Router().GetView(), this);
    // The OTP window inherits the top-most setting so it is not hidden behind this window.
    if (topMost_) dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Cancel gives nullopt. An accepted dialog always has a non-empty CP949 result, because
    // Confirm refuses empty input.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Result();
}

void TransferDialog::ShowNoticeFile(const std::filesystem::path& file) {
    ShowViewerOf(ViewerMode::Notice, file, run_->Router().GetView(), topMost_, this);
}

std::optional<TransferOutcome> RunTransferWindow(CallContext& context, OpKind kind,
                                                 TransferServices services,
                                                 const ReceiveConditions* overrides) {
    // nullopt only when no GUI application can be ensured.
    if (!EnsureGuiApplication()) return std::nullopt;
    // A view that is not a QtView becomes null, which the dialog checks before each use.
    TransferDialog dialog(kind, context, dynamic_cast<QtView*>(&context.view), std::move(services));
    dialog.RunModal(overrides);
    // The results are read after the window has closed, even when the run did not open.
    return TransferOutcome{dialog.Run().SendResult(), dialog.Run().ReceiveResult()};
}

}  // namespace keelbox
