#pragma once
// Paints a report model on any paged device: a printer, the preview's printer or a PDF
// writer. Millimetres become device pixels through the device's resolution.

#include <QFont>
#include <QString>

class QPagedPaintDevice;

namespace wardbank {

struct TReport;

// False when the device could not be painted on.
bool PaintReport(const TReport& report, QPagedPaintDevice& device);

// A text as it goes into a box `width` wide (in the units of the font's device): whole in its
// font when it fits, else whole in a smaller font down to three quarters of the size, else
// in that font cut with "…": on the left for a right-aligned text, so that an amount keeps its
// last digits and is plainly not whole, on the right for any other.
struct TFittedText {
    QFont font;
    QString text;
};
TFittedText FitTextToWidth(const QFont& font, const QString& text, double width, int align);

}  // namespace wardbank
