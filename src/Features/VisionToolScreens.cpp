// The screens of the vision family: OpenCV, Tesseract, ZXing, libdmtx and the camera. Built into
// libtolvane_vision_ui.so, which ToolLibrary loads the first time one of them opens.
#include "Features/ToolScreens.h"

#include "Features/Conversion/LocalTransfer/LocalTransferView.h"
#include "Features/Enhancement/Background/BackgroundRemovalView.h"
#include "Features/Enhancement/Background/BackgroundReplacementView.h"
#include "Features/Conversion/QRCode/BarcodeGeneratorView.h"
#include "Features/Conversion/QRCode/QRCodeView.h"
#include "Features/Documents/ScanAndOCRToolView.h"
#include "Features/Documents/Scanner/DocumentScanCorrectionView.h"
#include "Features/Enhancement/Annotation/ImageAnnotationView.h"
#include "Features/Enhancement/ImageEnhancementView.h"
#include "Features/Enhancement/ImageResizeView.h"
#include "Features/Enhancement/Privacy/ImageWatermarkPrivacyView.h"
#include "Features/Enhancement/Privacy/PrivacyRedactionView.h"
#include "Features/Enhancement/SmartErase/SmartEraseView.h"

#include <QLoggingCategory>
#include <QWidget>

namespace {
// A logging rule for "tolvane.tool-screens*" covers this category together with the common
// library's; the full name selects this one alone.
Q_LOGGING_CATEGORY(lcVisionScreens, "tolvane.tool-screens.vision")
} // namespace

// Each id here must also stand under F::Vision in ToolDestinationRouter::family: if "qr-code" were
// moved to Photos there but left in this list, registration would report it and its screen would
// become the placeholder. Only "privacy-redaction" and "image-annotation" read the handed files.
// They use value(0), which gives a default PickedFile for an empty list where an index would be
// out of range, so the same builder serves opening with and without a file.
const QList<ToolDestinationRouter::Screen>& ToolScreens::visionScreens()
{
    using In = const HandedFiles&;
    // clang-format off
    static const QList<ToolDestinationRouter::Screen> list{
        {QStringLiteral("scan-ocr"), [](In, QWidget* p) -> QWidget* { return new ScanAndOCRToolView(nullptr, p); }},
        {QStringLiteral("scan-correct"), [](In, QWidget* p) -> QWidget* { return new DocumentScanCorrectionView(nullptr, p); }},
        {QStringLiteral("image-enhance"), [](In, QWidget* p) -> QWidget* { return new ImageEnhancementView(nullptr, p); }},
        {QStringLiteral("image-resize"), [](In, QWidget* p) -> QWidget* { return new ImageResizeView(nullptr, p); }},
        {QStringLiteral("image-watermark-privacy"), [](In, QWidget* p) -> QWidget* { return new ImageWatermarkPrivacyView(nullptr, p); }},
        {QStringLiteral("privacy-redaction"), [](In in, QWidget* p) -> QWidget* { return new PrivacyRedactionView(in.files.value(0).path, p); }},
        {QStringLiteral("image-annotation"), [](In in, QWidget* p) -> QWidget* { return new ImageAnnotationView(in.files.value(0).path, p); }},
        {QStringLiteral("smart-erase"), [](In, QWidget* p) -> QWidget* { return new SmartEraseView(nullptr, p); }},
        {QStringLiteral("image-background-removal"), [](In, QWidget* p) -> QWidget* { return new BackgroundRemovalView(nullptr, p); }},
        {QStringLiteral("background-replacement"), [](In, QWidget* p) -> QWidget* { return new BackgroundReplacementView(std::nullopt, p); }},
        {QStringLiteral("qr-code"), [](In, QWidget* p) -> QWidget* { return new QRCodeView(p); }},
        {QStringLiteral("barcode-generator"), [](In, QWidget* p) -> QWidget* { return new BarcodeGeneratorView(p); }},
        {QStringLiteral("local-transfer"), [](In, QWidget* p) -> QWidget* { return new LocalTransferView(p); }},
    };
    // clang-format on
    return list;
}

// Exported under its plain C name so that it can be found by name once the library is loaded.
extern "C" Q_DECL_EXPORT void tolvane_vision_screens_install(bool programSetUp)
{
    // The range is evaluated once, so the whole list is registered before the first problem is
    // logged; an empty result logs nothing.
    for (const QString& problem :
         ToolDestinationRouter::registerScreens(ToolLibrary::Family::Vision, ToolScreens::visionScreens()))
        qCWarning(lcVisionScreens) << "screen registration:" << problem;
    // This family sets up nothing beyond its screens; the parameter keeps the signature equal to
    // tolvane_tool_library_install.
    Q_UNUSED(programSetUp);
}
