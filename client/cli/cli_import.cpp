// wardbank-cli import: converts a household file into an existing batch with a named import
// layout, as the detail window's 자료변환 does: Error.txt for the rejected records, the same
// counts, the batch recounted as the window's closing does, and a failure exit when the file
// could not be read or no record was taken.

#include "client/cli/commands.h"
#include "client/settings/firm_ini.h"
#include "client/transfer/batch_detail.h"
#include "client/transfer/file_conversion.h"

namespace wardbank::cli {

int RunImport(CliContext& context, const QStringList& arguments) {
    // BATCH-AptID FILE --layout NAME, the option anywhere after the command.
    QStringList positional;
    QString layoutName;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--layout")) {
            if (++i >= arguments.size() || arguments[i].isEmpty()) return kExitUsage;
            layoutName = arguments[i];
        } else {
            positional << arguments[i];
        }
    }
    if (positional.size() != 2 || layoutName.isEmpty()) return kExitUsage;
    bool numeric = false;
    const int aptId = positional[0].toInt(&numeric);
    if (!numeric) return kExitUsage;

    const auto layout = FindLayout(context.Data().Database(), layoutName);
    if (!layout) {
        CliContext::PrintError(
            QStringLiteral("자료변환 설정 \"%1\"이(가) 없습니다.").arg(layoutName));
        return kExitFailed;
    }
    const qint64 amountLimit =
        FirmIni(context.Paths().SettingsFile).AptLimitMillions() * kAmountLimitUnit;
    BatchDetail detail(context.Transfer(), aptId, amountLimit);
    detail.Open();
    const auto target = BatchImportTarget(context.Data(), aptId, amountLimit, detail.Caption(),
                                          context.Paths().ProgramFolder);
    if (!target) {
        CliContext::PrintError(QStringLiteral("이체자료 %1 이(가) 없습니다.").arg(aptId));
        return kExitFailed;
    }
    // Through the detail window's logic, with its guard on a batch whose send is open.
    const TImportOutcome outcome =
        detail.Import({*layout, positional[1]}, context.Paths().ProgramFolder);
    if (outcome.status == TImportStatus::Refused) return kExitFailed;
    // As when the detail window closes: the batch's counts, sums and state follow its rows, so
    // a batch filled here is ready to send and is sent with the right totals.
    const bool recounted = detail.Close();
    if (outcome.status != TImportStatus::Converted || outcome.stored == 0 || !recounted)
        return kExitFailed;
    return kExitOk;
}

}  // namespace wardbank::cli
