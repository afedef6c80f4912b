/*
 * Builds the institution window on the shared record frame: a RowsModel feeds the grid from
 * InstitutionSettings, and one line editor per field is laid out two to a row. Typed text goes to
 * the logic first, and the editor is then reset to what the logic kept, so the logic's editor rule
 * decides the text. ShowRecords and ShowEditors set syncing_ while they write to the grid and the
 * editors, so the selection and typing handlers ignore those changes and only the user's actions
 * reach the logic.
 */
#include "client/codes/institution_window.h"

#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include "client/transfer/record_window.h"

namespace wardbank {

TfmCode1::TfmCode1(TransferContext context, bool changeable, const QString& caption,
                   GridLayoutStore* layouts, QWidget* parent)
    : TRecordDialog(layouts, QStringLiteral("Code1"), parent),
      logic_(std::move(context), changeable, caption) {
    setObjectName(QStringLiteral("fmCode1"));
    setWindowTitle(caption);
    // The grid: name, code, collection account.
    model_ = new RowsModel(
        {QStringLiteral("기관명칭"), QStringLiteral("기관코드"), QStringLiteral("모계좌번호")},
        [this] { return int(logic_.Rows().size()); },
        [this](int row, int column) {
            // The grid shows three of the seven fields: columns 0, 1 and 2 map to Name, ApId and
            // BankNoApt, so a new column needs both a header and an entry here.
            static constexpr TInstField kColumns[] = {TInstField::Name, TInstField::ApId,
                                                      TInstField::BankNoApt};
            return logic_.Rows()[std::size_t(row)][kColumns[column]];
        },
        this);
    grid_->setModel(model_);
    grid_->setColumnWidth(0, 220);  // room for a full name until the user's layout is restored
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Without this guard, the reselection in ShowRecords would call SetCurrentIndex
                // and ShowEditors again partway through the refresh.
                if (syncing_) return;
                // SetCurrentIndex ignores the move while editing, and ShowEditors then shows the
                // pending entry again.
                logic_.SetCurrentIndex(current.row());
                ShowEditors();
            });
    // Assemble connects Enter in each of Editors() to save, so the editors must exist first; Open
    // then loads the rows, and Refresh shows them and sets which commands are enabled.
    Assemble(BuildEditors());
    logic_.Open();
    Refresh();
    resize(640, 480);
    grid_->setFocus();
}

TfmCode1::~TfmCode1() = default;

void TfmCode1::Run(TransferContext context, bool changeable, const QString& caption,
                   GridLayoutStore* layouts, QWidget* parent) {
    TfmCode1 window(std::move(context), changeable, caption, layouts, parent);
    window.exec();
}

QWidget* TfmCode1::BuildEditors() {
    auto* panel = new QWidget(this);
    auto* layout = new QGridLayout(panel);
    // Object names in TInstField order; index f names editor f.
    static const char* kNames[] = {"edName",   "edApOut",   "edApIn",     "edApID",
                                   "edApPass", "edApBCode", "edBankNoApt"};
    for (int f = 0; f < kInstFieldCount; ++f) {
        const TInstField field = TInstField(f);
        const TInstFieldDef& def = InstFieldDef(field);
        auto* editor = new QLineEdit(panel);
        editor->setObjectName(QString::fromLatin1(kNames[f]));
        // maxLength counts characters while maxBytes is in CP949 bytes, so the logic's rule still
        // cuts by bytes.
        editor->setMaxLength(def.maxBytes);
        if (def.masked) editor->setEchoMode(QLineEdit::Password);
        if (def.latin) editor->setInputMethodHints(Qt::ImhPreferLatin);
        connect(editor, &QLineEdit::textEdited, this, [this, field] { EditorTyped(field); });
        editors_[std::size_t(f)] = editor;
        auto* label = new QLabel(QString::fromUtf8(def.caption), panel);
        label->setBuddy(editor);
        // Two fields per row. Field f goes to row f/2, with its label in column (f%2)*2. For
        // example, field 5 (ApBCode) lands on row 2, with its label in column 2 and its editor in
        // column 3.
        layout->addWidget(label, f / 2, (f % 2) * 2);
        layout->addWidget(editor, f / 2, (f % 2) * 2 + 1);
    }
    return panel;
}

QList<QLineEdit*> TfmCode1::Editors() const {
    return QList<QLineEdit*>(editors_.begin(), editors_.end());
}

// The field's rule applies while typing: capitals, and no more than the field holds.
void TfmCode1::EditorTyped(TInstField field) {
    if (syncing_) return;
    QLineEdit* editor = Editor(field);
    logic_.SetPending(field, editor->text());
    const QString kept = logic_.Shown()[field];
    // Example: typing "abcde1" into ApOut (5 bytes, capitals) leaves "ABCDE" pending, so the
    // editor's text is replaced with it.
    if (kept != editor->text()) {
        const int cursor = editor->cursorPosition();
        editor->setText(kept);
        // The cursor stays where the user was, clamped to the length of the kept text.
        editor->setCursorPosition(std::min(cursor, int(kept.size())));
    }
}

bool TfmCode1::DoSave() {
    // The editors are copied back before saving, so a save started by Enter or by the toolbar uses
    // the text on screen, passed through each field's rule again.
    for (int f = 0; f < kInstFieldCount; ++f)
        logic_.SetPending(TInstField(f), editors_[std::size_t(f)]->text());
    return logic_.Save();
}

void TfmCode1::ShowRecords() {
    syncing_ = true;
    model_->Reset();
    // The current row is set under syncing_, so the grid's selection change does not reach the
    // logic; the index is -1 when there are no rows.
    SetGridCurrentRow(grid_, logic_.CurrentIndex());
    if (logic_.CurrentIndex() >= 0) SelectGridRows(grid_, {logic_.CurrentIndex()});
    syncing_ = false;
    // Runs after syncing_ is cleared, because ShowEditors sets and clears it itself.
    ShowEditors();
}

void TfmCode1::ShowEditors() {
    syncing_ = true;
    const TInstitution shown = logic_.Shown();
    for (int f = 0; f < kInstFieldCount; ++f)
        editors_[std::size_t(f)]->setText(shown.values[std::size_t(f)]);
    syncing_ = false;
}

void TfmCode1::FocusAfterCommand(bool editing) {
    if (editing && logic_.Editing()) {
        // After a failed save the logic names the editor to correct; New and Edit name Name, which
        // is also the fallback when nothing is named.
        Editor(logic_.FocusField().value_or(TInstField::Name))->setFocus();
        return;
    }
    // In browse state, or after a command that left editing, focus goes to the grid.
    grid_->setFocus();
}

}  // namespace wardbank
