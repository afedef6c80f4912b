/*
 * Keeps the batch headers from Apt1 for the batch window. It loads them in the chosen sort and
 * tracks the current row and a selection of AptIDs. It also runs a browse/edit cycle over a
 * header's transfer date and remark. Every change first passes MayChangeBatches, then runs in one
 * StoreTransaction. A header update matches the values this desk read, so a change made elsewhere
 * is reported instead of overwritten. Copying a batch, copying a group and creating an empty batch
 * each insert a header and its rows, then reload with the new AptID current. Buttons derives the
 * allowed actions from edit state, the current row's State and whether a search window is open.
 */
#include "client/transfer/batch_list.h"

#include <QSqlQuery>
#include <algorithm>

#include "client/data/schema.h"
#include "client/data/store_engine.h"
#include "client/data/store_transaction.h"
#include "client/log/text.h"
#include "client/transfer/header_actions.h"
#include "client/transfer/money.h"
#include "client/transfer/send_guard.h"
#include "client/transfer/sort_orders.h"
#include "client/transfer/sql_steps.h"
#include "platform/text/cp949.h"

namespace wardbank {

namespace {

// Save refuses a transfer date later than today plus this many days. With today the 1st, the 21st
// is accepted and the 22nd is refused. The refusal message states the same 20 in its own text.
constexpr int kLatestTransferDays = 20;
// The bank code a batch made from a group carries for its collection account.
constexpr const char* kGroupBatchBankCode = "11";

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Every ORDER BY ends with AptID, so batches that tie on the chosen key keep a fixed order between
// reloads.
constexpr TSortOrder<TBatchSort> kBatchOrders[] = {
    {TBatchSort::None, "정렬 안함", "AptID"},
    {TBatchSort::Institution, "기관코드 순으로 정렬", "GiganID, AptID"},
    {TBatchSort::TransferDate, "이체일자 순으로 정렬", "IcheDate, AptID"},
    {TBatchSort::SendDate, "송신일자 순으로 정렬", "SendDate, AptID"},
    {TBatchSort::State, "자료상태 순으로 정렬", "State, AptID"},
};

// Column positions must match the SELECT in LoadRows. Positions 10 to 17 are the eight E1 totals,
// from E1TotNo to E1SucMon, stored into Results in that same order.
TBatchRow ReadBatch(const QSqlQuery& q) {
    TBatchRow r;
    r.AptID = q.value(0).toInt();
    r.GiganID = q.value(1).toString();
    r.IcheDate = q.value(2).toString();
    r.IcheEDate = q.value(3).toString();
    r.SendDate = q.value(4).toString();
    r.Rdate = q.value(5).toString();
    r.Bigo = q.value(6).toString();
    r.State = q.value(7).toInt();
    r.TotNo = q.value(8).toLongLong();
    r.TotMoney = q.value(9).toLongLong();
    r.Results = {q.value(10).toLongLong(), q.value(11).toLongLong(), q.value(12).toLongLong(),
                 q.value(13).toLongLong(), q.value(14).toLongLong(), q.value(15).toLongLong(),
                 q.value(16).toLongLong(), q.value(17).toLongLong()};
    return r;
}

// The first `bytes` CP949 bytes of a text, never ending inside a Korean character.
QString LeadingBytes(const QString& text, int bytes) {
    // Cuts by encoded byte length, not by character count. In CP949 a Korean syllable takes two
    // bytes, so a limit of 10 keeps five syllables. For "A" followed by five syllables (11 bytes),
    // the cut falls inside the last syllable, so that syllable is dropped and nine bytes remain.
    const std::string cp949 = platform::text::ToCp949(text.toStdString());
    const auto cut = platform::text::CutAtCharBoundary(cp949, std::size_t(bytes));
    return QString::fromStdString(platform::text::FromCp949(cut));
}

// Spaces are stripped first. What remains is either nothing or just the two dashes of an empty
// masked editor, and both mean no date bound.
bool DateIsBlank(const QString& editorText) {
    const QString bare = StripChar(editorText, u' ');
    return bare.isEmpty() || bare == QStringLiteral("--");
}

}  // namespace

QString BatchSortCaption(TBatchSort sort) {
    return SortCaptionOf(kBatchOrders, sort);
}

BatchList::BatchList(TransferContext context, AmountLimitSource amountLimit)
    : ctx_(std::move(context)), amount_limit_(std::move(amountLimit)) {}

void BatchList::Open() {
    // Order matters: the group menu and rows are read first, then the list starts in browse with
    // the first batch current.
    LoadGroupMenu();
    LoadRows(std::nullopt);
    EnterBrowse();
}

void BatchList::Reload() {
    // The current batch is remembered by AptID, not by index, so it stays current after a re-sort
    // or after rows are added or removed above it.
    const TBatchRow* current = Current();
    LoadRows(current ? std::optional<int>(current->AptID) : std::nullopt);
}

void BatchList::LoadGroupMenu() {
    group_menu_.clear();
    QSqlQuery q(ctx_.data.Database());
    if (q.exec(QStringLiteral("SELECT AptID, GroupName, TotNo FROM GroupAp1"))) {
        while (q.next()) {
            // The backspace right-aligns the count in a menu caption.
            const QString caption = q.value(1).toString() + QStringLiteral("     \b") +
                                    QString::number(q.value(2).toLongLong()) + Text("건");
            group_menu_.push_back({caption, q.value(0).toInt()});
        }
    }
    // With no groups the menu still has one entry, 없 음, which carries no AptID.
    if (group_menu_.empty()) group_menu_.push_back({Text("없 음"), std::nullopt});
}

void BatchList::LoadRows(std::optional<int> keepAptId) {
    rows_.clear();
    QSqlQuery q(ctx_.data.Database());
    // The query is read once, front to back, into rows_.
    ReadForwardOnly(q);
    if (q.exec(QStringLiteral("SELECT AptID, GiganID, IcheDate, IcheEDate, SendDate, Rdate, "
                              "Bigo, State, TotNo, TotMoney, E1TotNo, E1TotMon, E1JunNo, "
                              "E1JunMon, E1JoNo, E1JoMon, E1SucNo, E1SucMon FROM Apt1 ORDER BY ") +
               SortOrderByOf(kBatchOrders, sort_))) {
        while (q.next())
            rows_.push_back(ReadBatch(q));
    }
    // The first row is current by default. If the kept AptID is no longer present,
    // SelectCurrentBatch finds nothing and the first row stays current.
    current_ = rows_.empty() ? -1 : 0;
    if (keepAptId) SelectCurrentBatch(*keepAptId);
    // Bookmarks of deleted batches are dropped.
    std::erase_if(selection_, [this](int id) {
        return std::none_of(rows_.begin(), rows_.end(),
                            [id](const TBatchRow& r) { return r.AptID == id; });
    });
}

const TBatchRow* BatchList::Current() const {
    // Returns null when the list is empty or the index is out of range. Callers such as Delete
    // rely on Buttons having refused first.
    return current_ >= 0 && current_ < int(rows_.size()) ? &rows_[std::size_t(current_)] : nullptr;
}

void BatchList::SetCurrentIndex(int index) {
    if (editing_) return;  // the grid is disabled while editing
    if (index >= 0 && index < int(rows_.size())) current_ = index;
}

bool BatchList::SelectCurrentBatch(int aptId) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].AptID == aptId) {
            current_ = int(i);
            return true;
        }
    }
    return false;
}

TBatchListButtons BatchList::Buttons() const {
    TBatchListButtons b;
    // List printing depends only on having rows, so it stays available even while a header is
    // being edited.
    b.listPrint = !rows_.empty();
    if (editing_) {
        // While editing, the grid and every other action are off, so the edited row cannot change
        // underneath the pending values.
        b.save = b.cancel = b.detail = b.headerEditors = true;
        return b;
    }
    b.grid = true;
    b.group = b.edit = b.del = b.detail = b.search = b.sort = b.results = b.print = b.close = true;
    if (rows_.empty()) b.edit = b.del = b.detail = b.search = b.sort = b.results = b.print = false;
    const TBatchRow* row = Current();
    // Edit is decided again here from the row alone: only a batch whose State is below kStateSent
    // may be edited. On an empty list the null row also gives false.
    b.edit = row && row->State < kStateSent;
    // An open search window switches off every action except the grid and list printing, so the
    // search keeps a stable list to scan.
    if (search_open_)
        b.edit = b.del = b.detail = b.search = b.sort = b.results = b.print = b.group = b.close =
            false;
    return b;
}

void BatchList::EnterBrowse() {
    editing_ = false;
    // Leaving edit also drops any pending request to focus the date editor.
    date_needs_focus_ = false;
}

bool BatchList::HasInstitution() const {
    QSqlQuery q(ctx_.data.Database());
    // True when at least one UserCode row has a non-empty APID.
    return q.exec(QStringLiteral("SELECT 1 FROM UserCode WHERE APID <> '' LIMIT 1")) && q.next();
}

QString BatchList::CollectionAccount() const {
    // The institution the list stands on: the first one with a code, in code order.
    QSqlQuery q(ctx_.data.Database());
    // This is the same query NewBatch uses, so an edited header and a new batch receive the same
    // collection account.
    if (q.exec(QStringLiteral(
            "SELECT BankNoApt FROM UserCode WHERE APID <> '' ORDER BY APID, Rec LIMIT 1")) &&
        q.next())
        return q.value(0).toString();
    return {};
}

void BatchList::Edit() {
    // The Buttons gate covers empty lists, sent rows and an open search. The selection is cleared
    // before any message appears.
    if (!Buttons().edit) return;
    ClearSelection();
    if (!HasInstitution()) {
        ctx_.messages.InfoBox(
            Text("환경설정의 이용자설정에서 기관코드을 등록하신 후 작업하십시오."));
        return;
    }
    const TBatchRow* row = Current();
    // A header past kStateReady is refused with a message, and the list stays in browse.
    if (row->State > kStateReady) {
        ctx_.messages.InfoBox(Text("송수신이 완료된 자료는 수정할 수 없습니다."));
        EnterBrowse();
        return;
    }
    // The pending values are seeded from the row only after the change is allowed. An IcheDate
    // that does not parse leaves the date invalid, which Save reports as a missing field.
    if (!MayChangeBatches(ctx_.data, ctx_.messages, {row->AptID})) return;
    editing_ = true;
    pending_date_ = DateFromText(row->IcheDate);
    pending_bigo_ = row->Bigo;
}

void BatchList::SetPendingHeader(const QDate& icheDate, const QString& bigo) {
    // Outside edit, the header editors' values are ignored.
    if (!editing_) return;
    pending_date_ = icheDate;
    pending_bigo_ = bigo;
}

bool BatchList::Save() {
    date_needs_focus_ = false;
    // Failure is assumed up front, so every early return below leaves last_save_failed_ set. Only
    // the success path clears it.
    last_save_failed_ = true;
    const TBatchRow* row = Current();
    if (!editing_ || !row) return false;
    const QDate today = ctx_.Today();
    // The date checks run in order: missing, before today, then beyond today plus
    // kLatestTransferDays. Each one asks for date focus; the remark check after them does not.
    if (!pending_date_.isValid()) {
        ctx_.messages.InfoBox(QString::fromUtf8(kMissingFieldMessage));
        date_needs_focus_ = true;
        return false;
    }
    if (pending_date_ < today) {
        ctx_.messages.InfoBox(Text("이체일자가 현재일자 보다 이전일자 입니다."));
        date_needs_focus_ = true;
        return false;
    }
    if (pending_date_ > today.addDays(kLatestTransferDays)) {
        ctx_.messages.InfoBox(Text("이체일자는 현재일자 부터 20일 이내의 일자를 입력하세요."));
        date_needs_focus_ = true;
        return false;
    }
    const QString refused = CheckFieldValue("Apt1", "Bigo", pending_bigo_);
    if (!refused.isEmpty()) {
        ctx_.messages.InfoBox(refused);
        return false;
    }
    // The check is repeated here because the batch may have become unchangeable since Edit.
    if (!MayChangeBatches(ctx_.data, ctx_.messages, {row->AptID})) return false;
    const QString newDate = DateText(pending_date_);
    // The comparison is against IcheEDate, the date column matched in the update below. The row
    // dates are rewritten only when this differs.
    const bool dateChanged = newDate != row->IcheEDate;
    QString detail;
    StoreTransaction tx(ctx_.data.Database());
    // If the transaction did not start, the outcome is Failed and nothing is written.
    TChangeOutcome outcome = tx.Active() ? HoldBatchesForChange(ctx_.data, {row->AptID}, &detail)
                                         : TChangeOutcome::Failed;
    // The header only while it is as this desk read it: another desk's edit is not overwritten.
    if (outcome == TChangeOutcome::Done) {
        const std::optional<int> changed = RunChange(
            ctx_.data.Database(),
            QStringLiteral("UPDATE Apt1 SET IcheDate = ?, IcheEDate = ?, Bigo = ?, MoBankNo = ? "
                           "WHERE AptID = ? AND State = ? AND COALESCE(IcheEDate, '') = ? AND "
                           "COALESCE(Bigo, '') = ?"),
            {newDate, newDate, pending_bigo_, CollectionAccount(), row->AptID, row->State,
             AsReadText(row->IcheEDate), AsReadText(row->Bigo)},
            &detail);
        // A failed statement maps to Failed, and zero matched rows maps to ChangedElsewhere. For
        // example, if another desk changed Bigo after this desk read it, the WHERE matches nothing
        // and the update is reported as changed elsewhere.
        outcome = !changed        ? TChangeOutcome::Failed
                  : *changed == 0 ? TChangeOutcome::ChangedElsewhere
                                  : TChangeOutcome::Done;
    }
    // Rows the bank already processed normally keep the date they were sent with.
    if (outcome == TChangeOutcome::Done && dateChanged &&
        !RunStatement(ctx_.data.Database(),
                      QStringLiteral("UPDATE Apt2 SET IcheDate = ? WHERE AptID = ? AND "
                                     "(ResultID IS NULL OR ResultID <> ?)"),
                      {newDate, row->AptID, QString::fromLatin1(kResultNormal)}, &detail))
        outcome = TChangeOutcome::Failed;
    // A failed commit is treated like any other failure and is rolled back.
    if (outcome == TChangeOutcome::Done && !tx.Commit()) outcome = TChangeOutcome::Failed;
    if (outcome != TChangeOutcome::Done) {
        tx.Rollback();
        if (TellChangeRefused(ctx_.messages, outcome, detail)) {
            // What the other desk stored is shown; the edit ends there.
            EnterBrowse();
            Reload();
            return false;
        }
        // This is reached only when the refusal was not told to the user. The list stays in edit
        // with the pending values, so the clerk can retry or cancel.
        ctx_.Log(Caption() + QStringLiteral(" 저장 실패: ") + detail + tx.Error(), true);
        ctx_.messages.InfoBox(QString::fromUtf8(kMissingFieldMessage));
        return false;
    }
    // Success ends the edit and reloads, keeping this batch current by its AptID.
    EnterBrowse();
    last_save_failed_ = false;
    Reload();
    return true;
}

void BatchList::Cancel() {
    // The pending values stay in place but are never used; the next Edit overwrites them.
    if (!editing_) return;
    EnterBrowse();
}

void BatchList::ReportUndone(const QString& what, const QString& detail) {
    // The wait message is closed first so the error box is not hidden behind it during Copy,
    // Delete or group copy.
    ctx_.Log(Caption() + u' ' + what + QStringLiteral(" 실패, 취소됨: ") + detail, true);
    ctx_.messages.CloseWaitMessage();
    ctx_.messages.ErrorBox(StoreChangeUndoneMessage());
}

void BatchList::ToggleHold(int index) {
    // The clicked row becomes current even when its state turns out not to be switchable.
    if (editing_ || index < 0 || index >= int(rows_.size())) return;
    current_ = index;
    // A copy is taken because Reload below rebuilds rows_ and would invalidate a reference.
    const TBatchRow row = rows_[std::size_t(index)];
    // States that have no hold change give no change, and the click does nothing further.
    const std::optional<THoldChange> change = HoldChange(row.State);
    if (!change) return;
    if (!MayChangeBatches(ctx_.data, ctx_.messages, {row.AptID})) return;
    // The question's default answer is No.
    if (!ctx_.messages.AskYesNo(change->question, false)) return;
    QString detail;
    const TChangeOutcome outcome =
        SetHeaderState(ctx_.data, BatchTables(), {row.AptID, row.State}, change->newState, &detail);
    if (outcome != TChangeOutcome::Done)
        TellHeaderChangeNotDone(ctx_.messages, outcome, detail, [&] {
            ReportUndone(StateText(change->newState) + QStringLiteral(" 변환"), detail);
        });
    // Reloads whatever the outcome, so the shown state matches what is stored.
    Reload();
}

void BatchList::Delete() {
    // Buttons refuses while editing, on an empty list and while a search is open.
    if (!Buttons().del || rows_.empty()) return;
    // The selected batches; the current one only when none is selected (the current row may
    // stand elsewhere than the one selected).
    std::vector<THeaderRead> doomed;
    std::vector<int> ids;
    if (selection_.empty())
        doomed.push_back({Current()->AptID, Current()->State});
    else
        for (const TBatchRow& r : rows_)  // in list order, from the first batch
            if (selection_.count(r.AptID)) doomed.push_back({r.AptID, r.State});
    for (const THeaderRead& h : doomed)
        ids.push_back(h.aptId);
    // All chosen AptIDs are checked together, so one refused batch stops the whole deletion before
    // confirmation is asked.
    if (!MayChangeBatches(ctx_.data, ctx_.messages, ids)) return;
    // The confirmation shows how many batches will go.
    if (!ConfirmHeaderDeletion(ctx_.messages, int(doomed.size()))) return;
    // Whether more than one batch goes is recorded before deleting, since doomed is no longer
    // consulted after that.
    const bool several = doomed.size() > 1;
    QString detail;
    if (const TChangeOutcome outcome =
            DeleteHeaders(ctx_, BatchTables(), Caption(), doomed, &detail);
        outcome != TChangeOutcome::Done) {
        TellHeaderChangeNotDone(ctx_.messages, outcome, detail,
                                [&] { ReportUndone(QStringLiteral("자료삭제"), detail); });
        Reload();
        return;
    }
    ClearSelection();
    // Rows are re-read with no kept AptID, because the current batch may be among those deleted.
    LoadRows(std::nullopt);
    // With a single deletion the current index is clamped to the shortened list, and becomes -1
    // when the list is now empty.
    if (!several) current_ = rows_.empty() ? -1 : std::min(current_, int(rows_.size()) - 1);
    ctx_.messages.CloseWaitMessage();
}

std::optional<int> BatchList::CopyBatchRows(const QSqlRecord& source, bool failedOnly,
                                            QString* detail) {
    // Runs inside the caller's transaction. Any failure returns no id, and the caller then does
    // not commit.
    QSqlDatabase db = ctx_.data.Database();
    const int newId = ctx_.data.NextAptId();
    if (newId <= 0) return std::nullopt;
    // The copy is dated tomorrow for transfer and today as its send date, whatever the source's
    // dates were.
    const QString tomorrow = DateText(ctx_.Today().addDays(1));
    const int sourceState = source.value("State").toInt();
    QSqlRecord header;
    PutField(header, "AptID", newId);
    for (const char* name :
         {"GiganID", "FileGubun", "BankCode", "MoBankNo", "Pass", "Bigo", "E1TotNo", "E1TotMon",
          "E1JunNo", "E1JunMon", "E1JoNo", "E1JoMon", "E1SucNo", "E1SucMon"})
        PutField(header, name, source.value(QString::fromLatin1(name)));
    PutField(header, "IcheDate", tomorrow);
    PutField(header, "IcheEDate", tomorrow);
    PutField(header, "SendDate", DateText(ctx_.Today()));
    // An empty source stays in kStateNoRows; anything else restarts at kStateReady. The E1 totals
    // are carried over from the source header as they were.
    PutField(header, "State", sourceState == kStateNoRows ? kStateNoRows : kStateReady);
    if (!ctx_.data.InsertChecked("Apt1", header, detail)) return std::nullopt;

    QSqlQuery rows(db);
    ReadForwardOnly(rows);
    QString sql = QStringLiteral("SELECT * FROM Apt2 WHERE AptID = ?");
    // With failedOnly, only rows whose IcheYebu is 'X' are copied.
    if (failedOnly) sql += QStringLiteral(" AND IcheYebu = 'X'");
    if (!RunStatement(rows, sql + QStringLiteral(" ORDER BY Apt2ID"), {source.value("AptID")},
                      detail))
        return std::nullopt;
    // All source rows are gathered before inserting so the progress bar knows its total.
    std::vector<QSqlRecord> sourceRows;
    while (rows.next())
        sourceRows.push_back(rows.record());
    ctx_.messages.ShowWaitProgress(Text("자료 복사 처리 중..."), 0, int(sourceRows.size()), false);
    qint64 count = 0, sum = 0;
    for (const QSqlRecord& s : sourceRows) {
        QSqlRecord row;
        PutField(row, "AptID", newId);
        for (const char* name : {"AptName", "Bigo", "DongInt", "DanJi", "Dong", "HoInt", "Ho",
                                 "BankCode", "BankNo", "IcheMoney", "NapbuNo", "DataNo", "Kita"})
            PutField(row, name, s.value(QString::fromLatin1(name)));
        // NabBuName is rebuilt from the first ten CP949 bytes of each row's Bigo, not copied.
        PutField(row, "NabBuName", LeadingBytes(s.value("Bigo").toString(), 10));
        PutField(row, "IcheDate", tomorrow);
        // Every copied row starts with no result and in kStateReady, ready to be sent again.
        PutField(row, "IcheYebu", QString::fromLatin1(kFlagNoResult));
        PutField(row, "State", int(kStateReady));
        if (!ctx_.data.InsertChecked("Apt2", row, detail)) return std::nullopt;
        ++count;
        sum += s.value("IcheMoney").toLongLong();
        ctx_.messages.StepWaitProgress();
    }
    // The header totals count only the rows actually copied. For example, three failed rows of
    // 10,000, 20,000 and 5,000 won give TotNo 3 and TotMoney 35,000.
    if (!RunStatement(db, QStringLiteral("UPDATE Apt1 SET TotNo = ?, TotMoney = ? WHERE AptID = ?"),
                      {count, sum, newId}, detail))
        return std::nullopt;
    return newId;
}

void BatchList::Copy(bool failedOnly) {
    const TBatchRow* row = Current();
    if (editing_ || !row) return;
    // A copy of a batch the bank may hold would be that charge a second time.
    if (!MayChangeBatches(ctx_.data, ctx_.messages, {row->AptID})) return;
    ctx_.messages.ShowWaitMessage(Text("자료 복사 준비 중..."));
    QString detail;
    std::optional<int> newId;
    {
        StoreTransaction tx(ctx_.data.Database());
        QSqlQuery source(ctx_.data.Database());
        if (tx.Active() &&
            RunStatement(source, QStringLiteral("SELECT * FROM Apt1 WHERE AptID = ?"), {row->AptID},
                         &detail) &&
            source.next())
            newId = CopyBatchRows(source.record(), failedOnly, &detail);
        // A commit that fails turns the new id back into a failure.
        if (newId && !tx.Commit()) newId.reset();
        if (!newId) detail += tx.Error();
    }
    if (!newId) {
        ReportUndone(QStringLiteral("자료복사"), detail);
        Reload();
        return;
    }
    // The new batch becomes current.
    LoadRows(*newId);
    ClearSelection();
    ctx_.messages.CloseWaitMessage();
}

QStringList BatchList::RowsOutsideAmountRules(const std::vector<QSqlRecord>& rows) const {
    // The limit is read once per call from the amount_limit_ source.
    const qint64 limit = amount_limit_();
    QStringList bad;
    for (const QSqlRecord& r : rows) {
        const qint64 money = r.value("IcheMoney").toLongLong();
        // An amount is accepted only if it is above zero and not above the limit. With a limit of
        // 5,000,000, rows of 0 or 5,000,001 won are listed as "동 호 remark: amount".
        if (money > 0 && money <= limit) continue;
        bad << Text("%1동 %2호 %3: %4")
                   .arg(r.value("Dong").toString().trimmed(), r.value("Ho").toString().trimmed(),
                        r.value("Bigo").toString().trimmed(), MoneyText(money));
    }
    return bad;
}

QString GroupAmountRefusal(const QStringList& rows, qint64 amountLimit) {
    // At most ten rows are listed. For example, thirteen bad rows give ten lines and then "외 3건".
    const int shown = 10;
    QString list = QStringList(rows.mid(0, shown)).join(u'\r');
    if (rows.size() > shown) list += Text("\r외 %1건").arg(rows.size() - shown);
    return Text(
               "그룹에 이체금액이 0 이하이거나 한도(%1)를 넘는 자료가 %2건 있어 이체자료를 "
               "만들지 않았습니다.\r\r%3\r\r그룹관리의 이체자료에서 이체금액을 고친 뒤 다시 "
               "불러오십시오.")
        .arg(MoneyText(amountLimit))
        .arg(rows.size())
        .arg(list);
}

// Runs inside CopyGroup's transaction. The header is inserted before the rows are checked, so a
// refusal relies on the transaction not being committed.
std::optional<int> BatchList::CopyGroupRows(int groupId, QString* detail) {
    QSqlDatabase db = ctx_.data.Database();
    QSqlQuery group(db);
    if (!RunStatement(group, QStringLiteral("SELECT * FROM GroupAp1 WHERE AptID = ?"), {groupId},
                      detail) ||
        !group.next())
        return std::nullopt;
    const QSqlRecord g = group.record();
    const int newId = ctx_.data.NextAptId();
    if (newId <= 0) return std::nullopt;
    const QString tomorrow = DateText(ctx_.Today().addDays(1));
    QSqlRecord header;
    PutField(header, "AptID", newId);
    for (const char* name :
         {"GiganID", "FileGubun", "MoBankNo", "TotNo", "TotMoney", "Pass", "Bigo"})
        PutField(header, name, g.value(QString::fromLatin1(name)));
    // Group batches always carry the fixed collection bank code, not a code from the group.
    PutField(header, "BankCode", QString::fromLatin1(kGroupBatchBankCode));
    PutField(header, "IcheDate", tomorrow);
    PutField(header, "IcheEDate", tomorrow);
    // A NULL group State is not treated as empty; only an explicit kStateNoRows is.
    const bool emptyGroup = !g.value("State").isNull() && g.value("State").toInt() == kStateNoRows;
    PutField(header, "State", emptyGroup ? kStateNoRows : kStateReady);
    if (!ctx_.data.InsertChecked("Apt1", header, detail)) return std::nullopt;

    QSqlQuery rows(db);
    ReadForwardOnly(rows);
    if (!RunStatement(rows,
                      QStringLiteral("SELECT * FROM GroupAp2 WHERE AptID = ? ORDER BY Apt2ID"),
                      {groupId}, detail))
        return std::nullopt;
    std::vector<QSqlRecord> groupRows;
    while (rows.next())
        groupRows.push_back(rows.record());
    // Every row must carry an amount a typed row may carry; a batch is never made with one
    // the bank would refuse or the office never meant.
    if (const QStringList bad = RowsOutsideAmountRules(groupRows); !bad.isEmpty()) {
        *detail = GroupAmountRefusal(bad, amount_limit_());
        // refused_ lets CopyGroup tell an amount refusal from a store failure. In both cases no id
        // is returned.
        refused_ = true;
        return std::nullopt;
    }
    ctx_.messages.ShowWaitProgress(Text("그룹 자료 복사 처리 중..."), 0, int(groupRows.size()),
                                   false);
    // Bank classes of the totals: 10 and 11, 12 to 15, every other code.
    qint64 count = 0, total = 0, classNo[3] = {0, 0, 0}, classMon[3] = {0, 0, 0};
    int n = 0;
    for (const QSqlRecord& s : groupRows) {
        QSqlRecord row;
        PutField(row, "AptID", newId);
        for (const char* name : {"AptName", "NabBuName", "DanJi", "BankCode", "Bigo", "DongInt",
                                 "Dong", "HoInt", "Ho", "BankNo", "IcheMoney", "NapbuNo", "Kita"})
            PutField(row, name, s.value(QString::fromLatin1(name)));
        // DataNo is renumbered from 1 in Apt2ID order, unlike a batch copy, which keeps the source
        // DataNo.
        PutField(row, "DataNo", ++n);
        PutField(row, "IcheDate", tomorrow);
        PutField(row, "IcheYebu", QString::fromLatin1(kFlagNoResult));
        PutField(row, "State", int(kStateReady));
        if (!ctx_.data.InsertChecked("Apt2", row, detail)) return std::nullopt;
        const qint64 money = s.value("IcheMoney").toLongLong();
        ++count;
        total += money;
        bool numeric = false;
        // A bank code that is not a number counts as 0 and falls in the last class. For example, "
        // 11 " is trimmed to class 0, "13" goes to class 1, and "KB" goes to class 2.
        int bank = s.value("BankCode").toString().trimmed().toInt(&numeric);
        if (!numeric) bank = 0;
        const int cls = (bank == 10 || bank == 11) ? 0 : (bank >= 12 && bank <= 15) ? 1 : 2;
        ++classNo[cls];
        classMon[cls] += money;
        ctx_.messages.StepWaitProgress();
    }
    // The order must match the SET list below. E1TotNo and E1TotMon equal the overall count and
    // total, and Jun, Jo and Suc take classes 0, 1 and 2.
    QVariantList values = {count,
                           total,
                           classNo[0] + classNo[1] + classNo[2],
                           classMon[0] + classMon[1] + classMon[2],
                           classNo[0],
                           classMon[0],
                           classNo[1],
                           classMon[1],
                           classNo[2],
                           classMon[2]};
    QString sql = QStringLiteral(
        "UPDATE Apt1 SET TotNo = ?, TotMoney = ?, E1TotNo = ?, E1TotMon = ?, E1JunNo = ?, "
        "E1JunMon = ?, E1JoNo = ?, E1JoMon = ?, E1SucNo = ?, E1SucMon = ?");
    // State is set to kStateReady only when rows were copied. Otherwise the header keeps the state
    // chosen when it was inserted.
    if (!groupRows.empty()) {
        sql += QStringLiteral(", State = ?");
        values << int(kStateReady);
    }
    // The AptID goes last because it fills the WHERE placeholder.
    values << newId;
    if (!RunStatement(db, sql + QStringLiteral(" WHERE AptID = ?"), values, detail))
        return std::nullopt;
    return newId;
}

std::optional<int> BatchList::NewBatch() {
    if (editing_) return std::nullopt;
    QSqlQuery institution(ctx_.data.Database());
    QString detail;
    // The first institution in code order supplies the new batch's GiganID and collection account.
    if (!RunStatement(institution,
                      QStringLiteral("SELECT APID, BankNoApt FROM UserCode WHERE APID <> '' ORDER "
                                     "BY APID, Rec LIMIT 1"),
                      {}, &detail) ||
        !institution.next()) {
        ctx_.messages.InfoBox(
            Text("환경설정의 이용자설정에서 기관코드을 등록하신 후 작업하십시오."));
        return std::nullopt;
    }
    const QString tomorrow = DateText(ctx_.Today().addDays(1));
    StoreTransaction tx(ctx_.data.Database());
    // An id is taken only inside an active transaction. An id of 0 makes the insert below fail,
    // and the transaction is rolled back.
    const int newId = tx.Active() ? ctx_.data.NextAptId() : 0;
    QSqlRecord header;
    PutField(header, "AptID", newId);
    PutField(header, "GiganID", institution.value(0));
    PutField(header, "FileGubun", QStringLiteral("11"));
    PutField(header, "BankCode", QString::fromLatin1(kGroupBatchBankCode));
    PutField(header, "MoBankNo", institution.value(1));
    PutField(header, "IcheDate", tomorrow);
    PutField(header, "IcheEDate", tomorrow);
    // A new batch starts empty, with zero totals, in kStateNoRows.
    PutField(header, "State", int(kStateNoRows));
    PutField(header, "TotNo", 0);
    PutField(header, "TotMoney", 0);
    if (newId <= 0 || !ctx_.data.InsertChecked("Apt1", header, &detail) || !tx.Commit()) {
        tx.Rollback();
        ReportUndone(QStringLiteral("새 자료"), detail + tx.Error());
        return std::nullopt;
    }
    // The new batch becomes current.
    LoadRows(newId);
    ClearSelection();
    return newId;
}

std::optional<int> BatchList::CopyGroup(int groupId) {
    // The group action is gated like the others. Any open edit is then ended without saving.
    if (!Buttons().group) return std::nullopt;
    EnterBrowse();
    ClearSelection();
    ctx_.messages.ShowWaitMessage(Text("그룹 자료 복사 준비 중..."));
    QString detail;
    std::optional<int> newId;
    {
        StoreTransaction tx(ctx_.data.Database());
        if (tx.Active()) newId = CopyGroupRows(groupId, &detail);
        if (newId && !tx.Commit()) newId.reset();
        if (!newId) detail += tx.Error();
    }
    if (!newId) {
        // A refusal shows the list of offending rows as information rather than the undone-change
        // error. The flag is reset so a later failure is not mistaken for a refusal.
        if (refused_) {
            refused_ = false;
            ctx_.messages.CloseWaitMessage();
            ctx_.Log(Caption() + QStringLiteral(" 그룹복사 거부: ") + detail, true);
            ctx_.messages.InfoBox(detail);
        } else {
            ReportUndone(QStringLiteral("그룹복사"), detail);
        }
        // Reloads on either failure path, so the list matches the store.
        Reload();
        return std::nullopt;
    }
    LoadRows(*newId);
    ClearSelection();
    ctx_.messages.CloseWaitMessage();
    return newId;
}

TBatchTotals BatchList::ResultTotals() const {
    const TBatchRow* row = Current();
    // With no current batch, all totals are zero.
    return row ? row->Results : TBatchTotals{};
}

// Entries are in Rec order. The search windows index their institution combos by this order.
std::vector<TInstitutionEntry> BatchList::Institutions() const {
    std::vector<TInstitutionEntry> list;
    QSqlQuery q(ctx_.data.Database());
    if (q.exec(QStringLiteral("SELECT ApID, Name FROM UserCode WHERE ApID <> '' ORDER BY Rec")))
        while (q.next())
            list.push_back({q.value(0).toString(), q.value(1).toString()});
    return list;
}

// Blank date editors mean no bound. An unparsable date shows a message and returns which editor
// failed, so the search window can refocus it.
TSearchOutcome BatchList::Search(const TBatchSearch& search, bool fromStart) {
    QDate from, to;
    if (!DateIsBlank(search.from)) {
        from = QDate::fromString(StripChar(search.from, u' '), QStringLiteral("yyyy-MM-dd"));
        if (!from.isValid()) {
            ctx_.messages.InfoBox(Text("검색 조건으로 입력된 일자 데이타가 적합하지 않습니다."));
            return TSearchOutcome::BadFromDate;
        }
    }
    if (!DateIsBlank(search.to)) {
        to = QDate::fromString(StripChar(search.to, u' '), QStringLiteral("yyyy-MM-dd"));
        if (!to.isValid()) {
            ctx_.messages.InfoBox(Text("검색 조건으로 입력된 일자 데이타가 적합하지 않습니다."));
            return TSearchOutcome::BadToDate;
        }
    }
    // Continuing starts just after the current row. Clamping to 0 covers a list with no current
    // row (-1).
    const int start = fromStart ? 0 : current_ + 1;
    for (int i = std::max(start, 0); i < int(rows_.size()); ++i) {
        const TBatchRow& r = rows_[std::size_t(i)];
        const QDate date = DateFromText(r.IcheDate);
        if (!search.giganId.isEmpty() && r.GiganID != search.giganId) continue;
        // A row whose IcheDate does not parse fails any date bound that is set. With only a from
        // date of the 5th, the match is the first row from the start point dated on or after the
        // 5th.
        if (from.isValid() && !(date.isValid() && date >= from)) continue;
        if (to.isValid() && !(date.isValid() && date <= to)) continue;
        current_ = i;
        return TSearchOutcome::Found;
    }
    // The message tells an empty search from the end of a continued one.
    ctx_.messages.InfoBox(fromStart ? Text("조건에 해당하는 자료가 없습니다.")
                                    : Text("더이상 조건에 해당하는 자료가 없습니다."));
    return TSearchOutcome::NotFound;
}

void BatchList::SetSort(TBatchSort sort) {
    // Refused while editing or searching. Reload keeps the current batch by AptID in the new
    // order.
    if (!Buttons().sort) return;
    sort_ = sort;
    Reload();
}

bool BatchList::PrepareDetail() {
    if (!Buttons().detail) return false;
    // A pending edit is saved first. If the save fails, the list stays in edit and no detail
    // opens.
    if (editing_ && !Save()) return false;
    return Current() != nullptr;
}

bool BatchList::Close() {
    // Buttons turns close off while editing or while a search window is open, so closing happens
    // only from browse.
    if (!Buttons().close) return false;
    EnterBrowse();
    return true;
}

void BatchList::Discard() {
    // Drops a pending header edit without writing it.
    EnterBrowse();
}

}  // namespace wardbank
