// The screens of the photos family: the photo library's reviews (media and vision both). Built into
// libtolvane_photos_ui.so, which ToolLibrary loads the first time one of them opens.
#include "Features/ToolScreens.h"

#include "Features/Organization/PhotoLibrary/BlurPhotoReviewView.h"
#include "Features/Organization/PhotoLibrary/BurstPhotoReviewView.h"
#include "Features/Organization/PhotoLibrary/HighResolutionPhotoView.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryOverviewView.h"
#include "Features/Organization/PhotoLibrary/ScreenshotReviewView.h"
#include "Features/Organization/PhotoLibrary/SimilarPhotoReviewView.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryRecentlyDeletedView.h"
#include "Platform/PhotoLibrary/PhotosRedirect.h"

#include <QLoggingCategory>
#include <QWidget>

namespace {
Q_LOGGING_CATEGORY(lcPhotosScreens, "tolvane.tool-screens.photos")
} // namespace

const QList<ToolDestinationRouter::Screen>& ToolScreens::photosScreens()
{
    using In = const HandedFiles&;
    // clang-format off
    static const QList<ToolDestinationRouter::Screen> list{
        {QStringLiteral("photo-library-overview"), [](In, QWidget* p) -> QWidget* { return new PhotoLibraryOverviewView(p); }},
        {QStringLiteral("similar-photos"), [](In, QWidget* p) -> QWidget* { return new SimilarPhotoReviewView(p); }},
        {QStringLiteral("blur-photo-review"), [](In, QWidget* p) -> QWidget* { return new BlurPhotoReviewView(p); }},
        {QStringLiteral("burst-photo-review"), [](In, QWidget* p) -> QWidget* { return new BurstPhotoReviewView(p); }},
        {QStringLiteral("screenshot-review"), [](In, QWidget* p) -> QWidget* { return new ScreenshotReviewView(p); }},
        {QStringLiteral("high-resolution-photos"), [](In, QWidget* p) -> QWidget* { return new HighResolutionPhotoView(p); }},
    };
    // clang-format on
    return list;
}

extern "C" Q_DECL_EXPORT void tolvane_photos_screens_install(bool programSetUp)
{
    for (const QString& problem :
         ToolDestinationRouter::registerScreens(ToolLibrary::Family::Photos, ToolScreens::photosScreens()))
        qCWarning(lcPhotosScreens) << "screen registration:" << problem;
    if (!programSetUp)
        return;
    // The review screens' "photos-redirect://" links open the library's Recently Deleted page.
    PhotosRedirect::setPresenter(&PhotoLibraryRecentlyDeletedView::present);
    PhotosRedirect::install();
}
