// wardbank-cli unclear: lists the batches whose last send may or may not have reached the
// bank, with the time of that send.
//
// wardbank-cli resolve BATCH-AptID delivered|undelivered: the office's decision after it
// checked with the bank (or the delivery results): delivered puts the batch into the sent
// state, undelivered leaves it ready to be sent again.

#include <QDateTime>
#include <QSqlQuery>

#include "client/cli/commands.h"
#include "client/edi/send_journal.h"
#include "client/transfer/money.h"
#include "client/transfer/sql_steps.h"

namespace wardbank::cli {

int RunUnclear(CliContext& context, const QStringList& arguments) {
    if (!arguments.isEmpty()) return kExitUsage;
    SendJournal journal(context.Data());
    QString error;
    if (!journal.Ready(&error)) {
        CliContext::PrintError(error);
        return kExitFailed;
    }
    const std::vector<TJournalEntry> entries = journal.OpenEntries();
    if (entries.empty()) {
        CliContext::Print(QStringLiteral("송신 결과를 확인할 자료가 없습니다."));
        return kExitOk;
    }
    for (const TJournalEntry& e : entries) {
        QSqlQuery q(context.Data().Database());
        RunStatement(q,
                     QStringLiteral("SELECT GiganID, IcheDate, TotNo, TotMoney FROM Apt1 WHERE "
                                    "AptID = ?"),
                     {e.aptId}, nullptr);
        const bool found = q.next();
        CliContext::Print(QStringLiteral("%1\t%2\t이체일자 %3\t%4건\t%5원\t송신 %6\t%7")
                              .arg(e.aptId)
                              .arg(found ? context.Data().InstitutionName(q.value(0).toString())
                                         : QStringLiteral("(삭제된 자료)"))
                              .arg(found ? q.value(1).toString() : QString())
                              .arg(found ? q.value(2).toLongLong() : 0)
                              .arg(GroupedNumber(found ? q.value(3).toLongLong() : 0))
                              .arg(e.time, JournalStateName(e.state)));
    }
    return kExitOk;
}

int RunResolve(CliContext& context, const QStringList& arguments) {
    bool numeric = false;
    const int aptId = arguments.value(0).toInt(&numeric);
    const QString decision = arguments.value(1);
    if (arguments.size() != 2 || !numeric ||
        (decision != QLatin1String("delivered") && decision != QLatin1String("undelivered")))
        return kExitUsage;
    const bool delivered = decision == QLatin1String("delivered");
    QString error;
    if (!SendJournal(context.Data())
             .Resolve(aptId, delivered, QDateTime::currentDateTime(), &error)) {
        CliContext::PrintError(error);
        return kExitFailed;
    }
    CliContext::Print(delivered ? QStringLiteral("자료번호 %1: 은행에 도착한 것으로 기록했습니다 "
                                                 "(송신완료).")
                                      .arg(aptId)
                                : QStringLiteral("자료번호 %1: 도착하지 않은 것으로 기록했습니다. "
                                                 "다음 송신에 다시 포함됩니다.")
                                      .arg(aptId));
    return kExitOk;
}

}  // namespace wardbank::cli
