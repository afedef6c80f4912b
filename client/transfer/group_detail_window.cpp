/*
 * Builds the window for one group's rows: a table model that reads straight from GroupDetail, a
 * toolbar and popup menu of commands, and a panel of line editors with a bank drop-down. Each
 * command handler checks that its action is enabled, calls the matching GroupDetail method, then
 * calls Refresh. Refresh rebuilds the grid from the logic's rows, current index and selection,
 * reloads the editors and reapplies the button states. The syncing_ flag is raised while the
 * window sets grid or editor values itself, so the bank drop-down's handler does not write them
 * back; the flag is also handed to BindRowGrid. Saving first copies the editors into the logic's
 * pending entry, and on failure focuses the editor the logic names.
 */
#include "client/transfer/group_detail_window.h"

#include <QAbstractTableModel>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/settings/paths.h"
#include "client/transfer/detail_window.h"
#include "client/transfer/grid_columns.h"
#include "client/transfer/grid_layout.h"
#include "client/transfer/layout_window.h"
#include "client/transfer/money.h"
#include "client/transfer/record_window.h"

namespace wardbank {

namespace {

// Section name under which this window's grid column layout is kept; it is passed to
// HouseholdRowsWindow together with the layout store.
const QString kLayoutSection = QStringLiteral("GroupApt2");
// Indexes among the model's eight columns: 5 is the account number and 7 the transfer amount. Both
// data() and the grid set-up in the constructor use them.
constexpr int kAccountColumn = 5, kAmountColumn = 7;

// Puts a hyphen after the sixth digit once there are more than six, so "1234567890123" is shown as
// "123456-7890123"; six or fewer digits come back unchanged.
QString MaskedNapbuNo(const QString& digits) {
    return digits.size() > 6 ? digits.left(6) + u'-' + digits.mid(6) : digits;
}

// The editor is owned by parent and carries the given object name.
QLineEdit* NamedEditor(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

}  // namespace

// Read-only table model over GroupDetail's rows. It keeps no copy of them, so Reset must follow
// every change to the logic's rows before the view shows it.
class GroupRowsModel : public QAbstractTableModel {
public:
    GroupRowsModel(const GroupDetail& detail, QObject* parent)
        : QAbstractTableModel(parent), detail_(detail) {}
    // An empty begin/end pair makes every attached view re-read all rows and cells from detail_.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    // A flat table: a valid parent is a child level, which has no rows.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(detail_.Rows().size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        // Eight columns, one for each header title below.
        return parent.isValid() ? 0 : 8;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        static const char* titles[] = {"동",       "호",          "입주자명", "주민등록번호",
                                       "은 행 명", "계 좌 번 호", "예금주명", "이체금액"};
        // Only horizontal display headers get text; vertical headers and other roles get an empty
        // value.
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 8)
            return QString::fromUtf8(titles[section]);
        return {};
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Guards the vector access below against an index past the current rows.
        if (!index.isValid() || index.row() >= rowCount()) return {};
        // The amount is right-aligned and every other column left-aligned, all centred vertically.
        if (role == Qt::TextAlignmentRole)
            return int((index.column() == kAmountColumn ? Qt::AlignRight : Qt::AlignLeft) |
                       Qt::AlignVCenter);
        if (role != Qt::DisplayRole) return {};
        const TGroupDetailRow& r = detail_.Rows()[std::size_t(index.row())];
        switch (index.column()) {
            case 0:
                return r.Dong;
            case 1:
                return r.Ho;
            case 2:
                return r.Bigo;
            case 3:
                // The resident number is kept as digits and shown with a hyphen by MaskedNapbuNo.
                return MaskedNapbuNo(r.NapbuNo);
            case 4:
                // Rows store only the bank code; the name shown comes from the group's bank list.
                return detail_.BankName(r.BankCode);
            case kAccountColumn:
                return r.BankNo;
            case 6:
                return r.Kita;
            case kAmountColumn:
                return GroupedNumber(r.IcheMoney);
        }
        return {};
    }

private:
    // Held by reference, so the GroupDetail must outlive the model. Here it is the window's
    // logic_, and the model is a child of the window.
    const GroupDetail& detail_;
};

TfmGroupApt2::TfmGroupApt2(TransferContext context, int groupId, qint64 amountLimit,
                           GridLayoutStore* layouts, QWidget* parent)
    : HouseholdRowsWindow(parent, layouts, kLayoutSection, context, groupId, amountLimit) {
    setObjectName(QStringLiteral("fmGroupApt2"));
    // Open runs before the title, grid and model are set, so the caption and the first rows come
    // from the loaded group.
    logic_.Open();
    setWindowTitle(logic_.Caption());
    grid_ = MakeRowGrid(this, "DBGrid1");
    model_ = new GroupRowsModel(logic_, this);
    grid_->setModel(model_);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    KeepNumbersWhole(grid_, {kAmountColumn});
    // An account number cut short could be read as another household's.
    KeepTextWhole(grid_, kAccountColumn);
    BuildCommands();
    // BuildCommands runs first because it creates toolbar_, which is stacked here above the
    // editors and the grid.
    StackRecordWindow(this, toolbar_, BuildEditors(), grid_);

    // Grid rows are matched to logic rows by Apt2ID. The last callback redraws the editors and the
    // button states.
    BindRowGrid(
        this, grid_, popup_, logic_, syncing_, [](const TGroupDetailRow& r) { return r.Apt2ID; },
        [this] {
            ShowCurrentRow();
            ApplyButtons();
        });
    FinishSetUp(context);
}

TfmGroupApt2::~TfmGroupApt2() = default;

void TfmGroupApt2::BuildCommands() {
    const auto S = [](const char* text) { return QString::fromUtf8(text); };
    actContinuous_ = MakeCommand(this, "BtnContinuous", S("개별입력"),
                                 S("개별 입력 상태 / 연속 입력 상태"), {}, {});
    // Checkable, so toggled hands the button's new state to BtnContinuousClick.
    actContinuous_->setCheckable(true);
    connect(actContinuous_, &QAction::toggled, this,
            [this](bool down) { BtnContinuousClick(down); });
    actInput_ = MakeCommand(this, "BtnInput", S("입 력"), S("자료 입력[Ctrl-I]"),
                            QKeySequence(Qt::CTRL | Qt::Key_I), [this] { BtnInputClick(); });
    actEdit_ = MakeCommand(this, "BtnEdit", S("수 정"), S("자료 수정[Ctrl-E]"),
                           QKeySequence(Qt::CTRL | Qt::Key_E), [this] { BtnEditClick(); });
    actDelete_ = MakeCommand(this, "BtnDelete", S("삭 제"), S("자료 삭제[Ctrl-D]"),
                             QKeySequence(Qt::CTRL | Qt::Key_D), [this] { BtnDeleteClick(); });
    actCopy_ = MakeCommand(this, "BtnCopy", S("복 사"), S("자료 복사[Ctrl-Y]"),
                           QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { BtnCopyClick(); });
    actImport_ = MakeCommand(this, "BtnImport", S("자료변환"), S("화일 자료 변환[Ctrl-O]"),
                             QKeySequence(Qt::CTRL | Qt::Key_O), [this] { BtnImportClick(); });
    actSearch_ = MakeCommand(this, "BtnSearch", S("검 색"), S("검색[Ctrl-F]"),
                             QKeySequence(Qt::CTRL | Qt::Key_F), [this] { BtnSearchClick(); });
    // Sort has no handler of its own; MakeSortMenu below hangs the menu of orders on it.
    actSort_ = MakeCommand(this, "BtnSort", S("정 렬"), S("자료 정렬"), {}, {});
    // Select all, bad account and selection amount appear only in the popup menu, not on the
    // toolbar.
    actSelectAll_ = MakeCommand(this, "mnuSelectAll", S("전체선택"), {},
                                QKeySequence(Qt::CTRL | Qt::Key_A), [this] { SelectAllClick(); });
    actBadAccount_ = MakeCommand(this, "mnuBadAccount", S("오류 계좌 검색"), {},
                                 QKeySequence(Qt::CTRL | Qt::Key_B), [this] { BadAccountClick(); });
    actSelectionAmount_ =
        MakeCommand(this, "mnuSelectionAmount", S("선택자료 이체금액 수정"), {},
                    QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { SelectionAmountClick(); });
    actSave_ = MakeCommand(this, "BtnSave", S("저 장"), S("입력 또는 수정한 내용 저장 [Ctrl-S]"),
                           QKeySequence(Qt::CTRL | Qt::Key_S), [this] { BtnSaveClick(); });
    actCancel_ = MakeCommand(this, "BtnCancel", S("취 소"), S("입력 또는 수정한 내용 취소[Esc]"),
                             QKeySequence(Qt::Key_Escape), [this] { BtnCancelClick(); });
    actClose_ = MakeCommand(this, "BtnClose", S("닫 기"), S("화면 닫기[Ctrl-F4]"),
                            QKeySequence(Qt::CTRL | Qt::Key_F4), [this] { BtnCloseClick(); });

    // Offers the three group detail orders, with no order as the starting one.
    MakeSortMenu(this, actSort_, kGroupDetailSorts, TDetailSort::None, &DetailSortCaption,
                 [this](auto sort) { SortClick(sort); });

    toolbar_ =
        MakeToolBar(this, {actContinuous_, actInput_, actEdit_, actDelete_, actCopy_, actImport_,
                           actSearch_, actSort_, actSave_, actCancel_, actClose_});
    OpenMenusAtOnce(toolbar_);
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    // The popup carries every toolbar command except continuous entry, plus the three popup-only
    // ones.
    for (QAction* a :
         {actInput_, actEdit_, actDelete_, actCopy_, actImport_, actSearch_, actSort_,
          actSelectAll_, actBadAccount_, actSelectionAmount_, actSave_, actCancel_, actClose_})
        popup_->addAction(a);
}

QWidget* TfmGroupApt2::BuildEditors() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    edDong_ = NamedEditor(panel, "edDong");
    edHo_ = NamedEditor(panel, "edHo");
    edNapbuNo_ = NamedEditor(panel, "edNapbuNo");
    // Six digits, a hyphen, then seven digits; a space stands for each position not yet typed.
    edNapbuNo_->setInputMask(QStringLiteral("999999-9999999; "));
    edBigo_ = NamedEditor(panel, "edBigo");
    edBankCode_ = NamedEditor(panel, "edBankCode");
    // Bank codes are two characters, matching the codes between 10 and 15 the group accepts.
    edBankCode_->setMaxLength(2);
    edBankCode_->setFixedWidth(40);
    cbBank_ = new QComboBox(panel);
    cbBank_->setObjectName(QStringLiteral("cbBank"));
    cbBank_->setMaxVisibleItems(8);
    // Each bank's name is shown and its code stored as item data, so findData(code) finds its
    // entry.
    for (const auto& [code, name] : logic_.Banks())
        cbBank_->addItem(name, code);
    edBankNo_ = NamedEditor(panel, "edBankNo");
    edIcheMoney_ = NamedEditor(panel, "edIcheMoney");
    edIcheMoney_->setAlignment(Qt::AlignRight);
    edKita_ = NamedEditor(panel, "edKita");
    // Picking a bank writes its code into the code editor, except while the window itself is
    // setting the drop-down.
    connect(cbBank_, &QComboBox::currentIndexChanged, this, [this](int at) {
        if (!syncing_ && at >= 0) edBankCode_->setText(cbBank_->itemData(at).toString());
    });
    // Typing a code selects the matching bank. An unknown code makes findData return -1, which
    // clears the drop-down. syncing_ keeps the drop-down's handler from overwriting the text being
    // typed.
    connect(edBankCode_, &QLineEdit::textEdited, this, [this](const QString& code) {
        syncing_ = true;
        cbBank_->setCurrentIndex(cbBank_->findData(code));
        syncing_ = false;
    });
    auto* grid = new QGridLayout(panel);
    auto* dongHo = new QHBoxLayout;
    dongHo->addWidget(edDong_);
    dongHo->addWidget(new QLabel(QStringLiteral("/"), panel));
    dongHo->addWidget(edHo_);
    grid->addWidget(new QLabel(QStringLiteral("동 / 호"), panel), 0, 0);
    grid->addLayout(dongHo, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("주민번호"), panel), 0, 2);
    grid->addWidget(edNapbuNo_, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("입주자명"), panel), 0, 4);
    grid->addWidget(edBigo_, 0, 5);
    auto* bank = new QHBoxLayout;
    bank->addWidget(edBankCode_);
    bank->addWidget(cbBank_, 1);
    grid->addWidget(new QLabel(QStringLiteral("은 행 명"), panel), 1, 0);
    grid->addLayout(bank, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("계좌번호"), panel), 1, 2);
    grid->addWidget(edBankNo_, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("이체금액"), panel), 2, 0);
    grid->addWidget(edIcheMoney_, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("예금주명"), panel), 2, 2);
    grid->addWidget(edKita_, 2, 3);
    // Enter saves from any editor.
    for (QLineEdit* e :
         {edDong_, edHo_, edNapbuNo_, edBigo_, edBankCode_, edBankNo_, edIcheMoney_, edKita_}) {
        // Widget context makes each Return shortcut fire only while its own editor has focus.
        auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), e);
        enter->setContext(Qt::WidgetShortcut);
        connect(enter, &QShortcut::activated, this, [this] { BtnSaveClick(); });
    }
    return panel;
}

// TRowEditor::None maps to no editor, and FocusEditor then does nothing.
QLineEdit* TfmGroupApt2::Editor(TRowEditor editor) const {
    switch (editor) {
        case TRowEditor::Dong:
            return edDong_;
        case TRowEditor::Ho:
            return edHo_;
        case TRowEditor::NapbuNo:
            return edNapbuNo_;
        case TRowEditor::Resident:
            return edBigo_;
        case TRowEditor::BankCode:
            return edBankCode_;
        case TRowEditor::BankNo:
            return edBankNo_;
        case TRowEditor::Amount:
            return edIcheMoney_;
        case TRowEditor::Holder:
            return edKita_;
        case TRowEditor::None:
            break;
    }
    return nullptr;
}

void TfmGroupApt2::Refresh() {
    // Raised while the model is reset and the grid's current row and selection are set again, so
    // these changes are not handled as the user's.
    syncing_ = true;
    model_->Reset();
    SetGridCurrentRow(grid_, logic_.CurrentIndex());
    std::vector<int> selected;
    for (std::size_t i = 0; i < logic_.Rows().size(); ++i)
        if (logic_.Selection().count(logic_.Rows()[i].Apt2ID)) selected.push_back(int(i));
    SelectGridRows(grid_, selected);
    syncing_ = false;
    // Runs after syncing_ is lowered, so the editors show the state just restored.
    ShowCurrentRow();
    ApplyButtons();
}

void TfmGroupApt2::ShowCurrentRow() {
    TGroupRowEntry e;
    // While editing, the pending entry is shown, so typed text survives a Refresh. Otherwise the
    // current row is shown, or blank editors when there is none.
    if (logic_.Editing()) {
        e = logic_.Pending();
    } else if (const TGroupDetailRow* r = logic_.Current()) {
        e = {r->Dong,
             r->Ho,
             r->NapbuNo,
             r->Bigo,
             r->BankCode,
             r->BankNo,
             QString::number(r->IcheMoney),
             r->Kita};
    }
    syncing_ = true;
    edDong_->setText(e.Dong);
    edHo_->setText(e.Ho);
    edNapbuNo_->setText(e.NapbuNo);
    edBigo_->setText(e.Bigo);
    edBankCode_->setText(e.BankCode);
    // The drop-down follows the code; an unknown or empty code clears it.
    cbBank_->setCurrentIndex(cbBank_->findData(e.BankCode));
    edBankNo_->setText(e.BankNo);
    edIcheMoney_->setText(e.IcheMoney);
    edKita_->setText(e.Kita);
    syncing_ = false;
}

void TfmGroupApt2::ApplyButtons() {
    const TGroupDetailButtons b = logic_.Buttons();
    grid_->setEnabled(b.grid);
    // The caption shows which entry mode is on.
    actContinuous_->setText(logic_.Continuous() ? QStringLiteral("연속입력")
                                                : QStringLiteral("개별입력"));
    actInput_->setEnabled(b.input);
    actEdit_->setEnabled(b.edit);
    actDelete_->setEnabled(b.del);
    // Select all is only useful for deletion, so it follows the delete state.
    actSelectAll_->setEnabled(b.del);
    actCopy_->setEnabled(b.copy);
    actImport_->setEnabled(b.import);
    actSearch_->setEnabled(b.search);
    actSort_->setEnabled(b.sort);
    actSave_->setEnabled(b.save);
    actCancel_->setEnabled(b.cancel);
    actClose_->setEnabled(b.close);
    // The bank drop-down is enabled and disabled together with the line editors.
    for (QWidget* w : {static_cast<QWidget*>(edDong_), static_cast<QWidget*>(edHo_),
                       static_cast<QWidget*>(edNapbuNo_), static_cast<QWidget*>(edBigo_),
                       static_cast<QWidget*>(edBankCode_), static_cast<QWidget*>(cbBank_),
                       static_cast<QWidget*>(edBankNo_), static_cast<QWidget*>(edIcheMoney_),
                       static_cast<QWidget*>(edKita_)})
        w->setEnabled(b.editors);
}

void TfmGroupApt2::TakeEditors() {
    // Fields are passed in TGroupRowEntry's order, which must match the editors.
    logic_.SetPending({edDong_->text(), edHo_->text(), edNapbuNo_->text(), edBigo_->text(),
                       edBankCode_->text(), edBankNo_->text(), edIcheMoney_->text(),
                       edKita_->text()});
}

void TfmGroupApt2::FocusEditor(TRowEditor editor) {
    if (QLineEdit* e = Editor(editor)) {
        e->setFocus();
        // The text is selected so the next keystroke replaces the refused value.
        e->selectAll();
    }
}

// New and edited rows start in the building editor, the bank code's text selected.
void TfmGroupApt2::EnterEditing() {
    edBankCode_->selectAll();
    edDong_->setFocus();
}

void TfmGroupApt2::BtnContinuousClick(bool down) {
    logic_.SetContinuous(down);
    // Updates the continuous button's caption to the new mode.
    ApplyButtons();
}

void TfmGroupApt2::BtnInputClick() {
    // Checked here as well, since the handler is public and can be called directly.
    if (!actInput_->isEnabled()) return;
    logic_.New();
    Refresh();
    // New may refuse without entering edit mode; the editors are focused only when it did not.
    if (logic_.Editing()) EnterEditing();
}

void TfmGroupApt2::BtnEditClick() {
    if (!actEdit_->isEnabled()) return;
    logic_.Edit();
    Refresh();
    if (logic_.Editing()) EnterEditing();
}

void TfmGroupApt2::BtnSaveClick() {
    // The Return shortcuts call this directly, so a disabled Save is refused here as well.
    if (!actSave_->isEnabled()) return;
    // Save works on the pending entry, so the editors' text must be taken first.
    TakeEditors();
    if (!logic_.Save()) {
        // No Refresh on failure: the typed text stays in the editors while the refused one takes
        // focus.
        FocusEditor(logic_.FocusAfterFailure());
        return;
    }
    Refresh();
    if (logic_.Editing())
        EnterEditing();  // continuous entry: the next new row at once
    else
        grid_->setFocus();
}

void TfmGroupApt2::BtnCopyClick() {
    if (!actCopy_->isEnabled()) return;
    // Duplicate works on the logic's rows; Refresh then shows them.
    logic_.Duplicate();
    Refresh();
}

void TfmGroupApt2::BtnImportClick() {
    // RunImport comes from HouseholdRowsWindow.
    if (actImport_->isEnabled()) RunImport();
}

}  // namespace wardbank
