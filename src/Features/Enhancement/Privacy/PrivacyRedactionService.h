#pragma once

#include "Core/Services/FileExportService.h"
#include "Features/Enhancement/Privacy/RedactionCandidate.h"
#include "Platform/Vision/TextRecognizer.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>

// What finds the three kinds of sensitive area in an upright picture. Boxes are normalised 0…1
// with the origin at the top left. The text reader throws TextRecognitionUnavailable when it has
// no language data, and TextRecognitionFailed when it fails on the picture.
struct RedactionDetectors {
    std::function<QList<RecognizedTextLine>(const QImage&)> textLines;
    std::function<QList<QRectF>(const QImage&)> faces;
    std::function<QList<QRectF>(const QImage&)> codes;

    // Tesseract (fast, Simplified Chinese and English), the OpenCV face detector and ZXing over
    // every symbology.
    static RedactionDetectors standard();
};

// What detection found.
struct RedactionDetection {
    QList<RedactionCandidate> candidates; // text lines first, then faces, then codes; none confirmed
    bool textSearched = true;             // false when no text could be read for lack of language data
};

// Finds faces, codes and text lines that hold a phone, identity, card number, e-mail address or
// money amount in a picture, covers chosen boxes with a mosaic, a blur or black bars, and writes
// the covered picture as a new JPEG "redacted-<UUID>.jpg" (quality 94, no metadata of the input)
// into the output folder. Safe on any thread.
class PrivacyRedactionService {
public:
    inline static const QString outputWord = QStringLiteral("redacted");
    static constexpr int jpegQuality = 94;
    static constexpr double mosaicBlock = 14; // picture pixels
    static constexpr double blurSigma = 18;   // picture pixels

    explicit PrivacyRedactionService(FileExportService exporter);

    // A mobile number, an identity number, an e-mail address, a card number or a money amount,
    // anywhere in a line (SensitiveTextMatcher).
    static bool isSensitive(const QString& line);

    // The candidates of an upright picture.
    static RedactionDetection detect(const QImage& image, const RedactionDetectors& detectors);
    // The same for a file, read upright. Throws ProcessingError::unreadableFile(path) (or
    // imageTooLarge) when it is no readable picture, and what the text reader throws when it fails.
    static RedactionDetection detectFile(const QString& path, const RedactionDetectors& detectors);

    // A normalised box in the pixels of a picture of `size`: widened to whole pixels, then cut
    // to the picture (empty when nothing of it lies on the picture).
    static QRect pixelRect(const QRectF& box, const QSize& size);
    // The covering of `area` (pixels of `source`, inside it) in the style: its own pixels
    // pixelated in blocks of 14, blurred with their edges replicated, or black; opaque wherever
    // the source is. Null when it cannot be made (no memory).
    static QImage coveredPatch(const QImage& source, const QRect& area, RedactionStyle style);
    // The picture with every given box covered, whether confirmed or not; each covering samples
    // the picture as it was, so overlapping boxes never cover a covering. A box that cannot be
    // covered otherwise is filled black. Never fails.
    static QImage render(QImage image, const QList<RedactionCandidate>& candidates, RedactionStyle style);
    // The same coverings made at full size from `full` and drawn scaled onto `display`, a smaller
    // copy of it, so the preview shows the blocks and the blur the export writes.
    static QImage renderPreview(const QImage& display, const QImage& full, const QList<RedactionCandidate>& candidates,
                                RedactionStyle style);

    // Covers the confirmed boxes of the file's upright picture and writes the JPEG. Throws
    // ProcessingError::noInput when no box is confirmed (before reading), unreadableFile (or
    // imageTooLarge) for a file that is no readable picture, unableToWrite when the JPEG cannot be
    // made or written; nothing is left behind then.
    QString exportFile(const QString& path, const QList<RedactionCandidate>& candidates, RedactionStyle style) const;

private:
    FileExportService m_exporter;
};
