/*
 * Sends a report model to each of three outputs by handing a Qt paged device to PaintReport. The
 * preview window repaints on demand. The default printer prints behind a busy window. The PDF is
 * written at 300 dots per inch and replaces its target only when painting succeeded.
 */
#include "client/reports/report_output.h"

#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QSaveFile>

#include "client/reports/report_renderer.h"

namespace wardbank {

bool QtReportOutput::HasPrinter() const {
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

void QtReportOutput::Preview(const TReport& report) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(report.title);
    QPrintPreviewDialog preview(&printer, parent_);
    preview.setWindowTitle(report.title);
    // The lambda keeps a reference to report, which stays valid because exec() blocks until the
    // window closes; the preview calls it whenever it needs the pages again.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested,
                     [&report](QPrinter* p) { PaintReport(report, *p); });
    preview.exec();
}

bool QtReportOutput::Print(const TReport& report) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(report.title);
    // A null cancel text and a 0 to 0 range give a busy bar with no cancel button.
    QProgressDialog progress(QStringLiteral("인쇄중입니다..."), {}, 0, 0, parent_);
    progress.setWindowModality(Qt::WindowModal);
    progress.show();
    const bool ok = PaintReport(report, printer);
    progress.close();
    return ok;
}

bool QtReportOutput::SavePdf(const TReport& report, const QString& path) {
    // Painted into a temporary file that takes the name only when complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    {
        QPdfWriter writer(&file);
        writer.setTitle(report.title);
        writer.setResolution(300);
        if (!PaintReport(report, writer)) {
            file.cancelWriting();
            return false;
        }
    }
    return file.commit();
}

}  // namespace wardbank
