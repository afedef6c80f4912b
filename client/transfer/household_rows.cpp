/*
 * Holds the household rows of one header, read from one of two row tables and ordered by the
 * chosen sort, together with a current row and a selection of Apt2IDs. Load and Reload refill the
 * rows and keep the current row and the selection consistent with what was read. Delete and the
 * amount changes act on Targets (the selection, or else the current row) inside
 * ChangeInTransaction. Each write applies only while a row's State and IcheMoney still match what
 * this desk read. A write that fails or meets another desk's change rolls everything back and is
 * reported, and the rows are then read again.
 */
#include "client/transfer/household_rows.h"

#include <QSqlQuery>
#include <algorithm>

#include "client/data/store_engine.h"
#include "client/data/store_transaction.h"
#include "client/log/text.h"
#include "client/transfer/money.h"
#include "client/transfer/row_conversion.h"
#include "client/transfer/sort_orders.h"
#include "client/transfer/sql_steps.h"

namespace wardbank {

namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The column order must follow the SELECT in Load.
TDetailRow ReadRow(const QSqlQuery& q) {
    TDetailRow r;
    r.Apt2ID = q.value(0).toInt();
    r.DataNo = q.value(1).toLongLong();
    r.AptName = q.value(2).toString();
    r.DanJi = q.value(3).toString();
    r.Dong = q.value(4).toString();
    r.Ho = q.value(5).toString();
    r.NabBuName = q.value(6).toString();
    r.ResultID = q.value(7).toString();
    r.BankCode = q.value(8).toString();
    r.BankNo = q.value(9).toString();
    r.Bigo = q.value(10).toString();
    r.NapbuNo = q.value(11).toString();
    r.IcheYebu = q.value(12).toString();
    r.Kita = q.value(13).toString();
    r.IcheMoney = q.value(14).toLongLong();
    r.State = q.value(15).toInt();
    return r;
}

// Only the two row tables are read and written here; their names cannot be bound.
QString RowTable(const QString& name) {
    // Any other name becomes Apt2, so the table put into SQL text is always one of these two
    // literals.
    return name.compare(u"GroupAp2", Qt::CaseInsensitive) == 0 ? QStringLiteral("GroupAp2")
                                                               : QStringLiteral("Apt2");
}

}  // namespace

namespace {

// Every order starts with AptID and ends with Apt2ID, so rows with equal keys keep a fixed order.
constexpr TSortOrder<TDetailSort> kDetailOrders[] = {
    {TDetailSort::None, "정렬 안함", "AptID, Apt2ID"},
    {TDetailSort::Account, "계좌번호 순으로 정렬", "AptID, BankCode, BankNo, Apt2ID"},
    {TDetailSort::DongHo, "동-호수 순으로 정렬", "AptID, DongInt, Dong, HoInt, Ho, Apt2ID"},
    {TDetailSort::Resident, "입주자명 순으로 정렬", "AptID, Bigo, Apt2ID"},
};

}  // namespace

QString DetailSortCaption(TDetailSort sort) {
    return SortCaptionOf(kDetailOrders, sort);
}

QString DetailOrderBy(TDetailSort sort) {
    return SortOrderByOf(kDetailOrders, sort);
}

QString AmountOverLimitMessage(qint64 amountLimit) {
    return Text("이체금액이 한도를 초과했습니다.\r\r최대 이체 한도는 %1 입니다.")
        .arg(MoneyText(amountLimit));
}

std::optional<qint64> CheckedAmount(MessageService& messages, const QString& text,
                                    qint64 amountLimit) {
    // Checks run in this order, and each failure shows one box and returns nothing: unparsable,
    // not above zero, over the limit. For example, 1,500,000 against a limit of 1,000,000 gets the
    // limit message.
    const auto money = ParseMoney(text.trimmed());
    if (!money) {
        messages.InfoBox(Text("이체금액이 적절하지 않습니다."));
        return std::nullopt;
    }
    if (*money <= 0) {
        messages.InfoBox(Text("이체금액은 0보다 큰 금액을 입력해야 합니다."));
        return std::nullopt;
    }
    if (*money > amountLimit) {
        messages.InfoBox(AmountOverLimitMessage(amountLimit));
        return std::nullopt;
    }
    return money;
}

HouseholdRows::HouseholdRows(TransferContext context, THouseholdSide side)
    : ctx_(std::move(context)), side_(std::move(side)) {
    // The name given by the side is replaced before any query uses it.
    side_.rowTable = RowTable(side_.rowTable);
}

void HouseholdRows::Load(std::optional<int> keepApt2Id) {
    rows_.clear();
    QSqlQuery q(ctx_.data.Database());
    // The rows are read once, in order, so a forward-only query is enough.
    ReadForwardOnly(q);
    RunStatement(q,
                 QStringLiteral("SELECT Apt2ID, DataNo, AptName, DanJi, Dong, Ho, NabBuName, "
                                "ResultID, BankCode, BankNo, Bigo, NapbuNo, IcheYebu, Kita, "
                                "IcheMoney, State FROM %1 WHERE AptID = ? ORDER BY ")
                         .arg(side_.rowTable) +
                     DetailOrderBy(sort_),
                 {side_.aptId}, nullptr);
    while (q.next())
        rows_.push_back(ReadRow(q));
    // The first row is current unless keepApt2Id is still among the rows read.
    current_ = rows_.empty() ? -1 : 0;
    if (keepApt2Id)
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].Apt2ID == *keepApt2Id) current_ = int(i);
    // Drops selected IDs that are no longer loaded, so Targets never names a row that is gone.
    std::erase_if(selection_, [this](int id) {
        return std::none_of(rows_.begin(), rows_.end(),
                            [id](const TDetailRow& r) { return r.Apt2ID == id; });
    });
}

void HouseholdRows::Reload() {
    const TDetailRow* row = Current();
    // Keeps the same row current across a reload or a new sort, found by Apt2ID and not by
    // position.
    Load(row ? std::optional<int>(row->Apt2ID) : std::nullopt);
}

const TDetailRow* HouseholdRows::Current() const {
    return current_ >= 0 && current_ < int(rows_.size()) ? &rows_[std::size_t(current_)] : nullptr;
}

void HouseholdRows::SetCurrentIndex(int index) {
    // An index out of range leaves the current row as it was.
    if (index >= 0 && index < int(rows_.size())) current_ = index;
}

std::vector<int> HouseholdRows::Targets() const {
    // A selection takes precedence over the current row; with neither, there are no targets.
    if (!selection_.empty()) return {selection_.begin(), selection_.end()};
    if (const TDetailRow* row = Current()) return {row->Apt2ID};
    return {};
}

void HouseholdRows::SelectAll() {
    selection_.clear();
    for (const TDetailRow& r : rows_)
        selection_.insert(r.Apt2ID);
    current_ = rows_.empty() ? -1 : 0;
}

void HouseholdRows::ReportUndone(const QString& what, const QString& detail) {
    // The true flag marks this log line apart from the ordinary ones.
    ctx_.Log(side_.caption + u' ' + what + QStringLiteral(" 실패, 취소됨: ") + detail, true);
    ctx_.messages.CloseWaitMessage();
    ctx_.messages.ErrorBox(StoreChangeUndoneMessage());
}

void HouseholdRows::ReportNotDone(TChangeOutcome outcome, const QString& what,
                                  const QString& detail) {
    ctx_.messages.CloseWaitMessage();
    // When TellChangeRefused has not told the user, the change is reported as undone by the store.
    if (!TellChangeRefused(ctx_.messages, outcome, detail)) ReportUndone(what, detail);
}

const TDetailRow* HouseholdRows::RowRead(int apt2Id) const {
    // Null for an ID not among the loaded rows.
    for (const TDetailRow& r : rows_)
        if (r.Apt2ID == apt2Id) return &r;
    return nullptr;
}

TChangeOutcome HouseholdRows::ChangeInTransaction(
    const std::function<TChangeOutcome(QString*)>& change, QString* detail) {
    StoreTransaction tx(ctx_.data.Database());
    // Each step runs only while the previous one gave Done: transaction started, holdForChange if
    // set, the change, then commit.
    TChangeOutcome outcome = tx.Active() ? TChangeOutcome::Done : TChangeOutcome::Failed;
    if (outcome == TChangeOutcome::Done && side_.holdForChange)
        outcome = side_.holdForChange(detail);
    if (outcome == TChangeOutcome::Done) outcome = change(detail);
    if (outcome == TChangeOutcome::Done && tx.Commit()) return outcome;
    // detail may be null. Any other ending appends the transaction's error and rolls back.
    if (detail) *detail += tx.Error();
    tx.Rollback();
    // A change that was done but did not commit becomes Failed; ChangedElsewhere and the other
    // outcomes pass through unchanged.
    return outcome == TChangeOutcome::Done ? TChangeOutcome::Failed : outcome;
}

void HouseholdRows::Delete() {
    if (rows_.empty()) return;
    const std::vector<int> doomed = Targets();
    const int count = int(doomed.size());
    // Logged before the question, whatever the answer.
    ctx_.Log(side_.caption + Text(" 자료삭제 ") + QString::number(count) + Text(" 건"));
    if (!ctx_.messages.AskYesNo(Text("선택된 %1 개의 자료를 삭제하시겠습니까?").arg(count), false))
        return;
    // Checked only after the user said yes.
    if (side_.mayChange && !side_.mayChange()) return;
    // The wait message is shown only for a selection; the CloseWaitMessage at the end runs either
    // way.
    if (!selection_.empty()) ctx_.messages.ShowWaitMessage(Text("자료 삭제 처리 중..."));
    QString detail;
    const TChangeOutcome outcome = ChangeInTransaction(
        [&](QString* why) {
            for (int id : doomed) {
                const TDetailRow* row = RowRead(id);
                // Only rows still as this desk read them: another desk's change is not lost.
                const std::optional<int> gone = RunChange(
                    ctx_.data.Database(),
                    QStringLiteral("DELETE FROM %1 WHERE Apt2ID = ? AND COALESCE(State, 0) = ? "
                                   "AND COALESCE(IcheMoney, 0) = ?")
                        .arg(side_.rowTable),
                    {id, row ? row->State : 0, row ? row->IcheMoney : 0}, why);
                // A failed statement, or one row already changed or deleted elsewhere, stops the
                // loop and undoes every row deleted so far.
                if (!gone) return TChangeOutcome::Failed;
                if (*gone == 0) return TChangeOutcome::ChangedElsewhere;
            }
            return TChangeOutcome::Done;
        },
        &detail);
    if (outcome != TChangeOutcome::Done) ReportNotDone(outcome, QStringLiteral("자료삭제"), detail);
    const int keep = current_;
    ClearSelection();
    Load(std::nullopt);
    // The same position stays current, clamped to the rows left: with keep 5 and three rows left,
    // row 2 becomes current.
    current_ = rows_.empty() ? -1 : std::min(std::max(keep, 0), int(rows_.size()) - 1);
    ctx_.messages.CloseWaitMessage();
}

TChangeOutcome HouseholdRows::StoreAmount(const TDetailRow& row, qint64 amount, QString* detail) {
    const std::optional<int> changed = RunChange(
        ctx_.data.Database(),
        QStringLiteral("UPDATE %1 SET IcheMoney = ? WHERE Apt2ID = ? AND COALESCE(State, 0) = ? "
                       "AND COALESCE(IcheMoney, 0) = ?")
            .arg(side_.rowTable),
        {amount, row.Apt2ID, row.State, row.IcheMoney}, detail);
    if (!changed) return TChangeOutcome::Failed;
    // Zero rows hit means the row's State or amount changed since it was read, or the row is gone.
    return *changed == 0 ? TChangeOutcome::ChangedElsewhere : TChangeOutcome::Done;
}

TChangeOutcome HouseholdRows::StoreCurrentAmount(qint64 amount, QString* detail) {
    const TDetailRow* row = Current();
    if (!row) return TChangeOutcome::Failed;
    const TChangeOutcome outcome =
        ChangeInTransaction([&](QString* why) { return StoreAmount(*row, amount, why); }, detail);
    // The stored row is updated in place on success only, so it matches the store without a
    // reload.
    if (outcome == TChangeOutcome::Done) rows_[std::size_t(current_)].IcheMoney = amount;
    return outcome;
}

void HouseholdRows::ChangeSelectionAmount() {
    const TDetailRow* row = Current();
    if (!row || (side_.mayChange && !side_.mayChange())) return;
    // The prompt starts with the current row's amount, even when a selection is changed.
    QString text = QString::number(row->IcheMoney);
    if (!ctx_.messages.PromptText(Text("이체금액 입력"), Text("이체금액"), text)) return;
    // The same rules as an amount typed into one row: a selection must not carry more.
    const auto amount = CheckedAmount(ctx_.messages, text, side_.amountLimit);
    if (!amount) return;
    const std::vector<int> targets = Targets();
    const bool several = !selection_.empty();
    // Progress steps once for each row stored, and only for a selection.
    if (several)
        ctx_.messages.ShowWaitProgress(Text("이체금액 변경 처리 중..."), 0, int(targets.size()),
                                       true);
    QString detail;
    const TChangeOutcome outcome = ChangeInTransaction(
        [&](QString* why) {
            for (int id : targets) {
                const TDetailRow* target = RowRead(id);
                const TChangeOutcome stored =
                    target ? StoreAmount(*target, *amount, why) : TChangeOutcome::ChangedElsewhere;
                if (stored != TChangeOutcome::Done) return stored;
                if (several) ctx_.messages.StepWaitProgress();
            }
            return TChangeOutcome::Done;
        },
        &detail);
    if (outcome != TChangeOutcome::Done)
        ReportNotDone(outcome, QStringLiteral("이체금액 변경"), detail);
    ClearSelection();
    // The selection is cleared first, then the rows are read again whether or not the change was
    // done, keeping the current row.
    Reload();
    ctx_.messages.CloseWaitMessage();
}

void HouseholdRows::FindBadAccount() {
    const auto found = FindBadAccountRow(rows_, current_, side_.knownBank);
    // The current row moves only when a row is found; the message is shown either way.
    if (found) current_ = found->index;
    ctx_.messages.InfoBox(BadAccountMessage(found));
}

bool HouseholdRows::Search(const TRowSearch& search, bool fromStart) {
    // With current_ -1, searching onward also starts at row 0; when nothing matches, the current
    // row stays.
    if (const auto found = FindMatchingRow(rows_, fromStart ? 0 : current_ + 1, search)) {
        current_ = *found;
        return true;
    }
    ctx_.messages.InfoBox(NoMatchingRowMessage(fromStart));
    return false;
}

void HouseholdRows::SetSort(TDetailSort sort) {
    sort_ = sort;
    Reload();
}

}  // namespace wardbank
