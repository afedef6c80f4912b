/*
 * Carries out a batch print once its options are known: PrintBatch reads the chosen detail rows,
 * then either writes the text file or builds a report and sends it to a PDF file, the preview or
 * the printer through ReportOutput, telling the clerk each result through the context's message
 * service. The options live in one static record that the options window fills, and
 * PrintOptionEnables decides which of its controls apply.
 */
#include "client/reports/batch_print.h"

#include <QFileInfo>

#include "client/reports/tally_export.h"

namespace wardbank {

// Created with the TPrintOptions defaults on the first call and kept until the program ends.
TPrintOptions& SharedPrintOptions() {
    static TPrintOptions options;
    return options;
}

TPrintOptionEnables PrintOptionEnables(TPrintTarget target, bool preview, bool hasPrinter) {
    // Without a printer a checked preview sends the report to the screen, so the controls are then
    // enabled as for a printed report: File target, preview checked and no printer give fileName
    // false, style true and preview true.
    TPrintOptionEnables e;
    e.printer = hasPrinter;
    e.fileName = target != TPrintTarget::Printer && !(preview && !hasPrinter);
    e.preview = target == TPrintTarget::Printer || !hasPrinter;
    e.style = target != TPrintTarget::File || (preview && !hasPrinter);
    return e;
}

// Plain concatenation with no separator added, so programFolder must already end in one.
QString DefaultTallyFileName(const QString& programFolder) {
    return programFolder + QStringLiteral("Tallyout.txt");
}

BatchPrint::BatchPrint(TransferContext context, ReportOutput& output)
    : ctx_(std::move(context)), output_(output) {}

bool BatchPrint::MayWrite(const QString& path) {
    if (!QFileInfo::exists(path)) return true;
    return ctx_.messages.AskYesNo(
        QStringLiteral("파일 \"%1\"가 이미 존재합니다.\r\r덮어 쓰시겠습니까 ?").arg(path), false);
}

TPrintOutcome BatchPrint::Saved(const QString& path, bool ok) {
    if (!ok) {
        ctx_.messages.ErrorBox(QStringLiteral("파일 저장에 실패했습니다."));
        return TPrintOutcome::Failed;
    }
    ctx_.messages.InfoBox(
        QStringLiteral("파일 \"%1\"에 저장했습니다.").arg(QFileInfo(path).absoluteFilePath()));
    return TPrintOutcome::Saved;
}

TPrintOutcome BatchPrint::PrintBatch(const TBatchRow& batch, TDetailSort order,
                                     const TPrintOptions& options) {
    const auto rows = ReadReportRows(ctx_.data, batch.AptID, order, options.rows);
    if (!rows) {
        ctx_.messages.ErrorBox(QStringLiteral("파일 저장에 실패했습니다."));
        return TPrintOutcome::Failed;
    }
    const bool file = options.target == TPrintTarget::File;
    // An empty read stops only the text file and the short list; the full and summary styles still
    // print the batch summary.
    if ((file || options.style == TReportStyle::ShortList) && rows->empty()) {
        ctx_.messages.InfoBox(QStringLiteral("출력할 내용이 없습니다."));
        return TPrintOutcome::NothingToPrint;
    }
    if (file) {
        if (!MayWrite(options.fileName)) return TPrintOutcome::NotOverwritten;
        return Saved(options.fileName, WriteTallyFile(options.fileName, *rows, ctx_.messages));
    }
    const TReport report =
        options.style == TReportStyle::ShortList
            ? ShortListReport(*rows)
            : TransferDataReport(ctx_.data, batch, *rows, options.style == TReportStyle::Full);
    if (options.target == TPrintTarget::Pdf) {
        if (!MayWrite(options.fileName)) return TPrintOutcome::NotOverwritten;
        return Saved(options.fileName, output_.SavePdf(report, options.fileName));
    }
    if (options.preview || !output_.HasPrinter()) {
        output_.Preview(report);
        return TPrintOutcome::Previewed;
    }
    return output_.Print(report) ? TPrintOutcome::Printed : TPrintOutcome::Failed;
}

TPrintOutcome BatchPrint::PrintList() {
    const TReport report = BatchListReport(ctx_.data);
    if (!output_.HasPrinter()) {
        output_.Preview(report);
        return TPrintOutcome::Previewed;
    }
    return output_.Print(report) ? TPrintOutcome::Printed : TPrintOutcome::Failed;
}

}  // namespace wardbank
