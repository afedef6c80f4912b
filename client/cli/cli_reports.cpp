// wardbank-cli export BATCH-AptID FILE [--rows 0|1|2]: the text file of a batch's rows.
// wardbank-cli report BATCH-AptID|list FILE.pdf [--style 0|1|2] [--rows 0|1|2]: a batch's
// report, or the list of batches, as a PDF file.
// Both run the batch window's print logic; an existing file is replaced only with --yes.

#include <optional>

#include "client/cli/commands.h"
#include "client/reports/batch_print.h"
#include "client/reports/report_output.h"
#include "client/transfer/batch_list.h"

namespace wardbank::cli {

namespace {

struct ReportRequest {
    QString batch, file;
    int style = 0, rows = 0;
};

// BATCH FILE, then the options; nothing when the arguments are not of that form.
std::optional<ReportRequest> ParseRequest(const QStringList& arguments, bool withStyle) {
    if (arguments.size() < 2) return std::nullopt;
    ReportRequest r{arguments[0], arguments[1]};
    for (int i = 2; i < arguments.size(); i += 2) {
        bool numeric = false;
        const int value = arguments.value(i + 1).toInt(&numeric);
        if (!numeric || value < 0 || value > 2) return std::nullopt;
        if (arguments[i] == QLatin1String("--rows"))
            r.rows = value;
        else if (withStyle && arguments[i] == QLatin1String("--style"))
            r.style = value;
        else
            return std::nullopt;
    }
    return r;
}

std::optional<TBatchRow> FindBatch(CliContext& context, const QString& id) {
    bool numeric = false;
    const int aptId = id.toInt(&numeric);
    if (!numeric) return std::nullopt;
    BatchList list(context.Transfer());
    list.Open();
    for (const TBatchRow& r : list.Rows())
        if (r.AptID == aptId) return r;
    CliContext::PrintError(QStringLiteral("자료번호 %1의 자료가 없습니다.").arg(aptId));
    return std::nullopt;
}

int Outcome(TPrintOutcome outcome) {
    return outcome == TPrintOutcome::Saved ? kExitOk : kExitFailed;
}

}  // namespace

int RunExport(CliContext& context, const QStringList& arguments) {
    const auto request = ParseRequest(arguments, false);
    if (!request) return kExitUsage;
    const auto batch = FindBatch(context, request->batch);
    if (!batch) return kExitFailed;
    TPrintOptions options;
    options.target = TPrintTarget::File;
    options.fileName = request->file;
    options.rows = TRowChoice(request->rows);
    QtReportOutput output(nullptr);
    return Outcome(
        BatchPrint(context.Transfer(), output).PrintBatch(*batch, TDetailSort::None, options));
}

int RunReport(CliContext& context, const QStringList& arguments) {
    const auto request = ParseRequest(arguments, true);
    if (!request) return kExitUsage;
    QtReportOutput output(nullptr);
    if (request->batch == QLatin1String("list")) {
        if (!output.SavePdf(BatchListReport(context.Data()), request->file)) {
            CliContext::PrintError(QStringLiteral("파일 저장에 실패했습니다."));
            return kExitFailed;
        }
        CliContext::Print(QStringLiteral("파일 \"%1\"에 저장했습니다.").arg(request->file));
        return kExitOk;
    }
    const auto batch = FindBatch(context, request->batch);
    if (!batch) return kExitFailed;
    TPrintOptions options;
    options.target = TPrintTarget::Pdf;
    options.fileName = request->file;
    options.style = TReportStyle(request->style);
    options.rows = TRowChoice(request->rows);
    return Outcome(
        BatchPrint(context.Transfer(), output).PrintBatch(*batch, TDetailSort::None, options));
}

}  // namespace wardbank::cli
