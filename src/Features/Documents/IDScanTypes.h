#pragma once

#include "Core/Models/RawValue.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The scan tool's modes: ordinary pages, or both sides of an identity card.
enum class IDScanMode { document, idDocument };

// A side of a card; the value is the side's index in IDDocumentScanSelection's arrays.
enum class IDDocumentSide { front = 0, back = 1 };

// What the two sides of a card become (IDDocumentScanService).
enum class IDScanOutput { image, onePagePDF, twoPagePDF };

namespace IDScanModes {
// document, idDocument.
const QList<IDScanMode>& allCases();
// "document", "idDocument"; also the mode's id.
QString rawValue(IDScanMode mode);
// Exactly one of the raw values (case-sensitive), else none.
std::optional<IDScanMode> fromRawValue(QStringView raw);
} // namespace IDScanModes

struct IDScanOutputs : EnumRawValues<IDScanOutputs, IDScanOutput> {
    static constexpr EnumText<IDScanOutput> rawValues[] = {
        {IDScanOutput::image, u"image"},
        {IDScanOutput::onePagePDF, u"onePagePDF"},
        {IDScanOutput::twoPagePDF, u"twoPagePDF"},
    };
    // image, onePagePDF, twoPagePDF.
    // "image", "onePagePDF", "twoPagePDF"; also the output's id.
    // Exactly one of the raw values (case-sensitive), else none.
};

// The card images of the scan tool's ID mode. The per-side arrays are indexed by IDDocumentSide
// and always hold two entries; a null image is a side not given yet.
struct IDDocumentScanSelection {
    std::array<QImage, 2> selectedImages;
    std::array<QImage, 2> originalImages;
    std::array<bool, 2> croppedFlags{false, false};
    // Card images received beyond the two sides, in the order received.
    QList<QImage> candidateImages;

    // Replaces the side's card image, photo and cropped flag together; the other side and the
    // candidates stay.
    void assign(IDDocumentSide side, const QImage& cardImage, const QImage& originalImage, bool isCropped);
};
