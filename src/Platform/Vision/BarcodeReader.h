#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

// Reads the codes a picture shows. One pass with the library's default (local) binarizer finds
// nearly every well-printed code; when it finds nothing, the picture is tried again with the
// global-histogram binarizer, then at half size smoothed (grain), then as a contrast-stretched
// copy (faint codes), then as an inverted copy of that (light modules on a dark ground),
// stopping at the first pass that reads anything. Linear codes are read one at a time, over the
// whole picture and then, in a large one, tile by tile, each box reaching across its code's
// bars. Reading any symbology adds the Data Matrix codes libdmtx finds that the passes did not
// (DataMatrixReader). A plain function set: safe on any thread, never throws, and never lets
// the library abort the process (see LinearCodeSearch).
namespace BarcodeReader {

enum class Symbologies { qrCode, any };

struct Reading {
    QByteArray bytes; // the payload exactly as encoded
    QString text;     // the reader's own text for those bytes
    QRectF box;       // where the code stands: the box around its corners, in the picture's pixels

    bool operator==(const Reading&) const = default;
};

// `image` in any format; transparent parts count as white paper. Duplicates are kept, in the
// reader's order. A reader that fails has found nothing.
QList<Reading> read(const QImage& image, Symbologies symbologies);

// The same for a picture already in Format_Grayscale8 (anything else reads nothing); absent
// when the reader failed (out of memory), for callers that tell that from finding nothing.
std::optional<QList<Reading>> readGray(const QImage& gray, Symbologies symbologies);

// A copy whose darkest and brightest hundredth are pushed to 0 and 255 and everything between
// spread linearly; the picture itself when it already spans the whole range or is flat.
QImage contrastStretched(const QImage& gray);

} // namespace BarcodeReader
