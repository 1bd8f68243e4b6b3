#include "Features/ToolScreens.h"

#include "Features/ToolDestinationRouter.h"
#include "Features/Conversion/ArchiveView.h"
#include "Features/Conversion/BatchRenameView.h"
#include "Features/Conversion/FileHashView.h"
#include "Features/Conversion/FileSplitterMergerView.h"
#include "Features/Conversion/ImageCompressionView.h"
#include "Features/Conversion/ImageFormatConversionView.h"
#include "Features/Conversion/LocalTransfer/LocalTransferView.h"
#include "Features/Conversion/QRCode/BarcodeGeneratorView.h"
#include "Features/Conversion/QRCode/QRCodeView.h"
#include "Features/Conversion/TextDiff/TextDiffView.h"
#include "Features/Conversion/TextEncoding/TextEncodingConverterView.h"
#include "Features/Conversion/VideoToAudioView.h"
#include "Features/Enhancement/Annotation/ImageAnnotationView.h"
#include "Features/Enhancement/Background/BackgroundRemovalView.h"
#include "Features/Enhancement/Background/BackgroundReplacementView.h"
#include "Features/Enhancement/Composition/AppIconGeneratorView.h"
#include "Features/Enhancement/Composition/CollageView.h"
#include "Features/Enhancement/Composition/GridSliceView.h"
#include "Features/Enhancement/Composition/LongImageView.h"
#include "Features/Enhancement/ImageEnhancementView.h"
#include "Features/Enhancement/ImageResizeView.h"
#include "Features/Enhancement/LivePhotoToolView.h"
#include "Features/Enhancement/Privacy/ImageWatermarkPrivacyView.h"
#include "Features/Enhancement/Privacy/PrivacyRedactionView.h"
#include "Features/Enhancement/SmartErase/SmartEraseView.h"
#include "Features/Documents/ImageToPDFView.h"
#include "Features/Documents/PDFSignatureWatermarkView.h"
#include "Features/Documents/PDFPageOrganizerView.h"
#include "Features/Documents/PDFCompressionView.h"
#include "Features/Documents/PDFMergeSplitView.h"
#include "Features/Documents/PDFPasswordView.h"
#include "Features/Documents/ScanAndOCRToolView.h"
#include "Features/Documents/Scanner/DocumentScanCorrectionView.h"
#include "Features/Enhancement/VideoSlimmingView.h"
#include "Features/Enhancement/VideoToGIFView.h"
#include "Features/Home/AppSettingsView.h"
#include "Features/Organization/DiskTools/DiskDuplicateFinderView.h"
#include "Features/Organization/DiskTools/LargeFileDiscoveryView.h"
#include "Features/Organization/AppUninstaller/AppUninstallerView.h"
#include "Features/Organization/JunkCleaner/JunkCleanerView.h"
#include "Features/Organization/PhotoLibrary/BlurPhotoReviewView.h"
#include "Features/Organization/PhotoLibrary/BurstPhotoReviewView.h"
#include "Features/Organization/PhotoLibrary/HighResolutionPhotoView.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryOverviewView.h"
#include "Features/Organization/PhotoLibrary/ScreenshotReviewView.h"
#include "Features/Organization/PhotoLibrary/SimilarPhotoReviewView.h"
#include "Features/Organization/StartupItems/StartupItemsView.h"
#include "Features/Organization/SystemTweaks/SystemTweaksView.h"
#include "Features/Organization/SystemMonitor/SystemMonitorView.h"
#include "Features/Home/RecentItemsView.h"

#include "Features/Documents/PDFService.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryAccessDialog.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryRecentlyDeletedView.h"
#include "Platform/Modules/ToolLibrary.h"
#include "Platform/PhotoLibrary/FolderPhotoLibrary.h"
#include "Platform/PhotoLibrary/PhotoLibraryRecentlyDeletedExpiry.h"
#include "Platform/PhotoLibrary/PhotosRedirect.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QWidget>

namespace {
Q_LOGGING_CATEGORY(lcToolScreens, "tolvane.tool-screens")
} // namespace

const QList<ToolDestinationRouter::Screen>& ToolScreens::screens()
{
    // One builder per row of the tools' table (ToolDescriptors), in its order; registration
    // checks the two against each other.
    using In = const HandedFiles&;
    // clang-format off
    static const QList<ToolDestinationRouter::Screen> list{
        {QStringLiteral("image-to-pdf"), [](In in, QWidget* p) -> QWidget* { return new ImageToPDFView(in.files, p, in.owner); }},
        {QStringLiteral("pdf-merge-split"), [](In, QWidget* p) -> QWidget* { return new PDFMergeSplitView(nullptr, p); }},
        {QStringLiteral("pdf-compress"), [](In, QWidget* p) -> QWidget* { return new PDFCompressionView(nullptr, p); }},
        {QStringLiteral("pdf-page-organizer"), [](In, QWidget* p) -> QWidget* { return new PDFPageOrganizerView(nullptr, p); }},
        {QStringLiteral("pdf-signature-watermark"), [](In, QWidget* p) -> QWidget* { return new PDFSignatureWatermarkView(p); }},
        {QStringLiteral("pdf-password"), [](In, QWidget* p) -> QWidget* { return new PDFPasswordView(nullptr, p); }},
        {QStringLiteral("scan-ocr"), [](In, QWidget* p) -> QWidget* { return new ScanAndOCRToolView(nullptr, p); }},
        {QStringLiteral("scan-correct"), [](In, QWidget* p) -> QWidget* { return new DocumentScanCorrectionView(nullptr, p); }},
        {QStringLiteral("image-enhance"), [](In, QWidget* p) -> QWidget* { return new ImageEnhancementView(nullptr, p); }},
        {QStringLiteral("image-resize"), [](In, QWidget* p) -> QWidget* { return new ImageResizeView(nullptr, p); }},
        {QStringLiteral("photo-library-overview"), [](In, QWidget* p) -> QWidget* { return new PhotoLibraryOverviewView(p); }},
        {QStringLiteral("similar-photos"), [](In, QWidget* p) -> QWidget* { return new SimilarPhotoReviewView(p); }},
        {QStringLiteral("blur-photo-review"), [](In, QWidget* p) -> QWidget* { return new BlurPhotoReviewView(p); }},
        {QStringLiteral("burst-photo-review"), [](In, QWidget* p) -> QWidget* { return new BurstPhotoReviewView(p); }},
        {QStringLiteral("screenshot-review"), [](In, QWidget* p) -> QWidget* { return new ScreenshotReviewView(p); }},
        {QStringLiteral("high-resolution-photos"), [](In, QWidget* p) -> QWidget* { return new HighResolutionPhotoView(p); }},
        {QStringLiteral("image-compress"), [](In, QWidget* p) -> QWidget* { return new ImageCompressionView(nullptr, p); }},
        {QStringLiteral("image-format"), [](In, QWidget* p) -> QWidget* { return new ImageFormatConversionView(nullptr, p); }},
        {QStringLiteral("long-image"), [](In, QWidget* p) -> QWidget* { return new LongImageView(nullptr, p); }},
        {QStringLiteral("image-watermark-privacy"), [](In, QWidget* p) -> QWidget* { return new ImageWatermarkPrivacyView(nullptr, p); }},
        {QStringLiteral("qr-code"), [](In, QWidget* p) -> QWidget* { return new QRCodeView(p); }},
        {QStringLiteral("batch-rename"), [](In, QWidget* p) -> QWidget* { return new BatchRenameView(nullptr, p); }},
        {QStringLiteral("zip-tool"), [](In, QWidget* p) -> QWidget* { return new ArchiveView(nullptr, p); }},
        {QStringLiteral("large-file-discovery"), [](In, QWidget* p) -> QWidget* { return new LargeFileDiscoveryView(p); }},
        {QStringLiteral("image-background-removal"), [](In, QWidget* p) -> QWidget* { return new BackgroundRemovalView(nullptr, p); }},
        {QStringLiteral("background-replacement"), [](In, QWidget* p) -> QWidget* { return new BackgroundReplacementView(std::nullopt, p); }},
        {QStringLiteral("grid-slice"), [](In, QWidget* p) -> QWidget* { return new GridSliceView(nullptr, p); }},
        {QStringLiteral("privacy-redaction"), [](In in, QWidget* p) -> QWidget* { return new PrivacyRedactionView(in.files.value(0).path, p); }},
        {QStringLiteral("image-annotation"), [](In in, QWidget* p) -> QWidget* { return new ImageAnnotationView(in.files.value(0).path, p); }},
        {QStringLiteral("smart-erase"), [](In, QWidget* p) -> QWidget* { return new SmartEraseView(nullptr, p); }},
        {QStringLiteral("collage"), [](In, QWidget* p) -> QWidget* { return new CollageView(nullptr, p); }},
        {QStringLiteral("video-slimming"), [](In, QWidget* p) -> QWidget* { return new VideoSlimmingView(nullptr, p); }},
        {QStringLiteral("live-photo"), [](In, QWidget* p) -> QWidget* { return new LivePhotoToolView(nullptr, p); }},
        {QStringLiteral("file-hash"), [](In, QWidget* p) -> QWidget* { return new FileHashView(nullptr, p); }},
        {QStringLiteral("text-encoding"), [](In, QWidget* p) -> QWidget* { return new TextEncodingConverterView(p); }},
        {QStringLiteral("video-to-audio"), [](In, QWidget* p) -> QWidget* { return new VideoToAudioView(nullptr, p); }},
        {QStringLiteral("barcode-generator"), [](In, QWidget* p) -> QWidget* { return new BarcodeGeneratorView(p); }},
        {QStringLiteral("file-splitter-merger"), [](In, QWidget* p) -> QWidget* { return new FileSplitterMergerView(nullptr, p); }},
        {QStringLiteral("local-transfer"), [](In, QWidget* p) -> QWidget* { return new LocalTransferView(p); }},
        {QStringLiteral("video-to-gif"), [](In, QWidget* p) -> QWidget* { return new VideoToGIFView(nullptr, p); }},
        {QStringLiteral("mac-junk-cleaner"), [](In, QWidget* p) -> QWidget* { return new JunkCleanerView(p); }},
        {QStringLiteral("mac-system-monitor"), [](In, QWidget* p) -> QWidget* { return new SystemMonitorView(p); }},
        {QStringLiteral("mac-app-uninstaller"), [](In, QWidget* p) -> QWidget* { return new AppUninstallerView(nullptr, p); }},
        {QStringLiteral("mac-startup-items"), [](In, QWidget* p) -> QWidget* { return new StartupItemsView(nullptr, p); }},
        {QStringLiteral("mac-system-tweaks"), [](In, QWidget* p) -> QWidget* { return new SystemTweaksView(p); }},
        {QStringLiteral("disk-duplicate-finder"), [](In, QWidget* p) -> QWidget* { return new DiskDuplicateFinderView(p); }},
        {QStringLiteral("text-diff"), [](In, QWidget* p) -> QWidget* { return new TextDiffView(p); }},
        {QStringLiteral("app-icon-generator"), [](In, QWidget* p) -> QWidget* { return new AppIconGeneratorView(nullptr, p); }},
        {QStringLiteral("settings"), [](In, QWidget* p) -> QWidget* { return new AppSettingsView(p); }},
        {QStringLiteral("recent"), [](In, QWidget* p) -> QWidget* { return new RecentItemsView(p); }},
    };
    // clang-format on
    return list;
}

void ToolScreens::installProgramSetUp()
{
    // The photo library asks the user through the program's own dialog, and the screens'
    // "photos-redirect://" links open the library's Recently Deleted page.
    FolderPhotoLibrary::setAccessPrompt(&PhotoLibraryAccessDialog::present);
    PhotosRedirect::setPresenter(&PhotoLibraryRecentlyDeletedView::present);
    PhotosRedirect::install();
    // Image conversion writes PDFs through the PDF engine.
    PDFService::installImagePDFMaker();
    // Deleted items whose 30 days are over go now, and then once a day, for as long as the
    // program runs.
    auto* expiry = new PhotoLibraryRecentlyDeletedExpiry(QCoreApplication::instance());
    expiry->start();
}

extern "C" Q_DECL_EXPORT void tolvane_tool_library_install(bool programSetUp)
{
    // A row of the tools' table without a screen here shows the placeholder; the tests fail on it.
    for (const QString& problem : ToolDestinationRouter::registerScreens(ToolScreens::screens()))
        qCWarning(lcToolScreens) << "screen registration:" << problem;
    if (programSetUp)
        ToolScreens::installProgramSetUp();
}
