/*
 * Builds the send-result dialog over a TSendResultInquiry: a fixed grid of the list's lines, a
 * detail panel for the selected line, a status line, and re-receive and close buttons.
 * SendResultModel draws rows straight from the inquiry's record vector, so every load must be
 * followed by its Reload. The list is first loaded after the window is shown, through a queued
 * call. Selection changes and clicks route to ShowLine, which fills the count and detail labels
 * from the inquiry. ShowUnclearSends can add one extra panel to the right, widening the window.
 */
#include "client/edi/send_result/send_result_window.h"

#include <QAbstractTableModel>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "client/edi/send_result/unclear_panel.h"
#include "client/main/pictures.h"
#include "client/transfer/grid_columns.h"

namespace wardbank {

namespace {
// Index into ResultGridHeadings and ResultGridCells; the only right-aligned column and the one
// KeepNumbersWhole protects.
constexpr int kCountColumn = 4;  // "건 수"
}  // namespace

// The grid's lines: the cells of each record, computed when drawn.
class SendResultModel : public QAbstractTableModel {
public:
    // Keeps a reference to the inquiry's records, not a copy, and reads it on every call, so any
    // change to the vector must be followed by Reload.
    SendResultModel(const std::vector<TResultRecord>& records, QObject* parent)
        : QAbstractTableModel(parent), records_(records), headings_(ResultGridHeadings()) {}

    // A reset with nothing in between: the vector has already changed, and the reset makes the
    // views ask rowCount and data anew.
    void Reload() {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(records_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : kResultGridColumns;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Rows past the vector's end give nothing rather than reading beyond it.
        if (!index.isValid() || static_cast<std::size_t>(index.row()) >= records_.size()) return {};
        if (role == Qt::DisplayRole)
            return ResultGridCells(records_[index.row()]).value(index.column());
        if (role == Qt::TextAlignmentRole) return Alignment(index.column());
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // Only horizontal sections get headings; the vertical header is hidden.
        if (orientation != Qt::Horizontal) return {};
        if (role == Qt::DisplayRole) return headings_.value(section);
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
        return {};
    }

private:
    static QVariant Alignment(int column) {
        const Qt::Alignment h = column == kCountColumn ? Qt::AlignRight : Qt::AlignHCenter;
        return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    const std::vector<TResultRecord>& records_;
    QStringList headings_;
};

namespace {

// Window size without the unclear panel; ShowUnclearSends widens it to 950.
constexpr int kWidth = 550, kHeight = 351;
// The panel of unclear sends, when there are any, widens the window by this much.
constexpr int kUnclearPanelWidth = 400;
// These sum to 536 pixels, which with the frame sets the grid's fixed width.
constexpr int kColumnWidths[kResultGridColumns] = {69, 84, 123, 128, 75, 57};
constexpr int kRowHeight = 18;
constexpr int kVisibleRows = 8;

QLabel* Caption(const char* text, QWidget* parent) {
    return new QLabel(QString::fromUtf8(text), parent);
}

// Value labels show plain text, so a state text from the file that holds markup characters appears
// as written.
QLabel* Value(const char* name, QWidget* parent, Qt::Alignment alignment = Qt::AlignLeft) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    label->setFixedHeight(20);
    return label;
}

}  // namespace

TfmSendResult::TfmSendResult(const TDM1& data, MessageService& messages, QString resultFolder,
                             std::function<bool()> resultReceive, QWidget* parent)
    : QDialog(parent), inquiry_(data, messages, std::move(resultFolder), std::move(resultReceive)) {
    setObjectName(QStringLiteral("fmSendResult"));
    setWindowTitle(QStringLiteral("송신 결과 조회"));
    setFont(KoreanFont(12));
    setFixedSize(kWidth, kHeight);

    auto* title = new QLabel(QStringLiteral("최근 송신 내역 :"), this);
    title->setObjectName(QStringLiteral("TitleLabel"));
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("CountLabel"));
    count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* top = new QHBoxLayout;
    top->addWidget(title);
    top->addStretch(1);
    top->addWidget(count_);

    // inquiry_ is built before the body runs, so the model takes a reference to its record vector,
    // still empty here.
    model_ = new SendResultModel(inquiry_.Records(), this);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("ResultGrid"));
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setWordWrap(false);
    grid_->setTextElideMode(Qt::ElideRight);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView* header = grid_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setFixedHeight(kRowHeight + 2);
    header->setHighlightSections(false);
    int width = 0;
    for (int c = 0; c < kResultGridColumns; ++c) {
        header->resizeSection(c, kColumnWidths[c]);
        width += kColumnWidths[c];
    }
    const int frame = 2 * grid_->frameWidth();
    // Height: a header of kRowHeight + 2 = 20, plus 8 rows of 18 = 144, gives 164 plus the frame.
    // With both scroll bars off, lines past the eighth are reached only by moving the selection.
    grid_->setFixedSize(width + frame, kRowHeight + 2 + kVisibleRows * kRowHeight + frame);
    // The grid does not scroll: the other columns give up width so that the count shows whole.
    KeepNumbersWhole(grid_, {kCountColumn}, TGridRoom::FitsView);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("DetailPanel"));
    panel->setFrameShape(QFrame::StyledPanel);
    // Eight columns, with captions in column 0 and values spanning the rest. Row 2 interleaves the
    // counts with their unit captions, and stretches 2, 2 and 3 share the spare width among value
    // columns 1, 4 and 6.
    auto* detail = new QGridLayout(panel);
    detail->setContentsMargins(6, 4, 6, 4);
    detail->setVerticalSpacing(3);
    work_ = Value("WorkLabel", panel);
    recv_id_ = Value("RecvIDLabel", panel);
    recv_name_ = Value("RecvNameLabel", panel);
    recv_cnt_ = Value("RecvCntLabel", panel, Qt::AlignRight);
    data_cnt_ = Value("DataCntLabel", panel, Qt::AlignRight);
    data_size_ = Value("DataSizeLabel", panel, Qt::AlignRight);
    state_ = Value("StateLabel", panel);
    detail->addWidget(Caption("작업 내역", panel), 0, 0);
    detail->addWidget(work_, 0, 1, 1, 7);
    detail->addWidget(Caption("수 신 자", panel), 1, 0);
    detail->addWidget(recv_id_, 1, 1, 1, 2);
    detail->addWidget(recv_name_, 1, 3, 1, 5);
    detail->addWidget(Caption("수신횟수", panel), 2, 0);
    detail->addWidget(recv_cnt_, 2, 1);
    detail->addWidget(Caption("회", panel), 2, 2);
    detail->addWidget(Caption("자료크기", panel), 2, 3);
    detail->addWidget(data_cnt_, 2, 4);
    detail->addWidget(Caption("건", panel), 2, 5);
    detail->addWidget(data_size_, 2, 6);
    detail->addWidget(Caption("바이트", panel), 2, 7);
    detail->addWidget(Caption("처리결과", panel), 3, 0);
    detail->addWidget(state_, 3, 1, 1, 7);
    detail->setColumnStretch(1, 2);
    detail->setColumnStretch(4, 2);
    detail->setColumnStretch(6, 3);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("StatusLabel"));
    status_->setFrameShape(QFrame::Panel);
    status_->setFrameShadow(QFrame::Sunken);
    status_->setTextFormat(Qt::PlainText);

    auto* receive = new QPushButton(QStringLiteral(" 재수신"), this);
    receive->setObjectName(QStringLiteral("BtnReReceive"));
    // Neither button is auto-default, so Enter in the dialog triggers neither re-receive nor
    // close.
    receive->setAutoDefault(false);
    auto* closeButton = new QPushButton(QStringLiteral(" 닫 기"), this);
    closeButton->setObjectName(QStringLiteral("BtnClose"));
    closeButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status_, 1);
    buttons->addWidget(receive);
    buttons->addWidget(closeButton);

    // A horizontal outer layout, so that ShowUnclearSends can place its panel beside the main
    // column.
    outer_ = new QHBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QVBoxLayout;
    outer_->addLayout(layout);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(5);
    layout->addLayout(top);
    layout->addWidget(grid_, 0, Qt::AlignHCenter);
    layout->addWidget(panel, 1);
    layout->addLayout(buttons);

    connect(receive, &QPushButton::clicked, this, &TfmSendResult::BtnReReceiveClick);
    connect(closeButton, &QPushButton::clicked, this, &TfmSendResult::BtnCloseClick);
    // currentRowChanged covers keyboard and programmatic moves; an invalid current becomes -1,
    // which clears the panel.
    connect(
        grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current) { ShowLine(current.isValid() ? current.row() : -1); });
    // A click repeats the current row, so it redraws the detail even when the selection did not
    // move.
    connect(grid_, &QTableView::clicked, this,
            [this](const QModelIndex& index) { ShowLine(index.row()); });
    // Starts in the empty state: the inquiry has no records yet, so the count shows the no-data
    // text and the labels are empty.
    ShowLine(-1);
}

TfmSendResult::~TfmSendResult() = default;

void TfmSendResult::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show queues FormActivate; later shows after a hide do nothing.
    if (activated_) return;
    activated_ = true;
    // Loaded once the window is up, so that its message box stands over the drawn window.
    QMetaObject::invokeMethod(this, &TfmSendResult::FormActivate, Qt::QueuedConnection);
}

void TfmSendResult::FormActivate() {
    // loaded_ keeps the list from loading twice if FormActivate runs again.
    activated_ = true;
    if (loaded_) return;
    loaded_ = true;
    LoadList();
}

void TfmSendResult::LoadList() {
    // The callback runs only when the file was read; for a missing file only the message box
    // appears.
    inquiry_.Load([this] {
        model_->Reload();
        // selectRow emits currentRowChanged only when the current row actually changes, so
        // ShowLine is also called directly below; with an empty list it clears the panel.
        if (model_->rowCount() > 0) grid_->selectRow(0);
        ShowLine(model_->rowCount() > 0 ? 0 : -1);
        status_->setText(inquiry_.StatusText());
    });
}

void TfmSendResult::ShowUnclearSends(TDM1& data, MessageService& messages) {
    // At most one panel is added; later calls do nothing.
    if (unclear_) return;
    auto* panel = new TUnclearSendsPanel(data, messages, this);
    // When Reload reports false, the panel is deleted before it joins any layout and the window
    // keeps its size.
    if (!panel->Reload()) {
        delete panel;
        return;
    }
    unclear_ = panel;
    outer_->addWidget(panel);
    // 550 + 400 = 950 wide; the height stays 351.
    setFixedSize(kWidth + kUnclearPanelWidth, kHeight);
}

// A failed receive keeps the list and selection as they were; a successful one rereads the file
// and moves the selection to the first line.
void TfmSendResult::BtnReReceiveClick() {
    // What the bank sent is shown at once; the window once kept showing the old list (or
    // "자료 없음") until it was opened again.
    if (inquiry_.ReReceive()) LoadList();
}

// Called with -1 to clear; the count text and the detail both come from the inquiry, which turns
// any out-of-range row into empty texts.
void TfmSendResult::ShowLine(int row) {
    count_->setText(inquiry_.CountText(row));
    const TResultDetail d = inquiry_.Detail(row);
    work_->setText(d.Work);
    recv_id_->setText(d.RecvID);
    recv_name_->setText(d.RecvName);
    recv_cnt_->setText(d.RecvCnt);
    data_cnt_->setText(d.DataCnt);
    data_size_->setText(d.DataSize);
    state_->setText(d.State);
}

}  // namespace wardbank
