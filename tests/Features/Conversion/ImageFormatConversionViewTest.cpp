/*
 * Drives the conversion screen through its own widgets and compares what it shows with its model.
 * A fake picker supplies the photos when the picker card is clicked, the model loads them, and the
 * tests then look up widgets by object name to check which sections are visible, what they say and
 * where they lead. Waits on the model's flags come before the widget checks, since loading and
 * converting finish later than the click. A separate test covers the output tile by itself, and
 * screenshots are saved along the way.
 */
#include "Features/Conversion/ImageFormatConversionView.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ImageTestFiles.h"
#include "Features/Conversion/ConversionOutputTile.h"
#include "Core/Services/ImageConversionService.h"
#include "Features/Documents/ImageToPDFView.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Support/FakePhotoPicker.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace ImageTestFiles;

namespace {

QByteArray formatViewJpeg(int width, int height, unsigned seed)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    noisyImage(width, height, seed).save(&buffer, "JPEG", 92);
    return bytes;
}

class ImageFormatConversionViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        ImageFormatConversionModel::Environment environment;
        // The folder path is copied into the exporter, so it does not depend on the fixture object
        // when it is called.
        environment.exporter = [out = outputFolder()] { return FileExportService(out); };
        environment.history = &m_history->mainContext();
        environment.workingRoot = m_dir.path();
        m_picker = std::make_shared<FakePhotoPicker>();
        // The fixture keeps no pointer to the model; tests reach it through the view, so model()
        // must not be used once the view has been reset.
        m_view = std::make_unique<ImageFormatConversionView>(new ImageFormatConversionModel(m_picker, environment));
        m_view->resize(760, 1500);
        m_view->show();
    }
    void TearDown() override
    {
        // The view goes before the pool is drained, and the maker is removed after that, so no
        // worker finds it changed in the middle of a run.
        m_view.reset();
        QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
        ImageConversionService::installPDFMaker({});
    }

    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    // The search covers all levels below the view and gives null when the name is missing or the
    // widget is of another type.
    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        return m_view->findChild<T*>(name);
    }
    bool shown(const QString& name) const
    {
        // isVisibleTo() tells whether the widget would show whenever the view does, so the answer
        // does not depend on the window really being on screen. A widget that does not exist
        // counts as not shown, so a false result covers both cases.
        QWidget* widget = find(name);
        return widget && widget->isVisibleTo(m_view.get());
    }
    ImageFormatConversionModel* model() const { return m_view->model(); }
    // Takes the route of a user: the prepared answer is handed out when the card is clicked, and
    // the view passes it on to the model. Assigning `answers` afresh drops whatever was queued
    // before.
    void pick(const QList<QByteArray>& photos)
    {
        QList<PhotoPickerItemPtr> items;
        for (const QByteArray& bytes : photos)
            items << scriptedItem(bytes);
        m_picker->answers = {PhotoPickerResult{items, std::nullopt}};
        find<QAbstractButton>(QStringLiteral("media-picker-action"))->click();
        ASSERT_TRUE(RealWait::until([&] { return !model()->state().isLoading; }));
        // Lets posted events, such as layout requests, be handled before a test reads the widgets.
        QApplication::processEvents();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::shared_ptr<FakePhotoPicker> m_picker;
    std::unique_ptr<ImageFormatConversionView> m_view;
};

} // namespace

// Walks one view through its stages: nothing picked, one photo, then two, followed by the PDF
// choice without, with and again without an engine. The order matters, as each stage starts from
// what the one before left.
TEST_F(ImageFormatConversionViewTest, EmptyThenLoadedLayouts)
{
    auto* picker = find<PhotoPickerCard>(QStringLiteral("media-picker-action"));
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->text(), AppLocalization::string(QStringLiteral("image-format.select-images")));
    EXPECT_EQ(picker->findChild<QLabel*>(QStringLiteral("media-picker-action-subtitle"))->text(),
              AppLocalization::string(QStringLiteral("image-format.maximum-hint")));
    for (const char* name :
         {"image-format-summary", "image-format-format-picker", "image-format-action", "image-format-results"})
        EXPECT_FALSE(shown(QString::fromLatin1(name))) << name;
    saveScreenshot(m_view.get(), QStringLiteral("image-format-empty"));

    // One photo: no merge link.
    pick({formatViewJpeg(300, 200, 1)});
    EXPECT_TRUE(shown(QStringLiteral("image-format-summary")));
    EXPECT_TRUE(shown(QStringLiteral("image-format-format-picker")));
    EXPECT_TRUE(shown(QStringLiteral("image-format-action")));
    EXPECT_FALSE(shown(QStringLiteral("image-format-merge")));

    // Two photos: the link shows whatever the format, and hands the working copies, in order,
    // to the images-to-PDF screen, which uses them where they are.
    pick({formatViewJpeg(300, 200, 1), formatViewJpeg(200, 300, 2)});
    // Cells are counted by their shared object name. Two, and not three, shows that the second
    // pick replaced the first instead of adding to it.
    EXPECT_EQ(find(QStringLiteral("image-format-input-grid"))
                  ->findChildren<QWidget*>(QStringLiteral("image-format-input-cell"))
                  .size(),
              2);
    EXPECT_EQ(find<QLabel>(QStringLiteral("image-format-count"))->text(), model()->countText());
    EXPECT_TRUE(shown(QStringLiteral("image-format-merge")));
    auto* link = find<QPushButton>(QStringLiteral("image-format-merge-link"));
    EXPECT_TRUE(link->isEnabled());
    link->click();
    ASSERT_TRUE(m_view->mergeWindow());
    auto* merged = m_view->mergeWindow()->findChild<ImageToPDFView*>();
    ASSERT_TRUE(merged);
    // Comparing paths and not contents is what proves that the files are used in place: a second
    // copy would have the same bytes under another path. The comparison also covers the order.
    EXPECT_EQ(PickedFiles::paths(merged->model()->state().images), PickedFiles::paths(model()->pickedInputs()));
    EXPECT_EQ(merged->model()->state().images.size(), 2);
    m_view->mergeWindow()->close();

    // PDF: offered exactly when the PDF engine is installed.
    auto* pdf = find<QPushButton>(QStringLiteral("image-format-format-pdf"));
    EXPECT_FALSE(pdf->isEnabled());
    // The button explains itself while disabled: its tooltip must be the model's own reason, and
    // it must be empty once the format can be chosen.
    EXPECT_EQ(pdf->toolTip(), ImageFormatConversionModel::formatUnavailableReason(ImageOutputFormat::Pdf));
    EXPECT_TRUE(shown(QStringLiteral("image-format-format-reasons")));
    // This maker is never run, because nothing is converted in this test. Its presence alone makes
    // PDF available, so an empty result is enough.
    ImageConversionService::installPDFMaker(
        [](const QStringList&, const ImagePDFLayout&, const FileExportService&) { return QString(); });
    // The button is checked after a click on another format, by which time the view must have
    // taken in the new availability. The click on JPEG below does the same once the maker has been
    // removed.
    find<QPushButton>(QStringLiteral("image-format-format-png"))->click();
    EXPECT_TRUE(pdf->isEnabled());
    EXPECT_TRUE(pdf->toolTip().isEmpty());
    EXPECT_EQ(find<PrimaryToolActionButton>(QStringLiteral("image-format-action"))->text(),
              AppLocalization::format(QStringLiteral("image-format.convert-to.format"), {QStringLiteral("PNG")}));
    EXPECT_EQ(find<QLabel>(QStringLiteral("image-format-format-description"))->text(),
              ImageFormatConversionModel::formatDescription(ImageOutputFormat::Png));
    ImageConversionService::installPDFMaker({});
    find<QPushButton>(QStringLiteral("image-format-format-jpeg"))->click();
    EXPECT_FALSE(pdf->isEnabled());
    QTest::qWait(300); // the cells' pictures
    saveScreenshot(m_view.get(), QStringLiteral("image-format-loaded"));
}

TEST_F(ImageFormatConversionViewTest, ResultsShowTheCardTilesAndAFailureRow)
{
    pick({formatViewJpeg(320, 240, 3), QByteArray("not an image at all"), formatViewJpeg(240, 320, 4)});
    find<PrimaryToolActionButton>(QStringLiteral("image-format-action"))->click();
    // The click starts the run and convert() raises the flag before returning, so this wait cannot
    // end before the work has begun.
    ASSERT_TRUE(RealWait::until([&] { return !model()->state().isProcessing; }));
    QApplication::processEvents();

    EXPECT_TRUE(shown(QStringLiteral("image-format-results")));
    ASSERT_TRUE(m_view->resultCard());
    // Of three photos the middle one fails, so the card lists two paths and the grid has two
    // tiles, while the third photo appears only as a failure row.
    EXPECT_EQ(m_view->resultCard()->paths(), model()->outputPaths());
    const QList<ConversionOutputTile*> tiles =
        find(QStringLiteral("image-format-output-grid"))->findChildren<ConversionOutputTile*>();
    ASSERT_EQ(tiles.size(), 2);
    for (ConversionOutputTile* tile : tiles) {
        EXPECT_EQ(tile->badgeText(), u"JPG");
        EXPECT_EQ(tile->previewKind(), ConversionOutputTile::PreviewKind::Image);
    }
    const QList<QWidget*> rows = m_view->findChildren<QWidget*>(QStringLiteral("image-format-failure-row"));
    ASSERT_EQ(rows.size(), 1);
    // The row is checked by its accessible name, so a screen reader gets the same text that the
    // model composes for the failure.
    EXPECT_EQ(rows[0]->accessibleName(), ImageFormatConversionModel::failureRowText(model()->failedResults().first()));
    QTest::qWait(300);
    saveScreenshot(m_view.get(), QStringLiteral("image-format-results"));

    // A new pick clears the results before it loads.
    pick({formatViewJpeg(100, 100, 5)});
    EXPECT_FALSE(shown(QStringLiteral("image-format-results")));
    // The card must be gone and not merely hidden, so nothing can still point to the paths of the
    // earlier run.
    EXPECT_FALSE(m_view->resultCard());
}

// Each row pairs a file with what its tile must show. The badge follows the file name, the preview
// follows what can be read from the file, and the size follows the file on disk.
TEST(ConversionOutputTileTest, PreviewBadgeAndSizeFollowTheFile)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("images-to-pdf-A.pdf"));
    // The smallest useful document: a catalogue, a page tree with one entry, and a single blank
    // page of 100 x 100 points.
    ASSERT_TRUE(writeHandMadePdf(pdf, {QStringLiteral("<< /Type /Catalog /Pages 2 0 R >>"),
                                       QStringLiteral("<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
                                       QStringLiteral("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>")}));
    const QString jpeg = dir.filePath(QStringLiteral("converted-B.jpg"));
    ASSERT_TRUE(markedImage(60, 40).save(jpeg, "JPEG"));
    const QString replaced = dir.filePath(QStringLiteral("converted-C.png"));
    // Text under a picture's name separates the sources: the badge still says PNG and the size is
    // that of the text, but the preview falls back to the placeholder.
    ASSERT_TRUE(writeText(replaced, "no longer a picture"));
    // Never created, so the tile has to cope with a missing file: the badge still comes from the
    // name, and the size reads as that of 0 bytes.
    const QString deleted = dir.filePath(QStringLiteral("converted-D.jpg"));

    const struct {
        QString path;
        ConversionOutputTile::PreviewKind kind;
        const char* badge;
        qint64 size;
    } rows[] = {
        {pdf, ConversionOutputTile::PreviewKind::Pdf, "PDF", QFileInfo(pdf).size()},
        {jpeg, ConversionOutputTile::PreviewKind::Image, "JPG", QFileInfo(jpeg).size()},
        {replaced, ConversionOutputTile::PreviewKind::Placeholder, "PNG", QFileInfo(replaced).size()},
        {deleted, ConversionOutputTile::PreviewKind::Placeholder, "JPG", 0},
    };
    for (const auto& row : rows) {
        ConversionOutputTile tile(row.path);
        tile.resize(120, 140);
        tile.show();
        // Read straight after show() with no wait, so the kind of preview has to be settled by
        // then.
        EXPECT_EQ(tile.previewKind(), row.kind) << row.badge;
        EXPECT_EQ(tile.badgeText(), QLatin1String(row.badge));
        EXPECT_EQ(tile.sizeText(), ByteCountFormatter::fileString(row.size)) << row.badge;
        // The placeholder child must exist exactly when the kind says so; the conversion to bool
        // turns the found pointer into a yes or no for the comparison.
        EXPECT_EQ(bool(tile.findChild<QWidget*>(QStringLiteral("conversion-output-placeholder"))),
                  row.kind == ConversionOutputTile::PreviewKind::Placeholder);
    }
}
