// A tool maps only what its family uses. This program links what the window links (tolvane_shell)
// and nothing of the tools, so the router loads each family's library as the window does; after
// each tool opens, the process's own mappings show which libraries came with it.
#include "Features/ToolDestinationRouter.h"
#include "Platform/Modules/ToolLibrary.h"

#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// The file names of the shared libraries the process maps.
QStringList mappedLibraries()
{
    QStringList names;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return names;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int slash = line.lastIndexOf('/');
        if (slash >= 0 && line.indexOf(".so", slash) > 0) {
            const QString name = QString::fromLocal8Bit(line.mid(slash + 1));
            if (!names.contains(name))
                names << name;
        }
    }
    return names;
}

// The mapped libraries whose names start with one of `prefixes`.
QStringList mappedOf(const QStringList& prefixes)
{
    QStringList found;
    for (const QString& name : mappedLibraries())
        for (const QString& prefix : prefixes)
            if (name.startsWith(prefix))
                found << name;
    return found;
}

// QtMultimedia is not among them: the vision family's camera uses it too.
const QStringList kMedia{QStringLiteral("libtolvane_media"), QStringLiteral("libavcodec"),
                         QStringLiteral("libavformat"), QStringLiteral("libavfilter")};
const QStringList kVision{QStringLiteral("libtolvane_vision"), QStringLiteral("libopencv_"),
                          QStringLiteral("libtesseract"), QStringLiteral("libZXing"), QStringLiteral("libdmtx")};
const QStringList kSystem{QStringLiteral("libtolvane_system"), QStringLiteral("libflatpak")};
const QStringList kPhotos{QStringLiteral("libtolvane_photos")};

// Opens the tool as the window does and checks it got its own screen.
std::unique_ptr<QWidget> open(const QString& id)
{
    std::unique_ptr<QWidget> screen(ToolDestinationRouter::destination(id));
    EXPECT_TRUE(screen);
    if (screen) {
        EXPECT_NE(screen->objectName(), QStringLiteral("coming-soon-placeholder")) << id.toStdString();
    }
    return screen;
}

std::string text(const QStringList& names)
{
    return names.join(u' ').toStdString();
}

// Fails with their names when any of the libraries starting with `prefixes` is mapped.
void expectNoneMapped(const QStringList& prefixes, const char* what)
{
    const QStringList found = mappedOf(prefixes);
    EXPECT_TRUE(found.isEmpty()) << what << ": " << text(found);
}

} // namespace

// One process, tools opened in turn from the lightest family up: each brings its family's
// libraries and none of a family not yet opened.
TEST(ToolFamilies, EachToolMapsOnlyItsFamilysLibraries)
{
    expectNoneMapped({QStringLiteral("libtolvane_ui"), QStringLiteral("libtolvane_core"), QStringLiteral("libqpdf")},
                     "more than the window's libraries at start");

    auto pdf = open(QStringLiteral("pdf-merge-split"));
    EXPECT_TRUE(ToolLibrary::isLoaded(ToolLibrary::Family::Common));
    EXPECT_FALSE(mappedOf({QStringLiteral("libtolvane_ui.so"), QStringLiteral("libqpdf")}).isEmpty());
    expectNoneMapped(kMedia + kVision + kSystem + kPhotos + QStringList{QStringLiteral("libQt6Multimedia")},
                     "a PDF tool maps another family's libraries");

    auto uninstaller = open(QStringLiteral("mac-app-uninstaller"));
    EXPECT_FALSE(mappedOf({QStringLiteral("libflatpak")}).isEmpty());
    expectNoneMapped(kMedia + kVision + kPhotos, "the system tools map more than theirs");

    auto resize = open(QStringLiteral("image-resize"));
    EXPECT_FALSE(mappedOf({QStringLiteral("libopencv_core")}).isEmpty());
    expectNoneMapped(kMedia + kPhotos, "the vision tools map FFmpeg or the photo reviews");

    auto gif = open(QStringLiteral("video-to-gif"));
    EXPECT_FALSE(mappedOf({QStringLiteral("libavcodec")}).isEmpty());
    expectNoneMapped(kPhotos, "the media tools map the photo reviews");

    auto photos = open(QStringLiteral("similar-photos"));
    EXPECT_FALSE(mappedOf(kPhotos).isEmpty());
}

// Each row of the tools' table is built by exactly one family's library, the one the router loads for it.
TEST(ToolFamilies, EveryFamilyRegistersItsOwnScreensOnly)
{
    ASSERT_TRUE(ToolLibrary::ensureLoaded()) << ToolLibrary::errorString().toStdString();
    const QStringList problems = ToolDestinationRouter::registrationProblems();
    EXPECT_TRUE(problems.isEmpty()) << text(problems);
}

int main(int argc, char** argv)
{
    QTemporaryDir home;
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        ::setenv(variable, home.path().toLocal8Bit().constData(), 1);
    ::setenv("TOLVANE_PHOTO_LIBRARY", home.path().toLocal8Bit().constData(), 1);
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tolvane"));
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    QThreadPool::globalInstance()->waitForDone();
    return result;
}
