/*
 * Draws every picture with QPainter into a fresh pixmap on each call; nothing is cached. The brand
 * colours and DrawGlyph are shared by the image-button faces and the exit tool icon, so the door
 * on both comes from one routine. Most shapes scale from the requested rectangle, while
 * arrowheads, plate radius, margins and the button font use fixed pixel sizes.
 */
#include "client/main/pictures.h"

#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace wardbank {
namespace {

const QColor kBrand(0, 94, 160);
const QColor kBrandLight(86, 160, 214);

// Line art only, with no fill: a 2.5-pixel round-capped pen in ink, with proportions taken from
// r's width and height.
void DrawGlyph(QPainter& p, ButtonGlyph glyph, const QRectF& r, const QColor& ink) {
    p.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
        case ButtonGlyph::Batch: {  // a building with windows
            // The building is inset 20% on each side and 10% from the top, and reaches r's bottom:
            // r 40 by 40 gives x 8 to 32 and y 4 to 40.
            QRectF b = r.adjusted(r.width() * 0.2, r.height() * 0.1, -r.width() * 0.2, 0);
            p.drawRect(b);
            // Three rows and two columns of windows, each 25% of the building wide and 14% high;
            // the columns start at 15% and 60% and the rows at 12%, 40% and 68%.
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 2; ++col)
                    p.drawRect(QRectF(b.left() + b.width() * (0.15 + 0.45 * col),
                                      b.top() + b.height() * (0.12 + 0.28 * row), b.width() * 0.25,
                                      b.height() * 0.14));
            break;
        }
        case ButtonGlyph::PcBanking: {  // a screen on a stand
            // The screen fills the upper part, inset 10% left, right and top and 35% from the
            // bottom; the stand runs down from it to 12% above r's bottom.
            QRectF s =
                r.adjusted(r.width() * 0.1, r.height() * 0.1, -r.width() * 0.1, -r.height() * 0.35);
            p.drawRoundedRect(s, 3, 3);
            p.drawLine(QPointF(r.center().x(), s.bottom()),
                       QPointF(r.center().x(), r.bottom() - r.height() * 0.12));
            // The base spans the middle 40% of r's width.
            p.drawLine(QPointF(r.left() + r.width() * 0.3, r.bottom() - r.height() * 0.12),
                       QPointF(r.right() - r.width() * 0.3, r.bottom() - r.height() * 0.12));
            break;
        }
        case ButtonGlyph::Transfer: {  // two arrows, out and back
            // The upper arrow points right and the lower one left; both span 76% of the width and
            // have 8 by 6 pixel heads.
            const qreal y1 = r.top() + r.height() * 0.35, y2 = r.top() + r.height() * 0.65;
            const qreal l = r.left() + r.width() * 0.12, rr = r.right() - r.width() * 0.12;
            p.drawLine(QPointF(l, y1), QPointF(rr, y1));
            p.drawLine(QPointF(rr, y1), QPointF(rr - 8, y1 - 6));
            p.drawLine(QPointF(rr, y1), QPointF(rr - 8, y1 + 6));
            p.drawLine(QPointF(l, y2), QPointF(rr, y2));
            p.drawLine(QPointF(l, y2), QPointF(l + 8, y2 - 6));
            p.drawLine(QPointF(l, y2), QPointF(l + 8, y2 + 6));
            break;
        }
        case ButtonGlyph::Exit: {  // a door with an arrow
            // The door takes the left part of r, from 15% to 55% of its width.
            QRectF d = r.adjusted(r.width() * 0.15, r.height() * 0.1, -r.width() * 0.45,
                                  -r.height() * 0.1);
            p.drawRect(d);
            const qreal y = r.center().y();
            // The arrow starts at the door's middle and ends 10% from r's right edge, with a 7 by
            // 6 pixel head.
            p.drawLine(QPointF(d.center().x(), y), QPointF(r.right() - r.width() * 0.1, y));
            p.drawLine(QPointF(r.right() - r.width() * 0.1, y),
                       QPointF(r.right() - r.width() * 0.1 - 7, y - 6));
            p.drawLine(QPointF(r.right() - r.width() * 0.1, y),
                       QPointF(r.right() - r.width() * 0.1 - 7, y + 6));
            break;
        }
    }
}

}  // namespace

QFont KoreanFont(int pixelSize) {
    QFont font;
    // When the family is missing, the default family of a plain QFont stays in place.
    if (QFontDatabase::hasFamily(QStringLiteral("NanumGothic")))
        font.setFamily(QStringLiteral("NanumGothic"));
    font.setPixelSize(pixelSize);
    return font;
}

QPixmap AppIconPixmap(int size) {
    // A new QPixmap has undefined contents, so it is filled transparent before the rounded corners
    // are drawn.
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(kBrand);
    p.setPen(Qt::NoPen);
    // The corner radius is 20% of the side, so 3.2 for 16 and 9.6 for 48.
    p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.2, size * 0.2);
    // The line width is size/12 but never below 1: 16 gives 1.33 and 48 gives 4.
    p.setPen(QPen(Qt::white, qMax(1.0, size / 12.0)));
    // A house under a roof: the apartment complex.
    QPainterPath roof;
    // The roof peak sits at 20% of the height and the eaves at half height; the body below is 40%
    // wide and 30% tall.
    roof.moveTo(size * 0.2, size * 0.5);
    roof.lineTo(size * 0.5, size * 0.2);
    roof.lineTo(size * 0.8, size * 0.5);
    p.drawPath(roof);
    p.drawRect(QRectF(size * 0.3, size * 0.5, size * 0.4, size * 0.3));
    return pm;
}

QIcon AppIcon() {
    QIcon icon;
    // Three sizes are added so the platform can pick the closest one for each place the icon
    // appears.
    for (int s : {16, 32, 48})
        icon.addPixmap(AppIconPixmap(s));
    return icon;
}

QPixmap BackgroundPicture(QSize size) {
    // No transparent fill is needed, because the gradient covers the whole rectangle.
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(232, 242, 250));
    g.setColorAt(1, QColor(190, 214, 236));
    p.fillRect(pm.rect(), g);
    // A row of buildings along the bottom.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 180, 210));
    const int w = size.width(), h = size.height();
    for (int i = 0; i < 6; ++i) {
        // Integer arithmetic: for 480 by 360, buildings are 60 wide in 80-pixel slots starting at
        // 10, with heights 72, 102 and 132 repeating.
        const int bw = w / 8, bh = h / 5 + (i % 3) * h / 12;
        p.drawRect(i * (w / 6) + w / 48, h - bh, bw, bh);
    }
    // The font is h/16 pixels but at least 14, so 360 high gives 22.
    QFont f = KoreanFont(qMax(14, h / 16));
    f.setBold(true);
    p.setFont(f);
    p.setPen(kBrand);
    // The title is wrapped inside a block 20 pixels in from the top-left, w-40 wide and h/4 tall.
    p.drawText(QRect(20, 20, w - 40, h / 4), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("누리은행 아파트뱅킹"));
    return pm;
}

QPixmap ButtonPicture(ButtonGlyph glyph, const QString& caption, bool hot, QSize size) {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1-pixel inset keeps the hot face's 2-pixel frame from being clipped at the pixmap edge.
    const QRectF plate = QRectF(pm.rect()).adjusted(1, 1, -1, -1);
    p.setBrush(hot ? kBrandLight : kBrand);
    p.setPen(hot ? QPen(QColor(255, 210, 0), 2) : Qt::NoPen);
    p.drawRoundedRect(plate, 8, 8);
    // The glyph square is the smaller of 60% of the plate height and 35% of its width: a 198 by 58
    // plate gives min(34.8, 69.3) = 34.8.
    const qreal glyphSide = qMin(plate.height() * 0.6, plate.width() * 0.35);
    DrawGlyph(p, glyph,
              QRectF(plate.left() + 8, plate.center().y() - glyphSide / 2, glyphSide, glyphSide),
              Qt::white);
    p.setPen(Qt::white);
    QFont f = KoreanFont(14);
    f.setBold(true);
    p.setFont(f);
    // The caption starts 6 pixels right of the glyph (8 + glyphSide + 6) and keeps a 6-pixel right
    // margin.
    p.drawText(plate.adjusted(glyphSide + 14, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, caption);
    return pm;
}

QIcon ToolIcon(ToolPicture picture) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kBrand, 2));
    // Every icon is drawn in 32-pixel coordinates with a 2-pixel brand pen.
    switch (picture) {
        case ToolPicture::Open:  // a folder
            p.setBrush(QColor(250, 210, 100));
            p.drawRect(4, 10, 24, 16);
            p.drawRect(4, 7, 10, 4);
            break;
        case ToolPicture::Font:
            p.setFont(KoreanFont(22));
            p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("가"));
            break;
        case ToolPicture::PrintSetup:
        // PrintSetup falls through to the printer drawing and then adds a filled dot at the top
        // right.
        case ToolPicture::Print:  // a printer; the set-up one with a gear dot
            p.setBrush(Qt::white);
            p.drawRect(9, 4, 14, 9);
            p.setBrush(QColor(200, 200, 200));
            p.drawRect(4, 13, 24, 11);
            p.setBrush(Qt::white);
            p.drawRect(9, 20, 14, 8);
            if (picture == ToolPicture::PrintSetup) {
                p.setBrush(kBrand);
                p.drawEllipse(QPointF(25, 8), 4, 4);
            }
            break;
        case ToolPicture::Save:  // a disk
            p.setBrush(QColor(120, 150, 200));
            p.drawRect(5, 5, 22, 22);
            p.setBrush(Qt::white);
            p.drawRect(10, 5, 12, 8);
            break;
        case ToolPicture::Exit:
            // The exit icon reuses the door glyph in brand colour, with a 2-pixel margin.
            DrawGlyph(p, ButtonGlyph::Exit, QRectF(2, 2, 28, 28), kBrand);
            break;
    }
    return QIcon(pm);
}

}  // namespace wardbank
