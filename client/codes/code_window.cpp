/*
 * Shows a CodeTable in a grid with two line editors on top of TRecordDialog, and forwards each Do…
 * command to logic_. The grid's cells are read from logic_.Rows() through RowsModel's callbacks,
 * so ShowRecords resets the model whenever rows may have changed. syncing_ is raised while the
 * window writes to the grid or the editors itself. The change signals those writes raise are then
 * not fed back into logic_ as the user's choice.
 */
#include "client/codes/code_window.h"

#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include "client/transfer/record_window.h"

namespace wardbank {

TfmCode2::TfmCode2(TransferContext context, int kind, bool fromEditMenu, const QString& caption,
                   GridLayoutStore* layouts, QWidget* parent)
    : TRecordDialog(layouts, QStringLiteral("Code2"), parent),
      logic_(std::move(context), kind, fromEditMenu, caption) {
    setObjectName(QStringLiteral("fmCode2"));
    setWindowTitle(caption);
    // The grid: the code centred, then its content.
    model_ = new RowsModel(
        {QStringLiteral("코  드"), QStringLiteral("내             용")},
        [this] { return int(logic_.Rows().size()); },
        [this](int row, int column) {
            const TCodeRow& code = logic_.Rows()[std::size_t(row)];
            return column == 0 ? code.ID : code.Name;
        },
        this);
    model_->CentreColumn(0);
    grid_->setModel(model_);
    // Moving the grid's current row moves logic_'s current row and refreshes the editors. While an
    // edit is open, logic_ ignores the move and the editors keep the pending entry.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (syncing_) return;
                logic_.SetCurrentIndex(current.row());
                ShowEditors();
            });
    connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (syncing_) return;
        // The whole grid selection is passed each time, and logic_ drops indexes it cannot use.
        const std::vector<int> rows = SelectedGridRows(grid_);
        logic_.SetSelection(std::set<int>(rows.begin(), rows.end()));
    });
    Assemble(BuildEditors());
    logic_.Open();
    Refresh();
    resize(480, 480);
    grid_->setFocus();
}

TfmCode2::~TfmCode2() = default;

void TfmCode2::Run(TransferContext context, int kind, bool fromEditMenu, const QString& caption,
                   GridLayoutStore* layouts, QWidget* parent) {
    // Modal. The window lives on the stack and is freed when exec returns.
    TfmCode2 window(std::move(context), kind, fromEditMenu, caption, layouts, parent);
    window.exec();
}

QWidget* TfmCode2::BuildEditors() {
    auto* panel = new QWidget(this);
    auto* layout = new QGridLayout(panel);
    edCode_ = new QLineEdit(panel);
    edCode_->setObjectName(QStringLiteral("edCode"));
    // The editors' maximum lengths come from the table definition.
    edCode_->setMaxLength(logic_.Def().idLength);
    edCode_->setInputMethodHints(Qt::ImhPreferLatin);
    edName_ = new QLineEdit(panel);
    edName_->setObjectName(QStringLiteral("edName"));
    edName_->setMaxLength(logic_.Def().nameBytes);
    int row = 0;
    for (const auto& entry : {std::pair{"코  드", edCode_}, std::pair{"내  용", edName_}}) {
        // A plain variable, as some compilers refuse a structured binding in a lambda capture.
        QLineEdit* editor = entry.second;
        auto* label = new QLabel(QString::fromUtf8(entry.first), panel);
        label->setBuddy(editor);
        layout->addWidget(label, row, 0);
        layout->addWidget(editor, row++, 1);
        // textEdited fires only for the user's typing, not for setText, so ShowEditors does not
        // reach EditorTyped.
        connect(editor, &QLineEdit::textEdited, this, [this, editor] { EditorTyped(editor); });
    }
    return panel;
}

// The code takes capitals; both editors keep no more than their field holds.
void TfmCode2::EditorTyped(QLineEdit* editor) {
    if (syncing_) return;
    logic_.SetPending(edCode_->text(), edName_->text());
    // The editor just typed in gets back what logic_ kept. In the code editor "ab" becomes "AB",
    // and the cursor returns to its place, or to the end if the text got shorter.
    const QString kept = editor == edCode_ ? logic_.Shown().ID : logic_.Shown().Name;
    if (kept != editor->text()) {
        const int cursor = editor->cursorPosition();
        editor->setText(kept);
        editor->setCursorPosition(std::min(cursor, int(kept.size())));
    }
}

bool TfmCode2::DoSave() {
    // The editors are read once more, so logic_ stores exactly what they show.
    logic_.SetPending(edCode_->text(), edName_->text());
    return logic_.Save();
}

void TfmCode2::ShowRecords() {
    syncing_ = true;
    model_->Reset();
    // The grid's current row and selection are restored from logic_ after the reset, with syncing_
    // keeping them from echoing back.
    SetGridCurrentRow(grid_, logic_.CurrentIndex());
    const std::set<int>& selection = logic_.Selection();
    SelectGridRows(grid_, std::vector<int>(selection.begin(), selection.end()));
    syncing_ = false;
    ShowEditors();
}

void TfmCode2::ShowEditors() {
    syncing_ = true;
    edCode_->setText(logic_.Shown().ID);
    edName_->setText(logic_.Shown().Name);
    syncing_ = false;
}

void TfmCode2::FocusAfterCommand(bool editing) {
    // Only while the edit is still open does focus go to the editor logic_ names, which is the one
    // to correct after a failed save.
    if (editing && logic_.Editing()) {
        (logic_.FocusEditor() == TCodeEditor::Code ? edCode_ : edName_)->setFocus();
        return;
    }
    grid_->setFocus();
}

}  // namespace wardbank
