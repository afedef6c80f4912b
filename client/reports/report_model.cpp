/*
 * Lays report bands out on fixed-size pages: Add places each band below the previous one, and when
 * it would cross the footer NewPage opens a page with its footer and header, while Place moves
 * item boxes from band to page coordinates.
 */
#include "client/reports/report_model.h"

#include <QStringList>

namespace wardbank {

QStringList TReport::Texts() const {
    QStringList texts;
    for (const TReportPage& page : pages)
        for (const TReportItem& item : page.items)
            if (!item.line && !item.text.isEmpty()) texts << item.text;
    return texts;
}

TReportItem Text(double x, double y, double width, double height, const QString& text, int align) {
    TReportItem item;
    item.box = QRectF(x, y, width, height);
    item.text = text;
    item.align = align;
    return item;
}

ReportLayout::ReportLayout(QString title, PageBand header, PageBand footer)
    : header_(std::move(header)), footer_(std::move(footer)) {
    report_.title = std::move(title);
}

// The footer is placed first so bottom_ shrinks by its height before the header pushes y_ down;
// both bands get the new page's number, counted from 1.
void ReportLayout::NewPage() {
    report_.pages.emplace_back();
    const int number = int(report_.pages.size());
    y_ = kMarginMm;
    bottom_ = kPageHeightMm - kMarginMm;
    if (footer_) {
        const TReportBand footer = footer_(number);
        bottom_ -= footer.height;
        Place(footer, bottom_);
    }
    if (header_) {
        const TReportBand header = header_(number);
        Place(header, y_);
        y_ += header.height;
    }
}

void ReportLayout::Place(const TReportBand& band, double top) {
    for (TReportItem item : band.items) {
        // Shifts each copy by the left margin and the band's top; the band itself is not changed.
        item.box.translate(kMarginMm, top);
        report_.pages.back().items.push_back(item);
    }
}

void ReportLayout::Add(const TReportBand& band) {
    // A band taller than a whole page still goes on a page of its own.
    if (report_.pages.empty() || (y_ + band.height > bottom_ && bands_on_page_ > 0)) {
        NewPage();
        bands_on_page_ = 0;
    }
    Place(band, y_);
    y_ += band.height;
    ++bands_on_page_;
}

TReport ReportLayout::Finish() {
    // An empty report still gets one page with its header and footer.
    if (report_.pages.empty()) NewPage();
    return report_;
}

}  // namespace wardbank
