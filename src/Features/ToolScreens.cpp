/*
 * Pairs the tool ids of the common library with functions that build their widgets, and gives the
 * list to the router when the install function runs. The lambdas capture nothing, so they convert
 * to the plain function pointers of ScreenFactory, and no widget is made until the router calls
 * one. Control thus passes through here twice: once at load, from the install function to
 * registerScreens, and again for each opened screen, from the router into one lambda. The router
 * keeps the bare pointers, so this library has to stay loaded as long as screens can be opened.
 */
#include "Features/ToolScreens.h"

#include "Features/ToolDestinationRouter.h"
#include "Features/Conversion/ArchiveView.h"
#include "Features/Conversion/BatchRenameView.h"
#include "Features/Conversion/FileHashView.h"
#include "Features/Conversion/FileSplitterMergerView.h"
#include "Features/Conversion/ImageCompressionView.h"
#include "Features/Conversion/ImageFormatConversionView.h"
#include "Features/Conversion/TextDiff/TextDiffView.h"
#include "Features/Conversion/TextEncoding/TextEncodingConverterView.h"
#include "Features/Enhancement/Composition/AppIconGeneratorView.h"
#include "Features/Enhancement/Composition/CollageView.h"
#include "Features/Enhancement/Composition/GridSliceView.h"
#include "Features/Enhancement/Composition/LongImageView.h"
#include "Features/Documents/ImageToPDFView.h"
#include "Features/Documents/PDFSignatureWatermarkView.h"
#include "Features/Documents/PDFPageOrganizerView.h"
#include "Features/Documents/PDFCompressionView.h"
#include "Features/Documents/PDFMergeSplitView.h"
#include "Features/Documents/PDFPasswordView.h"
#include "Features/Organization/DiskTools/DiskDuplicateFinderView.h"
#include "Features/Organization/DiskTools/LargeFileDiscoveryView.h"
#include "Features/Organization/JunkCleaner/JunkCleanerView.h"
#include "Features/Organization/SystemTweaks/SystemTweaksView.h"
#include "Features/Organization/SystemMonitor/SystemMonitorView.h"
#include "Features/Home/RecentItemsView.h"

#include "Features/Documents/PDFService.h"

#include <QLoggingCategory>
#include <QWidget>

namespace {
Q_LOGGING_CATEGORY(lcToolScreens, "tolvane.tool-screens")
} // namespace

// The list is built on the first call and the same one is returned afterwards. Ids are matched as
// exact text, so a new entry needs the same spelling as its table row and no entry for another
// family in ToolDestinationRouter::family. If "qr-code" were added here, family() would say Vision
// and registration would report it and leave it out. Only "image-to-pdf" reads what is handed
// over; it passes the owner on too, so that working copies outlive the call. Its view takes the
// parent before the owner, the others take it last.
const QList<ToolDestinationRouter::Screen>& ToolScreens::commonScreens()
{
    // One builder per row of the tools' table (ToolDescriptors) that no other family builds, in
    // its order; registration checks the two against each other.
    using In = const HandedFiles&;
    // clang-format off
    static const QList<ToolDestinationRouter::Screen> list{
        {QStringLiteral("image-to-pdf"), [](In in, QWidget* p) -> QWidget* { return new ImageToPDFView(in.files, p, in.owner); }},
        {QStringLiteral("pdf-merge-split"), [](In, QWidget* p) -> QWidget* { return new PDFMergeSplitView(nullptr, p); }},
        {QStringLiteral("pdf-compress"), [](In, QWidget* p) -> QWidget* { return new PDFCompressionView(nullptr, p); }},
        {QStringLiteral("pdf-page-organizer"), [](In, QWidget* p) -> QWidget* { return new PDFPageOrganizerView(nullptr, p); }},
        {QStringLiteral("pdf-signature-watermark"), [](In, QWidget* p) -> QWidget* { return new PDFSignatureWatermarkView(p); }},
        {QStringLiteral("pdf-password"), [](In, QWidget* p) -> QWidget* { return new PDFPasswordView(nullptr, p); }},
        {QStringLiteral("image-compress"), [](In, QWidget* p) -> QWidget* { return new ImageCompressionView(nullptr, p); }},
        {QStringLiteral("image-format"), [](In, QWidget* p) -> QWidget* { return new ImageFormatConversionView(nullptr, p); }},
        {QStringLiteral("long-image"), [](In, QWidget* p) -> QWidget* { return new LongImageView(nullptr, p); }},
        {QStringLiteral("batch-rename"), [](In, QWidget* p) -> QWidget* { return new BatchRenameView(nullptr, p); }},
        {QStringLiteral("zip-tool"), [](In, QWidget* p) -> QWidget* { return new ArchiveView(nullptr, p); }},
        {QStringLiteral("large-file-discovery"), [](In, QWidget* p) -> QWidget* { return new LargeFileDiscoveryView(p); }},
        {QStringLiteral("grid-slice"), [](In, QWidget* p) -> QWidget* { return new GridSliceView(nullptr, p); }},
        {QStringLiteral("collage"), [](In, QWidget* p) -> QWidget* { return new CollageView(nullptr, p); }},
        {QStringLiteral("file-hash"), [](In, QWidget* p) -> QWidget* { return new FileHashView(nullptr, p); }},
        {QStringLiteral("text-encoding"), [](In, QWidget* p) -> QWidget* { return new TextEncodingConverterView(p); }},
        {QStringLiteral("file-splitter-merger"), [](In, QWidget* p) -> QWidget* { return new FileSplitterMergerView(nullptr, p); }},
        {QStringLiteral("mac-junk-cleaner"), [](In, QWidget* p) -> QWidget* { return new JunkCleanerView(p); }},
        {QStringLiteral("mac-system-monitor"), [](In, QWidget* p) -> QWidget* { return new SystemMonitorView(p); }},
        {QStringLiteral("mac-system-tweaks"), [](In, QWidget* p) -> QWidget* { return new SystemTweaksView(p); }},
        {QStringLiteral("disk-duplicate-finder"), [](In, QWidget* p) -> QWidget* { return new DiskDuplicateFinderView(p); }},
        {QStringLiteral("text-diff"), [](In, QWidget* p) -> QWidget* { return new TextDiffView(p); }},
        {QStringLiteral("app-icon-generator"), [](In, QWidget* p) -> QWidget* { return new AppIconGeneratorView(nullptr, p); }},
        {QStringLiteral("recent"), [](In, QWidget* p) -> QWidget* { return new RecentItemsView(p); }},
    };
    // clang-format on
    return list;
}

// C linkage and the export keep the symbol's name plain and visible, so it can be looked up by
// name in the loaded library; a rename has to be made on both sides. Problems are only logged, and
// the builders that passed the checks stay usable. A second call would log "two screens" for each
// builder the first one stored. Without `programSetUp` the screens are registered but the PDF
// maker is not installed.
extern "C" Q_DECL_EXPORT void tolvane_tool_library_install(bool programSetUp)
{
    // A row of the tools' table without a screen shows the placeholder; the tests fail on it.
    for (const QString& problem :
         ToolDestinationRouter::registerScreens(ToolLibrary::Family::Common, ToolScreens::commonScreens()))
        qCWarning(lcToolScreens) << "screen registration:" << problem;
    // Image conversion writes PDFs through the PDF engine.
    if (programSetUp)
        PDFService::installImagePDFMaker();
}
