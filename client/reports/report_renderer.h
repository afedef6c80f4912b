#pragma once
// Paints a report model on any paged device: a printer, the preview's printer or a PDF
// writer. Millimetres become device pixels through the device's resolution.

class QPagedPaintDevice;

namespace wardbank {

struct TReport;

// False when the device could not be painted on.
bool PaintReport(const TReport& report, QPagedPaintDevice& device);

}  // namespace wardbank
