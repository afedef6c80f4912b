#pragma once
// The reports on screen and paper: the preview window, the printer with a progress window,
// and PDF files.

#include "client/reports/batch_print.h"

class QWidget;

namespace wardbank {

class QtReportOutput : public ReportOutput {
public:
    explicit QtReportOutput(QWidget* parent) : parent_(parent) {}
    bool HasPrinter() const override;
    void Preview(const TReport& report) override;
    bool Print(const TReport& report) override;
    bool SavePdf(const TReport& report, const QString& path) override;

private:
    QWidget* parent_;
};

}  // namespace wardbank
