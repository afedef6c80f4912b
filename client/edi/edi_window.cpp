/*
 * TfmEdi is a fixed-size dialog that only draws what EdiTransfer holds. The flow calls its changed
 * hook whenever something shown changes, and Redraw then copies the caption, title, grid lines,
 * status colour and button states from it. The send button calls back into the flow, stop rejects
 * the dialog and exit accepts it. The flow's first activation waits until the window is on the
 * screen, and closing is refused while the library works. TfrmRmtRcvRpt lays out the rows and
 * amount of a bank-made summary, opened modally through the showSummary hook.
 */
#include "client/edi/edi_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "client/transfer/grid_columns.h"
#include "client/transfer/money.h"

namespace wardbank {

namespace {

// Columns before kCountColumn are centred; count and amount are right-aligned and kept whole when
// the grid is narrowed.
constexpr int kCountColumn = 3, kAmountColumn = 4;

// Auto-default is turned off so a focused button does not become the dialog's default and get
// pressed by Enter.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TfmEdi::TfmEdi(TransferContext context, EdiCalls* calls, TPaths paths, QString loginId,
               bool faultMode, int mode, QWidget* parent)
    : QDialog(parent),
      flow_(std::move(context), calls, std::move(paths), std::move(loginId), faultMode, mode) {
    setObjectName(QStringLiteral("fmEdi"));
    setFixedSize(481, 314);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("TitleLabel"));
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("CountLabel"));
    count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Starts with one row, as Redraw keeps at least one row even when there are no lines.
    grid_ = new QTableWidget(1, 5, this);
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("기  관  명"), QStringLiteral("업 무 명"),
                                      QStringLiteral("파일정보"), QStringLiteral("건 수"),
                                      QStringLiteral("금    액")});
    const int widths[] = {122, 102, 70, 55, 119};
    for (int c = 0; c < 5; ++c)
        grid_->setColumnWidth(c, widths[c]);
    grid_->verticalHeader()->setVisible(false);
    grid_->verticalHeader()->setDefaultSectionSize(18);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The grid does not scroll: the names give up width so that count and amount show whole.
    KeepNumbersWhole(grid_, {kCountColumn, kAmountColumn}, TGridRoom::FitsView);
    // A click moves the current row, and the count label shows that row against the total.
    connect(grid_, &QTableWidget::cellClicked, this, [this] { RefreshCount(); });
    msg_ = new QLabel(this);
    msg_->setObjectName(QStringLiteral("MsgLabel"));
    // The caption is left empty here; Redraw sets it from the flow's buttons.
    btnSend_ = Button(this, "btnSend", QString());
    btnStop_ = Button(this, "btnStop", QStringLiteral(" 취 소"));
    btnExit_ = Button(this, "btnExit", QStringLiteral(" 닫 기"));
    connect(btnSend_, &QPushButton::clicked, this, [this] { flow_.PressSend(); });
    connect(btnStop_, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnExit_, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(title_);
    top->addStretch(1);
    top->addWidget(count_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(msg_, 1);
    buttons->addWidget(btnSend_);
    buttons->addWidget(btnStop_);
    buttons->addWidget(btnExit_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);

    // The default shows the report modally; exec blocks until the user closes it.
    showSummary = [this](const TBankMadeSummary& summary) {
        TfrmRmtRcvRpt report(summary, this);
        report.exec();
    };
    // Forwards through the member rather than copying it, so a test that replaces showSummary
    // after construction is still reached, and an emptied hook shows nothing.
    flow_.showSummary = [this](const TBankMadeSummary& s) {
        if (showSummary) showSummary(s);
    };
    flow_.changed = [this] { Redraw(); };
    // Draws the state the flow has before Activate runs.
    Redraw();
}

TfmEdi::~TfmEdi() {
    // Cleared first so that nothing the flow does after this body, while it is itself destroyed,
    // reaches Redraw.
    flow_.changed = nullptr;
}

void TfmEdi::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // showEvent comes on every show; started_ lets the flow be activated only once.
    if (started_) return;
    started_ = true;
    // The flow runs once the window is on the screen.
    QTimer::singleShot(0, this, [this] { flow_.Activate(); });
}

void TfmEdi::closeEvent(QCloseEvent* event) {
    // Nothing closes the window while the library works.
    const TEdiButtons& b = flow_.Buttons();
    // Closing is allowed before the flow started, after it finished, or whenever stop is both
    // visible and enabled; at any other time the event is ignored.
    if (flow_.Finished() || (b.stopVisible && b.stopEnabled) || !started_) {
        event->accept();
        return;
    }
    event->ignore();
}

void TfmEdi::Redraw() {
    setWindowTitle(flow_.Caption());
    title_->setText(flow_.Title());
    const std::vector<TEdiInfo> lines = flow_.ShownLines();
    // At least one row, so an empty run still shows a blank line; clearContents then drops the old
    // items but keeps the headers.
    grid_->setRowCount(std::max<int>(1, int(lines.size())));
    grid_->clearContents();
    for (int r = 0; r < int(lines.size()); ++r) {
        const TEdiCells cells = EdiCells(lines[std::size_t(r)]);
        const QString texts[] = {cells.institution, cells.work, cells.file, cells.count,
                                 QString(cells.amount).replace(u'\\', QStringLiteral("₩"))};
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            item->setTextAlignment((c < kCountColumn ? Qt::AlignHCenter : Qt::AlignRight) |
                                   Qt::AlignVCenter);
            grid_->setItem(r, c, item);
        }
    }
    RefreshCount();
    msg_->setText(flow_.Status());
    msg_->setStyleSheet(flow_.StatusIsError() ? QStringLiteral("color: red;")
                                              : QStringLiteral("color: black;"));
    const TEdiButtons& b = flow_.Buttons();
    btnSend_->setText(b.sendCaption);
    btnSend_->setVisible(b.sendVisible);
    btnSend_->setEnabled(b.sendEnabled);
    btnStop_->setVisible(b.stopVisible);
    btnStop_->setEnabled(b.stopEnabled);
    btnExit_->setVisible(b.exitVisible);
    btnExit_->setEnabled(b.exitEnabled);
    // Focus is moved only to a visible button; a hidden one would not take it.
    if (flow_.Focus() == TEdiFocus::Send && btnSend_->isVisible()) btnSend_->setFocus();
    if (flow_.Focus() == TEdiFocus::Exit && btnExit_->isVisible()) btnExit_->setFocus();
    // Paints the change at once during the flow's long steps, while excluding user input so no
    // click is handled mid-step.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfmEdi::RefreshCount() {
    const int lines = int(flow_.ShownLines().size());
    if (lines == 0) {
        count_->setText(QStringLiteral("자료 없음"));
        return;
    }
    // With no current row, currentRow is -1 and the first row is counted: three lines and no
    // selection show "1 / 3".
    const int row = std::max(grid_->currentRow(), 0) + 1;
    count_->setText(QStringLiteral("%1 / %2").arg(row).arg(lines));
}

TfrmRmtRcvRpt::TfrmRmtRcvRpt(const TBankMadeSummary& summary, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmRmtRcvRpt"));
    setWindowTitle(QStringLiteral("이체의뢰자료 수신결과 내역"));
    auto* heading = new QLabel(QStringLiteral("이체의뢰자료 수신 결과"), this);
    heading->setAlignment(Qt::AlignCenter);
    // Rows and amount are shown grouped, each followed by its unit label in the third column.
    auto* rows = new QLabel(GroupedNumber(summary.rows), this);
    rows->setObjectName(QStringLiteral("lblRows"));
    auto* amount = new QLabel(GroupedNumber(summary.amount), this);
    amount->setObjectName(QStringLiteral("lblAmount"));
    for (QLabel* l : {rows, amount})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("총 건수"), this), 0, 0);
    grid->addWidget(rows, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("건"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("총 금액"), this), 1, 0);
    grid->addWidget(amount, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("원"), this), 1, 2);
    auto* close = Button(this, "btnClose", QStringLiteral("닫기"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(grid);
    layout->addWidget(close, 0, Qt::AlignHCenter);
}

}  // namespace wardbank
