/*
 * Shared frame for record windows. RowsModel pulls its rows through callbacks, and TRecordDialog
 * wires six QActions, each placed on both the toolbar and the grid's context menu, to the Do*
 * hooks that a subclass implements. Each command handler checks its action's enabled state and
 * runs its hook; Refresh then redraws the rows and sets the actions and editors from Buttons(). A
 * subclass sets the grid's model, then calls Assemble, then Refresh. done() runs DoClose and keeps
 * the grid layout once, however the window closes.
 */
#include "client/codes/record_dialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/transfer/grid_layout.h"
#include "client/transfer/record_window.h"

namespace wardbank {

RowsModel::RowsModel(QStringList headers, std::function<int()> count,
                     std::function<QString(int, int)> cell, QObject* parent)
    : QAbstractTableModel(parent),
      headers_(std::move(headers)),
      count_(std::move(count)),
      cell_(std::move(cell)) {}

// The model holds no rows; the reset makes views ask count_ and cell_ again after the logic has
// replaced its rows.
void RowsModel::Reset() {
    beginResetModel();
    endResetModel();
}

int RowsModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : count_();
}

int RowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(headers_.size());
}

QVariant RowsModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || section < 0 || section >= headers_.size()) return {};
    if (role == Qt::DisplayRole) return headers_[section];
    if (role == Qt::TextAlignmentRole && centred_.contains(section)) return int(Qt::AlignCenter);
    return {};
}

QVariant RowsModel::data(const QModelIndex& index, int role) const {
    // Guards against a row past the current count, such as a stale index after the logic dropped
    // rows but before Reset.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::TextAlignmentRole && centred_.contains(index.column()))
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole) return {};
    return cell_(index.row(), index.column());
}

TRecordDialog::TRecordDialog(GridLayoutStore* layouts, QString layoutSection, QWidget* parent)
    : QDialog(parent), layouts_(layouts), layout_section_(std::move(layoutSection)) {
    // grid_ is created before BuildCommands connects its context-menu signal.
    grid_ = MakeRowGrid(this, "DBGrid1");
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    BuildCommands();
}

void TRecordDialog::BuildCommands() {
    const auto S = [](const char* text) { return QString::fromUtf8(text); };
    actInput_ = MakeCommand(this, "BtnInput", S("입 력"), S("신규 설정 내용 입력[Ctrl-I]"),
                            QKeySequence(Qt::CTRL | Qt::Key_I), [this] { BtnInputClick(); });
    actEdit_ = MakeCommand(this, "BtnEdit", S("수 정"), S("설정 내용 수정[Ctrl-E]"),
                           QKeySequence(Qt::CTRL | Qt::Key_E), [this] { BtnEditClick(); });
    actDelete_ = MakeCommand(this, "BtnDelete", S("삭 제"), S("설정 내용 삭제[Ctrl-D]"),
                             QKeySequence(Qt::CTRL | Qt::Key_D), [this] { BtnDeleteClick(); });
    actSave_ = MakeCommand(this, "BtnSave", S("저 장"), S("입력 또는 수정한 내용 저장 [Ctrl-S]"),
                           QKeySequence(Qt::CTRL | Qt::Key_S), [this] { BtnSaveClick(); });
    actCancel_ = MakeCommand(this, "BtnCancel", S("취 소"), S("입력 또는 수정한 내용 취소[Esc]"),
                             QKeySequence(Qt::Key_Escape), [this] { BtnCancelClick(); });
    actClose_ = MakeCommand(this, "BtnClose", S("닫 기"), S("화면 닫기[Ctrl-F4]"),
                            QKeySequence(Qt::CTRL | Qt::Key_F4), [this] { BtnCloseClick(); });

    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("ToolBar1"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    // The same QAction sits in both places, so one setEnabled in Refresh covers the toolbar, the
    // menu and the shortcut together.
    for (QAction* a : {actInput_, actEdit_, actDelete_, actSave_, actCancel_, actClose_}) {
        toolbar_->addAction(a);
        popup_->addAction(a);
    }
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup_->popup(grid_->viewport()->mapToGlobal(at)); });
}

void TRecordDialog::Assemble(QWidget* editorPanel) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolbar_);
    layout->addWidget(grid_, 1);
    layout->addWidget(editorPanel);
    // Editors() is virtual, so Assemble must run after the subclass has built its editors, never
    // from this constructor.
    for (QLineEdit* editor : Editors())
        connect(editor, &QLineEdit::returnPressed, this, [this] { BtnSaveClick(); });
    // Restored once the grid has its model, because the saved layout applies to the model's
    // columns.
    RestoreGridLayout(grid_, layouts_, layout_section_);
}

void TRecordDialog::Refresh() {
    ShowRecords();
    const TRecordButtons b = Buttons();
    actInput_->setEnabled(b.input);
    actEdit_->setEnabled(b.edit);
    actDelete_->setEnabled(b.del);
    actSave_->setEnabled(b.save);
    actCancel_->setEnabled(b.cancel);
    // While editing, the grid is disabled, so the selection cannot move away from the pending
    // entry.
    grid_->setEnabled(b.grid);
    for (QLineEdit* editor : Editors())
        editor->setEnabled(b.editors);
}

void TRecordDialog::BtnInputClick() {
    // The handlers are public and can be called directly, so each one checks its own action's
    // enabled state.
    if (!actInput_->isEnabled() || !DoInput()) return;
    Refresh();
    FocusAfterCommand(true);
}

void TRecordDialog::BtnEditClick() {
    if (!actEdit_->isEnabled() || !DoEdit()) return;
    Refresh();
    FocusAfterCommand(true);
}

void TRecordDialog::BtnDeleteClick() {
    if (!actDelete_->isEnabled()) return;
    // Refresh runs whether or not the row was deleted.
    DoDelete();
    Refresh();
}

void TRecordDialog::BtnSaveClick() {
    if (!actSave_->isEnabled()) return;
    const bool saved = DoSave();
    // A failed save keeps editing: there is no Refresh, and FocusAfterCommand(true) moves the
    // focus to the editor the logic named.
    if (saved) Refresh();
    FocusAfterCommand(!saved);
}

void TRecordDialog::BtnCancelClick() {
    if (!actCancel_->isEnabled()) return;
    DoCancel();
    Refresh();
    FocusAfterCommand(false);
}

void TRecordDialog::BtnCloseClick() {
    // reject() ends in done(), which runs DoClose and keeps the layout.
    reject();
}

void TRecordDialog::keyPressEvent(QKeyEvent* event) {
    // Esc is the cancel command, never a way out of the window.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the key keeps QDialog from rejecting the window on Esc.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TRecordDialog::done(int result) {
    // done() can be reached more than once; closing_ limits DoClose and the layout save to the
    // first call.
    if (!closing_) {
        closing_ = true;
        DoClose();
        KeepGridLayout(grid_, layouts_, layout_section_);
    }
    QDialog::done(result);
}

}  // namespace wardbank
