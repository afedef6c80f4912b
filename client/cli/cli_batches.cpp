// wardbank-cli batches: lists the transfer batches as the batch window shows them.

#include "client/cli/commands.h"
#include "client/transfer/batch_list.h"
#include "client/transfer/money.h"

namespace wardbank::cli {

int RunBatches(CliContext& context, const QStringList& arguments) {
    if (!arguments.isEmpty()) return kExitUsage;
    BatchList list(context.Transfer());
    list.Open();
    for (const TBatchRow& r : list.Rows())
        CliContext::Print(QStringLiteral("%1\t%2\t%3건\t%4원\t이체일자 %5\t%6")
                              .arg(r.AptID)
                              .arg(context.Data().InstitutionName(r.GiganID))
                              .arg(r.TotNo)
                              .arg(GroupedNumber(r.TotMoney))
                              .arg(r.IcheDate)
                              .arg(r.Stat()));
    return kExitOk;
}

}  // namespace wardbank::cli
