/*
 * Builds the page values of a scan and derives a turned page as a new value, leaving the source
 * page as it was.
 */
#include "Features/Documents/Scanner/ScannedDocumentPage.h"

#include "Features/Documents/Scanner/DocumentPerspectiveTransformer.h"

ScannedDocumentPage::ScannedDocumentPage(const QImage& image)
    : id(QUuid::createUuid()), rawImage(image), quad(DocumentQuad::fullImage()), processedImage(image)
{
}

ScannedDocumentPage::ScannedDocumentPage(const QUuid& id, const QImage& rawImage, const DocumentQuad& quad,
                                         DocumentFilterMode filterMode, const QImage& processedImage)
    : id(id), rawImage(rawImage), quad(quad), filterMode(filterMode), processedImage(processedImage)
{
}

ScannedDocumentPage ScannedDocumentPage::rotatedClockwise() const
{
    // The outline is given within rawImage, so the two must turn together. processedImage is
    // turned directly, which saves straightening and filtering it again.
    return ScannedDocumentPage(id, DocumentPerspectiveTransformer::rotateClockwise(rawImage), quad.rotatedClockwise(),
                               filterMode, DocumentPerspectiveTransformer::rotateClockwise(processedImage));
}
