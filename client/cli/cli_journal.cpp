// wardbank-cli unclear: lists the batches whose last send may or may not have reached the
// bank, with the time of that send.
//
// wardbank-cli resolve BATCH-AptID delivered|undelivered: the office's decision after it
// checked with the bank (or the delivery results): delivered puts the batch into the sent
// state, undelivered leaves it ready to be sent again.

#include <QDateTime>

#include "client/cli/commands.h"
#include "client/edi/send_journal.h"
#include "client/transfer/money.h"

namespace wardbank::cli {

int RunUnclear(CliContext& context, const QStringList& arguments) {
    if (!arguments.isEmpty()) return kExitUsage;
    QString error;
    if (!SendJournal(context.Data()).Ready(&error)) {
        CliContext::PrintError(error);
        return kExitFailed;
    }
    const std::vector<TUnclearBatch> batches = UnclearBatches(context.Data());
    if (batches.empty()) {
        CliContext::Print(QStringLiteral("송신 결과를 확인할 자료가 없습니다."));
        return kExitOk;
    }
    for (const TUnclearBatch& b : batches)
        CliContext::Print(QStringLiteral("%1\t%2\t이체일자 %3\t%4건\t%5원\t송신 %6\t%7")
                              .arg(b.entry.aptId)
                              .arg(b.exists ? b.institution : QStringLiteral("(삭제된 자료)"))
                              .arg(b.icheDate)
                              .arg(b.rows)
                              .arg(GroupedNumber(b.amount))
                              .arg(b.entry.time, JournalStateName(b.entry.state)));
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
    bool gone = false;
    if (!SendJournal(context.Data())
             .Resolve(aptId, delivered, QDateTime::currentDateTime(), &error, &gone)) {
        CliContext::PrintError(error);
        return kExitFailed;
    }
    CliContext::Print(ResolvedNote(aptId, delivered, gone));
    return kExitOk;
}

}  // namespace wardbank::cli
