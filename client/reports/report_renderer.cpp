#include "client/reports/report_renderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <map>
#include <tuple>

#include "client/main/pictures.h"
#include "client/reports/report_model.h"

namespace wardbank {

namespace {

// A text never shrinks below this share of its size: smaller than that it is cut instead.
constexpr double kLeastScale = 0.75;

QFont Scaled(const QFont& font, double scale) {
    QFont scaled(font);
    if (font.pointSizeF() > 0)
        scaled.setPointSizeF(font.pointSizeF() * scale);
    else
        scaled.setPixelSize(std::max(1, int(font.pixelSize() * scale)));
    return scaled;
}

double PointSize(TTextSize size) {
    switch (size) {
        case TTextSize::Small:
            return 7.5;
        case TTextSize::Large:
            return 16;
        case TTextSize::Normal:
            break;
    }
    return 9.5;
}

// Draws the text where drawText would put it, but each run between blanks on its own: the
// embedded font's blank comes back as a control character when the text is copied out of a
// PDF, while a gap between runs comes back as blanks. On paper nothing changes.
void DrawTextInRuns(QPainter& painter, const QRectF& box, int flags, const QString& text) {
    if (!text.contains(u' ')) {
        painter.drawText(box, flags, text);
        return;
    }
    const QRectF placed = painter.boundingRect(box, flags, text);
    const QFontMetricsF metrics(painter.font());
    const double baseline = placed.top() + metrics.ascent();
    qsizetype start = 0;
    while (start < text.size()) {
        if (text[start] == u' ') {
            ++start;
            continue;
        }
        qsizetype end = start;
        while (end < text.size() && text[end] != u' ')
            ++end;
        const double x = placed.left() + metrics.horizontalAdvance(text.left(start));
        painter.drawText(QPointF(x, baseline), text.mid(start, end - start));
        start = end;
    }
}

}  // namespace

TFittedText FitTextToWidth(const QFont& font, const QString& text, double width, int align) {
    const double advance = QFontMetricsF(font).horizontalAdvance(text);
    if (text.isEmpty() || advance <= width) return {font, text};
    // Sizes do not scale the advance exactly (hinting): a step smaller until it fits.
    QFont smaller = font;
    for (double scale = std::max(kLeastScale, width / advance);; scale *= 0.97) {
        smaller = Scaled(font, std::max(kLeastScale, scale));
        if (QFontMetricsF(smaller).horizontalAdvance(text) <= width) return {smaller, text};
        if (scale <= kLeastScale) break;
    }
    const auto side = (align & Qt::AlignRight) ? Qt::ElideLeft : Qt::ElideRight;
    const QString cut = QFontMetricsF(smaller).elidedText(text, side, width);
    return {smaller, cut.isEmpty() ? QStringLiteral("…") : cut};
}

bool PaintReport(const TReport& report, QPagedPaintDevice& device) {
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&device)) return false;
    const double scale = device.logicalDpiX() / 25.4;  // pixels per millimetre
    auto pixels = [scale](const QRectF& mm) {
        return QRectF(mm.x() * scale, mm.y() * scale, mm.width() * scale, mm.height() * scale);
    };
    // Fonts are made once for each look; making one per text costs more than drawing it.
    std::map<std::tuple<TTextSize, bool, bool>, QFont> fonts;
    const QFont* current = nullptr;
    bool first = true;
    for (const TReportPage& page : report.pages) {
        if (!first && !device.newPage()) return false;
        first = false;
        for (const TReportItem& item : page.items) {
            const QRectF box = pixels(item.box);
            if (item.line) {
                painter.drawLine(box.topLeft(), box.topRight());
                continue;
            }
            if (item.frame) painter.drawRect(box);
            auto [it, made] = fonts.try_emplace({item.size, item.bold, item.italic});
            if (made) {
                it->second = KoreanFont();
                it->second.setPointSizeF(PointSize(item.size));
                it->second.setBold(item.bold);
                it->second.setItalic(item.italic);
            }
            if (current != &it->second) {
                painter.setFont(it->second);
                current = &it->second;
            }
            const QRectF inner = box.adjusted(scale, 0, -scale, 0);
            // The box clips what runs over it: a long amount would lose its first digits.
            const TFittedText fitted =
                FitTextToWidth(painter.font(), item.text, inner.width(), item.align);
            if (fitted.font != painter.font()) {
                painter.setFont(fitted.font);
                current = nullptr;
            }
            DrawTextInRuns(painter, inner, int(item.align) | Qt::TextSingleLine, fitted.text);
        }
    }
    return painter.end();
}

}  // namespace wardbank
