// The batch list's hand actions for a scheduler, on the same window-less logic and the same
// send-journal guards as the batch window:
//
//   new [--from-group GROUP] [--date YYYYMMDD]   a new batch: empty, or made from a group
//                                                (its number or its name)
//   hold BATCH-AptID | release BATCH-AptID       "송신대기" ⇄ "송신불가"
//   delete BATCH-AptID                            asks twice; --yes answers both
//   copy BATCH-AptID [--failed]                   a new batch of every row, or the failed ones
//   rows BATCH-AptID                              one line per household row
//
// Exit codes: 0 done, 1 refused (the message says why), 2 usage.

#include <QSqlQuery>

#include "client/cli/commands.h"
#include "client/data/codes.h"
#include "client/settings/firm_ini.h"
#include "client/transfer/batch_detail.h"
#include "client/transfer/batch_list.h"
#include "client/transfer/money.h"
#include "client/transfer/sql_steps.h"

namespace wardbank::cli {

namespace {

std::optional<int> BatchNumber(const QStringList& arguments) {
    bool numeric = false;
    const int id = arguments.value(0).toInt(&numeric);
    if (arguments.size() != 1 || !numeric) return std::nullopt;
    return id;
}

// The list standing on the batch; nothing (and the user told) when there is none.
bool OpenOn(BatchList& list, int aptId) {
    list.Open();
    if (list.SelectCurrentBatch(aptId)) return true;
    CliContext::PrintError(QStringLiteral("자료번호 %1의 이체자료가 없습니다.").arg(aptId));
    return false;
}

std::optional<int> StateOf(CliContext& context, int aptId) {
    QSqlQuery q(context.Data().Database());
    if (!RunStatement(q, QStringLiteral("SELECT State FROM Apt1 WHERE AptID = ?"), {aptId},
                      nullptr) ||
        !q.next())
        return std::nullopt;
    return q.value(0).toInt();
}

// The group named by its number or its name.
std::optional<int> FindGroup(CliContext& context, const QString& group) {
    QSqlQuery q(context.Data().Database());
    bool numeric = false;
    const int id = group.toInt(&numeric);
    if (!RunStatement(q,
                      QStringLiteral("SELECT AptID FROM GroupAp1 WHERE AptID = ? OR GroupName = ? "
                                     "ORDER BY CASE WHEN AptID = ? THEN 0 ELSE 1 END, AptID "
                                     "LIMIT 1"),
                      {numeric ? id : -1, group, numeric ? id : -1}, nullptr) ||
        !q.next())
        return std::nullopt;
    return q.value(0).toInt();
}

int HoldOrRelease(CliContext& context, const QStringList& arguments, bool hold) {
    const auto id = BatchNumber(arguments);
    if (!id) return kExitUsage;
    BatchList list(context.Transfer());
    if (!OpenOn(list, *id)) return kExitFailed;
    const int from = hold ? kStateReady : kStateHeld;
    if (list.Current()->State != from) {
        CliContext::PrintError(
            QStringLiteral("자료번호 %1은(는) \"%2\" 상태이므로 %3할 수 없습니다. \"%4\" 상태인 "
                           "자료만 %3할 수 있습니다.")
                .arg(*id)
                .arg(list.Current()->Stat(), hold ? QStringLiteral("보류") : QStringLiteral("해제"),
                     StateText(from)));
        return kExitFailed;
    }
    // The command is the user's answer to the window's question.
    context.Messages().decide = [](const QString&) { return std::optional<Answer>(Answer::Yes); };
    list.ToggleHold(list.CurrentIndex());
    context.Messages().decide = nullptr;
    if (StateOf(context, *id) != (hold ? kStateHeld : kStateReady)) return kExitFailed;
    CliContext::Print(
        QStringLiteral("자료번호 %1: %2").arg(*id).arg(StateText(hold ? kStateHeld : kStateReady)));
    return kExitOk;
}

// The list with the amount limit of Firm.ini, as the batch window has it.
BatchList ListOf(CliContext& context) {
    const QString settings = context.Paths().SettingsFile;
    return BatchList(context.Transfer(), [settings] {
        return FirmIni(settings).AptLimitMillions() * kAmountLimitUnit;
    });
}

}  // namespace

int RunNew(CliContext& context, const QStringList& arguments) {
    QString group, dateText;
    for (int i = 0; i < arguments.size(); ++i) {
        QString* value = arguments[i] == QLatin1String("--from-group") ? &group
                         : arguments[i] == QLatin1String("--date")     ? &dateText
                                                                       : nullptr;
        if (!value || ++i >= arguments.size() || arguments[i].isEmpty()) return kExitUsage;
        *value = arguments[i];
    }
    QDate date;
    if (!dateText.isEmpty()) {
        date = QDate::fromString(dateText, QStringLiteral("yyyyMMdd"));
        if (!date.isValid()) return kExitUsage;
    }
    BatchList list = ListOf(context);
    list.Open();
    std::optional<int> made;
    if (!group.isEmpty()) {
        const auto groupId = FindGroup(context, group);
        if (!groupId) {
            CliContext::PrintError(QStringLiteral("그룹 \"%1\"이(가) 없습니다.").arg(group));
            return kExitFailed;
        }
        made = list.CopyGroup(*groupId);
    } else {
        made = list.NewBatch();
    }
    if (!made) return kExitFailed;
    // The transfer date is set as the window's header edit sets it, with its checks.
    if (date.isValid()) {
        list.SelectCurrentBatch(*made);
        list.Edit();
        list.SetPendingHeader(date, list.Current()->Bigo);
        if (!list.Save()) {
            list.Cancel();
            CliContext::PrintError(
                QStringLiteral("자료번호 %1을(를) 만들었으나 이체일자는 바꾸지 못했습니다.")
                    .arg(*made));
            return kExitFailed;
        }
    }
    list.SelectCurrentBatch(*made);
    const TBatchRow& row = *list.Current();
    CliContext::Print(QStringLiteral("자료번호 %1: %2건 %3원, 이체일자 %4, %5")
                          .arg(row.AptID)
                          .arg(row.TotNo)
                          .arg(GroupedNumber(row.TotMoney))
                          .arg(row.IcheDate)
                          .arg(row.Stat()));
    return kExitOk;
}

int RunHold(CliContext& context, const QStringList& arguments) {
    return HoldOrRelease(context, arguments, true);
}

int RunRelease(CliContext& context, const QStringList& arguments) {
    return HoldOrRelease(context, arguments, false);
}

int RunDelete(CliContext& context, const QStringList& arguments) {
    const auto id = BatchNumber(arguments);
    if (!id) return kExitUsage;
    BatchList list(context.Transfer());
    if (!OpenOn(list, *id)) return kExitFailed;
    list.ClearSelection();
    list.Delete();
    if (StateOf(context, *id)) {
        CliContext::PrintError(QStringLiteral("자료번호 %1을(를) 삭제하지 않았습니다.").arg(*id));
        return kExitFailed;
    }
    CliContext::Print(QStringLiteral("자료번호 %1을(를) 삭제했습니다.").arg(*id));
    return kExitOk;
}

int RunCopy(CliContext& context, const QStringList& arguments) {
    QStringList rest = arguments;
    const bool failedOnly = rest.removeAll(QStringLiteral("--failed")) > 0;
    const auto id = BatchNumber(rest);
    if (!id) return kExitUsage;
    BatchList list(context.Transfer());
    if (!OpenOn(list, *id)) return kExitFailed;
    list.Copy(failedOnly);
    const TBatchRow* made = list.Current();
    if (!made || made->AptID == *id) return kExitFailed;
    CliContext::Print(QStringLiteral("자료번호 %1을(를) 복사하여 자료번호 %2을(를) 만들었습니다: "
                                     "%3건 %4원, 이체일자 %5")
                          .arg(*id)
                          .arg(made->AptID)
                          .arg(made->TotNo)
                          .arg(GroupedNumber(made->TotMoney))
                          .arg(made->IcheDate));
    return kExitOk;
}

int RunRows(CliContext& context, const QStringList& arguments) {
    const auto id = BatchNumber(arguments);
    if (!id) return kExitUsage;
    if (!StateOf(context, *id)) {
        CliContext::PrintError(QStringLiteral("자료번호 %1의 이체자료가 없습니다.").arg(*id));
        return kExitFailed;
    }
    BatchDetail detail(context.Transfer(), *id, 0);
    detail.Open();
    for (const TDetailRow& r : detail.Rows())
        CliContext::Print(QStringLiteral("%1동 %2호 %3\t%4 %5\t%6원\t%7\t%8\t%9")
                              .arg(r.Dong.trimmed(), r.Ho.trimmed(), r.Bigo.trimmed(), r.BankCode,
                                   r.BankNo, GroupedNumber(r.IcheMoney), StateText(r.State),
                                   r.IcheYebu, r.ResultID));
    return kExitOk;
}

}  // namespace wardbank::cli
