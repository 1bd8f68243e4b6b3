#pragma once

#include <QString>
#include <QStringList>

class QImage;

// What one photo shows for the two cleanup scenes that can only be found by looking at the pixels.
struct PhotoSceneSignals {
    // A barcode of any symbology was read, not only a QR code.
    bool hasQRCode = false;
    // The recognised text contains one of the document keywords.
    bool hasDocumentText = false;
};

// Barcode reading (ZXing) and fast text recognition (TesseractTextRecognizer: Simplified Chinese and
// English, no dictionary correction) on one analysis thumbnail. Every function may be called from any
// number of threads at once: each thread keeps its own text engine, made on first use and reused.
namespace PhotoSceneSignalDetector {

// Both signals of one image. A null image, or a barcode or text analysis that fails, gives neither
// signal. When the text engine cannot be set up (language data missing) the text signal is false and a
// warning is logged once; barcodes are still read.
PhotoSceneSignals detect(const QImage& image);

// Only what one scene needs: the QR-code scene reads no text and the document scene no
// barcodes (text recognition is by far the slower of the two). The signal not asked for is false.
enum class Wanted { barcode, documentText };
PhotoSceneSignals detect(const QImage& image, Wanted wanted);

// The recognised text lines in reading order (no space between two Han characters), joined with one
// space and lower-cased: the text the keyword test reads. Empty when nothing was recognised or recognition is
// unavailable or failed.
QString recognizedText(const QImage& image);

// "发票", "快递", "运单", "取件", "身份证", "收据", "订单", "invoice", "receipt", "tracking", "identity",
// in the order they are tried.
const QStringList& documentKeywords();

// Plain substring containment of any keyword in already lower-cased text.
bool containsDocumentKeyword(const QString& loweredText);

} // namespace PhotoSceneSignalDetector
