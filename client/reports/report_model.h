#pragma once
// A report as data: pages of placed texts and frames in millimetres on A4 portrait paper,
// made by a layout that stacks bands and starts a new page when the next band would run into
// the footer. The renderer paints it on a printer, a preview or a PDF file; tests read it.

#include <QRectF>
#include <QString>
#include <functional>
#include <vector>

namespace wardbank {

inline constexpr double kPageWidthMm = 210.0;
inline constexpr double kPageHeightMm = 297.0;
inline constexpr double kMarginMm = 12.0;
inline constexpr double kContentWidthMm = kPageWidthMm - 2 * kMarginMm;

enum class TTextSize { Small, Normal, Large };

struct TReportItem {
    QRectF box;  // within its band (or, once placed, on the page), in millimetres
    QString text;
    int align = 0x0001;  // Qt::Alignment flags; left by default
    TTextSize size = TTextSize::Normal;
    bool bold = false, italic = false;
    bool frame = false;  // the box is drawn
    bool line = false;   // a horizontal line along the box's top edge instead of a text
};

struct TReportBand {
    double height = 0;  // millimetres
    std::vector<TReportItem> items;
};

struct TReportPage {
    std::vector<TReportItem> items;  // in page millimetres
};

struct TReport {
    QString title;
    std::vector<TReportPage> pages;

    // Every text of every page in order, for tests and for searching.
    QStringList Texts() const;
};

class ReportLayout {
public:
    using PageBand = std::function<TReportBand(int pageNumber)>;

    explicit ReportLayout(QString title, PageBand header = {}, PageBand footer = {});
    // Adds a band below the previous one; a band that does not fit opens a new page.
    void Add(const TReportBand& band);
    TReport Finish();

private:
    void NewPage();
    void Place(const TReportBand& band, double top);

    TReport report_;
    PageBand header_, footer_;
    double y_ = 0, bottom_ = 0;
    int bands_on_page_ = 0;
};

// Helpers for building bands.
TReportItem Text(double x, double y, double width, double height, const QString& text,
                 int align = 0x0001);

}  // namespace wardbank
