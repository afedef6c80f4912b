/*
 * Keeps the list of group headers from GroupAp1, with a current index, a selection of AptIDs and
 * an optional pending header being added or edited. LoadRows re-reads the list in the chosen
 * order, restores the current row by AptID and drops selected ids that are gone, and each change
 * ends by reloading. New or Edit fills pending_, SetPending takes the editors' text, and Save
 * checks it before inserting or updating; on failure it sets focus_ to the editor to focus.
 * Duplicate copies a header and its GroupAp2 rows inside one transaction, while ToggleHold and
 * Delete go through the shared header actions.
 */
#include "client/transfer/group_list.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <tuple>

#include "client/data/schema.h"
#include "client/data/store_engine.h"
#include "client/data/store_transaction.h"
#include "client/transfer/header_actions.h"
#include "client/transfer/sort_orders.h"
#include "client/transfer/sql_steps.h"

namespace wardbank {

namespace {

// Converts a UTF-8 literal, used for the Korean message texts.
QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Each order pairs a menu caption with its ORDER BY text. AptID breaks ties, so groups with equal
// names or codes keep a fixed order.
constexpr TSortOrder<TGroupSort> kGroupOrders[] = {
    {TGroupSort::None, "정렬 안함", "g.AptID"},
    {TGroupSort::Name, "그룹이름 순으로 정렬", "g.GroupName, g.AptID"},
    {TGroupSort::Institution, "기관코드 순으로 정렬", "g.GiganID, g.AptID"},
};

// The institution's code, password and account, read from UserCode.
struct TInstitution {
    QString apId, password, account;
};

// The institution of a code, looked up by the code itself.
std::optional<TInstitution> FindInstitution(QSqlDatabase db, const QString& apId) {
    QSqlQuery q(db);
    // When a code has several records, the one with the lowest Rec is used. A failed query or a
    // missing code gives nullopt.
    if (!RunStatement(q,
                      QStringLiteral("SELECT APID, APPASS, BankNoApt FROM UserCode WHERE APID = ? "
                                     "ORDER BY Rec LIMIT 1"),
                      {apId}, nullptr) ||
        !q.next())
        return std::nullopt;
    return TInstitution{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
}

}  // namespace

QString GroupSortCaption(TGroupSort sort) {
    return SortCaptionOf(kGroupOrders, sort);
}

GroupList::GroupList(TransferContext context) : ctx_(std::move(context)) {}

// Ends any editing and loads from scratch, so the first row becomes current.
void GroupList::Open() {
    editing_ = adding_ = false;
    LoadRows(std::nullopt);
}

void GroupList::Reload() {
    const TGroupRow* row = Current();
    // The current group is looked up again by AptID, since its position can change after
    // reloading.
    LoadRows(row ? std::optional<int>(row->AptID) : std::nullopt);
}

void GroupList::LoadRows(std::optional<int> keepId) {
    rows_.clear();
    QSqlQuery q(ctx_.data.Database());
    ReadForwardOnly(q);
    // The institution name is a subquery over UserCode taking the lowest Rec, so a group whose
    // code has no record gets an empty name instead of being left out.
    if (q.exec(QStringLiteral("SELECT g.AptID, g.GroupName, g.GiganID, "
                              "(SELECT u.Name FROM UserCode u WHERE u.APID = g.GiganID "
                              "ORDER BY u.Rec LIMIT 1), g.Pass, g.Bigo, g.IcheDate, g.State, "
                              "g.TotNo, g.TotMoney FROM GroupAp1 g ORDER BY ") +
               SortOrderByOf(kGroupOrders, sort_))) {
        while (q.next()) {
            TGroupRow r;
            r.AptID = q.value(0).toInt();
            r.GroupName = q.value(1).toString();
            r.GiganID = q.value(2).toString();
            r.GiganName = q.value(3).toString();
            r.Pass = q.value(4).toString();
            r.Bigo = q.value(5).toString();
            r.IcheDate = q.value(6).toString();
            // A NULL state leaves State empty; ToggleHold then treats the group as held.
            if (!q.value(7).isNull()) r.State = q.value(7).toInt();
            r.TotNo = q.value(8).toLongLong();
            r.TotMoney = q.value(9).toLongLong();
            rows_.push_back(r);
        }
    }
    // The first row becomes current, or -1 when there are no rows. A keepId that is no longer
    // found leaves the first row current.
    current_ = rows_.empty() ? -1 : 0;
    if (keepId)
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].AptID == *keepId) current_ = int(i);
    // Selected ids whose groups are gone are removed, so Delete never acts on a group no longer
    // listed.
    std::erase_if(selection_, [this](int id) {
        return std::none_of(rows_.begin(), rows_.end(),
                            [id](const TGroupRow& r) { return r.AptID == id; });
    });
}

const TGroupRow* GroupList::Current() const {
    return current_ >= 0 && current_ < int(rows_.size()) ? &rows_[std::size_t(current_)] : nullptr;
}

void GroupList::SetCurrentIndex(int index) {
    // The current row stays fixed while a header is being edited; out-of-range indexes are
    // ignored.
    if (editing_) return;
    if (index >= 0 && index < int(rows_.size())) current_ = index;
}

TGroupListButtons GroupList::Buttons() const {
    TGroupListButtons b;
    if (editing_) {
        // While editing, only save, cancel, detail and the editors are enabled; detail is allowed
        // because PrepareDetail saves first.
        b.save = b.cancel = b.detail = b.editors = true;
        return b;
    }
    b.grid = b.input = b.edit = b.del = b.copy = b.detail = b.search = b.sort = b.close = true;
    // The commands that need a row are disabled when the list is empty.
    if (rows_.empty()) b.edit = b.del = b.copy = b.detail = b.search = b.sort = false;
    if (search_open_)
        b.input = b.edit = b.del = b.copy = b.detail = b.search = b.sort = b.close = false;
    return b;
}

std::vector<TInstitutionEntry> GroupList::Institutions() const {
    std::vector<TInstitutionEntry> list;
    QSqlQuery q(ctx_.data.Database());
    if (q.exec(
            QStringLiteral("SELECT APID, Name FROM UserCode WHERE APID <> '' ORDER BY APID, Rec")))
        while (q.next())
            list.push_back({q.value(0).toString(), q.value(1).toString()});
    return list;
}

void GroupList::New() {
    if (!Buttons().input) return;
    const std::vector<TInstitutionEntry> institutions = Institutions();
    // A new group needs an institution, so the user is told to register one first.
    if (institutions.empty()) {
        ctx_.messages.InfoBox(
            Text("환경설정의 이용자설정에서 기관코드을 등록하신 후 작업하십시오."));
        return;
    }
    ClearSelection();
    pending_ = TGroupRow{};
    pending_.GroupName = Text("이름없음");
    // The defaults are the first institution, a transfer date of tomorrow and the no-rows state.
    pending_.GiganID = institutions.front().apId;
    pending_.GiganName = institutions.front().name;
    pending_.IcheDate = DateText(ctx_.Today().addDays(1));
    pending_.State = kStateNoRows;
    editing_ = adding_ = true;
    focus_ = TGroupEditor::Name;
}

void GroupList::Edit() {
    if (!Buttons().edit || !Current()) return;
    ClearSelection();
    pending_ = *Current();
    editing_ = true;
    adding_ = false;
    focus_ = TGroupEditor::Name;
}

void GroupList::SetPending(const QString& name, const QString& giganId, const QString& password,
                           const QString& bigo) {
    // Ignored unless a header is being added or edited.
    if (!editing_) return;
    pending_.GroupName = name;
    pending_.GiganID = giganId;
    pending_.Pass = password;
    pending_.Bigo = bigo;
}

// Shows the message, records the editor to focus and returns false, so callers can write return
// Fail(...).
bool GroupList::Fail(const QString& message, TGroupEditor focus) {
    ctx_.messages.InfoBox(message);
    focus_ = focus;
    return false;
}

bool GroupList::Save() {
    // Cleared first, so a successful save leaves no editor to focus.
    focus_ = TGroupEditor::None;
    if (!editing_) return false;
    const TGroupRow& p = pending_;
    if (p.GroupName.isEmpty())
        return Fail(Text("그룹명 항목이 누락되었습니다."), TGroupEditor::Name);
    if (p.GiganID.isEmpty())
        return Fail(Text("기관명 항목이 누락되었습니다. "), TGroupEditor::Institution);
    if (p.Pass.isEmpty())
        return Fail(Text("기관비밀번호 항목이 누락되었습니다."), TGroupEditor::Password);
    const auto institution = FindInstitution(ctx_.data.Database(), p.GiganID);
    // An unknown code and a wrong password get the same message and the same focus.
    if (!institution || institution->password != p.Pass)
        return Fail(Text("기관비밀번호가 틀립니다."), TGroupEditor::Password);
    for (const auto& [field, value, editor] :
         {std::tuple{"GroupName", p.GroupName, TGroupEditor::Name},
          std::tuple{"Bigo", p.Bigo, TGroupEditor::Remark}}) {
        // Each column's value is checked against the table's own rules; the first refusal stops
        // the save.
        if (QString refused = CheckFieldValue("GroupAp1", field, value); !refused.isEmpty())
            return Fail(refused, editor);
    }
    QString detail;
    bool ok;
    int id = p.AptID;
    QSqlQuery store(ctx_.data.Database());
    if (adding_) {
        id = ctx_.data.NextGroupAptId();
        // A non-positive id counts as failure without running the insert. FileGubun and BankCode
        // are fixed at '11', MoBankNo is the institution's account, the end date equals the
        // transfer date and the totals start at zero.
        ok = id > 0 &&
             RunStatement(store,
                          QStringLiteral("INSERT INTO GroupAp1 (GroupName, AptID, GiganID, "
                                         "FileGubun, BankCode, MoBankNo, IcheDate, "
                                         "IcheEDate, Pass, State, TotNo, TotMoney, Bigo) "
                                         "VALUES (?, ?, ?, '11', '11', ?, ?, ?, ?, ?, 0, "
                                         "0, ?)"),
                          {p.GroupName, id, p.GiganID, institution->account, p.IcheDate, p.IcheDate,
                           p.Pass, int(kStateNoRows), p.Bigo},
                          &detail);
    } else {
        // Only while the group is as this desk read it: another desk's edit is not overwritten.
        const TGroupRow* read = Current();
        // COALESCE lets a NULL column match a value read as empty text.
        ok = read && RunStatement(store,
                                  QStringLiteral("UPDATE GroupAp1 SET GroupName = ?, GiganID = ?, "
                                                 "Pass = ?, Bigo = ?, IcheEDate = IcheDate, "
                                                 "MoBankNo = ? WHERE AptID = ? AND "
                                                 "COALESCE(GroupName, '') = ? AND COALESCE("
                                                 "GiganID, '') = ? AND COALESCE(Pass, '') = ? "
                                                 "AND COALESCE(Bigo, '') = ?"),
                                  {p.GroupName, p.GiganID, p.Pass, p.Bigo, institution->account, id,
                                   AsReadText(read->GroupName), AsReadText(read->GiganID),
                                   AsReadText(read->Pass), AsReadText(read->Bigo)},
                                  &detail);
        // No row changed means another desk changed the group first. Editing ends and the list is
        // reloaded so the other desk's values show, and false is returned with no editor to focus.
        if (ok && store.numRowsAffected() == 0) {
            TellChangeRefused(ctx_.messages, TChangeOutcome::ChangedElsewhere, detail);
            editing_ = false;
            LoadRows(id);
            return false;
        }
    }
    // The failure is logged, and the message depends on whether the store reported a duplicate
    // key. Editing continues so the user can change the entry.
    if (!ok) {
        ctx_.Log(Caption() + QStringLiteral(" 저장 실패: ") + detail, true);
        const bool duplicate = ClassifyStoreError(store.lastError()) == StoreError::DuplicateKey;
        return Fail(QString::fromUtf8(duplicate ? kDuplicateKeyMessage : kMissingFieldMessage),
                    TGroupEditor::Name);
    }
    editing_ = adding_ = false;
    // Reloads with the saved group's id, so a new group becomes the current row.
    LoadRows(id);
    return true;
}

void GroupList::Cancel() {
    if (!editing_) return;
    editing_ = adding_ = false;
    focus_ = TGroupEditor::None;
}

void GroupList::ReportUndone(const QString& what, const QString& detail) {
    // Logs the step as failed and undone, closes any wait message, then shows the error.
    ctx_.Log(Caption() + u' ' + what + QStringLiteral(" 실패, 취소됨: ") + detail, true);
    ctx_.messages.CloseWaitMessage();
    ctx_.messages.ErrorBox(StoreChangeUndoneMessage());
}

void GroupList::ToggleHold(int index) {
    if (editing_ || index < 0 || index >= int(rows_.size())) return;
    current_ = index;
    const TGroupRow row = rows_[std::size_t(index)];
    // A duplicated group has no state yet: it is held until released.
    const std::optional<THoldChange> change = HoldChange(row.State.value_or(kStateHeld));
    // Nothing happens when the state allows no change or the user answers no.
    if (!change || !ctx_.messages.AskYesNo(change->question, false)) return;
    QString detail;
    const TChangeOutcome outcome =
        SetHeaderState(ctx_.data, GroupTables(), {row.AptID, row.State}, change->newState, &detail);
    // The callback runs only for the undone case; the other outcomes are reported by
    // TellHeaderChangeNotDone itself.
    if (outcome != TChangeOutcome::Done)
        TellHeaderChangeNotDone(ctx_.messages, outcome, detail, [&] {
            ReportUndone(StateText(change->newState) + QStringLiteral(" 변환"), detail);
        });
    // Reloads in every case after the question, so the state shown matches the store.
    Reload();
}

void GroupList::Delete() {
    if (!Buttons().del || rows_.empty()) return;
    // The selected groups, or the current one when none is selected.
    std::vector<THeaderRead> doomed;
    // With no selection, the current row is deleted.
    if (selection_.empty())
        doomed.push_back({Current()->AptID, Current()->State});
    else
        for (const TGroupRow& r : rows_)
            if (selection_.count(r.AptID)) doomed.push_back({r.AptID, r.State});
    if (!ConfirmHeaderDeletion(ctx_.messages, int(doomed.size()))) return;
    const bool several = doomed.size() > 1;
    QString detail;
    if (const TChangeOutcome outcome =
            DeleteHeaders(ctx_, GroupTables(), Caption(), doomed, &detail);
        outcome != TChangeOutcome::Done) {
        TellHeaderChangeNotDone(ctx_.messages, outcome, detail,
                                [&] { ReportUndone(QStringLiteral("자료삭제"), detail); });
        Reload();
        return;
    }
    // After deleting one group, the current row keeps its position, moved back to the last row
    // when needed. Deleting index 4 of five rows leaves four, and current becomes 3. After
    // deleting several, the first row is current.
    const int keep = current_;
    ClearSelection();
    LoadRows(std::nullopt);
    if (!several && !rows_.empty()) current_ = std::min(keep, int(rows_.size()) - 1);
    ctx_.messages.CloseWaitMessage();
}

// Writes the copy of a header and its rows and returns the new AptID. Any failed step returns
// nullopt and commits nothing; Duplicate commits only when an id comes back.
std::optional<int> GroupList::CopyGroup(int sourceId, QString* detail) {
    QSqlDatabase db = ctx_.data.Database();
    QSqlQuery source(db);
    if (!RunStatement(source, QStringLiteral("SELECT * FROM GroupAp1 WHERE AptID = ?"), {sourceId},
                      detail) ||
        !source.next())
        return std::nullopt;
    const QSqlRecord s = source.record();
    const int newId = ctx_.data.NextGroupAptId();
    if (newId <= 0) return std::nullopt;
    const QString tomorrow = DateText(ctx_.Today().addDays(1));
    QSqlRecord header;
    // The copy gets the default name, a new id, tomorrow's dates and today's SendDate. The
    // institution, bank fields, password, remark and totals are copied.
    PutField(header, "GroupName", Text("이름없음"));
    PutField(header, "AptID", newId);
    for (const char* name :
         {"GiganID", "FileGubun", "BankCode", "MoBankNo", "Pass", "Bigo", "TotNo", "TotMoney"})
        PutField(header, name, s.value(QString::fromLatin1(name)));
    PutField(header, "IcheDate", tomorrow);
    PutField(header, "IcheEDate", tomorrow);
    PutField(header, "SendDate", DateText(ctx_.Today()));
    if (!ctx_.data.InsertChecked("GroupAp1", header, detail)) return std::nullopt;

    QSqlQuery rows(db);
    ReadForwardOnly(rows);
    if (!RunStatement(rows,
                      QStringLiteral("SELECT * FROM GroupAp2 WHERE AptID = ? ORDER BY Apt2ID"),
                      {sourceId}, detail))
        return std::nullopt;
    // All source rows are read before any insert, so the progress bar gets its count.
    std::vector<QSqlRecord> sourceRows;
    while (rows.next())
        sourceRows.push_back(rows.record());
    ctx_.messages.ShowWaitProgress(Text("자료 복사 처리 중..."), 0, int(sourceRows.size()), false);
    for (const QSqlRecord& r : sourceRows) {
        QSqlRecord row;
        PutField(row, "AptID", newId);
        for (const char* name : {"Bigo", "DongInt", "Dong", "HoInt", "Ho", "BankCode", "BankNo",
                                 "IcheMoney", "NapbuNo", "DataNo", "Kita"})
            PutField(row, name, r.value(QString::fromLatin1(name)));
        PutField(row, "IcheDate", tomorrow);
        // Copied rows start over: no bank result and the ready state, with tomorrow's transfer
        // date.
        PutField(row, "IcheYebu", QString::fromLatin1(kFlagNoResult));
        PutField(row, "State", int(kStateReady));
        if (!ctx_.data.InsertChecked("GroupAp2", row, detail)) return std::nullopt;
        ctx_.messages.StepWaitProgress();
    }
    return newId;
}

void GroupList::Duplicate() {
    const TGroupRow* row = Current();
    if (!Buttons().copy || !row) return;
    ctx_.messages.ShowWaitMessage(Text("자료 복사 준비 중..."));
    QString detail;
    std::optional<int> newId;
    {
        StoreTransaction tx(ctx_.data.Database());
        // The copy runs only inside an active transaction. A failed commit counts as failure, and
        // the transaction's error is added to the detail.
        if (tx.Active()) newId = CopyGroup(row->AptID, &detail);
        if (newId && !tx.Commit()) newId.reset();
        if (!newId) detail += tx.Error();
    }
    if (!newId) {
        // ReportUndone also closes the wait message opened above.
        ReportUndone(QStringLiteral("자료복사"), detail);
        Reload();
        return;
    }
    ClearSelection();
    // The new copy becomes the current row.
    LoadRows(*newId);
    ctx_.messages.CloseWaitMessage();
}

bool GroupList::PrepareDetail() {
    focus_ = TGroupEditor::None;
    if (!Buttons().detail) return false;
    // A pending header is saved first; if that fails, the detail rows stay closed.
    if (editing_ && !Save()) return false;
    const TGroupRow* row = Current();
    if (!row) return false;
    // Detail rows need the group's institution, so its editor is named for focus.
    if (row->GiganID.isEmpty()) {
        focus_ = TGroupEditor::Institution;
        return false;
    }
    return true;
}

bool GroupList::Search(const TGroupSearch& search, bool fromStart) {
    if (editing_) return false;
    // The search starts after the current row, or at the first row when fromStart is set.
    const int start = fromStart ? 0 : current_ + 1;
    for (int i = std::max(start, 0); i < int(rows_.size()); ++i) {
        const TGroupRow& r = rows_[std::size_t(i)];
        // Names are matched by prefix, so an empty name matches every group. The code must match
        // exactly when one is given.
        if (!r.GroupName.startsWith(search.name)) continue;
        if (!search.giganId.isEmpty() && r.GiganID != search.giganId) continue;
        current_ = i;
        return true;
    }
    // The message tells a search from the start that found nothing apart from a continued search
    // that found no further group.
    ctx_.messages.InfoBox(fromStart ? Text("조건에 해당하는 자료가 없습니다.")
                                    : Text("더이상 조건에 해당하는 자료가 없습니다."));
    return false;
}

void GroupList::SetSort(TGroupSort sort) {
    if (!Buttons().sort) return;
    sort_ = sort;
    // Reloads in the new order and keeps the same group current.
    Reload();
}

bool GroupList::Close() {
    if (!Buttons().close) return false;
    // Any pending header is dropped without saving.
    editing_ = adding_ = false;
    return true;
}

}  // namespace wardbank
