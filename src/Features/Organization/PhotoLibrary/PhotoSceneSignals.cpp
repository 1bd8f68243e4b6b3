/*
 * Turns one photo into two yes/no signals: a barcode can be read in it, or its recognised text
 * holds a document keyword. The public functions that take an image answer a null one at once, and
 * otherwise render it through VisionImage::paperGray, so that both readers work on the same gray
 * picture. Recognised lines are joined and lower-cased before the keyword search. A reader that
 * fails yields absent signals or empty text instead of an error value.
 */
#include "Features/Organization/PhotoLibrary/PhotoSceneSignals.h"

#include "Core/Localization/AppLocalization.h"
#include "Platform/Vision/BarcodeReader.h"
#include "Platform/Vision/TesseractTextRecognizer.h"
#include "Platform/Vision/VisionImage.h"

#include <QDebug>
#include <QImage>

#include <exception>
#include <optional>

namespace PhotoSceneSignalDetector {

namespace {

// Whether any barcode of any symbology is in the image; absent when reading failed. The
// photo scene and the QR tool share one reader, so faint and inverted codes count here too.
std::optional<bool> readsBarcode(const QImage& gray)
{
    const std::optional<QList<BarcodeReader::Reading>> found =
        BarcodeReader::readGray(gray, BarcodeReader::Symbologies::any);
    if (!found)
        return std::nullopt;
    return !found->isEmpty();
}

// Unavailable is kept apart from Failed because detect(image) treats them differently: without a
// text engine the barcode result still counts, while a failed recognition discards both signals.
enum class TextOutcome { Read, Unavailable, Failed };

struct TextReading {
    TextOutcome outcome = TextOutcome::Failed;
    QString loweredText;
};

// Fast recognition, Simplified Chinese and English, without dictionary correction: what the
// recogniser sees is enough to find a keyword, and sooner.
TextReading readText(const QImage& gray)
{
    TextRecognitionRequest request;
    request.level = TextRecognitionRequest::Level::fast;
    request.languages = {QStringLiteral("zh-Hans"), QStringLiteral("en-US")};
    try {
        QStringList lines;
        for (const RecognizedTextLine& line : TesseractTextRecognizer::shared().recognize(gray, request))
            lines.append(line.text);
        return {TextOutcome::Read, lines.join(QLatin1Char(' ')).toLower()};
    } catch (const TextRecognitionUnavailable&) {
        // The recogniser has logged it once.
        return {TextOutcome::Unavailable, {}};
    } catch (const std::exception& error) {
        qWarning() << "Text recognition failed:" << error.what();
    }
    // Reached only after a logged failure: the default reading carries Failed and an empty text.
    return {};
}

} // namespace

PhotoSceneSignals detect(const QImage& image)
{
    if (image.isNull())
        return {};
    const QImage gray = VisionImage::paperGray(image);
    const std::optional<bool> barcode = readsBarcode(gray);
    // An absent value means that reading failed, whereas false means that no barcode was found.
    // Only the failure ends the analysis here, before the slower text recognition.
    if (!barcode)
        return {};
    const TextReading text = readText(gray);
    if (text.outcome == TextOutcome::Failed)
        return {};
    return {*barcode, text.outcome == TextOutcome::Read && containsDocumentKeyword(text.loweredText)};
}

PhotoSceneSignals detect(const QImage& image, Wanted wanted)
{
    if (image.isNull())
        return {};
    const QImage gray = VisionImage::paperGray(image);
    // This overload has no combined failure: a barcode read that fails simply counts as no
    // barcode.
    if (wanted == Wanted::barcode)
        return {readsBarcode(gray).value_or(false), false};
    const TextReading text = readText(gray);
    return {false, text.outcome == TextOutcome::Read && containsDocumentKeyword(text.loweredText)};
}

QString recognizedText(const QImage& image)
{
    if (image.isNull())
        return {};
    return readText(VisionImage::paperGray(image)).loweredText;
}

const QStringList& documentKeywords()
{
    static const QStringList keywords = {
        L10N_VERBATIM("发票"),     L10N_VERBATIM("快递"),      L10N_VERBATIM("运单"),      L10N_VERBATIM("取件"),
        L10N_VERBATIM("身份证"),   L10N_VERBATIM("收据"),      L10N_VERBATIM("订单"),      QStringLiteral("invoice"),
        QStringLiteral("receipt"), QStringLiteral("tracking"), QStringLiteral("identity"),
    };
    return keywords;
}

bool containsDocumentKeyword(const QString& loweredText)
{
    // Keywords match inside longer words too: "invoices 2024" is found through "invoice". The
    // comparison is case-sensitive, so "Invoice" would not match, and a keyword added to the list
    // must be lower case.
    for (const QString& keyword : documentKeywords()) {
        if (loweredText.contains(keyword))
            return true;
    }
    return false;
}

} // namespace PhotoSceneSignalDetector
