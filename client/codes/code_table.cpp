/*
 * Holds one code table's rows, current row, selection and edit state in memory over the SQL table
 * named by its TCodeTableDef. Load rereads every row in ID order after each open, save and delete,
 * and resets current_ and selection_, which index into rows_. New or Edit starts an edit in
 * pending_, and SetPending cuts what is typed to the field sizes. Save stores the entry through
 * StoreRow, keyed on ID, and turns each store outcome into a message and the editor to focus.
 */
#include "client/codes/code_table.h"

#include <QSqlQuery>

#include "client/data/store_transaction.h"
#include "client/transfer/sql_steps.h"

namespace wardbank {

namespace {

// The bank codes come first in kTables because CodeTableDef falls back to kTables[0]. They are the
// only changeable table.
constexpr TCodeTableDef kBankCodes{kCodeBank, "BankCode", "BankCode.DB", 2, 20, true};
constexpr TCodeTableDef kTables[] = {
    kBankCodes,
    {kCodeFlag, "CodeS", "CodeS.DB", 4, 40, false},
    {kCodeResult, "CodeP", "CodeP.DB", 4, 40, false},
};

}  // namespace

// A linear search. An unknown kind gets the bank codes, so there is always a definition.
const TCodeTableDef& CodeTableDef(int kind) {
    for (const TCodeTableDef& def : kTables)
        if (def.kind == kind) return def;
    return kTables[0];
}

QString StoredCode(const QString& typed, int length) {
    const QString code = typed.trimmed();
    // Example with length 2: "7" gives "07", " 12 " gives "12", and "123" is cut to "12".
    return code.size() >= length ? code.left(length) : QString(length - code.size(), u'0') + code;
}

CodeTable::CodeTable(TransferContext context, int kind, bool fromEditMenu, QString caption)
    : ctx_(std::move(context)),
      def_(CodeTableDef(kind)),
      changeable_(fromEditMenu && def_.changeable),
      caption_(std::move(caption)) {}

bool CodeTable::IsBankCodes() const {
    // Decided by the table's file name, compared without regard to case.
    return QString::fromLatin1(def_.file).toUpper() == QStringLiteral("BANKCODE.DB");
}

void CodeTable::Open() {
    editing_ = adding_ = false;
    Load({});
}

void CodeTable::Load(const QString& keepId) {
    rows_.clear();
    selection_.clear();
    // A failed query leaves rows_ empty, as for an empty table. current_ becomes the row whose ID
    // is keepId if there is one, else the first row, else -1.
    QSqlQuery q(ctx_.data.Database());
    if (q.exec(QStringLiteral("SELECT ID, Name FROM %1 ORDER BY ID").arg(def_.table)))
        while (q.next())
            rows_.push_back({q.value(0).toString(), q.value(1).toString()});
    current_ = rows_.empty() ? -1 : 0;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (!keepId.isEmpty() && rows_[i].ID == keepId) current_ = int(i);
}

int CodeTable::StoredCount() const {
    // Counts in the database rather than in rows_. rows_'s size is used only when the query fails.
    QSqlQuery q(ctx_.data.Database());
    if (q.exec(QStringLiteral("SELECT Count(*) FROM %1").arg(def_.table)) && q.next())
        return q.value(0).toInt();
    return int(rows_.size());
}

const TCodeRow* CodeTable::Current() const {
    return current_ >= 0 && current_ < int(rows_.size()) ? &rows_[std::size_t(current_)] : nullptr;
}

void CodeTable::SetCurrentIndex(int index) {
    // Ignored while editing, so the pending entry stays tied to the row being changed. Indexes out
    // of range are ignored too.
    if (!editing_ && index >= 0 && index < int(rows_.size())) current_ = index;
}

void CodeTable::SetSelection(std::set<int> rows) {
    if (editing_) return;
    // Indexes outside rows_ are dropped. With three rows, {-1, 0, 5} becomes {0}.
    std::erase_if(rows, [this](int r) { return r < 0 || r >= int(rows_.size()); });
    selection_ = std::move(rows);
}

TRecordButtons CodeTable::Buttons() const {
    return RecordButtons(editing_, changeable_, !rows_.empty());
}

TCodeRow CodeTable::Shown() const {
    if (editing_) return pending_;
    return Current() ? *Current() : TCodeRow{};
}

void CodeTable::SetPending(const QString& id, const QString& name) {
    if (!editing_) return;
    // The code is upper-cased before LeadingBytes cuts it to idLength; the name is cut to
    // nameBytes.
    pending_.ID = LeadingBytes(id.toUpper(), def_.idLength);
    pending_.Name = LeadingBytes(name, def_.nameBytes);
}

bool CodeTable::New() {
    if (!Buttons().input) return false;
    // At kMaxCodes stored codes or more, no new entry starts.
    if (StoredCount() >= kMaxCodes) {
        ctx_.messages.InfoBox(QStringLiteral("코드는 99개 이상 입력할 수 없습니다."));
        return false;
    }
    selection_.clear();
    // adding_ makes Save insert a row rather than update one.
    editing_ = adding_ = true;
    pending_ = {};
    focus_ = TCodeEditor::Code;
    return true;
}

bool CodeTable::Edit() {
    if (!Buttons().edit || !Current()) return false;
    // Changing a bank code asks first. A refusal leaves the table browsing.
    if (IsBankCodes() &&
        !ctx_.messages.AskYesNo(QStringLiteral("은행코드를 수정하면 처리가 정상적으로 수행되지 "
                                               "않을 수도 있습니다.\r\r수정하시겠습니까 ?"),
                                false))
        return false;
    editing_ = true;
    adding_ = false;
    pending_ = *Current();
    // Keeps the stored ID, because the code editor may change pending_.ID. Save updates the row
    // with this key.
    editingId_ = Current()->ID;
    focus_ = TCodeEditor::Code;
    return true;
}

bool CodeTable::Fail(const QString& message, TCodeEditor focus) {
    ctx_.messages.InfoBox(message);
    focus_ = focus;
    return false;
}

QString CodeTable::LogLine(const QString& action, const TCodeRow& row) const {
    return caption_ + u' ' + action + QStringLiteral(", ID ") + row.ID + QStringLiteral(", Name ") +
           row.Name;
}

bool CodeTable::Save() {
    if (!editing_) return false;
    if (pending_.ID.trimmed().isEmpty())
        return Fail(QStringLiteral("코드를 입력하십시오."), TCodeEditor::Code);
    if (pending_.Name.trimmed().isEmpty())
        return Fail(QStringLiteral("내용(코드명)을 입력하십시오."), TCodeEditor::Name);
    // StoredCode pads or cuts the ID only here, so the editor keeps showing what was typed. The
    // blank checks above test the raw text, trimmed.
    const TCodeRow row{StoredCode(pending_.ID, def_.idLength), pending_.Name};
    // A new row passes an empty QVariant as the key, and a changed row passes its old ID. A
    // changed code therefore updates the existing row.
    const TRowStoreResult stored =
        StoreRow(ctx_.data.Database(), QString::fromLatin1(def_.table),
                 MakeRecord({{"ID", row.ID}, {"Name", row.Name}}), QStringLiteral("ID"),
                 adding_ ? QVariant() : QVariant(editingId_));
    switch (stored.outcome) {
        case TRowStore::Stored:
            break;
        case TRowStore::TooLong:
            // The editor to focus follows the field StoreRow reports as too long.
            return Fail(stored.detail, stored.field == QStringLiteral("ID") ? TCodeEditor::Code
                                                                            : TCodeEditor::Name);
        case TRowStore::Duplicate:
            return Fail(QStringLiteral("코드가 중복됩니다.\r\r다른 코드를 사용하십시오."),
                        TCodeEditor::Code);
        case TRowStore::Failed:
            // What the program's error handler does with any other store error.
            ctx_.Log(stored.detail, true);
            ctx_.messages.ErrorBox(stored.detail);
            return false;
    }
    // Logged only after a successful store. Load(row.ID) then makes the saved row current.
    ctx_.Log(LogLine(adding_ ? QStringLiteral("입력") : QStringLiteral("수정"), row));
    editing_ = adding_ = false;
    Load(row.ID);
    return true;
}

void CodeTable::Cancel() {
    editing_ = adding_ = false;
}

bool CodeTable::Delete() {
    if (!Buttons().del || rows_.empty()) return false;
    if (IsBankCodes() &&
        !ctx_.messages.AskYesNo(QStringLiteral("은행코드를 삭제하면 처리가 정상적으로 수행되지 "
                                               "않을 수도 있습니다.\r\r삭제하시겠습니까 ?"),
                                false))
        return false;
    // With no selection, only the current row is asked about and deleted.
    const int count = selection_.empty() ? 1 : int(selection_.size());
    if (!ctx_.messages.AskYesNo(DeleteQuestion(count), false)) return false;
    std::set<int> doomed = selection_;
    if (doomed.empty() && Current()) doomed.insert(current_);

    // Several codes go together or not at all.
    StoreTransaction tx(ctx_.data.Database());
    // error starts with the transaction's own error, so a failed begin is reported. The loop stops
    // at the first failed DELETE, and any failure, including the commit, rolls back every delete.
    QString error = tx.Error();
    bool ok = tx.Active();
    for (int index : doomed) {
        if (!ok) break;
        ok = RunStatement(ctx_.data.Database(),
                          QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(def_.table),
                          {rows_[std::size_t(index)].ID}, &error);
    }
    if (ok) ok = tx.Commit();
    if (!ok) {
        tx.Rollback();
        ctx_.Log(caption_ + QStringLiteral(" 삭제 실패: ") + error + tx.Error(), true);
        ctx_.messages.ErrorBox(StoreChangeUndoneMessage());
        return false;
    }
    // Every deleted code is logged, not only the current one, so the log shows all that went.
    for (int index : doomed)
        ctx_.Log(LogLine(QStringLiteral("삭제"), rows_[std::size_t(index)]));
    // After the reload the current index is kept, clamped to the last row. Deleting row 4 of five
    // rows leaves index 3.
    const int keep = current_;
    Load({});
    if (!rows_.empty()) current_ = std::min(keep, int(rows_.size()) - 1);
    return true;
}

void CodeTable::Close() {
    Cancel();
    // The data module rereads its tables whenever the bank codes were open for changing, whether
    // or not anything changed.
    if (IsBankCodes() && changeable_) ctx_.data.RefreshTables();
}

}  // namespace wardbank
