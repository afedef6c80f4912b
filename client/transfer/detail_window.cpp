/*
 * Builds the modal window over the household rows of one batch: a grid fed by DetailRowsModel, a
 * panel of editors for the current row, and commands placed on a toolbar and a popup menu.
 * DetailRowsModel reads the rows through a pointer into the BatchDetail logic, so each change made
 * through the logic is followed by Refresh, which resets the model. Refresh then pushes the
 * logic's current row and selection back into the grid, fills the panel and enables the commands
 * from logic_.Buttons(). syncing_ is raised while the grid is being set and is handed to
 * BindRowGrid. TfmFailedRows reuses the same model over its own copy of the failed rows, with
 * other columns.
 */
#include "client/transfer/detail_window.h"

#include <algorithm>

#include <QAbstractTableModel>
#include <QActionGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/settings/paths.h"
#include "client/transfer/grid_columns.h"
#include "client/transfer/grid_layout.h"
#include "client/transfer/layout_window.h"
#include "client/transfer/money.h"
#include "client/transfer/record_window.h"

namespace wardbank {

namespace {

const QString kLayoutSection = QStringLiteral("Apt2");

// The registration number as its edit mask shows it: six digits, a hyphen, seven digits.
QString MaskedNapbuNo(const QString& digits) {
    // Only the length is checked, not the characters: "1234561234567" becomes "123456-1234567",
    // and six or fewer characters come back unchanged.
    return digits.size() > 6 ? digits.left(6) + u'-' + digits.mid(6) : digits;
}

// grey gives the field a fixed background; the panel uses it for 단지, 동 and 호 but not for the
// result or the apartment name.
QLineEdit* ReadOnlyField(QWidget* parent, const char* name, bool grey) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    if (grey) edit->setStyleSheet(QStringLiteral("background: #d4d0c8;"));
    return edit;
}

}  // namespace

// The rows of a batch as a grid shows them; which columns is given by the view.
class DetailRowsModel : public QAbstractTableModel {
public:
    // The enum values index the titles array in headerData, so this order and that array must
    // change together.
    enum Column {
        DataNo,
        AptName,
        DanJi,
        Dong,
        Ho,
        Amount,
        Payer,
        Result,
        Bank,
        Account,
        Resident,
        NapbuNo
    };
    // rows is kept as a pointer, not copied, so the vector must outlive the model and Reset must
    // follow each change to it; detail supplies the result and bank names.
    DetailRowsModel(const BatchDetail& detail, std::vector<TDetailRow> const* rows,
                    std::vector<Column> columns, QObject* parent)
        : QAbstractTableModel(parent), detail_(detail), rows_(rows), columns_(std::move(columns)) {}

    // The grid columns that show numbers: the sequence number and the amount.
    QList<int> NumberColumns() const {
        QList<int> numbers;
        for (std::size_t c = 0; c < columns_.size(); ++c)
            if (columns_[c] == DataNo || columns_[c] == Amount) numbers << int(c);
        return numbers;
    }

    // Returns -1 when the view leaves the column out; the main grid, for example, has no Account
    // column.
    int ColumnOf(Column column) const {
        const auto at = std::find(columns_.begin(), columns_.end(), column);
        return at == columns_.end() ? -1 : int(at - columns_.begin());
    }

    // The data lives outside the model, so an empty reset is enough to make every view read all
    // rows and columns again.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat table: no index has children.
        return parent.isValid() ? 0 : int(rows_->size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(columns_.size());
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= int(columns_.size()))
            return {};
        // Looked up by the column's enum value, not by its position: with columns {Bank, Account,
        // …}, section 0 is titles[8], "은 행 명".
        static const char* titles[] = {"처리순번", "아파트명",    "단지",     "동",
                                       "호",       "이체금액",    "입주자명", "처리결과",
                                       "은 행 명", "계 좌 번 호", "성  명",   "주민번호"};
        return QString::fromUtf8(titles[columns_[std::size_t(section)]]);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Rejects a row past the end, as a view can still ask for an index after the vector shrank
        // and before Reset runs.
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const Column column = columns_[std::size_t(index.column())];
        if (role == Qt::TextAlignmentRole) {
            if (column == Amount || column == DataNo) return int(Qt::AlignRight | Qt::AlignVCenter);
            // 동 and 호 read as one address: centred alike.
            if (column == Dong || column == Ho || column == Payer)
                return int(Qt::AlignHCenter | Qt::AlignVCenter);
            // Every other column falls back to the view's default alignment.
            return {};
        }
        if (role != Qt::DisplayRole) return {};
        const TDetailRow& r = (*rows_)[std::size_t(index.row())];
        switch (column) {
            case DataNo:
                return QString::number(r.DataNo);
            case AptName:
                return r.AptName;
            case DanJi:
                return r.DanJi;
            case Dong:
                return r.Dong;
            case Ho:
                return r.Ho;
            case Amount:
                return GroupedNumber(r.IcheMoney);
            case Payer:
                return r.NabBuName;
            case Result:
                // The result and bank texts come from BatchDetail rather than from the row's own
                // fields.
                return detail_.ResultName(r);
            case Bank:
                return detail_.BankName(r);
            case Account:
                return r.BankNo;
            case Resident:
                return r.Bigo;
            case NapbuNo:
                return MaskedNapbuNo(r.NapbuNo);
        }
        // Reached only by a Column value outside the enum.
        return {};
    }

private:
    const BatchDetail& detail_;
    const std::vector<TDetailRow>* rows_;
    std::vector<Column> columns_;
};

TfmApt2::TfmApt2(TransferContext context, int aptId, qint64 amountLimit, TDetailSort sort,
                 GridLayoutStore* layouts, QWidget* parent)
    : HouseholdRowsWindow(parent, layouts, kLayoutSection, context, aptId, amountLimit) {
    setObjectName(QStringLiteral("fmApt2"));
    // The rows are opened before the caption is read and before the model takes a pointer to them.
    logic_.Open(sort);
    setWindowTitle(logic_.Caption());

    grid_ = MakeRowGrid(this, "DBGrid1");
    using C = DetailRowsModel::Column;
    // The main grid shows eight columns; bank, account, 성 명 and 주민번호 appear only in the
    // failed-rows window.
    model_ = new DetailRowsModel(
        logic_, &logic_.Rows(),
        {C::DataNo, C::AptName, C::DanJi, C::Dong, C::Ho, C::Amount, C::Payer, C::Result}, this);
    grid_->setModel(model_);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Here the numeric columns are 0 (DataNo) and 5 (Amount).
    KeepNumbersWhole(grid_, model_->NumberColumns());

    // Must come before StackRecordWindow and BindRowGrid, which use toolbar_ and popup_ built
    // here.
    BuildCommands();
    StackRecordWindow(this, toolbar_, BuildPanel(), grid_);

    // Grid rows are matched to logic rows by Apt2ID; a change of the current row refreshes the
    // panel and the commands.
    BindRowGrid(
        this, grid_, popup_, logic_, syncing_, [](const TDetailRow& r) { return r.Apt2ID; },
        [this] {
            ShowCurrentRow();
            ApplyButtons();
        });

    FinishSetUp(context);
}

TfmApt2::~TfmApt2() = default;

void TfmApt2::BuildCommands() {
    const auto S = [](const char* text) { return QString::fromUtf8(text); };
    // Checkable and without a handler of its own; toggled hands the new pressed state to
    // BtnContinuousClick.
    actContinuous_ = MakeCommand(this, "BtnContinuous", S("연속수정"), {}, {}, {});
    actContinuous_->setCheckable(true);
    connect(actContinuous_, &QAction::toggled, this,
            [this](bool down) { BtnContinuousClick(down); });
    actEdit_ = MakeCommand(this, "BtnEdit", S("수 정"), S("자료 수정[Ctrl-E]"),
                           QKeySequence(Qt::CTRL | Qt::Key_E), [this] { BtnEditClick(); });
    actInput_ = MakeCommand(this, "mnuInput", S("입 력"), {}, QKeySequence(Qt::CTRL | Qt::Key_I),
                            [] {});  // rows come from files and groups, not typing
    actCopy_ =
        MakeCommand(this, "mnuCopy", S("복 사"), {}, QKeySequence(Qt::CTRL | Qt::Key_Y), [] {});
    actDelete_ = MakeCommand(this, "BtnDelete", S("삭 제"), S("자료 삭제[Ctrl-D]"),
                             QKeySequence(Qt::CTRL | Qt::Key_D), [this] { BtnDeleteClick(); });
    actSearch_ = MakeCommand(this, "BtnSearch", S("검 색"), S("검색[Ctrl-F]"),
                             QKeySequence(Qt::CTRL | Qt::Key_F), [this] { BtnSearchClick(); });
    actFailed_ = MakeCommand(this, "BtnFailed", S("불능자료"), S("불능 자료 보기"), {},
                             [this] { BtnFailedClick(); });
    // Has no handler; MakeSortMenu below hangs the sort choices under it, marked with the logic's
    // current sort.
    actSort_ = MakeCommand(this, "BtnSort", S("정 렬"), S("자료 정렬"), {}, {});
    actSelectAll_ = MakeCommand(this, "mnuSelectAll", S("전체선택"), {},
                                QKeySequence(Qt::CTRL | Qt::Key_A), [this] { SelectAllClick(); });
    actBadAccount_ = MakeCommand(this, "mnuBadAccount", S("오류 계좌 검색"), {},
                                 QKeySequence(Qt::CTRL | Qt::Key_B), [this] { BadAccountClick(); });
    actSelectionAmount_ =
        MakeCommand(this, "mnuSelectionAmount", S("선택자료 이체금액 수정"), {},
                    QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { SelectionAmountClick(); });
    actImport_ = MakeCommand(this, "mnuImport", S("자료변환"), {},
                             QKeySequence(Qt::CTRL | Qt::Key_O), [this] { ImportClick(); });
    actSave_ = MakeCommand(this, "BtnSave", S("저 장"), S("입력 또는 수정한 내용 저장 [Ctrl-S]"),
                           QKeySequence(Qt::CTRL | Qt::Key_S), [this] { BtnSaveClick(); });
    actCancel_ = MakeCommand(this, "BtnCancel", S("취 소"), S("입력 또는 수정한 내용 취소[Esc]"),
                             QKeySequence(Qt::Key_Escape), [this] { BtnCancelClick(); });
    actClose_ = MakeCommand(this, "BtnClose", S("닫 기"), S("화면 닫기[Ctrl-F4]"),
                            QKeySequence(Qt::CTRL | Qt::Key_F4), [this] { BtnCloseClick(); });

    MakeSortMenu(this, actSort_, kDetailSorts, logic_.Sort(), &DetailSortCaption,
                 [this](auto sort) { SortClick(sort); });

    toolbar_ = MakeToolBar(this, {actContinuous_, actEdit_, actDelete_, actSearch_, actFailed_,
                                  actSort_, actSave_, actCancel_, actClose_});
    OpenMenusAtOnce(toolbar_);

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    // The popup holds commands the toolbar lacks: input, copy, select all, bad account search,
    // selection amount and import.
    for (QAction* a : {actEdit_, actInput_, actCopy_, actDelete_, actSearch_, actFailed_, actSort_,
                       actSelectAll_, actBadAccount_, actSelectionAmount_, actImport_, actSave_,
                       actCancel_, actClose_})
        popup_->addAction(a);
}

QWidget* TfmApt2::BuildPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    edAmount_ = new QLineEdit(panel);
    edAmount_->setObjectName(QStringLiteral("edIcheMoney"));
    edAmount_->setAlignment(Qt::AlignRight);
    edResult_ = ReadOnlyField(panel, "edResultName", false);
    edAptName_ = ReadOnlyField(panel, "edAptName", false);
    edDanJi_ = ReadOnlyField(panel, "edDanJi", true);
    edDong_ = ReadOnlyField(panel, "edDong", true);
    edHo_ = ReadOnlyField(panel, "edHo", true);
    auto* grid = new QGridLayout(panel);
    grid->addWidget(new QLabel(QStringLiteral("이체금액"), panel), 0, 0);
    grid->addWidget(edAmount_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("처리결과"), panel), 0, 2);
    // Spans five columns so it lines up with the end of 호 in the second row, which uses columns 0
    // to 7.
    grid->addWidget(edResult_, 0, 3, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("아파트명"), panel), 1, 0);
    grid->addWidget(edAptName_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("단지"), panel), 1, 2);
    grid->addWidget(edDanJi_, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("동"), panel), 1, 4);
    grid->addWidget(edDong_, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("호"), panel), 1, 6);
    grid->addWidget(edHo_, 1, 7);
    // Enter in the amount saves.
    auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), edAmount_);
    // WidgetShortcut limits Return to the amount editor having focus, so Return in the grid does
    // not save.
    enter->setContext(Qt::WidgetShortcut);
    connect(enter, &QShortcut::activated, this, [this] { BtnSaveClick(); });
    return panel;
}

// Every grid write happens while syncing_ is set; the panel and the commands are filled only after
// it is cleared.
void TfmApt2::Refresh() {
    syncing_ = true;
    model_->Reset();
    SetGridCurrentRow(grid_, logic_.CurrentIndex());
    std::vector<int> selected;
    for (std::size_t i = 0; i < logic_.Rows().size(); ++i)
        if (logic_.Selection().count(logic_.Rows()[i].Apt2ID)) selected.push_back(int(i));
    SelectGridRows(grid_, selected);
    syncing_ = false;
    ShowCurrentRow();
    ApplyButtons();
}

void TfmApt2::ShowCurrentRow() {
    const TDetailRow* row = logic_.Current();
    // While editing, the editor shows the logic's pending amount, so a Refresh does not overwrite
    // it; otherwise it shows the current amount as a plain number, or nothing without a current
    // row.
    edAmount_->setText(logic_.Editing() ? logic_.PendingAmount()
                                        : (row ? QString::number(row->IcheMoney) : QString()));
    edResult_->setText(row ? logic_.ResultName(*row) : QString());
    edAptName_->setText(row ? row->AptName : QString());
    edDanJi_->setText(row ? row->DanJi : QString());
    edDong_->setText(row ? row->Dong : QString());
    edHo_->setText(row ? row->Ho : QString());
}

void TfmApt2::ApplyButtons() {
    const TDetailButtons b = logic_.Buttons();
    grid_->setEnabled(b.grid);
    actEdit_->setEnabled(b.edit);
    actDelete_->setEnabled(b.del);
    // Select all follows the delete flag, since selected rows exist to be deleted or changed
    // together.
    actSelectAll_->setEnabled(b.del);
    actSearch_->setEnabled(b.search);
    actSort_->setEnabled(b.sort);
    actFailed_->setEnabled(b.failed);
    actSave_->setEnabled(b.save);
    actCancel_->setEnabled(b.cancel);
    actClose_->setEnabled(b.close);
    // Import is enabled even while editing; ImportClick refuses it then.
    actImport_->setEnabled(true);  // always offered
    edAmount_->setEnabled(b.amountEditor);
}

void TfmApt2::EnterEditor() {
    edAmount_->setFocus();
    edAmount_->selectAll();
}

void TfmApt2::BtnContinuousClick(bool down) {
    logic_.SetContinuous(down);
    Refresh();
}

void TfmApt2::BtnEditClick() {
    // The handlers check their action first, so a direct call while the command is disabled does
    // nothing.
    if (!actEdit_->isEnabled()) return;
    logic_.Edit();
    Refresh();
    if (logic_.Editing()) EnterEditor();
}

void TfmApt2::BtnSaveClick() {
    if (!actSave_->isEnabled()) return;
    // On a failed save the window is not refreshed, so the typed text stays in the editor,
    // selected for correction.
    logic_.SetPendingAmount(edAmount_->text().trimmed());
    if (!logic_.Save()) {
        EnterEditor();
        return;
    }
    Refresh();
    if (logic_.Editing())
        EnterEditor();  // continuous editing: the next amount at once
    else
        grid_->setFocus();
}

void TfmApt2::BtnFailedClick() {
    if (!actFailed_->isEnabled()) return;
    const TDetailRow* row = logic_.Current();
    // The current row is remembered by Apt2ID, not by position, because the dialog may change the
    // rows; 0 stands for no current row.
    const int keep = row ? row->Apt2ID : 0;
    logic_.ClearSelection();
    TfmFailedRows failed(logic_, this);
    failed.exec();
    // If the remembered row is no longer found, the current index stays wherever the logic left
    // it.
    for (std::size_t i = 0; i < logic_.Rows().size(); ++i)
        if (logic_.Rows()[i].Apt2ID == keep) logic_.SetCurrentIndex(int(i));
    logic_.ClearSelection();
    Refresh();
}

void TfmApt2::ImportClick() {
    // Import is refused while an amount is being edited.
    if (!actImport_->isEnabled() || logic_.Editing()) return;
    RunImport();
}

TfmFailedRows::TfmFailedRows(const BatchDetail& detail, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmFailedRows"));
    setWindowTitle(QStringLiteral("이체 불능 자료 내역"));
    const TFailedRows failed = detail.FailedRows();
    // The rows are copied into rows_, so the model points at the dialog's own vector, which lives
    // as long as the dialog.
    rows_ = failed.rows;
    auto* grid = MakeRowGrid(this, "DBGrid1");
    using C = DetailRowsModel::Column;
    auto* model = new DetailRowsModel(
        detail, &rows_, {C::Bank, C::Account, C::Resident, C::NapbuNo, C::Amount, C::Result}, this);
    grid->setModel(model);
    KeepNumbersWhole(grid, model->NumberColumns());
    // The account number is kept whole as text rather than as a number column.
    KeepTextWhole(grid, model->ColumnOf(C::Account));
    // Two counts are shown: the rows requested and those that failed; for example 120 and 3.
    auto* requested = new QLabel(QString::number(failed.requested), this);
    requested->setObjectName(QStringLiteral("lblRequested"));
    auto* failedCount = new QLabel(QString::number(failed.rows.size()), this);
    failedCount->setObjectName(QStringLiteral("lblFailed"));
    auto* counts = new QHBoxLayout;
    counts->addWidget(new QLabel(QStringLiteral("의뢰건수"), this));
    counts->addWidget(requested);
    counts->addSpacing(24);
    counts->addWidget(new QLabel(QStringLiteral("불능건수"), this));
    counts->addWidget(failedCount);
    counts->addStretch(1);
    auto* ok = MakeButton(this, "btnOk", QStringLiteral(" 확 인"));
    auto* cancel = MakeButton(this, "btnCancel", QStringLiteral(" 취 소"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    counts->addWidget(ok);
    counts->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid, 1);
    layout->addLayout(counts);
    resize(760, 420);
}

}  // namespace wardbank
