/*
 * Converts scan modes to and from their text, with one shared list of modes driving the reverse
 * lookup, and stores a card side's picture, photo and cropped flag under the same index.
 */
#include "Features/Documents/IDScanTypes.h"

namespace IDScanModes {

const QList<IDScanMode>& allCases()
{
    static const QList<IDScanMode> cases{IDScanMode::document, IDScanMode::idDocument};
    return cases;
}

QString rawValue(IDScanMode mode)
{
    // Any value other than idDocument reads as "document".
    return mode == IDScanMode::idDocument ? QStringLiteral("idDocument") : QStringLiteral("document");
}

std::optional<IDScanMode> fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), rawValue, raw);
}

} // namespace IDScanModes

void IDDocumentScanSelection::assign(IDDocumentSide side, const QImage& cardImage, const QImage& originalImage,
                                     bool isCropped)
{
    const auto index = static_cast<std::size_t>(side);
    selectedImages[index] = cardImage;
    originalImages[index] = originalImage;
    croppedFlags[index] = isCropped;
}
