/*
 * Shows BatchList in a window and turns the user's commands into calls on it. The constructor
 * builds the grid over BatchListModel, the toolbar and context-menu commands, the group, sort and
 * copy menus and the two header editors, then opens the list and calls Refresh. Each handler
 * returns early when its action is disabled, calls the list logic, and then Refresh or
 * ApplyButtons bring the grid, the editors and the enable states back in line with the list. While
 * Refresh and the search callback move the grid's current row and selection, syncing_ is held
 * true; the same flag is handed to BindRowGrid.
 */
#include "client/transfer/batch_window.h"

#include <QAbstractTableModel>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QStyleOptionSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "client/reports/print_options_window.h"
#include "client/reports/report_output.h"
#include "client/settings/paths.h"
#include "client/transfer/batch_dialogs.h"
#include "client/transfer/detail_window.h"
#include "client/transfer/grid_columns.h"
#include "client/transfer/grid_layout.h"
#include "client/transfer/money.h"
#include "client/transfer/record_window.h"

namespace wardbank {

namespace {

// The section under which the grid's column layout is restored; the constructor also hands it to
// HeaderListWindow.
const QString kLayoutSection = QStringLiteral("Apt1");
// Column indexes used both for the model's alignment and for the width rules in the constructor;
// they must match the order of the titles in headerData.
constexpr int kInstitutionColumn = 0, kCountColumn = 1, kAmountColumn = 2;

// A date editor with room for its whole date. QDateEdit leaves the date two pixels beside the
// line's margins, measured in whole pixels; in the main window's Korean font the date is a
// fraction of a pixel wider than that, the line scrolls and the first digit is cut.
class DateEditor : public QDateEdit {
public:
    using QDateEdit::QDateEdit;
    // Both size hints go through Wide, so any layout that asks for either one gets the widened
    // width.
    QSize sizeHint() const override { return Wide(QDateEdit::sizeHint()); }
    QSize minimumSizeHint() const override { return Wide(QDateEdit::minimumSizeHint()); }

private:
    // Measures the displayed text of the lowest and highest dates with fractional metrics, keeps
    // the wider one and rounds it up. It adds kLineRoom and lets the style turn that into a spin
    // box width, frame and arrows included. For example, a text 70.3 px wide becomes 71 + 7 = 78
    // px of content before the style adds its parts.
    QSize Wide(QSize hint) const {
        const QFontMetricsF metrics(font());
        double text = 0;
        for (const QDateTime& date : {minimumDateTime(), maximumDateTime()})
            text = std::max(text, metrics.horizontalAdvance(textFromDateTime(date)));
        // The line's margins of two pixels, its cursor and a pixel to spare.
        constexpr int kLineRoom = 2 * 2 + 2 + 1;
        // initStyleOption fills the option with this editor's frame and button state, so
        // sizeFromContents adds the same parts that are painted.
        QStyleOptionSpinBox option;
        initStyleOption(&option);
        const QSize needed =
            style()->sizeFromContents(QStyle::CT_SpinBox, &option,
                                      QSize(int(std::ceil(text)) + kLineRoom, hint.height()), this);
        // Never narrower than Qt's own hint, and the height is left as Qt gave it.
        return {std::max(hint.width(), needed.width()), hint.height()};
    }
};

}  // namespace

// The batch list as the grid shows it.
class BatchListModel : public QAbstractTableModel {
public:
    // Holds references, so the list and the data module must outlive the model. Rows are read live
    // from the list, so Reset must be called after the list's rows change.
    BatchListModel(const BatchList& list, const TDM1& data, QObject* parent)
        : QAbstractTableModel(parent), list_(list), data_(data) {}

    // Also empties the institution-name cache, so a name changed in the data shows after the next
    // Refresh.
    void Reset() {
        beginResetModel();
        names_.clear();
        endResetModel();
    }
    // A flat table: a valid parent has no children.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(list_.Rows().size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 7;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        static const char* titles[] = {"기관명",   "의뢰건수", "의뢰금액", "이체일자",
                                       "송신일자", "수신일자", "상태"};
        // Only horizontal display text is given; every other role or orientation falls back to the
        // view's defaults.
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 7)
            return QString::fromUtf8(titles[section]);
        return {};
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Guards against an index past the rows if the list shrank before the next Reset.
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const TBatchRow& r = list_.Rows()[std::size_t(index.row())];
        // Counts and amounts are right-aligned, all other columns centred, and every column is
        // vertically centred.
        if (role == Qt::TextAlignmentRole)
            return int((index.column() == kCountColumn || index.column() == kAmountColumn
                            ? Qt::AlignRight
                            : Qt::AlignHCenter) |
                       Qt::AlignVCenter);
        if (role != Qt::DisplayRole) return {};
        switch (index.column()) {
            case 0:
                return InstitutionName(r.GiganID);
            case 1:
                // Both count and amount are shown with digit grouping by GroupedNumber.
                return GroupedNumber(r.TotNo);
            case 2:
                return GroupedNumber(r.TotMoney);
            case 3:
                return r.IcheDate;
            case 4:
                // The send-date column shows SDate, which BatchSendDate derives from the state and
                // SendDate, not the raw SendDate.
                return r.SDate();
            case 5:
                return r.Rdate;
            case 6:
                return r.Stat();
        }
        return {};
    }

private:
    // The first request for a code asks the data module, and later ones are answered from names_.
    // The cache is mutable because data() is const, and only Reset empties it.
    QString InstitutionName(const QString& code) const {
        auto it = names_.find(code);
        if (it == names_.end()) it = names_.emplace(code, data_.InstitutionName(code)).first;
        return it->second;
    }
    const BatchList& list_;
    const TDM1& data_;
    mutable std::unordered_map<QString, QString> names_;
};

// Creates the model after the grid and before BindRowGrid. logic_.Open reads the group menu and
// the batches before Refresh, which fills the group menu only while it is still empty.
TfmApt1::TfmApt1(TransferContext context, AmountLimitSource amountLimit, GridLayoutStore* layouts,
                 QWidget* parent)
    : HeaderListWindow(parent, context, amountLimit, layouts, kLayoutSection, context,
                       amountLimit) {
    setObjectName(QStringLiteral("fmApt1"));
    setWindowTitle(BatchList::Caption());

    grid_ = MakeRowGrid(this, "DBGrid1");
    model_ = new BatchListModel(logic_, ctx_.data, this);
    grid_->setModel(model_);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    KeepNumbersWhole(grid_, {kCountColumn, kAmountColumn});
    KeepTextWhole(grid_, kInstitutionColumn);

    BuildCommands();
    BuildMenus();

    // Stacks the toolbar, the header editor panel and the grid into the window.
    StackRecordWindow(this, toolbar_, BuildHeaderEditors(), grid_);

    // Binds the grid to the list, keying rows by AptID; the callback redraws the header editors
    // and the enable states.
    BindRowGrid(
        this, grid_, popup_, logic_, syncing_, [](const TBatchRow& r) { return r.AptID; },
        [this] {
            ShowCurrentHeader();
            ApplyButtons();
        });
    // A double-click hands GridDblClick the row index, not the AptID.
    connect(grid_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { GridDblClick(index.row()); });

    // BtnDetailClick opens the detail through openDetail, so assigning another callable changes
    // what opens.
    openDetail = [this](int aptId) { OpenDetailWindow(aptId); };

    logic_.Open();
    RestoreGridLayout(grid_, layouts_, kLayoutSection);
    Refresh();
    grid_->setFocus();
}

TfmApt1::~TfmApt1() = default;

// Each command gets an object name, a caption, a tooltip, a shortcut and a handler. The toolbar is
// built last from a subset of them; the input, copy and list-print commands reach the user only
// through the menus.
void TfmApt1::BuildCommands() {
    // Turns the UTF-8 Korean literals into QString.
    const auto S = [](const char* text) { return QString::fromUtf8(text); };
    actEdit_ = MakeCommand(this, "BtnEdit", S("수 정"), S("자료 수정 [Ctrl-E]"),
                           QKeySequence(Qt::CTRL | Qt::Key_E), [this] { BtnEditClick(); });
    actInput_ = MakeCommand(this, "mnuInput", S("입 력"), {}, QKeySequence(Qt::CTRL | Qt::Key_I),
                            [] {});  // batches are never typed in
    actDelete_ = MakeCommand(this, "BtnDelete", S("삭 제"), S("자료 삭제 [Ctrl-D]"),
                             QKeySequence(Qt::CTRL | Qt::Key_D), [this] { BtnDeleteClick(); });
    actCopyAll_ = MakeCommand(this, "mnuCopyAll", S("전 체 자 료"), {},
                              QKeySequence(Qt::CTRL | Qt::Key_T), [this] { CopyClick(false); });
    actCopyFailed_ = MakeCommand(this, "mnuCopyFailed", S("불 능 자 료"), {},
                                 QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { CopyClick(true); });
    actDetail_ = MakeCommand(this, "BtnDetail", S("이체자료"), S("이체자료 내역 [Ctrl-Enter]"),
                             QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { BtnDetailClick(); });
    actSearch_ = MakeCommand(this, "BtnSearch", S("검 색"), S("자료 검색 [Ctrl-F]"),
                             QKeySequence(Qt::CTRL | Qt::Key_F), [this] { BtnSearchClick(); });
    actResult_ = MakeCommand(this, "BtnResult", S("결과보기"), S("이체 처리 결과 보기"), {},
                             [this] { BtnResultClick(); });
    actPrint_ = MakeCommand(this, "BtnPrint", S("출 력"), S("자료 출력 [Ctrl-P]"),
                            QKeySequence(Qt::CTRL | Qt::Key_P), [this] { BtnPrintClick(); });
    actListPrint_ =
        MakeCommand(this, "mnuListPrint", S("목록 출력"), {}, {}, [this] { ListPrintClick(); });
    // Looks up the toolbar button when triggered, so Ctrl+G drops down the group menu that
    // BuildMenus attaches later.
    actGroup_ = MakeCommand(
        this, "BtnGroup", S("그 룹"), S("그룹  불러오기"), QKeySequence(Qt::CTRL | Qt::Key_G),
        [this] {
            if (auto* button = qobject_cast<QToolButton*>(toolbar_->widgetForAction(actGroup_)))
                button->showMenu();
        });
    // No handler: its choices come from the sort menu that BuildMenus attaches.
    actSort_ = MakeCommand(this, "BtnSort", S("정 렬"), S("자료 정렬"), {}, {});
    actSave_ = MakeCommand(this, "BtnSave", S("저 장"), S("입력 또는 수정한 내용 저장 [Ctrl-S]"),
                           QKeySequence(Qt::CTRL | Qt::Key_S), [this] { BtnSaveClick(); });
    actCancel_ = MakeCommand(this, "BtnCancel", S("취 소"), S("입력 또는 수정한 내용 취소[Esc]"),
                             QKeySequence(Qt::Key_Escape), [this] { BtnCancelClick(); });
    // Ctrl+F4 is the frame's 닫기, which closes this window through the same handler.
    actClose_ = MakeCommand(this, "BtnClose", S("닫 기"), S("화면 닫기[Ctrl-F4]"), {},
                            [this] { BtnCloseClick(); });
    // No handler: it only carries the copy submenu in the context menu.
    actCopy_ = MakeCommand(this, "mnuCopy", S("복 사"), {}, {}, {});

    toolbar_ = MakeToolBar(this, {actEdit_, actDelete_, actDetail_, actSearch_, actResult_,
                                  actPrint_, actGroup_, actSort_, actSave_, actCancel_, actClose_});
}

// Must run after BuildCommands, because it attaches menus to actGroup_, actSort_ and actCopy_ and
// uses toolbar_.
void TfmApt1::BuildMenus() {
    // Left empty here; Refresh fills it from the list's group entries.
    groupMenu_ = new QMenu(this);
    groupMenu_->setObjectName(QStringLiteral("GroupMenu"));
    actGroup_->setMenu(groupMenu_);

    // The sort menu starts with None checked, which matches the list's initial sort_.
    MakeSortMenu(this, actSort_, kBatchSorts, TBatchSort::None, &BatchSortCaption,
                 [this](auto sort) { SortClick(sort); });
    OpenMenusAtOnce(toolbar_);

    copyMenu_ = new QMenu(this);
    copyMenu_->addAction(actCopyAll_);
    copyMenu_->addAction(actCopyFailed_);
    actCopy_->setMenu(copyMenu_);

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    for (QAction* a :
         {actEdit_, actInput_, actDelete_, actCopy_, actDetail_, actSearch_, actResult_, actPrint_,
          actGroup_, actSort_, actListPrint_, actSave_, actCancel_, actClose_})
        popup_->addAction(a);
}

// Builds the date editor in yyyy-MM-dd with a calendar popup, and the remark editor capped at 80
// characters.
QWidget* TfmApt1::BuildHeaderEditors() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("HeaderPanel"));
    edIcheDate_ = new DateEditor(panel);
    edIcheDate_->setObjectName(QStringLiteral("edIcheDate"));
    edIcheDate_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edIcheDate_->setCalendarPopup(true);
    edBigo_ = new QLineEdit(panel);
    edBigo_->setObjectName(QStringLiteral("edBigo"));
    edBigo_->setMaxLength(80);
    auto* row = new QHBoxLayout(panel);
    row->addWidget(new QLabel(QStringLiteral("이체일자"), panel));
    row->addWidget(edIcheDate_);
    row->addSpacing(16);
    row->addWidget(new QLabel(QStringLiteral("비    고"), panel));
    row->addWidget(edBigo_, 1);
    // Enter saves while editing.
    for (QWidget* editor : {static_cast<QWidget*>(edIcheDate_), static_cast<QWidget*>(edBigo_)}) {
        // WidgetShortcut fires only while that editor has focus, so Enter in the grid is not
        // taken. Outside editing BtnSaveClick returns early because 저 장 is disabled.
        auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), editor);
        enter->setContext(Qt::WidgetShortcut);
        connect(enter, &QShortcut::activated, this, [this] { BtnSaveClick(); });
    }
    return panel;
}

void TfmApt1::Refresh() {
    // syncing_ stays true for the grid changes below; BindRowGrid receives the same flag.
    syncing_ = true;
    model_->Reset();
    // The group menu is read once, when the window opens.
    if (groupMenu_->isEmpty()) {
        for (const TGroupMenuEntry& entry : logic_.GroupMenu()) {
            QString caption = entry.caption;
            // For example, a caption of a group name, five blanks, a backspace and "12건" shows the
            // name on the left and "12건" at the right edge.
            caption.replace(u'\b', u'\t');  // Qt right-aligns what follows a tab
            QAction* a = groupMenu_->addAction(caption);
            // The "없 음" entry has no group id, so choosing it does nothing.
            if (entry.groupId)
                connect(a, &QAction::triggered, this,
                        [this, id = *entry.groupId] { GroupClick(id); });
        }
    }
    // The list's selection holds AptIDs; they are mapped to row indexes, and ids no longer among
    // the rows are skipped. With selection {7, 9} and rows of AptIDs 3, 7, 9, rows 1 and 2 are
    // selected.
    SetGridCurrentRow(grid_, logic_.CurrentIndex());
    std::vector<int> selected;
    for (std::size_t i = 0; i < logic_.Rows().size(); ++i)
        if (logic_.Selection().count(logic_.Rows()[i].AptID)) selected.push_back(int(i));
    SelectGridRows(grid_, selected);
    syncing_ = false;
    ShowCurrentHeader();
    ApplyButtons();
}

// While editing, the editors show the list's pending values rather than the stored row.
void TfmApt1::ShowCurrentHeader() {
    if (logic_.Editing()) {
        edIcheDate_->setDate(logic_.PendingIcheDate());
        edBigo_->setText(logic_.PendingBigo());
        return;
    }
    const TBatchRow* row = logic_.Current();
    // With no current batch the date shows today and the remark is empty.
    edIcheDate_->setDate(row ? DateFromText(row->IcheDate) : ctx_.Today());
    edBigo_->setText(row ? row->Bigo : QString());
}

// The context menu holds the same QAction objects, so it follows these enable states.
void TfmApt1::ApplyButtons() {
    const TBatchListButtons b = logic_.Buttons();
    grid_->setEnabled(b.grid);
    actEdit_->setEnabled(b.edit);
    actDelete_->setEnabled(b.del);
    actDetail_->setEnabled(b.detail);
    actSearch_->setEnabled(b.search);
    actSort_->setEnabled(b.sort);
    actResult_->setEnabled(b.results);
    actGroup_->setEnabled(b.group);
    actSave_->setEnabled(b.save);
    actCancel_->setEnabled(b.cancel);
    actClose_->setEnabled(b.close);
    actPrint_->setEnabled(b.print);
    actListPrint_->setEnabled(b.listPrint);
    edIcheDate_->setEnabled(b.headerEditors);
    edBigo_->setEnabled(b.headerEditors);
}

void TfmApt1::SetReportOutput(std::unique_ptr<ReportOutput> output) {
    output_ = std::move(output);
}

// A QtReportOutput is made on first use only when none was set through SetReportOutput.
ReportOutput& TfmApt1::Output() {
    if (!output_) output_ = std::make_unique<QtReportOutput>(this);
    return *output_;
}

void TfmApt1::BtnPrintClick() {
    const TBatchRow* batch = logic_.Current();
    if (!batch || !actPrint_->isEnabled()) return;
    // Copied because the pointer points into the list's rows, which a reload replaces.
    const TBatchRow current = *batch;
    TfmPrintOptions options(ProgramFolder(), Output().HasPrinter(), this);
    if (options.exec() != QDialog::Accepted) return;
    BatchPrint(ctx_, Output()).PrintBatch(current, logic_.DetailSort(), SharedPrintOptions());
}

void TfmApt1::ListPrintClick() {
    if (!actListPrint_->isEnabled()) return;
    BatchPrint(ctx_, Output()).PrintList();
}

// Focus moves to the date editor only when Edit really entered the edit state.
void TfmApt1::BtnEditClick() {
    if (!actEdit_->isEnabled()) return;
    logic_.Edit();
    Refresh();
    if (logic_.Editing()) edIcheDate_->setFocus();
}

void TfmApt1::BtnDeleteClick() {
    if (!actDelete_->isEnabled()) return;
    RunBusy([this] { logic_.Delete(); });
    grid_->setFocus();
}

void TfmApt1::CopyClick(bool failedOnly) {
    RunBusy([this, failedOnly] { logic_.Copy(failedOnly); });
}

void TfmApt1::GroupClick(int groupId) {
    if (!actGroup_->isEnabled()) return;
    RunBusy([this, groupId] { logic_.CopyGroup(groupId); });
}

// The editors' values are handed over first, so Save checks what the user sees. On failure the
// edit stays open and the grid is not rebuilt; focus goes to the date editor only when the list
// says the date is at fault.
void TfmApt1::BtnSaveClick() {
    if (!actSave_->isEnabled()) return;
    // What the editors show is what is saved.
    logic_.SetPendingHeader(edIcheDate_->date(), edBigo_->text());
    const bool saved = logic_.Save();
    if (!saved) {
        ApplyButtons();
        if (logic_.DateNeedsFocus()) edIcheDate_->setFocus();
        return;
    }
    Refresh();
    grid_->setFocus();
}

void TfmApt1::BtnCancelClick() {
    if (!actCancel_->isEnabled()) return;
    logic_.Cancel();
    Refresh();
    grid_->setFocus();
}

// Hands over a pending edit, which PrepareDetail saves, and on failure behaves like Save. On
// success the modal detail opens on the current batch; afterwards the list is read again and
// redrawn, because the detail window recounted the batch.
void TfmApt1::BtnDetailClick() {
    if (!actDetail_->isEnabled()) return;
    if (logic_.Editing()) logic_.SetPendingHeader(edIcheDate_->date(), edBigo_->text());
    if (!logic_.PrepareDetail()) {
        ApplyButtons();
        if (logic_.Editing() && logic_.DateNeedsFocus()) edIcheDate_->setFocus();
        return;
    }
    Refresh();
    if (const TBatchRow* row = logic_.Current()) openDetail(row->AptID);
    logic_.Reload();  // the detail window recounted the batch
    Refresh();
}

// The amount limit is read when the detail opens. The detail sort the user leaves is kept for the
// next detail window and for printing.
void TfmApt1::OpenDetailWindow(int aptId) {
    TfmApt2 detail(ctx_, aptId, amount_limit_(), logic_.DetailSort(), layouts_, this);
    detail.exec();
    logic_.SetDetailSort(detail.Logic().Sort());
}

// The list is told the search window is open before the dialog runs, and its enable states are
// applied. After the dialog closes the flag and the selection are cleared and everything is
// redrawn.
void TfmApt1::BtnSearchClick() {
    if (!actSearch_->isEnabled()) return;
    logic_.SetSearchWindowOpen(true);
    ApplyButtons();
    TfmAptSearch search(
        logic_.Institutions(),
        [this](const TBatchSearch& criteria, bool fromStart) {
            // Each search moves only the current row, with syncing_ held, and the header editors;
            // the outcome goes back to the dialog.
            const TSearchOutcome outcome = logic_.Search(criteria, fromStart);
            // The grid is redrawn once the walk has stopped.
            syncing_ = true;
            SetGridCurrentRow(grid_, logic_.CurrentIndex());
            syncing_ = false;
            ShowCurrentHeader();
            return outcome;
        },
        this);
    search.exec();
    logic_.SetSearchWindowOpen(false);
    logic_.ClearSelection();
    Refresh();
}

// Shows the result totals of the current batch in a modal view.
void TfmApt1::BtnResultClick() {
    if (!actResult_->isEnabled()) return;
    TfmResultView view(logic_.ResultTotals(), this);
    view.exec();
}

}  // namespace wardbank
