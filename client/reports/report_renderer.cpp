#include "client/reports/report_renderer.h"

#include <QFont>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <map>
#include <tuple>

#include "client/main/pictures.h"
#include "client/reports/report_model.h"

namespace wardbank {

namespace {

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

}  // namespace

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
            painter.drawText(inner, int(item.align) | Qt::TextSingleLine, item.text);
        }
    }
    return painter.end();
}

}  // namespace wardbank
