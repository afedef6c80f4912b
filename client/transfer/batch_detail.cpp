#include "client/transfer/batch_detail.h"

#include <QLocale>
#include <QSqlQuery>
#include <algorithm>

#include "client/data/schema.h"
#include "client/data/store_transaction.h"
#include "client/transfer/account_check.h"
#include "client/transfer/money.h"
#include "client/transfer/row_conversion.h"
#include "client/transfer/sql_steps.h"

namespace wardbank {

namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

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

}  // namespace

QString DetailSortCaption(TDetailSort sort) {
    switch (sort) {
        case TDetailSort::None:
            return Text("정렬 안함");
        case TDetailSort::Account:
            return Text("계좌번호 순으로 정렬");
        case TDetailSort::DongHo:
            return Text("동-호수 순으로 정렬");
        case TDetailSort::Resident:
            return Text("입주자명 순으로 정렬");
    }
    return {};
}

QString DetailOrderBy(TDetailSort sort) {
    switch (sort) {
        case TDetailSort::Account:
            return QStringLiteral("AptID, BankCode, BankNo, Apt2ID");
        case TDetailSort::DongHo:
            return QStringLiteral("AptID, DongInt, Dong, HoInt, Ho, Apt2ID");
        case TDetailSort::Resident:
            return QStringLiteral("AptID, Bigo, Apt2ID");
        case TDetailSort::None:
            break;
    }
    return QStringLiteral("AptID, Apt2ID");
}

BatchDetail::BatchDetail(TransferContext context, int aptId, qint64 amountLimit)
    : ctx_(std::move(context)), apt_id_(aptId), amount_limit_(amountLimit) {}

void BatchDetail::Open(TDetailSort sort) {
    sort_ = sort;
    caption_ = Text("아파트뱅킹-이체자료");
    QSqlQuery q(ctx_.data.Database());
    if (RunStatement(q, QStringLiteral("SELECT GiganID FROM Apt1 WHERE AptID = ?"), {apt_id_},
                     nullptr) &&
        q.next()) {
        QSqlQuery inst(ctx_.data.Database());
        if (RunStatement(inst,
                         QStringLiteral("SELECT Name FROM UserCode WHERE APID = ? ORDER BY Rec "
                                        "LIMIT 1"),
                         {q.value(0).toString()}, nullptr) &&
            inst.next())
            caption_ = Text("아파트뱅킹-") + inst.value(0).toString() + Text(" 이체자료");
    }
    editing_ = false;
    LoadRows(std::nullopt);
}

void BatchDetail::LoadRows(std::optional<int> keepApt2Id) {
    rows_.clear();
    QSqlQuery q(ctx_.data.Database());
    q.setForwardOnly(true);
    RunStatement(q,
                 QStringLiteral("SELECT Apt2ID, DataNo, AptName, DanJi, Dong, Ho, NabBuName, "
                                "ResultID, BankCode, BankNo, Bigo, NapbuNo, IcheYebu, Kita, "
                                "IcheMoney, State FROM Apt2 WHERE AptID = ? ORDER BY ") +
                     DetailOrderBy(sort_),
                 {apt_id_}, nullptr);
    while (q.next())
        rows_.push_back(ReadRow(q));
    current_ = rows_.empty() ? -1 : 0;
    if (keepApt2Id) {
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].Apt2ID == *keepApt2Id) current_ = int(i);
    }
    std::erase_if(selection_, [this](int id) {
        return std::none_of(rows_.begin(), rows_.end(),
                            [id](const TDetailRow& r) { return r.Apt2ID == id; });
    });
}

const TDetailRow* BatchDetail::Current() const {
    return current_ >= 0 && current_ < int(rows_.size()) ? &rows_[std::size_t(current_)] : nullptr;
}

void BatchDetail::SetCurrentIndex(int index) {
    if (editing_) return;
    if (index >= 0 && index < int(rows_.size())) current_ = index;
}

TDetailButtons BatchDetail::Buttons() const {
    TDetailButtons b;
    if (editing_) {
        b.save = b.cancel = b.amountEditor = true;
        return b;
    }
    b.grid = b.edit = b.del = b.search = b.sort = b.close = true;
    if (rows_.empty()) b.edit = b.del = b.search = b.sort = false;
    const TDetailRow* row = Current();
    b.edit = row && row->State < kStateSent;
    b.failed = row && row->State > kStateSent;
    return b;
}

QString BatchDetail::ResultName(const TDetailRow& row) const {
    auto it = result_names_.find(row.ResultID);
    if (it == result_names_.end())
        it = result_names_.emplace(row.ResultID, ctx_.data.ResultCodeName(row.ResultID)).first;
    return it->second;
}

QString BatchDetail::BankName(const TDetailRow& row) const {
    // The batch list restricts the bank lookup to the client bank's own code while its
    // detail window is open.
    return row.BankCode == QLatin1String(kOwnBankCode) ? ctx_.data.BankName(row.BankCode)
                                                       : QString();
}

void BatchDetail::Edit() {
    if (!Buttons().edit) return;
    ClearSelection();
    const TDetailRow* row = Current();
    if (row->State > kStateReady) {
        ctx_.messages.InfoBox(Text("송수신이 완료된 자료는 수정할 수 없습니다."));
        return;
    }
    editing_ = true;
    pending_amount_ = QString::number(row->IcheMoney);
}

bool BatchDetail::CheckAmount(const QString& text, qint64* amount) {
    const auto money = ParseMoney(text);
    if (!money) {
        ctx_.messages.ErrorBox(Text("이체금액이 적절하지 않습니다."));
        return false;
    }
    if (*money <= 0) {
        ctx_.messages.InfoBox(Text("이체금액은 0보다 큰 금액을 입력해야 합니다."));
        return false;
    }
    if (*money > amount_limit_) {
        ctx_.messages.InfoBox(Text("이체금액이 한도를 초과했습니다.\r\r최대 이체 한도는 %1 입니다.")
                                  .arg(MoneyText(amount_limit_)));
        return false;
    }
    *amount = *money;
    return true;
}

bool BatchDetail::StoreAmount(int apt2Id, qint64 amount, QString* detail) {
    return RunStatement(ctx_.data.Database(),
                        QStringLiteral("UPDATE Apt2 SET IcheMoney = ? WHERE Apt2ID = ?"),
                        {amount, apt2Id}, detail);
}

bool BatchDetail::Save() {
    const TDetailRow* row = Current();
    if (!editing_ || !row) return false;
    qint64 amount = 0;
    if (!CheckAmount(pending_amount_, &amount)) return false;
    QString detail;
    if (!StoreAmount(row->Apt2ID, amount, &detail)) {
        ctx_.Log(caption_ + QStringLiteral(" 저장 실패: ") + detail, true);
        ctx_.messages.InfoBox(QString::fromUtf8(kMissingFieldMessage));
        return false;
    }
    rows_[std::size_t(current_)].IcheMoney = amount;
    editing_ = false;
    if (continuous_ && current_ + 1 < int(rows_.size())) {
        ++current_;
        Edit();
    }
    return true;
}

void BatchDetail::Cancel() {
    editing_ = false;
}

void BatchDetail::SetContinuous(bool on) {
    continuous_ = on;
    if (!on) editing_ = false;
}

void BatchDetail::Delete() {
    if (!Buttons().del || rows_.empty()) return;
    const int count = selection_.empty() ? 1 : int(selection_.size());
    // Logged before the question, whatever the answer.
    ctx_.Log(caption_ + Text(" 자료삭제 ") + QString::number(count) + Text(" 건"));
    if (!ctx_.messages.AskYesNo(Text("선택된 %1 개의 자료를 삭제하시겠습니까?").arg(count), false))
        return;
    std::vector<int> doomed;
    if (selection_.empty()) {
        doomed.push_back(Current()->Apt2ID);
    } else {
        ctx_.messages.ShowWaitMessage(Text("자료 삭제 처리 중..."));
        doomed.assign(selection_.begin(), selection_.end());
    }
    QString detail;
    StoreTransaction tx(ctx_.data.Database());
    bool ok = tx.Active();
    for (int id : doomed) {
        if (!ok) break;
        ok = RunStatement(ctx_.data.Database(), QStringLiteral("DELETE FROM Apt2 WHERE Apt2ID = ?"),
                          {id}, &detail);
    }
    ok = ok && tx.Commit();
    const int keep = current_;
    if (!ok) {
        tx.Rollback();
        ctx_.Log(caption_ + QStringLiteral(" 자료삭제 실패, 취소됨: ") + detail + tx.Error(), true);
        ctx_.messages.CloseWaitMessage();
        ctx_.messages.ErrorBox(StoreChangeUndoneMessage());
    }
    ClearSelection();
    LoadRows(std::nullopt);
    current_ = rows_.empty() ? -1 : std::min(std::max(keep, 0), int(rows_.size()) - 1);
    ctx_.messages.CloseWaitMessage();
}

void BatchDetail::SelectAll() {
    if (!Buttons().del) return;
    selection_.clear();
    for (const TDetailRow& r : rows_)
        selection_.insert(r.Apt2ID);
    current_ = rows_.empty() ? -1 : 0;
}

void BatchDetail::ChangeSelectionAmount() {
    if (!Buttons().edit) return;
    QString text = QString::number(Current()->IcheMoney);
    if (!ctx_.messages.PromptText(Text("이체금액 입력"), Text("이체금액"), text)) return;
    qint64 amount = 0;
    if (!CheckAmount(text, &amount)) return;
    std::vector<int> targets;
    if (selection_.empty()) {
        targets.push_back(Current()->Apt2ID);
    } else {
        ctx_.messages.ShowWaitProgress(Text("이체금액 변경 처리 중..."), 0, int(selection_.size()),
                                       true);
        targets.assign(selection_.begin(), selection_.end());
    }
    QString detail;
    StoreTransaction tx(ctx_.data.Database());
    bool ok = tx.Active();
    for (int id : targets) {
        if (!ok) break;
        ok = StoreAmount(id, amount, &detail);
        if (!selection_.empty()) ctx_.messages.StepWaitProgress();
    }
    ok = ok && tx.Commit();
    if (!ok) {
        tx.Rollback();
        ctx_.Log(caption_ + QStringLiteral(" 이체금액 변경 실패, 취소됨: ") + detail + tx.Error(),
                 true);
        ctx_.messages.CloseWaitMessage();
        ctx_.messages.ErrorBox(StoreChangeUndoneMessage());
    }
    ClearSelection();
    const TDetailRow* row = Current();
    LoadRows(row ? std::optional<int>(row->Apt2ID) : std::nullopt);
    ctx_.messages.CloseWaitMessage();
}

void BatchDetail::FindBadAccount() {
    if (editing_) return;
    // Every bank the batch may carry counts, not only the client bank's own code.
    const auto found = FindBadAccountRow(rows_, current_, [this](const QString& code) {
        return !code.isEmpty() && !ctx_.data.BankName(code).isNull();
    });
    if (found) current_ = found->index;
    ctx_.messages.InfoBox(BadAccountMessage(found));
}

bool BatchDetail::Search(const TRowSearch& search, bool fromStart) {
    if (editing_) return false;
    if (const auto found = FindMatchingRow(rows_, fromStart ? 0 : current_ + 1, search)) {
        current_ = *found;
        return true;
    }
    ctx_.messages.InfoBox(NoMatchingRowMessage(fromStart));
    return false;
}

void BatchDetail::SetSort(TDetailSort sort) {
    if (!Buttons().sort) return;
    sort_ = sort;
    const TDetailRow* row = Current();
    LoadRows(row ? std::optional<int>(row->Apt2ID) : std::nullopt);
}

TFailedRows BatchDetail::FailedRows() const {
    TFailedRows failed;
    failed.requested = int(rows_.size());
    for (const TDetailRow& r : rows_)
        if (r.IcheYebu != QLatin1String(kFlagTransferred)) failed.rows.push_back(r);
    return failed;
}

TImportOutcome BatchDetail::Import(const TImportRequest& request, const QString& programFolder) {
    TImportOutcome outcome;
    if (editing_) return outcome;
    const auto target =
        BatchImportTarget(ctx_.data, apt_id_, amount_limit_, caption_, programFolder);
    if (!target) return outcome;
    outcome = ConvertHouseholdFile(ctx_, *target, request.layout, request.file);
    ClearSelection();
    const TDetailRow* row = Current();
    LoadRows(row ? std::optional<int>(row->Apt2ID) : std::nullopt);
    return outcome;
}

int BatchDetail::BatchState() const {
    QSqlQuery q(ctx_.data.Database());
    if (RunStatement(q, QStringLiteral("SELECT State FROM Apt1 WHERE AptID = ?"), {apt_id_},
                     nullptr) &&
        q.next())
        return q.value(0).toInt();
    return kStateSent;  // no batch: nothing to recount
}

bool BatchDetail::Close() {
    editing_ = false;
    const int state = BatchState();
    if (state >= kStateSent) return true;
    ctx_.messages.ShowWaitMessage(Text("자료 집계 처리 중..."));
    QString detail;
    StoreTransaction tx(ctx_.data.Database());
    QSqlQuery totals(ctx_.data.Database());
    // One query, two rows: every row of the batch, then those at the client bank and above.
    bool ok = tx.Active() &&
              RunStatement(totals,
                           QStringLiteral("SELECT Count(*) Cnt, Sum(IcheMoney) Won FROM Apt2 "
                                          "WHERE AptID = ? UNION ALL "
                                          "SELECT Count(*) Cnt, Sum(IcheMoney) Won FROM Apt2 "
                                          "WHERE AptID = ? AND BankCode >= ?"),
                           {apt_id_, apt_id_, QString::fromLatin1(kOwnBankCode)}, &detail);
    qint64 cnt[2] = {0, 0}, won[2] = {0, 0};
    for (int i = 0; ok && i < 2; ++i) {
        ok = totals.next();
        if (ok) {
            cnt[i] = totals.value(0).toLongLong();
            won[i] = totals.value(1).toLongLong();
        }
    }
    totals.finish();
    int newState = state;
    if (cnt[0] > 0 && state < kStateHeld) newState = kStateReady;
    if (cnt[0] == 0) newState = kStateNoRows;
    ok = ok &&
         RunStatement(ctx_.data.Database(),
                      QStringLiteral("UPDATE Apt1 SET TotNo = ?, E1TotNo = ?, TotMoney = ?, "
                                     "E1TotMon = ?, E1JunNo = ?, E1JunMon = ?, State = ? "
                                     "WHERE AptID = ?"),
                      {cnt[0], cnt[0], won[0], won[0], cnt[1], won[1], newState, apt_id_}, &detail);
    ok = ok && tx.Commit();
    if (!ok) {
        tx.Rollback();
        ctx_.Log(caption_ + QStringLiteral(" 자료 집계 실패, 취소됨: ") + detail + tx.Error(),
                 true);
        ctx_.messages.CloseWaitMessage();
        ctx_.messages.ErrorBox(StoreChangeUndoneMessage());
        return false;
    }
    ctx_.messages.CloseWaitMessage();
    return true;
}

}  // namespace wardbank
