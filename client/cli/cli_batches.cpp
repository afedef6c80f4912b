// wardbank-cli batches: lists the transfer batches as the batch window shows them.

#include "client/cli/commands.h"
#include "client/transfer/batch_list.h"
#include "client/transfer/money.h"

namespace wardbank::cli {

int RunBatches(CliContext& context, const QStringList& arguments) {
    if (!arguments.isEmpty()) return kExitUsage;
    BatchList list(context.Transfer());
    list.Open();
    for (const TBatchRow& r : list.Rows()) {
        QString line = QStringLiteral("%1\t%2\t%3건\t%4원\t이체일자 %5\t%6(%7)")
                           .arg(r.AptID)
                           .arg(context.Data().InstitutionName(r.GiganID))
                           .arg(r.TotNo)
                           .arg(GroupedNumber(r.TotMoney))
                           .arg(r.IcheDate)
                           .arg(r.Stat())
                           .arg(r.State);
        // An answered batch also shows what the bank did with its rows.
        if (r.State >= 3) {
            const TBatchTotals& t = r.Results;
            line += QStringLiteral("\t이체 %1건 %2원, 불능 %3건 %4원")
                        .arg(t.JunNo + t.JoNo + t.SucNo)
                        .arg(GroupedNumber(t.JunMon + t.JoMon + t.SucMon))
                        .arg(E1ErrNo(t))
                        .arg(GroupedNumber(E1ErrMon(t)));
        }
        CliContext::Print(line);
    }
    return kExitOk;
}

}  // namespace wardbank::cli
