/*
 * Lists up to kRunsShown recent transfer runs in a table and shows the chosen run's time line in a
 * list, with the current line shown whole in a label below. The constructor builds the widgets and
 * wires them. A change of the table's current cell calls ShowRun, and a change of the list's
 * current row updates the label and whether "자료 보기" is enabled. LoadRuns fills the table and
 * chooses its first row. shown_ keeps the summaries in table order, so a row is also an index into
 * it. "자료 보기" stores the batch number read from the chosen line and accepts the dialog, so the
 * caller can read BatchToShow after an accepted exec.
 */
#include "client/history/history_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include "client/history/run_report.h"

namespace wardbank {

namespace {

// As many runs as a clerk scrolls through; older ones stay in the tables.
constexpr int kRunsShown = 500;
// The colour marks runs that RunLeftUnclear reports, both in the table and on the first line of
// their time line.
const QColor kUnclearColor(0xC0, 0, 0);

}  // namespace

TfmHistory::TfmHistory(TDM1& data, QWidget* parent) : QDialog(parent), data_(data) {
    setObjectName(QStringLiteral("fmHistory"));
    setWindowTitle(QStringLiteral("송수신 기록"));
    resize(820, 520);
    // The seven columns take the tab-separated fields of RunSummaryLine in order.
    runs_ = new QTableWidget(0, 7, this);
    runs_->setObjectName(QStringLiteral("Runs"));
    runs_->setHorizontalHeaderLabels({QStringLiteral("번호"), QStringLiteral("시작"),
                                      QStringLiteral("자리"), QStringLiteral("작업"),
                                      QStringLiteral("연결"), QStringLiteral("결과"),
                                      QStringLiteral("내용")});
    runs_->setSelectionBehavior(QAbstractItemView::SelectRows);
    runs_->setSelectionMode(QAbstractItemView::SingleSelection);
    runs_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    runs_->verticalHeader()->hide();
    runs_->horizontalHeader()->setStretchLastSection(true);
    steps_ = new QListWidget(this);
    steps_->setObjectName(QStringLiteral("Steps"));
    // A run may list ten thousand refused households: lines of one height are laid out only
    // when they come into view; the chosen line is shown whole below.
    steps_->setUniformItemSizes(true);
    step_text_ = new QLabel(this);
    step_text_->setObjectName(QStringLiteral("StepText"));
    step_text_->setWordWrap(true);
    step_text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    show_batch_ = new QPushButton(QStringLiteral("자료 보기"), this);
    show_batch_->setObjectName(QStringLiteral("BtnShowBatch"));
    auto* close = new QPushButton(QStringLiteral("닫기"), this);
    close->setObjectName(QStringLiteral("BtnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(show_batch_);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(runs_, 2);
    layout->addWidget(steps_, 3);
    layout->addWidget(step_text_);
    layout->addLayout(buttons);
    connect(runs_, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { ShowRun(row); });
    // The button is enabled only when the current line names a batch. The label repeats the full
    // text, so a long line is readable even when the list cuts it off.
    connect(steps_, &QListWidget::currentRowChanged, this, [this](int) {
        show_batch_->setEnabled(ChosenBatch().has_value());
        step_text_->setText(steps_->currentItem() ? steps_->currentItem()->text() : QString());
    });
    connect(show_batch_, &QPushButton::clicked, this, [this] { BtnShowBatchClick(); });
    // Closing rejects the dialog, which tells the caller that no batch was chosen to show.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    LoadRuns();
}

void TfmHistory::LoadRuns() {
    // Each call replaces the shown runs, so LoadRuns also serves as a refresh.
    shown_ = RecentRuns(data_, kRunsShown);
    runs_->setRowCount(int(shown_.size()));
    for (int row = 0; row < int(shown_.size()); ++row) {
        // QStringList::value returns an empty string for a missing field, so a short summary line
        // leaves empty cells instead of failing.
        const QStringList cells = RunSummaryLine(data_, shown_[std::size_t(row)]).split(u'\t');
        const bool unclear = RunLeftUnclear(data_, shown_[std::size_t(row)]);
        for (int column = 0; column < runs_->columnCount(); ++column) {
            auto* item = new QTableWidgetItem(cells.value(column));
            if (unclear) item->setForeground(kUnclearColor);
            runs_->setItem(row, column, item);
        }
    }
    runs_->resizeColumnsToContents();
    // With no runs the list shows a placeholder line. It names no batch, so the button stays
    // disabled.
    if (shown_.empty()) {
        steps_->clear();
        steps_->addItem(QStringLiteral("송수신 기록이 없습니다."));
        show_batch_->setEnabled(false);
        return;
    }
    runs_->setCurrentCell(0, 0);
    // setCurrentCell emits currentCellChanged only when the current cell actually changes. The
    // explicit call covers a reload where row 0 was already current.
    ShowRun(0);
}

void TfmHistory::ShowRun(int row) {
    steps_->clear();
    // The list is cleared first, so a row out of range, such as -1 while the table is being
    // cleared, leaves it empty.
    if (row < 0 || row >= int(shown_.size())) return;
    const TRunSummary& run = shown_[std::size_t(row)];
    for (const QString& line : RunTimeline(data_, run))
        steps_->addItem(QString(line).replace(u'\t', QStringLiteral("   ")));
    // The run's own line says what to do while its batches are unclear: it stands out.
    if (RunLeftUnclear(data_, run) && steps_->count() > 0)
        steps_->item(0)->setForeground(kUnclearColor);
    // No line is chosen yet, so the button waits for the step list's row-change handler.
    show_batch_->setEnabled(false);
}

std::optional<int> TfmHistory::ChosenBatch() const {
    const QListWidgetItem* item = steps_->currentItem();
    if (!item) return std::nullopt;
    // The first "자료번호" followed by digits gives the batch: a line containing "자료번호 42" yields 42.
    // The expression is compiled once and shared across calls.
    static const QRegularExpression batch(QStringLiteral("자료번호 (\\d+)"));
    const QRegularExpressionMatch m = batch.match(item->text());
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toInt();
}

void TfmHistory::BtnShowBatchClick() {
    batch_to_show_ = ChosenBatch();
    // When the chosen line names no batch the window stays open, and BatchToShow stays empty.
    if (batch_to_show_) accept();
}

}  // namespace wardbank
