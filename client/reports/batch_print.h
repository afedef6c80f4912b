#pragma once
// Printing from the batch window without its windows: the options of the last confirmed
// options window, the current batch to the printer (previewed or not), to the text file or to
// a PDF file, and the batch list at once. The report output is an interface so that tests see
// the reports and the program shows and prints them.

#include <QString>

#include "client/reports/batch_reports.h"
#include "client/transfer/transfer_context.h"

namespace wardbank {

enum class TPrintTarget { Printer = 0, File = 1, Pdf = 2 };

struct TPrintOptions {
    TPrintTarget target = TPrintTarget::Printer;
    bool preview = false;
    QString fileName;
    TReportStyle style = TReportStyle::Full;
    TRowChoice rows = TRowChoice::All;
};

// Which controls of the options window are enabled. The file name goes with the file and PDF
// targets, the style with the printer and PDF, the preview with the printer. Without an
// installed printer the printer target is unavailable, but the preview still is: it shows
// the report on screen.
struct TPrintOptionEnables {
    bool printer = false, fileName = false, style = false, preview = false;
};
TPrintOptionEnables PrintOptionEnables(TPrintTarget target, bool preview, bool hasPrinter);

// The one record of print options for the life of the program.
TPrintOptions& SharedPrintOptions();

// The file name the options window starts with: the program folder and "Tallyout.txt".
QString DefaultTallyFileName(const QString& programFolder);

class ReportOutput {
public:
    virtual ~ReportOutput() = default;
    // Whether a printer is installed; without one reports can still be previewed.
    virtual bool HasPrinter() const = 0;
    virtual void Preview(const TReport& report) = 0;
    // To the printer with a progress window; false when it failed or was cancelled.
    virtual bool Print(const TReport& report) = 0;
    virtual bool SavePdf(const TReport& report, const QString& path) = 0;
};

enum class TPrintOutcome { NothingToPrint, NotOverwritten, Previewed, Printed, Saved, Failed };

class BatchPrint {
public:
    BatchPrint(TransferContext context, ReportOutput& output);

    // "출 력" once the options window was confirmed with these options.
    TPrintOutcome PrintBatch(const TBatchRow& batch, TDetailSort order,
                             const TPrintOptions& options);
    // "목록 출력": at once to the printer; previewed when no printer is installed.
    TPrintOutcome PrintList();

private:
    bool MayWrite(const QString& path);
    TPrintOutcome Saved(const QString& path, bool ok);

    TransferContext ctx_;
    ReportOutput& output_;
};

}  // namespace wardbank
