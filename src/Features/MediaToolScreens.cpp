// The screens of the media family: audio and video (FFmpeg, QtMultimedia) and the photo library's settings. Built into
// libtolvane_media_ui.so, which ToolLibrary loads the first time one of them opens.
#include "Features/ToolScreens.h"

#include "Features/Conversion/VideoToAudioView.h"
#include "Features/Enhancement/LivePhotoToolView.h"
#include "Features/Enhancement/VideoSlimmingView.h"
#include "Features/Enhancement/VideoToGIFView.h"
#include "Features/Home/AppSettingsView.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryAccessDialog.h"
#include "Platform/PhotoLibrary/FolderPhotoLibrary.h"
#include "Platform/PhotoLibrary/PhotoLibraryRecentlyDeletedExpiry.h"
#include "Shared/Components/AudioResultPreview.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/VideoResultPreview.h"

#include <QCoreApplication>

#include <QLoggingCategory>
#include <QWidget>

namespace {
Q_LOGGING_CATEGORY(lcMediaScreens, "tolvane.tool-screens.media")
} // namespace

const QList<ToolDestinationRouter::Screen>& ToolScreens::mediaScreens()
{
    using In = const HandedFiles&;
    // clang-format off
    static const QList<ToolDestinationRouter::Screen> list{
        {QStringLiteral("video-slimming"), [](In, QWidget* p) -> QWidget* { return new VideoSlimmingView(nullptr, p); }},
        {QStringLiteral("video-to-audio"), [](In, QWidget* p) -> QWidget* { return new VideoToAudioView(nullptr, p); }},
        {QStringLiteral("video-to-gif"), [](In, QWidget* p) -> QWidget* { return new VideoToGIFView(nullptr, p); }},
        {QStringLiteral("live-photo"), [](In, QWidget* p) -> QWidget* { return new LivePhotoToolView(nullptr, p); }},
        {QStringLiteral("settings"), [](In, QWidget* p) -> QWidget* { return new AppSettingsView(p); }},
    };
    // clang-format on
    return list;
}

extern "C" Q_DECL_EXPORT void tolvane_media_screens_install(bool programSetUp)
{
    for (const QString& problem :
         ToolDestinationRouter::registerScreens(ToolLibrary::Family::Media, ToolScreens::mediaScreens()))
        qCWarning(lcMediaScreens) << "screen registration:" << problem;
    // Video and audio results play in the result cards of every family.
    ProcessingResultCard::setMediaPreview(
        [](ProcessingResultKind kind, const QString& path, QWidget* parent) -> QWidget* {
            if (kind == ProcessingResultKind::Video)
                return new VideoResultPreview(path, parent);
            return new AudioResultPreview(path, parent);
        });
    if (!programSetUp)
        return;
    // The photo library asks the user through the program's own dialog.
    FolderPhotoLibrary::setAccessPrompt(&PhotoLibraryAccessDialog::present);
    // Deleted items whose 30 days are over go now, and then once a day, for as long as the
    // program runs.
    auto* expiry = new PhotoLibraryRecentlyDeletedExpiry(QCoreApplication::instance());
    expiry->start();
}
