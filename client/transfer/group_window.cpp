/*
 * TfmGroupApt1 is a window over a GroupList. The table model reads the list's rows directly, a
 * header panel shows the current or pending group, and each command calls the list and then
 * redraws everything from it. Every button handler returns at once when its action is disabled.
 * Handlers that change the list then call Refresh, which rebuilds the grid, the institution
 * drop-down, the selection, the header editors and the enabled states. The syncing_ flag is held
 * while the window itself moves the grid or fills the editors, so that the change handlers it also
 * guards ignore those moves. Typed header text reaches the list only through TakeEditors, just
 * before a save or an opening of the group's rows.
 */
#include "client/transfer/group_window.h"

#include <QAbstractTableModel>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/transfer/grid_columns.h"
#include "client/transfer/grid_layout.h"
#include "client/transfer/group_detail_window.h"
#include "client/transfer/money.h"
#include "client/transfer/record_window.h"

namespace wardbank {

namespace {

// Names the stored grid layout of this window; it is passed to the base class and used again to
// restore the layout.
const QString kLayoutSection = QStringLiteral("GroupApt1");
// The count and amount columns are right-aligned and kept as whole numbers in the grid.
constexpr int kCountColumn = 3, kAmountColumn = 4;

}  // namespace

// Keeps no copy of the rows: every call reads list_.Rows() afresh, so Reset must run after the
// list changes, or the view keeps a stale row count.
class GroupListModel : public QAbstractTableModel {
public:
    GroupListModel(const GroupList& list, QObject* parent)
        : QAbstractTableModel(parent), list_(list) {}
    // An empty reset tells the view that all rows and columns may have changed, so it asks for
    // everything again.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat table: only the invisible root has children.
        return parent.isValid() ? 0 : int(list_.Rows().size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 5;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        static const char* titles[] = {"그  룹  명", "기관코드", "기 관 명", "의뢰건수",
                                       "의뢰금액"};
        // The bounds check keeps section inside the five titles.
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 5)
            return QString::fromUtf8(titles[section]);
        return {};
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Guards against an index the view still holds from before the rows shrank.
        if (!index.isValid() || index.row() >= rowCount()) return {};
        // Columns 3 and 4 are right-aligned and the text columns left-aligned, all centred
        // vertically.
        if (role == Qt::TextAlignmentRole)
            return int((index.column() >= kCountColumn ? Qt::AlignRight : Qt::AlignLeft) |
                       Qt::AlignVCenter);
        if (role != Qt::DisplayRole) return {};
        const TGroupRow& r = list_.Rows()[std::size_t(index.row())];
        switch (index.column()) {
            case 0:
                return r.GroupName;
            case 1:
                return r.GiganID;
            case 2:
                return r.GiganName;
            case 3:
                // Counts and amounts are shown through GroupedNumber, not as raw numbers.
                return GroupedNumber(r.TotNo);
            case 4:
                return GroupedNumber(r.TotMoney);
        }
        return {};
    }

private:
    const GroupList& list_;
};

TfmGroupApt1::TfmGroupApt1(TransferContext context, AmountLimitSource amountLimit,
                           GridLayoutStore* layouts, QWidget* parent)
    : HeaderListWindow(parent, context, std::move(amountLimit), layouts, kLayoutSection, context) {
    setObjectName(QStringLiteral("fmGroupApt1"));
    setWindowTitle(GroupList::Caption());
    // The order matters: the model is set before the layout is restored, commands exist before
    // StackRecordWindow takes toolbar_, and the editors exist before Refresh fills them.
    grid_ = MakeRowGrid(this, "DBGrid1");
    model_ = new GroupListModel(logic_, this);
    grid_->setModel(model_);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    KeepNumbersWhole(grid_, {kCountColumn, kAmountColumn});
    BuildCommands();
    StackRecordWindow(this, toolbar_, BuildHeaderEditors(), grid_);

    // Rows are matched by AptID; when the grid's current row changes, the header and button states
    // are redrawn.
    BindRowGrid(
        this, grid_, popup_, logic_, syncing_, [](const TGroupRow& r) { return r.AptID; },
        [this] {
            ShowCurrentHeader();
            ApplyButtons();
        });
    connect(grid_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { GridDblClick(index.row()); });
    // The default opener shows the rows window modally, reading amount_limit_() each time a window
    // opens.
    openDetail = [this](int groupId) {
        TfmGroupApt2 detail(ctx_, groupId, amount_limit_(), layouts_, this);
        detail.exec();
    };

    // The rows must be loaded before Refresh sizes the grid from them.
    logic_.Open();
    RestoreGridLayout(grid_, layouts_, kLayoutSection);
    Refresh();
    grid_->setFocus();
}

TfmGroupApt1::~TfmGroupApt1() = default;

void TfmGroupApt1::BuildCommands() {
    const auto S = [](const char* text) { return QString::fromUtf8(text); };
    actInput_ = MakeCommand(this, "BtnInput", S("입 력"), S("자료 입력 [Ctrl-I]"),
                            QKeySequence(Qt::CTRL | Qt::Key_I), [this] { BtnInputClick(); });
    actEdit_ = MakeCommand(this, "BtnEdit", S("수 정"), S("자료 수정 [Ctrl-E]"),
                           QKeySequence(Qt::CTRL | Qt::Key_E), [this] { BtnEditClick(); });
    actDelete_ = MakeCommand(this, "BtnDelete", S("삭 제"), S("자료 삭제 [Ctrl-D]"),
                             QKeySequence(Qt::CTRL | Qt::Key_D), [this] { BtnDeleteClick(); });
    actCopy_ = MakeCommand(this, "BtnCopy", S("복 사"), S("선택된 자료 복사 [Ctrl-T, Ctrl-Y]"),
                           QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { BtnCopyClick(); });
    // Replaces the single shortcut given above with both Ctrl+Y and Ctrl+T, as the hint says.
    actCopy_->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::Key_T)});
    actDetail_ = MakeCommand(this, "BtnDetail", S("이체자료"), S("이체자료 내역 [Ctrl-Enter]"),
                             QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { BtnDetailClick(); });
    actSearch_ = MakeCommand(this, "BtnSearch", S("검 색"), S("자료 검색 [Ctrl-F]"),
                             QKeySequence(Qt::CTRL | Qt::Key_F), [this] { BtnSearchClick(); });
    // Has no handler of its own; picking a sort goes through the menu built below.
    actSort_ = MakeCommand(this, "BtnSort", S("정 렬"), S("자료 정렬"), {}, {});
    actSave_ = MakeCommand(this, "BtnSave", S("저 장"), S("입력 또는 수정한 내용 저장 [Ctrl-S]"),
                           QKeySequence(Qt::CTRL | Qt::Key_S), [this] { BtnSaveClick(); });
    actCancel_ = MakeCommand(this, "BtnCancel", S("취 소"), S("입력 또는 수정한 내용 취소[Esc]"),
                             QKeySequence(Qt::Key_Escape), [this] { BtnCancelClick(); });
    // Ctrl+F4 is the frame's 닫기, which closes this window through the same handler.
    actClose_ = MakeCommand(this, "BtnClose", S("닫 기"), S("화면 닫기[Ctrl-F4]"), {},
                            [this] { BtnCloseClick(); });

    // Builds the sort menu from kGroupSorts, starting with None, and labels each entry with
    // GroupSortCaption.
    MakeSortMenu(this, actSort_, kGroupSorts, TGroupSort::None, &GroupSortCaption,
                 [this](auto sort) { SortClick(sort); });

    toolbar_ = MakeToolBar(this, {actInput_, actEdit_, actDelete_, actCopy_, actDetail_, actSearch_,
                                  actSort_, actSave_, actCancel_, actClose_});
    OpenMenusAtOnce(toolbar_);
    // The pop-up holds the same QAction objects as the toolbar, so ApplyButtons enables both at
    // once.
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    for (QAction* a : {actInput_, actEdit_, actDelete_, actCopy_, actDetail_, actSearch_, actSort_,
                       actSave_, actCancel_, actClose_})
        popup_->addAction(a);
}

QWidget* TfmGroupApt1::BuildHeaderEditors() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("HeaderPanel"));
    edGroupName_ = new QLineEdit(panel);
    edGroupName_->setObjectName(QStringLiteral("edGroupName"));
    edGiganID_ = new QLineEdit(panel);
    edGiganID_->setObjectName(QStringLiteral("edGiganID"));
    // The code field is never typed into; it changes only through the drop-down or
    // ShowCurrentHeader.
    edGiganID_->setReadOnly(true);
    edGiganID_->setFixedWidth(90);
    cbInstitution_ = new QComboBox(panel);
    cbInstitution_->setObjectName(QStringLiteral("cbInstitution"));
    cbInstitution_->setMaxVisibleItems(5);
    edPass_ = new QLineEdit(panel);
    edPass_->setObjectName(QStringLiteral("edPass"));
    edPass_->setEchoMode(QLineEdit::Password);
    edPass_->setMaxLength(8);
    edBigo_ = new QLineEdit(panel);
    edBigo_->setObjectName(QStringLiteral("edBigo"));
    edBigo_->setMaxLength(80);
    // The index is -1 after clear() or when no institution matches, so the range check skips it;
    // syncing_ stops Refresh and ShowCurrentHeader from overwriting the stored code.
    connect(cbInstitution_, &QComboBox::currentIndexChanged, this, [this](int at) {
        if (syncing_ || at < 0 || at >= int(institutions_.size())) return;
        edGiganID_->setText(institutions_[std::size_t(at)].apId);
    });
    auto* grid = new QGridLayout(panel);
    grid->addWidget(new QLabel(QStringLiteral("그 룹 명"), panel), 0, 0);
    grid->addWidget(edGroupName_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("기관업체명"), panel), 0, 2);
    auto* institution = new QHBoxLayout;
    institution->addWidget(edGiganID_);
    institution->addWidget(cbInstitution_, 1);
    grid->addLayout(institution, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("기관비밀번호"), panel), 1, 0);
    grid->addWidget(edPass_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("비    고"), panel), 1, 2);
    grid->addWidget(edBigo_, 1, 3);
    // Enter saves from the name, password and remark editors only while that editor has focus; the
    // drop-down is left out.
    for (QWidget* editor : {static_cast<QWidget*>(edGroupName_), static_cast<QWidget*>(edPass_),
                            static_cast<QWidget*>(edBigo_)}) {
        auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), editor);
        enter->setContext(Qt::WidgetShortcut);
        connect(enter, &QShortcut::activated, this, [this] { BtnSaveClick(); });
    }
    return panel;
}

// syncing_ covers the whole rebuild, so filling the drop-down and moving the grid trigger no
// handlers; the model is reset first so that row indices are valid before selecting.
void TfmGroupApt1::Refresh() {
    syncing_ = true;
    model_->Reset();
    institutions_ = logic_.Institutions();
    cbInstitution_->clear();
    for (const TInstitutionEntry& e : institutions_)
        cbInstitution_->addItem(e.name);
    SetGridCurrentRow(grid_, logic_.CurrentIndex());
    std::vector<int> selected;
    // Maps the selected AptIDs to row positions: with the selection {7} and rows whose AptIDs are
    // 5 and 7, row 1 is selected.
    for (std::size_t i = 0; i < logic_.Rows().size(); ++i)
        if (logic_.Selection().count(logic_.Rows()[i].AptID)) selected.push_back(int(i));
    SelectGridRows(grid_, selected);
    syncing_ = false;
    // Runs after syncing_ is cleared because it sets and clears the flag itself.
    ShowCurrentHeader();
    ApplyButtons();
}

void TfmGroupApt1::ShowCurrentHeader() {
    // While editing, the pending header is shown, otherwise the current row; with no current row
    // every editor is blanked.
    const TGroupRow* row = logic_.Editing() ? &logic_.Pending() : logic_.Current();
    syncing_ = true;
    edGroupName_->setText(row ? row->GroupName : QString());
    edGiganID_->setText(row ? row->GiganID : QString());
    int at = -1;
    // The last institution whose code matches is chosen; with no match, -1 leaves the drop-down
    // empty.
    for (std::size_t i = 0; row && i < institutions_.size(); ++i)
        if (institutions_[i].apId == row->GiganID) at = int(i);
    cbInstitution_->setCurrentIndex(at);
    edPass_->setText(row ? row->Pass : QString());
    edBigo_->setText(row ? row->Bigo : QString());
    syncing_ = false;
}

void TfmGroupApt1::ApplyButtons() {
    const TGroupListButtons b = logic_.Buttons();
    grid_->setEnabled(b.grid);
    actInput_->setEnabled(b.input);
    actEdit_->setEnabled(b.edit);
    actDelete_->setEnabled(b.del);
    actCopy_->setEnabled(b.copy);
    actDetail_->setEnabled(b.detail);
    actSearch_->setEnabled(b.search);
    actSort_->setEnabled(b.sort);
    actSave_->setEnabled(b.save);
    actCancel_->setEnabled(b.cancel);
    actClose_->setEnabled(b.close);
    for (QWidget* w : {static_cast<QWidget*>(edGroupName_), static_cast<QWidget*>(cbInstitution_),
                       static_cast<QWidget*>(edPass_), static_cast<QWidget*>(edBigo_)})
        w->setEnabled(b.editors);
    edGiganID_->setEnabled(b.editors);
}

// The drop-down's choice arrives here through edGiganID_'s text, so a save sees the code the
// drop-down last wrote.
void TfmGroupApt1::TakeEditors() {
    logic_.SetPending(edGroupName_->text(), edGiganID_->text(), edPass_->text(), edBigo_->text());
}

void TfmGroupApt1::FocusEditor(TGroupEditor editor) {
    switch (editor) {
        case TGroupEditor::Name:
            edGroupName_->setFocus();
            edGroupName_->selectAll();
            break;
        case TGroupEditor::Institution:
            cbInstitution_->setFocus();
            break;
        case TGroupEditor::Password:
            edPass_->setFocus();
            edPass_->selectAll();
            break;
        case TGroupEditor::Remark:
            edBigo_->setFocus();
            break;
        case TGroupEditor::None:
            break;
    }
}

void TfmGroupApt1::BtnInputClick() {
    // The handlers are public and Enter calls BtnSaveClick directly, so each one checks its
    // action's state itself.
    if (!actInput_->isEnabled()) return;
    logic_.New();
    Refresh();
    // Focus moves only if New actually began editing.
    if (logic_.Editing()) FocusEditor(TGroupEditor::Name);
}

void TfmGroupApt1::BtnEditClick() {
    if (!actEdit_->isEnabled()) return;
    logic_.Edit();
    Refresh();
    if (logic_.Editing()) FocusEditor(TGroupEditor::Name);
}

void TfmGroupApt1::BtnSaveClick() {
    if (!actSave_->isEnabled()) return;
    TakeEditors();
    // On failure nothing is refreshed, so the typed text stays and the focus goes to the editor to
    // correct.
    if (!logic_.Save()) {
        FocusEditor(logic_.FocusAfterFailure());
        return;
    }
    Refresh();
    grid_->setFocus();
}

void TfmGroupApt1::BtnCancelClick() {
    if (!actCancel_->isEnabled()) return;
    logic_.Cancel();
    Refresh();
    grid_->setFocus();
}

void TfmGroupApt1::BtnDeleteClick() {
    if (!actDelete_->isEnabled()) return;
    RunBusy([this] { logic_.Delete(); });
    grid_->setFocus();
}

void TfmGroupApt1::BtnCopyClick() {
    if (!actCopy_->isEnabled()) return;
    RunBusy([this] { logic_.Duplicate(); });
}

void TfmGroupApt1::BtnDetailClick() {
    if (!actDetail_->isEnabled()) return;
    // Outside editing the editors only mirror the current row, so they are not taken.
    if (logic_.Editing()) TakeEditors();
    if (!logic_.PrepareDetail()) {
        ApplyButtons();
        const TGroupEditor focus = logic_.FocusAfterFailure();
        if (focus == TGroupEditor::Institution && !logic_.Editing()) {
            // A group without an institution: its header is opened so the institution can be
            // chosen, with the focus there rather than on the name.
            logic_.Edit();
            Refresh();
        }
        FocusEditor(focus);
        return;
    }
    Refresh();
    // The first Refresh shows the saved state before the modal rows window opens.
    if (const TGroupRow* row = logic_.Current()) openDetail(row->AptID);
    logic_.Reload();  // the rows window recounted the group
    Refresh();
}

void TfmGroupApt1::BtnSearchClick() {
    if (!actSearch_->isEnabled()) return;
    // The open flag is set before the modal search so that Buttons can disable commands while it
    // runs.
    logic_.SetSearchWindowOpen(true);
    ApplyButtons();
    TfmGroupSearch search(
        logic_.Institutions(),
        [this](const TGroupSearch& criteria, bool fromStart) {
            // Each search only moves the grid's current row and the header, leaving the full
            // Refresh until the window closes.
            const bool found = logic_.Search(criteria, fromStart);
            syncing_ = true;
            SetGridCurrentRow(grid_, logic_.CurrentIndex());
            syncing_ = false;
            ShowCurrentHeader();
            return found;
        },
        this);
    search.exec();
    logic_.SetSearchWindowOpen(false);
    // The selection is dropped when the search ends, and Refresh redraws the grid without it.
    logic_.ClearSelection();
    Refresh();
}

}  // namespace wardbank
