#pragma once

#include "Features/Documents/Scanner/DocumentFilterMode.h"
#include "Features/Documents/Scanner/DocumentQuad.h"

#include <QImage>
#include <QUuid>

// One page of a scan: the photo, the document's outline in it, the chosen filter and the page as
// shown and exported. Copies share their images (QImage is implicitly shared and never changed
// in place here).
struct ScannedDocumentPage {
    // Identity in lists; kept by every transformation.
    QUuid id;
    // The imported photo, upright (pictures are decoded upright, ImageFileRenderer::normalizedImage).
    QImage rawImage;
    // The document's outline within rawImage.
    DocumentQuad quad;
    DocumentFilterMode filterMode = DocumentFilterMode::original;
    // Straightened and filtered, or rawImage while nothing was applied.
    QImage processedImage;

    // A new page of an upright picture: a fresh id, the whole picture as outline, no filter.
    explicit ScannedDocumentPage(const QImage& image);
    ScannedDocumentPage(const QUuid& id, const QImage& rawImage, const DocumentQuad& quad,
                        DocumentFilterMode filterMode, const QImage& processedImage);

    // The page turned a quarter clockwise: same id and filter, both images turned with
    // DocumentPerspectiveTransformer::rotateClockwise (an image that cannot be turned stays as it
    // was) and the outline moved with them (DocumentQuad::rotatedClockwise).
    ScannedDocumentPage rotatedClockwise() const;
};
