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
#include <QFileInfo>
#include <QWidget>

#include <functional>

namespace {

using Factory = std::function<QWidget*(QWidget*)>;

struct Row {
    QString id;
    Factory make;
};

// One row per id of ToolDestinationRouter::knownIds, in the same order.
const QList<Row>& table()
{
    // A row without a factory shows the placeholder until its screen is part of the program.
    static const QList<Row> rows{
        {QStringLiteral("image-to-pdf"), [](QWidget* p) -> QWidget* { return new ImageToPDFView(QList<PickedFile>{}, p); }},
        {QStringLiteral("pdf-merge-split"), [](QWidget* p) -> QWidget* { return new PDFMergeSplitView(p); }},
        {QStringLiteral("pdf-compress"), [](QWidget* p) -> QWidget* { return new PDFCompressionView(p); }},
        {QStringLiteral("pdf-page-organizer"), [](QWidget* p) -> QWidget* { return new PDFPageOrganizerView(p); }},
        {QStringLiteral("pdf-signature-watermark"), [](QWidget* p) -> QWidget* { return new PDFSignatureWatermarkView(p); }},
        {QStringLiteral("pdf-password"), [](QWidget* p) -> QWidget* { return new PDFPasswordView(p); }},
        {QStringLiteral("scan-ocr"), [](QWidget* p) -> QWidget* { return new ScanAndOCRToolView(p); }},
        {QStringLiteral("scan-correct"), [](QWidget* p) -> QWidget* { return new DocumentScanCorrectionView(p); }},
        {QStringLiteral("image-enhance"), [](QWidget* p) -> QWidget* { return new ImageEnhancementView(p); }},
        {QStringLiteral("image-resize"), [](QWidget* p) -> QWidget* { return new ImageResizeView(p); }},
        {QStringLiteral("photo-library-overview"), [](QWidget* p) -> QWidget* { return new PhotoLibraryOverviewView(p); }},
        {QStringLiteral("similar-photos"), [](QWidget* p) -> QWidget* { return new SimilarPhotoReviewView(p); }},
        {QStringLiteral("blur-photo-review"), [](QWidget* p) -> QWidget* { return new BlurPhotoReviewView(p); }},
        {QStringLiteral("burst-photo-review"), [](QWidget* p) -> QWidget* { return new BurstPhotoReviewView(p); }},
        {QStringLiteral("screenshot-review"), [](QWidget* p) -> QWidget* { return new ScreenshotReviewView(p); }},
        {QStringLiteral("high-resolution-photos"), [](QWidget* p) -> QWidget* { return new HighResolutionPhotoView(p); }},
        {QStringLiteral("image-compress"), [](QWidget* p) -> QWidget* { return new ImageCompressionView(p); }},
        {QStringLiteral("image-format"), [](QWidget* p) -> QWidget* { return new ImageFormatConversionView(p); }},
        {QStringLiteral("long-image"), [](QWidget* p) -> QWidget* { return new LongImageView(p); }},
        {QStringLiteral("image-watermark-privacy"), [](QWidget* p) -> QWidget* { return new ImageWatermarkPrivacyView(p); }},
        {QStringLiteral("qr-code"), [](QWidget* p) -> QWidget* { return new QRCodeView(p); }},
        {QStringLiteral("batch-rename"), [](QWidget* p) -> QWidget* { return new BatchRenameView(p); }},
        {QStringLiteral("zip-tool"), [](QWidget* p) -> QWidget* { return new ArchiveView(p); }},
        {QStringLiteral("large-file-discovery"), [](QWidget* p) -> QWidget* { return new LargeFileDiscoveryView(p); }},
        {QStringLiteral("image-background-removal"), [](QWidget* p) -> QWidget* { return new BackgroundRemovalView(p); }},
        {QStringLiteral("background-replacement"),
         [](QWidget* p) -> QWidget* { return new BackgroundReplacementView(std::nullopt, p); }},
        {QStringLiteral("grid-slice"), [](QWidget* p) -> QWidget* { return new GridSliceView(p); }},
        {QStringLiteral("privacy-redaction"), [](QWidget* p) -> QWidget* { return new PrivacyRedactionView(QString(), p); }},
        {QStringLiteral("image-annotation"), [](QWidget* p) -> QWidget* { return new ImageAnnotationView(QString(), p); }},
        {QStringLiteral("smart-erase"), [](QWidget* p) -> QWidget* { return new SmartEraseView(p); }},
        {QStringLiteral("collage"), [](QWidget* p) -> QWidget* { return new CollageView(p); }},
        {QStringLiteral("video-slimming"), [](QWidget* p) -> QWidget* { return new VideoSlimmingView(p); }},
        {QStringLiteral("live-photo"), [](QWidget* p) -> QWidget* { return new LivePhotoToolView(p); }},
        {QStringLiteral("file-hash"), [](QWidget* p) -> QWidget* { return new FileHashView(p); }},
        {QStringLiteral("text-encoding"), [](QWidget* p) -> QWidget* { return new TextEncodingConverterView(p); }},
        {QStringLiteral("video-to-audio"), [](QWidget* p) -> QWidget* { return new VideoToAudioView(p); }},
        {QStringLiteral("barcode-generator"), [](QWidget* p) -> QWidget* { return new BarcodeGeneratorView(p); }},
        {QStringLiteral("file-splitter-merger"), [](QWidget* p) -> QWidget* { return new FileSplitterMergerView(p); }},
        {QStringLiteral("local-transfer"), [](QWidget* p) -> QWidget* { return new LocalTransferView(p); }},
        {QStringLiteral("video-to-gif"), [](QWidget* p) -> QWidget* { return new VideoToGIFView(p); }},
        {QStringLiteral("mac-junk-cleaner"), [](QWidget* parent) -> QWidget* { return new JunkCleanerView(parent); }},
        {QStringLiteral("mac-system-monitor"), [](QWidget* parent) -> QWidget* { return new SystemMonitorView(parent); }},
        {QStringLiteral("mac-app-uninstaller"), [](QWidget* parent) -> QWidget* { return new AppUninstallerView(parent); }},
        {QStringLiteral("mac-startup-items"), [](QWidget* parent) -> QWidget* { return new StartupItemsView(parent); }},
        {QStringLiteral("mac-system-tweaks"), [](QWidget* parent) -> QWidget* { return new SystemTweaksView(parent); }},
        {QStringLiteral("disk-duplicate-finder"), [](QWidget* p) -> QWidget* { return new DiskDuplicateFinderView(p); }},
        {QStringLiteral("text-diff"), [](QWidget* p) -> QWidget* { return new TextDiffView(p); }},
        {QStringLiteral("app-icon-generator"), [](QWidget* p) -> QWidget* { return new AppIconGeneratorView(p); }},
        {QStringLiteral("settings"), [](QWidget* p) -> QWidget* { return new AppSettingsView(p); }},
        {QStringLiteral("recent"), [](QWidget* p) -> QWidget* { return new RecentItemsView(p); }},
    };
    return rows;
}

const Row* findScreen(const QString& id)
{
    for (const Row& row : table())
        if (row.id == id)
            return &row;
    return nullptr;
}

} // namespace

QWidget* ToolScreens::make(const QString& id, QWidget* parent)
{
    const Row* row = findScreen(id);
    return row && row->make ? row->make(parent) : nullptr;
}

QWidget* ToolScreens::makeWithFile(const QString& id, const QString& path, QWidget* parent)
{
    if (id == u"image-to-pdf")
        return new ImageToPDFView(QList<PickedFile>{{path, QFileInfo(path).fileName()}}, parent);
    if (id == u"image-annotation")
        return new ImageAnnotationView(path, parent);
    if (id == u"privacy-redaction")
        return new PrivacyRedactionView(path, parent);
    return make(id, parent);
}

QStringList ToolScreens::ids()
{
    QStringList list;
    for (const Row& row : table())
        list << row.id;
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
    ToolDestinationRouter::setScreenFactories(&ToolScreens::make, &ToolScreens::makeWithFile);
    if (programSetUp)
        ToolScreens::installProgramSetUp();
}
