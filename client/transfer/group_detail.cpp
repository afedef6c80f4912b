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
#include "client/transfer/sql_steps.h"

namespace wardbank {

namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QString GroupOrderBy(TDetailSort sort) {
    switch (sort) {
        case TDetailSort::Account:
            return QStringLiteral("AptID, BankCode, BankNo, Apt2ID");
        case TDetailSort::DongHo:
            return QStringLiteral("AptID, DongInt, Dong, HoInt, Ho, Apt2ID");
        case TDetailSort::None:
        case TDetailSort::Resident:
            break;
    }
    return QStringLiteral("AptID, Apt2ID");
}

}  // namespace

GroupDetail::GroupDetail(TransferContext context, int groupId, qint64 amountLimit)
    : ctx_(std::move(context)), group_id_(groupId), amount_limit_(amountLimit) {}

void GroupDetail::Open() {
    QSqlQuery q(ctx_.data.Database());
    QString name;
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
    editing_ = adding_ = false;
    LoadRows(std::nullopt);
}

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

void GroupDetail::LoadRows(std::optional<int> keepId) {
    rows_.clear();
    QSqlQuery q(ctx_.data.Database());
    q.setForwardOnly(true);
    RunStatement(q,
                 QStringLiteral("SELECT Apt2ID, DataNo, Dong, Ho, Bigo, NapbuNo, BankCode, BankNo, "
                                "Kita, IcheMoney FROM GroupAp2 WHERE AptID = ? ORDER BY ") +
                     GroupOrderBy(sort_),
                 {group_id_}, nullptr);
    while (q.next()) {
        TGroupDetailRow r;
        r.Apt2ID = q.value(0).toInt();
        r.DataNo = q.value(1).toLongLong();
        r.Dong = q.value(2).toString();
        r.Ho = q.value(3).toString();
        r.Bigo = q.value(4).toString();
        r.NapbuNo = q.value(5).toString();
        r.BankCode = q.value(6).toString();
        r.BankNo = q.value(7).toString();
        r.Kita = q.value(8).toString();
        r.IcheMoney = q.value(9).toLongLong();
        rows_.push_back(r);
    }
    current_ = rows_.empty() ? -1 : 0;
    if (keepId)
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].Apt2ID == *keepId) current_ = int(i);
    std::erase_if(selection_, [this](int id) {
        return std::none_of(rows_.begin(), rows_.end(),
                            [id](const TGroupDetailRow& r) { return r.Apt2ID == id; });
    });
}

const TGroupDetailRow* GroupDetail::Current() const {
    return current_ >= 0 && current_ < int(rows_.size()) ? &rows_[std::size_t(current_)] : nullptr;
}

void GroupDetail::SetCurrentIndex(int index) {
    if (editing_) return;
    if (index >= 0 && index < int(rows_.size())) current_ = index;
}

TGroupDetailButtons GroupDetail::Buttons() const {
    TGroupDetailButtons b;
    if (editing_) {
        b.save = b.cancel = b.editors = true;
        return b;
    }
    b.grid = b.input = b.edit = b.del = b.copy = b.import = b.search = b.sort = b.close = true;
    if (rows_.empty()) b.edit = b.del = b.copy = b.search = b.sort = false;
    return b;
}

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

void GroupDetail::SetPending(const TGroupRowEntry& entry) {
    if (editing_) pending_ = entry;
}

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
    const auto money = ParseMoney(StripChar(p.IcheMoney.trimmed(), u','));
    if (!money) return Fail(Text("이체금액이 적절하지 않습니다."), TRowEditor::Amount);
    if (*money <= 0)
        return Fail(Text("이체금액은 0보다 큰 금액을 입력해야 합니다."), TRowEditor::Amount);
    if (*money > amount_limit_)
        return Fail(Text("이체금액이 한도를 초과했습니다.\r\r최대 이체 한도는 %1 입니다.")
                        .arg(MoneyText(amount_limit_)),
                    TRowEditor::Amount);
    const QString bank = p.BankCode.trimmed();
    if (bank.isEmpty())
        return Fail(Text("은행명(은행코드) 항목이 누락되었습니다."), TRowEditor::BankCode);
    if (!HasBank(bank)) return Fail(Text("은행코드가 적절하지 않습니다."), TRowEditor::BankCode);
    if (p.BankNo.trimmed().isEmpty())
        return Fail(Text("계좌번호 항목이 누락되었습니다."), TRowEditor::BankNo);
    const QString digits = StripChar(p.BankNo.trimmed(), u'-');
    QString bankNo = p.BankNo.trimmed();
    if (AccountNumberIsValid(bank, digits)) {
        bankNo = AccountDisplayForm(bank, digits);
    } else if (!ctx_.messages.AskYesNo(
                   Text("계좌번호가 적절하지 않습니다.\r\r그냥 저장하시겠습니까?"), false)) {
        focus_ = TRowEditor::BankNo;
        return false;
    }
    const QString napbu = StripChar(StripChar(p.NapbuNo, u'-'), u' ');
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
        keep = Current() ? Current()->Apt2ID : 0;
        QVariantList values = common;
        values << keep;
        ok =
            RunStatement(store,
                         QStringLiteral("UPDATE GroupAp2 SET BankCode = ?, BankNo = ?, IcheMoney = "
                                        "?, NapbuNo = ?, Bigo = ?, Dong = ?, DongInt = ?, Ho = ?, "
                                        "HoInt = ?, Kita = ? WHERE Apt2ID = ?"),
                         values, &detail);
    }
    if (!ok) {
        ctx_.Log(caption_ + QStringLiteral(" 저장 실패: ") + detail, true);
        const bool duplicate = ClassifyStoreError(store.lastError()) == StoreError::DuplicateKey;
        return Fail(QString::fromUtf8(duplicate ? kDuplicateKeyMessage : kMissingFieldMessage),
                    TRowEditor::Dong);
    }
    editing_ = adding_ = false;
    LoadRows(keep);
    if (wasNew && continuous_) New();
    return true;
}

void GroupDetail::Cancel() {
    editing_ = adding_ = false;
    focus_ = TRowEditor::None;
}

void GroupDetail::ReportUndone(const QString& what, const QString& detail) {
    ctx_.Log(caption_ + u' ' + what + QStringLiteral(" 실패, 취소됨: ") + detail, true);
    ctx_.messages.CloseWaitMessage();
    ctx_.messages.ErrorBox(StoreChangeUndoneMessage());
}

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
    LoadRows(store.lastInsertId().toInt());
}

void GroupDetail::Delete() {
    if (!Buttons().del || rows_.empty()) return;
    const int count = selection_.empty() ? 1 : int(selection_.size());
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
    for (int id : doomed)
        ok = ok &&
             RunStatement(ctx_.data.Database(),
                          QStringLiteral("DELETE FROM GroupAp2 WHERE Apt2ID = ?"), {id}, &detail);
    ok = ok && tx.Commit();
    if (!ok) {
        tx.Rollback();
        ReportUndone(QStringLiteral("자료삭제"), detail + tx.Error());
    }
    const int keep = current_;
    ClearSelection();
    LoadRows(std::nullopt);
    current_ = rows_.empty() ? -1 : std::min(std::max(keep, 0), int(rows_.size()) - 1);
    ctx_.messages.CloseWaitMessage();
}

void GroupDetail::SelectAll() {
    if (!Buttons().del) return;
    selection_.clear();
    for (const TGroupDetailRow& r : rows_)
        selection_.insert(r.Apt2ID);
    current_ = rows_.empty() ? -1 : 0;
}

void GroupDetail::ChangeSelectionAmount() {
    if (!Buttons().edit || !Current()) return;
    QString text = QString::number(Current()->IcheMoney);
    if (!ctx_.messages.PromptText(Text("이체금액 입력"), Text("이체금액"), text)) return;
    const auto money = ParseMoney(StripChar(text.trimmed(), u','));
    if (!money) {
        ctx_.messages.ErrorBox(Text("이체금액이 적절하지 않습니다."));
        return;
    }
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
        ok =
            ok && RunStatement(ctx_.data.Database(),
                               QStringLiteral("UPDATE GroupAp2 SET IcheMoney = ? WHERE Apt2ID = ?"),
                               {*money, id}, &detail);
        if (!selection_.empty()) ctx_.messages.StepWaitProgress();
    }
    ok = ok && tx.Commit();
    if (!ok) {
        tx.Rollback();
        ReportUndone(QStringLiteral("이체금액 변경"), detail + tx.Error());
    }
    const int keep = Current()->Apt2ID;
    ClearSelection();
    LoadRows(keep);
    ctx_.messages.CloseWaitMessage();
}

void GroupDetail::FindBadAccount() {
    if (editing_) return;
    const auto found =
        FindBadAccountRow(rows_, current_, [this](const QString& code) { return HasBank(code); });
    if (found) current_ = found->index;
    ctx_.messages.InfoBox(BadAccountMessage(found));
}

bool GroupDetail::Search(const TRowSearch& search, bool fromStart) {
    if (editing_) return false;
    if (const auto found = FindMatchingRow(rows_, fromStart ? 0 : current_ + 1, search)) {
        current_ = *found;
        return true;
    }
    ctx_.messages.InfoBox(NoMatchingRowMessage(fromStart));
    return false;
}

void GroupDetail::SetSort(TDetailSort sort) {
    if (!Buttons().sort) return;
    sort_ = sort;
    const TGroupDetailRow* row = Current();
    LoadRows(row ? std::optional<int>(row->Apt2ID) : std::nullopt);
}

TImportOutcome GroupDetail::Import(const TImportRequest& request, const QString& programFolder) {
    TImportOutcome outcome;
    if (!Buttons().import) return outcome;
    const auto target = GroupImportTarget(ctx_.data, group_id_, amount_limit_, programFolder);
    if (!target) return outcome;
    outcome = ConvertHouseholdFile(ctx_, *target, request.layout, request.file);
    ClearSelection();
    const TGroupDetailRow* row = Current();
    LoadRows(row ? std::optional<int>(row->Apt2ID) : std::nullopt);
    return outcome;
}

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
        ReportUndone(QStringLiteral("자료 집계"), detail + tx.Error());
        return false;
    }
    ctx_.messages.CloseWaitMessage();
    return true;
}

}  // namespace wardbank
