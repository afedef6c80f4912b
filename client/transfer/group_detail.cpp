/*
 * Edits the GroupAp2 rows of one group. Open reads the group's name for the caption and its
 * accepted bank codes (10 to 15), then loads the rows through rows_, whose bank test is HasBank
 * over that list. New and Edit fill pending_ and set editing_, Save checks the entry and inserts
 * or updates it, and Cancel drops it; while editing_ is set most other actions are refused. Close
 * stores the group's row count and sum in GroupAp1 in one transaction unless the group is already
 * sent.
 */
#include "client/transfer/group_detail.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

#include "client/data/schema.h"
#include "client/data/store_transaction.h"
#include "client/log/text.h"
#include "client/transfer/account_check.h"
#include "client/transfer/money.h"
#include "client/transfer/row_conversion.h"
#include "client/transfer/send_guard.h"
#include "client/transfer/sql_steps.h"

namespace wardbank {

namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

// The bank test captures this, so it reads banks_, which stays empty until Open fills it; before
// that every code is refused.
GroupDetail::GroupDetail(TransferContext context, int groupId, qint64 amountLimit)
    : ctx_(context),
      group_id_(groupId),
      amount_limit_(amountLimit),
      rows_(context, {QStringLiteral("GroupAp2"), groupId, QString(), amountLimit,
                      // Only the banks the group accepts count.
                      [this](const QString& code) { return HasBank(code); }}) {}

void GroupDetail::Open() {
    QSqlQuery q(ctx_.data.Database());
    QString name;
    // A missing group or a failing query leaves the name empty; the caption is still built.
    if (RunStatement(q, QStringLiteral("SELECT GroupName FROM GroupAp1 WHERE AptID = ?"),
                     {group_id_}, nullptr) &&
        q.next())
        name = q.value(0).toString();
    caption_ = Text("아파트뱅킹그룹관리-") + name + Text(" 이체자료");
    // The bank-code table as the group sees it: codes 10 to 15 only.
    banks_.clear();
    QSqlQuery banks(ctx_.data.Database());
    if (RunStatement(banks,
                     QStringLiteral("SELECT ID, Name FROM BankCode WHERE ID >= ? AND ID <= ? "
                                    "ORDER BY ID"),
                     {QString::number(kGroupLowestBank), QString::number(kGroupHighestBank)},
                     nullptr))
        while (banks.next())
            banks_.emplace_back(banks.value(0).toString(), banks.value(1).toString());
    rows_.SetCaption(caption_);
    // Opening ends any edit in progress, and Load gets no row id to keep.
    editing_ = adding_ = false;
    rows_.Load(std::nullopt);
}

// Read fresh on each call, so a row stored after the group's date changed takes the new date; a
// missing group gives an empty date.
QString GroupDetail::GroupDate() const {
    QSqlQuery q(ctx_.data.Database());
    if (RunStatement(q, QStringLiteral("SELECT IcheDate FROM GroupAp1 WHERE AptID = ?"),
                     {group_id_}, nullptr) &&
        q.next())
        return q.value(0).toString();
    return {};
}

QString GroupDetail::BankName(const QString& code) const {
    for (const auto& [id, name] : banks_)
        if (id == code) return name;
    return {};
}

bool GroupDetail::HasBank(const QString& code) const {
    return std::any_of(banks_.begin(), banks_.end(),
                       [&](const auto& b) { return b.first == code; });
}

// The current row is held while editing, because Save's update compares against Current() as the
// row that was edited.
void GroupDetail::SetCurrentIndex(int index) {
    if (!editing_) rows_.SetCurrentIndex(index);
}

// While editing, only save, cancel and the editors are on; otherwise all else is on, except that
// edit, delete, copy, search and sort are off on an empty grid.
TGroupDetailButtons GroupDetail::Buttons() const {
    TGroupDetailButtons b;
    if (editing_) {
        b.save = b.cancel = b.editors = true;
        return b;
    }
    b.grid = b.input = b.edit = b.del = b.copy = b.import = b.search = b.sort = b.close = true;
    if (Rows().empty()) b.edit = b.del = b.copy = b.search = b.sort = false;
    return b;
}

// Refused while editing, since input is then off; a new row starts with bank code 11 and amount 0.
void GroupDetail::New() {
    if (!Buttons().input) return;
    ClearSelection();
    pending_ = TGroupRowEntry{};
    pending_.BankCode = QStringLiteral("11");
    pending_.IcheMoney = QStringLiteral("0");
    editing_ = adding_ = true;
    focus_ = TRowEditor::Dong;
}

void GroupDetail::Edit() {
    const TGroupDetailRow* row = Current();
    if (!Buttons().edit || !row) return;
    ClearSelection();
    // The amount goes in as text so that Save parses it the same way as typed input.
    pending_ = {row->Dong,
                row->Ho,
                row->NapbuNo,
                row->Bigo,
                row->BankCode,
                row->BankNo,
                QString::number(row->IcheMoney),
                row->Kita};
    editing_ = true;
    adding_ = false;
    focus_ = TRowEditor::Dong;
}

// Ignored unless editing, so an editor change after Cancel or Save cannot bring back a finished
// entry.
void GroupDetail::SetPending(const TGroupRowEntry& entry) {
    if (editing_) pending_ = entry;
}

// Lets every check end with return Fail(...): it shows the message and moves focus to the editor
// at fault.
bool GroupDetail::Fail(const QString& message, TRowEditor focus) {
    ctx_.messages.InfoBox(message);
    focus_ = focus;
    return false;
}

bool GroupDetail::Save() {
    focus_ = TRowEditor::None;
    if (!editing_) return false;
    const bool wasNew = adding_;
    TGroupRowEntry p = pending_;
    // Commas are stripped first, so "1,000" is 1000; a text that does not parse, a value of zero
    // or less, and one above amount_limit_ are refused in that order.
    const auto money = ParseMoney(StripChar(p.IcheMoney.trimmed(), u','));
    if (!money) return Fail(Text("이체금액이 적절하지 않습니다."), TRowEditor::Amount);
    if (*money <= 0)
        return Fail(Text("이체금액은 0보다 큰 금액을 입력해야 합니다."), TRowEditor::Amount);
    if (*money > amount_limit_)
        return Fail(AmountOverLimitMessage(amount_limit_), TRowEditor::Amount);
    const QString bank = p.BankCode.trimmed();
    if (bank.isEmpty())
        return Fail(Text("은행명(은행코드) 항목이 누락되었습니다."), TRowEditor::BankCode);
    if (!HasBank(bank)) return Fail(Text("은행코드가 적절하지 않습니다."), TRowEditor::BankCode);
    if (p.BankNo.trimmed().isEmpty())
        return Fail(Text("계좌번호 항목이 누락되었습니다."), TRowEditor::BankNo);
    // Hyphens are removed for the check, so "123-45-678" is checked as "12345678"; a doubtful
    // number is kept only when the user answers yes.
    const QString digits = StripChar(p.BankNo.trimmed(), u'-');
    if (!AccountNumberIsValid(bank, digits) &&
        !ctx_.messages.AskYesNo(Text("계좌번호가 적절하지 않습니다.\r\r그냥 저장하시겠습니까?"),
                                false)) {
        focus_ = TRowEditor::BankNo;
        return false;
    }
    // A doubtful account kept after the question is stored in the component's form too, as
    // every account is; only when the component writes none does the typed text stay.
    QString bankNo = AccountDisplayForm(bank, digits);
    if (bankNo.isEmpty()) bankNo = p.BankNo.trimmed();
    const QString napbu = StripChar(StripChar(p.NapbuNo, u'-'), u' ');
    // Each text is checked against the GroupAp2 column rules before anything is written, and the
    // first refusal focuses its own editor, e.g. Bigo the Resident editor.
    const std::tuple<const char*, QString, TRowEditor> texts[] = {
        {"Dong", p.Dong.trimmed(), TRowEditor::Dong},
        {"Ho", p.Ho.trimmed(), TRowEditor::Ho},
        {"Bigo", p.Bigo.trimmed(), TRowEditor::Resident},
        {"BankNo", bankNo, TRowEditor::BankNo},
        {"NapbuNo", napbu, TRowEditor::NapbuNo},
        {"Kita", p.Kita.trimmed(), TRowEditor::Holder}};
    for (const auto& [field, value, editor] : texts)
        if (QString refused = CheckFieldValue("GroupAp2", field, value); !refused.isEmpty())
            return Fail(refused, editor);

    QSqlQuery store(ctx_.data.Database());
    bool ok;
    QString detail;
    int keep = 0;
    // The order must match the column lists of both the INSERT and the UPDATE below.
    const QVariantList common = {bank,
                                 bankNo,
                                 *money,
                                 napbu,
                                 p.Bigo.trimmed(),
                                 p.Dong.trimmed(),
                                 WholeNumberOrZero(p.Dong),
                                 p.Ho.trimmed(),
                                 WholeNumberOrZero(p.Ho),
                                 p.Kita.trimmed()};
    if (wasNew) {
        QVariantList values = common;
        // A new row takes the group's present date, the no-result flag, the ready state and a
        // DataNo one above the group's highest, or 1 for its first row; group_id_ is passed twice,
        // for AptID and for the subquery.
        values << group_id_ << GroupDate() << QString::fromLatin1(kFlagNoResult) << int(kStateReady)
               << group_id_;
        ok = RunStatement(store,
                          QStringLiteral("INSERT INTO GroupAp2 (BankCode, BankNo, IcheMoney, "
                                         "NapbuNo, Bigo, Dong, DongInt, Ho, HoInt, Kita, AptID, "
                                         "IcheDate, IcheYebu, State, DataNo) VALUES (?, ?, ?, ?, "
                                         "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, (SELECT COALESCE(MAX("
                                         "DataNo), 0) + 1 FROM GroupAp2 WHERE AptID = ?))"),
                          values, &detail);
        if (ok) keep = store.lastInsertId().toInt();
    } else {
        const TGroupDetailRow* read = Current();
        keep = read ? read->Apt2ID : 0;
        // Only while the row is as this desk read it: another desk's edit is not overwritten.
        QVariantList values = common;
        values << keep;
        // COALESCE turns NULL columns into '' or 0, so that a column that was NULL when read can
        // still match the value as read.
        if (read)
            values << AsReadText(read->BankCode) << AsReadText(read->BankNo) << read->IcheMoney
                   << AsReadText(read->NapbuNo) << AsReadText(read->Bigo) << AsReadText(read->Dong)
                   << AsReadText(read->Ho) << AsReadText(read->Kita);
        ok = read && RunStatement(
                         store,
                         QStringLiteral("UPDATE GroupAp2 SET BankCode = ?, BankNo = ?, IcheMoney = "
                                        "?, NapbuNo = ?, Bigo = ?, Dong = ?, DongInt = ?, Ho = ?, "
                                        "HoInt = ?, Kita = ? WHERE Apt2ID = ? AND COALESCE("
                                        "BankCode, '') = ? AND COALESCE(BankNo, '') = ? AND "
                                        "COALESCE(IcheMoney, 0) = ? AND COALESCE(NapbuNo, '') = ? "
                                        "AND COALESCE(Bigo, '') = ? AND COALESCE(Dong, '') = ? "
                                        "AND COALESCE(Ho, '') = ? AND COALESCE(Kita, '') = ?"),
                         values, &detail);
        // No row affected means the row was changed or removed meanwhile: the edit ends unsaved
        // and the rows are reloaded.
        if (ok && store.numRowsAffected() == 0) {
            TellChangeRefused(ctx_.messages, TChangeOutcome::ChangedElsewhere, detail);
            editing_ = false;
            rows_.Load(keep);
            return false;
        }
    }
    // The detail is logged; a duplicate key gets its own message and any other failure the
    // missing-field one.
    if (!ok) {
        ctx_.Log(caption_ + QStringLiteral(" 저장 실패: ") + detail, true);
        const bool duplicate = ClassifyStoreError(store.lastError()) == StoreError::DuplicateKey;
        return Fail(QString::fromUtf8(duplicate ? kDuplicateKeyMessage : kMissingFieldMessage),
                    TRowEditor::Dong);
    }
    editing_ = adding_ = false;
    rows_.Load(keep);
    // In continuous mode a stored new row opens the next empty one at once.
    if (wasNew && continuous_) New();
    return true;
}

void GroupDetail::Cancel() {
    editing_ = adding_ = false;
    focus_ = TRowEditor::None;
}

// The copy is made inside the database from the current row, with the group's present date, the
// no-result flag and the next DataNo; State, DongInt and HoInt are not in its column list.
void GroupDetail::Duplicate() {
    const TGroupDetailRow* row = Current();
    if (!Buttons().copy || !row) return;
    QString detail;
    QSqlQuery store(ctx_.data.Database());
    const bool ok = RunStatement(
        store,
        QStringLiteral("INSERT INTO GroupAp2 (AptID, BankCode, BankNo, IcheMoney, NapbuNo, Bigo, "
                       "Dong, Ho, Kita, IcheDate, IcheYebu, DataNo) SELECT AptID, BankCode, "
                       "BankNo, IcheMoney, NapbuNo, Bigo, Dong, Ho, Kita, ?, ?, (SELECT "
                       "COALESCE(MAX(DataNo), 0) + 1 FROM GroupAp2 WHERE AptID = ?) FROM "
                       "GroupAp2 WHERE Apt2ID = ?"),
        {GroupDate(), QString::fromLatin1(kFlagNoResult), group_id_, row->Apt2ID}, &detail);
    if (!ok) {
        ctx_.Log(caption_ + QStringLiteral(" 복사 실패: ") + detail, true);
        ctx_.messages.InfoBox(QString::fromUtf8(kMissingFieldMessage));
        return;
    }
    rows_.Load(store.lastInsertId().toInt());
}

// Delete, SelectAll and ChangeSelectionAmount are gated by Buttons(), so each is refused while
// editing and on an empty grid.
void GroupDetail::Delete() {
    if (Buttons().del) rows_.Delete();
}

void GroupDetail::SelectAll() {
    if (Buttons().del) rows_.SelectAll();
}

void GroupDetail::ChangeSelectionAmount() {
    if (Buttons().edit) rows_.ChangeSelectionAmount();
}

void GroupDetail::FindBadAccount() {
    if (!editing_) rows_.FindBadAccount();
}

bool GroupDetail::Search(const TRowSearch& search, bool fromStart) {
    return !editing_ && rows_.Search(search, fromStart);
}

void GroupDetail::SetSort(TDetailSort sort) {
    if (Buttons().sort) rows_.SetSort(sort);
}

// A refused import or a missing target returns the default outcome, Converted with nothing stored;
// otherwise the rows are reloaded whatever the status.
TImportOutcome GroupDetail::Import(const TImportRequest& request, const QString& programFolder) {
    TImportOutcome outcome;
    if (!Buttons().import) return outcome;
    const auto target = GroupImportTarget(ctx_.data, group_id_, amount_limit_, programFolder);
    if (!target) return outcome;
    outcome = ConvertHouseholdFile(ctx_, *target, request.layout, request.file);
    ClearSelection();
    rows_.Reload();
    return outcome;
}

// An unreadable group or one in the sent state or beyond returns true without totalling; false
// comes only when the totals cannot be stored.
bool GroupDetail::Close() {
    editing_ = adding_ = false;
    QSqlQuery state(ctx_.data.Database());
    if (!RunStatement(state, QStringLiteral("SELECT State FROM GroupAp1 WHERE AptID = ?"),
                      {group_id_}, nullptr) ||
        !state.next())
        return true;
    if (!state.value(0).isNull() && state.value(0).toInt() >= kStateSent) return true;
    state.finish();
    ctx_.messages.ShowWaitMessage(Text("자료 집계 처리 중..."));
    QString detail;
    StoreTransaction tx(ctx_.data.Database());
    QSqlQuery totals(ctx_.data.Database());
    // For an empty group the count is 0 and the NULL sum reads as 0.
    bool ok = tx.Active() &&
              RunStatement(totals,
                           QStringLiteral("SELECT Count(*) Cnt, Sum(IcheMoney) Won FROM GroupAp2 "
                                          "WHERE AptID = ?"),
                           {group_id_}, &detail) &&
              totals.next();
    const qint64 count = ok ? totals.value(0).toLongLong() : 0;
    const qint64 sum = ok ? totals.value(1).toLongLong() : 0;
    totals.finish();
    ok = ok &&
         RunStatement(ctx_.data.Database(),
                      QStringLiteral("UPDATE GroupAp1 SET TotNo = ?, TotMoney = ? WHERE "
                                     "AptID = ?"),
                      {count, sum, group_id_}, &detail) &&
         tx.Commit();
    if (!ok) {
        tx.Rollback();
        rows_.ReportUndone(QStringLiteral("자료 집계"), detail + tx.Error());
        return false;
    }
    ctx_.messages.CloseWaitMessage();
    return true;
}

}  // namespace wardbank
