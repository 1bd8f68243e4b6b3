#pragma once

#include "Platform/Vision/BarcodeReader.h"

#include <QImage>
#include <QList>

// Reads the Data Matrix codes a photo shows with libdmtx, which follows a symbol's solid "L"
// edges and so finds codes that are small, tilted, blurred or in grain that a binarizing reader
// loses. Its search is bounded in time (0.2 s a megapixel, at least 0.1 s and at most 2.5 s).
// A plain function set: safe on any thread, never throws.
namespace DataMatrixReader {

// `gray` in Format_Grayscale8 (anything else reads nothing). Each code once, in the order found,
// its box in the picture's pixels.
QList<BarcodeReader::Reading> read(const QImage& gray);

} // namespace DataMatrixReader
