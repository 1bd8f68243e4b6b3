/*
 * Checks how tool ids turn into screens: which ids the router knows, what page it builds for each,
 * and how picked files reach the page. An id must match exactly, and one without a screen yields a
 * placeholder page instead of null. The pages come back as the tools' own view types, so the tests
 * cast them and read the model's state to see what arrived. Pages built without a parent belong to
 * the caller and are held in unique pointers here.
 */
#include "Core/Models/ToolDefinition.h"
#include "Core/Models/ToolDescriptor.h"
#include "Features/Conversion/ImageFormatConversionModel.h"
#include "Features/Conversion/ImageFormatConversionView.h"
#include "Features/Documents/ImageToPDFModel.h"
#include "Features/Documents/ImageToPDFView.h"
#include "Features/Enhancement/Annotation/ImageAnnotationModel.h"
#include "Features/Enhancement/Annotation/ImageAnnotationView.h"
#include "Features/Enhancement/Privacy/PrivacyRedactionModel.h"
#include "Features/Enhancement/Privacy/PrivacyRedactionView.h"
#include "Features/ToolDestinationRouter.h"
#include "Platform/Modules/ToolLibrary.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QSet>
#include <QVBoxLayout>

#include "Support/RealWait.h"

#include <QFileInfo>

#include <gtest/gtest.h>

// The two catalogues may share ids, so a set counts each id once. With each of those found in the
// router, a size of exactly that count plus 2 leaves room for "settings" and "recent" alone, and
// for no duplicate or stray id.
TEST(ToolDestinationRouter, KnowsEveryCatalogueIdAndTheTwoPages)
{
    const QStringList& ids = ToolDestinationRouter::knownIds();
    QSet<QString> catalogueIds;
    for (const auto* list : {&ToolDefinition::desktopRelease(), &ToolDefinition::firstRelease()})
        for (const ToolDefinition& t : *list) {
            EXPECT_TRUE(ids.contains(t.id)) << t.id.toStdString();
            catalogueIds.insert(t.id);
        }
    EXPECT_EQ(ids.size(), catalogueIds.size() + 2);
    EXPECT_TRUE(ids.contains(QStringLiteral("settings")));
    EXPECT_TRUE(ids.contains(QStringLiteral("recent")));
}

TEST(ToolDestinationRouter, EveryIdBuildsAPageAndUnknownIdsThePlaceholder)
{
    QStringList ids = ToolDestinationRouter::knownIds();
    // Adds ids that must miss: an empty one, a real one in the wrong case, and an invented one.
    ids << QString() << QStringLiteral("Image-Format") << QStringLiteral("no-such-tool");
    for (const QString& id : ids) {
        std::unique_ptr<QWidget> page(ToolDestinationRouter::destination(id));
        ASSERT_TRUE(page) << id.toStdString();
        const bool placeholder = page->objectName() == u"coming-soon-placeholder";
        // Ties the two answers together: the placeholder appears exactly when hasScreen() says no,
        // also for an id that is known but has no screen.
        EXPECT_EQ(placeholder, !ToolDestinationRouter::hasScreen(id)) << id.toStdString();
        // The placeholder carries the dismiss action as well.
        EXPECT_TRUE(page->findChild<QAction*>(QStringLiteral("keyboard-dismiss"))) << id.toStdString();
    }
    EXPECT_FALSE(ToolDestinationRouter::hasScreen(QStringLiteral("Image-Format")));
    EXPECT_FALSE(ToolDestinationRouter::hasScreen(QString()));
}

// The field sits beside the page, not inside it, so the action has to clear the focus wherever it
// is in the window.
TEST(ToolDestinationRouter, KeyboardDismissEndsEditing)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    layout->addWidget(field);
    QWidget* page = ToolDestinationRouter::destination(QStringLiteral("image-format"), &window);
    layout->addWidget(page);
    window.show();
    // A widget gets keyboard focus only in the active window; without this and the event round
    // below, hasFocus() could be false before the action is even tried.
    QApplication::setActiveWindow(&window);
    field->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(field->hasFocus());
    page->findChild<QAction*>(QStringLiteral("keyboard-dismiss"))->trigger();
    EXPECT_FALSE(field->hasFocus());
}

// The tools' library builds a screen for every row of the table and for nothing else.
TEST(ToolDestinationRouter, TheToolsLibraryRegistersOneScreenPerRow)
{
    // Screens are registered by the loaded library, so it must be loaded before the table is
    // compared with what was registered.
    ASSERT_TRUE(ToolLibrary::ensureLoaded()) << ToolLibrary::errorString().toStdString();
    const QStringList problems = ToolDestinationRouter::registrationProblems();
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u"; ").toStdString();
}

// Files handed over reach each tool as it takes them: all of them in order, the first, or none.
TEST(ToolDestinationRouter, HandedFilesReachEachToolAsItTakesThem)
{
    // Two different files are needed to tell a tool that takes all of them in order from one that
    // takes only the first.
    const QList<PickedFile> files{
        {QStringLiteral("/usr/share/backgrounds/mate/nature/Garden.jpg"), QStringLiteral("Garden.jpg")},
        {QStringLiteral("/usr/share/backgrounds/mate/nature/Wood.jpg"), QStringLiteral("Wood.jpg")}};
    for (const PickedFile& file : files)
        ASSERT_TRUE(QFileInfo(file.path).isReadable()) << file.path.toStdString();
    // Stands for whatever keeps the handed files alive, for instance a temporary folder. The weak
    // pointer watches it without holding it.
    auto owner = std::make_shared<int>(0);
    const std::weak_ptr<int> watched = owner;

    {
        std::unique_ptr<QWidget> page(
            ToolDestinationRouter::destinationWithFiles(QStringLiteral("image-to-pdf"), files, nullptr, owner));
        auto* pdf = qobject_cast<ImageToPDFView*>(page.get());
        ASSERT_TRUE(pdf);
        EXPECT_EQ(pdf->model()->state().images, files);
        EXPECT_TRUE(page->findChild<QAction*>(QStringLiteral("keyboard-dismiss")));
        // The test gives up its own reference, so from here only the screen can keep the object
        // alive; it must expire when the page is destroyed at the end of this block.
        owner.reset();
        EXPECT_FALSE(watched.expired()) << "the screen keeps what keeps the files";
    }
    EXPECT_TRUE(watched.expired()) << "and lets it go with the screen";

    {
        std::unique_ptr<QWidget> page(
            ToolDestinationRouter::destinationWithFiles(QStringLiteral("image-annotation"), files));
        auto* annotation = qobject_cast<ImageAnnotationView*>(page.get());
        ASSERT_TRUE(annotation);
        // This tool works on one image, so of the two files it gets the first, Garden.jpg.
        EXPECT_EQ(annotation->model()->state().inputPath, files.first().path);
    }
    {
        std::unique_ptr<QWidget> page(
            ToolDestinationRouter::destinationWithFile(QStringLiteral("privacy-redaction"), files.last().path));
        auto* redaction = qobject_cast<PrivacyRedactionView*>(page.get());
        ASSERT_TRUE(redaction);
        EXPECT_EQ(redaction->model()->state().inputPath, files.last().path);
        // Loading goes on after the path is set, so the page is kept until it has finished.
        ASSERT_TRUE(RealWait::until([&] { return !redaction->model()->state().isLoading; }));
    }
    {
        std::unique_ptr<QWidget> page(
            ToolDestinationRouter::destinationWithFile(QStringLiteral("image-to-pdf"), files.last().path));
        auto* pdf = qobject_cast<ImageToPDFView*>(page.get());
        ASSERT_TRUE(pdf);
        // A single path ends up as a list of one entry equal to the picked file, although no
        // separate display name was passed.
        EXPECT_EQ(pdf->model()->state().images, QList<PickedFile>{files.last()});
    }
    {
        // A tool that takes no files opens empty.
        std::unique_ptr<QWidget> page(
            ToolDestinationRouter::destinationWithFiles(QStringLiteral("image-format"), files));
        auto* format = qobject_cast<ImageFormatConversionView*>(page.get());
        ASSERT_TRUE(format);
        EXPECT_TRUE(format->model()->state().inputs.isEmpty());
    }
    // Handing over files does not loosen the id check: a wrong case or an empty id still gives the
    // placeholder, and the files are not needed for it.
    for (const char* id : {"no-such-tool", "Image-To-PDF", ""}) {
        std::unique_ptr<QWidget> page(ToolDestinationRouter::destinationWithFiles(QString::fromLatin1(id), files));
        EXPECT_EQ(page->objectName(), u"coming-soon-placeholder") << id;
    }
}
