#pragma once
#include <QImage>
#include <QRect>

class QPagedPaintDevice;

namespace hanko {

// The print resolution the printer and the proof are set to.
constexpr int kPrintDpi = 600;

// Where the impression stands on the page, in dots of a device of dpi dots
// per inch: its true size (S / 20 mm square, imgsize = Round(S x dpi / 25.4 x
// 0.05)) at 20 mm from the page's top-left corner (472 dots at 600 dpi).
QRect impressionPlacement(int S, int dpi);

// Paints the impression (S x S, margin and all) on one page of the device at its true
// size, smoothly scaled, measured from the corner of the paper whatever
// margins the device keeps. The device's resolution decides the dots; set it
// to kPrintDpi first. Throws HankoError when the device cannot be painted on
// (a printer that is gone, a PDF file that cannot be written).
void paintImpressionPage(QPagedPaintDevice &device, const QImage &impression);

} // namespace hanko
