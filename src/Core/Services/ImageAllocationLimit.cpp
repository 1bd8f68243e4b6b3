// Qt's image allocation limit, set by the program at start: apart from the rest of the shared
// decoding (ImageFileRenderer.cpp), which needs the image libraries the window does not load.
#include "Core/Services/ImageFileRenderer.h"

#include <QImageReader>

void SharedImageProcessingContext::installImageAllocationLimit()
{
    // Four bytes a pixel, in whole mebibytes.
    constexpr qint64 maxDecodedBytes = maxDecodedPixels * 4;
    QImageReader::setAllocationLimit(int((maxDecodedBytes + 1024 * 1024 - 1) / (1024 * 1024)));
}
