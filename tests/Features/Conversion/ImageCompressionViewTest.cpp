/*
 * Tests the image compression screen through its widgets: clicks, key presses and mouse drags go
 * in, and the visible widgets, the model's state and the files on disk are checked. Photos come
 * from a fake picker that answers the real picker button, and a run is started with the real
 * action button. Widgets are found by object name, so those names are part of what the tests rely
 * on. Loading, compressing and image decoding end later in the event loop, so each is awaited
 * before its result is read.
 */
#include "Features/Conversion/ImageCompressionView.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ImageTestFiles.h"
#include "Features/Conversion/ImageComparisonSlider.h"
#include "Features/Home/RecentItemsController.h"
#include "Features/ToolDestinationRouter.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/TappableImagePreview.h"
#include "Support/FakePhotoPicker.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The seed changes the noise, so photos made with different seeds have different content even at
// the same size.
QByteArray viewTestJpeg(int width, int height, unsigned seed)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ImageTestFiles::noisyImage(width, height, seed).save(&buffer, "JPEG", 97);
    return bytes;
}

class ImageCompressionViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        ImageCompressionModel::Environment environment;
        environment.exporter = [out = outputFolder()] { return FileExportService(out); };
        environment.history = &m_history->mainContext();
        environment.workingRoot = m_dir.path();
        m_picker = std::make_shared<FakePhotoPicker>();
        // The view is given its model ready made, so picker, history and folders are those of the
        // test. Tests reach the model again through m_view->model().
        m_view = std::make_unique<ImageCompressionView>(new ImageCompressionModel(m_picker, environment));
        m_view->resize(820, 1900);
        // Shown for real because the slider test takes its mouse positions from the laid-out width
        // and height.
        m_view->show();
    }

    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    // Gives null when no child has both this type and this name. Most callers use the result
    // directly, so they may ask just for widgets that exist at that moment.
    template <typename T>
    T* find(const QString& name) const
    {
        return m_view->findChild<T*>(name);
    }
    // Asks whether the widget is visible within the view and does not depend on the window being
    // on screen. A widget that does not exist counts as not shown, so a negative check covers both
    // a hidden and a removed section.
    bool shown(const QString& name) const
    {
        QWidget* widget = find<QWidget>(name);
        return widget && widget->isVisibleTo(m_view.get());
    }
    ImageCompressionModel* model() const { return m_view->model(); }
    // Takes the same way as a user: the answer is laid ready in the picker first, then the button
    // is clicked. The widths fall by 40 for each photo, 480, 440, 400, so the pictures also differ
    // in shape.
    void loadPhotos(int count)
    {
        QList<PhotoPickerItemPtr> items;
        for (int i = 0; i < count; ++i)
            items << scriptedItem(viewTestJpeg(480 - i * 40, 320, unsigned(i + 1)));
        m_picker->answers = {PhotoPickerResult{items, std::nullopt}};
        m_view->findChild<QAbstractButton*>(QStringLiteral("media-picker-action"))->click();
        // Both conditions are needed, since before the load begins isLoading is false as well.
        // This helper therefore does not fit a pick where nothing loads.
        ASSERT_TRUE(
            RealWait::until([&] { return !model()->state().isLoading && !model()->state().inputPaths.isEmpty(); }));
    }
    void runAndWait()
    {
        find<PrimaryToolActionButton>(QStringLiteral("image-compress-action"))->click();
        ASSERT_TRUE(RealWait::until([&] { return !model()->state().isProcessing; }));
    }

    QTemporaryDir m_dir;
    // Has to outlive the view, whose model holds a pointer to this history; the declaration order
    // sees to that.
    std::unique_ptr<HistoryContainer> m_history;
    std::shared_ptr<FakePhotoPicker> m_picker;
    std::unique_ptr<ImageCompressionView> m_view;
};

} // namespace

TEST_F(ImageCompressionViewTest, EmptyThenBothModes)
{
    EXPECT_TRUE(ToolDestinationRouter::hasScreen(QStringLiteral("image-compress")));
    EXPECT_TRUE(shown(QStringLiteral("tool-screen-hero")));
    EXPECT_TRUE(shown(QStringLiteral("media-picker-action")));
    for (const char* hidden : {"image-compress-overview", "image-compress-options", "image-compress-action",
                               "image-compress-results", "image-compress-progress"})
        EXPECT_FALSE(shown(QString::fromLatin1(hidden))) << hidden;
    saveScreenshot(m_view.get(), QStringLiteral("image-compress-empty"));

    loadPhotos(3);
    EXPECT_TRUE(shown(QStringLiteral("image-compress-footnote")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("media-picker-action-title"))->text(),
              AppLocalization::format(QStringLiteral("重新选择图片 (已选 %lld 张)"), {3}));
    // The preview is loaded in the background, and a screenshot taken sooner could show it empty.
    EXPECT_TRUE(RealWait::until(
        [&] { return find<TappableImagePreview>(QStringLiteral("image-compress-first-preview"))->isLoaded(); }));
    saveScreenshot(m_view.get(), QStringLiteral("image-compress-preset"));

    find<QPushButton>(QStringLiteral("image-compress-mode-1"))->click();
    EXPECT_EQ(model()->state().mode, CompressionMode::TargetSize);
    EXPECT_TRUE(shown(QStringLiteral("image-compress-target-field")));
    EXPECT_FALSE(shown(QStringLiteral("image-compress-target-warning")));
    // The chip fills the field with 1 and switches the unit to megabytes, hence 1,000,000 bytes
    // and not 1,000.
    find<QPushButton>(QStringLiteral("image-compress-chip-3"))->click();
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("image-compress-target-field"))->text(), u"1");
    EXPECT_EQ(model()->parsedTargetByteCount(), 1'000'000);
    saveScreenshot(m_view.get(), QStringLiteral("image-compress-target"));

    QLineEdit* field = find<QLineEdit>(QStringLiteral("image-compress-target-field"));
    // Empties the field by a key press, so the path from typed text to the model is tested and not
    // just the setter.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_TRUE(shown(QStringLiteral("image-compress-target-warning")));
    EXPECT_TRUE(find<PrimaryToolActionButton>(QStringLiteral("image-compress-action"))->isActionDisabled());
    // The invalid size stays in the field, but preset mode does not use it, so the button works
    // again.
    find<QPushButton>(QStringLiteral("image-compress-mode-0"))->click();
    EXPECT_FALSE(find<PrimaryToolActionButton>(QStringLiteral("image-compress-action"))->isActionDisabled());
}

// The whole road: run, result card, the record in recent items, reveal, delete.
TEST_F(ImageCompressionViewTest, ResultCardToHistory)
{
    loadPhotos(3);
    find<QPushButton>(QStringLiteral("image-compress-level-2"))->click();
    runAndWait();
    const QStringList outputs = model()->state().resultPaths;
    ASSERT_EQ(outputs.size(), 3);
    for (const QString& path : outputs)
        EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_TRUE(shown(QStringLiteral("image-compress-results")));
    EXPECT_TRUE(shown(QStringLiteral("image-compress-saved-percent")));
    auto* picker = find<QComboBox>(QStringLiteral("image-compress-comparison-picker"));
    ASSERT_TRUE(picker->isVisibleTo(m_view.get()));
    EXPECT_EQ(picker->count(), 3);
    // The index counts from 0 and the label from 1, so entry 2 is named as the third photo.
    EXPECT_EQ(picker->itemText(2), AppLocalization::format(QStringLiteral("第 %lld 张"), {3}));

    ImageComparisonSlider* slider = m_view->comparisonSlider();
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->compressedPath(), outputs[0]);
    EXPECT_TRUE(RealWait::until([&] { return slider->area()->hasImages(); }));
    EXPECT_TRUE(slider->showsDetails());
    picker->setCurrentIndex(1);
    // QComboBox sends activated just for a choice made by the user. Setting the index from code
    // does not, so the signal is sent by hand.
    emit picker->activated(1);
    EXPECT_EQ(slider->compressedPath(), outputs[1]);
    EXPECT_TRUE(RealWait::until([&] { return slider->area()->hasImages(); }));
    // Gives the event loop time to paint the loaded images before the screenshot.
    QTest::qWait(100);
    saveScreenshot(m_view.get(), QStringLiteral("image-compress-result"));

    ProcessingResultCard* card = m_view->resultCard();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->paths(), outputs);
    QString revealed;
    // Stands in for the desktop: the click on reveal is recorded and opens no file manager, and
    // saving and sharing do nothing.
    ProcessingResultCard::Services services;
    services.reveal = [&](const QString& path) { revealed = path; };
    services.save = [](const QStringList&) { return PhotoLibrarySaveResult{}; };
    services.share = [](QWidget*, const QStringList&) {};
    card->setServices(services);
    card->findChild<QPushButton*>(QStringLiteral("result-reveal"))->click();
    // With three results, the first one is revealed.
    EXPECT_EQ(revealed, outputs.first());

    // A separate controller reads the same history, so the three items prove that the run was
    // recorded and not merely shown on the card.
    RecentItemsController recent(&m_history->mainContext());
    recent.setOutputFolder(outputFolder());
    recent.refresh();
    ASSERT_EQ(recent.availableItems().size(), 3);
    for (const ProcessedItemPtr& item : recent.availableItems())
        EXPECT_TRUE(outputs.contains(item->filePath()));
    ASSERT_TRUE(recent.requestDeletion({recent.availableItems().first()}));
    // Taken before the deletion, while the list still has the requested item in first place.
    const QString doomed = recent.availableItems().first()->filePath();
    // Deletion has two steps: the request marks the item, and this call removes it. Afterwards
    // both the record and the file on disk are gone.
    recent.deletePendingItems();
    recent.refresh();
    EXPECT_EQ(recent.availableItems().size(), 2);
    EXPECT_FALSE(QFileInfo::exists(doomed));
}

TEST_F(ImageCompressionViewTest, SliderIgnoresShortDragsAndKeepsItsPlaceForANewPair)
{
    loadPhotos(2);
    runAndWait();
    ImageComparisonSlider* slider = m_view->comparisonSlider();
    ASSERT_TRUE(slider);
    ImageComparisonArea* area = slider->area();
    ASSERT_TRUE(RealWait::until([&] { return area->hasImages(); }));
    EXPECT_DOUBLE_EQ(area->splitPosition(), 0.5);
    // Mouse positions follow from the real size of the area, so the test holds for any width that
    // the layout gives it.
    const int y = area->height() / 2;
    const int w = area->width();
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(w / 2, y));
    QTest::mouseMove(area, QPoint(w / 2 + 8, y));
    EXPECT_DOUBLE_EQ(area->splitPosition(), 0.5) << "8 px is no drag";
    // 50 px beyond the right edge would be more than the full width; the split stops at 0.98, so
    // the handle stays inside the picture.
    QTest::mouseMove(area, QPoint(w + 50, y));
    EXPECT_DOUBLE_EQ(area->splitPosition(), 0.98);
    QTest::mouseMove(area, QPoint(w / 4, y));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(w / 4, y));
    const double kept = area->splitPosition();
    // Positions are whole pixels, so w / 4 may be cut by a fraction of a pixel, and the check
    // allows 0.01.
    EXPECT_NEAR(kept, 0.25, 0.01);

    // Another pair is loaded into the same area. The old images go at once, while the split stays
    // where the user left it.
    model()->setComparisonIndex(1);
    EXPECT_FALSE(area->hasImages()) << "a new pair is loaded anew";
    EXPECT_TRUE(RealWait::until([&] { return area->hasImages(); }));
    EXPECT_DOUBLE_EQ(area->splitPosition(), kept);

    // A new pick clears the results; the next run shows a fresh comparison.
    loadPhotos(1);
    EXPECT_FALSE(shown(QStringLiteral("image-compress-results")));
    EXPECT_FALSE(m_view->comparisonSlider());
    runAndWait();
    ASSERT_TRUE(m_view->comparisonSlider());
    // The old slider went with the old results, so both pointers have to be fetched again before
    // use.
    slider = m_view->comparisonSlider();
    area = slider->area();
    EXPECT_FALSE(shown(QStringLiteral("image-compress-comparison-picker"))) << "one photo, no menu";
    ASSERT_TRUE(RealWait::until([&] { return area->hasImages(); }));

    // A deleted result: no details, and the busy mark once reloaded.
    const QString result = model()->state().resultPaths[0];
    ASSERT_TRUE(QFile::remove(result));
    // The detour through another name makes the next call a real change of path, although it ends
    // at the path the slider had before.
    slider->setPaths(slider->originalPath(), result + QStringLiteral(".gone"));
    slider->setPaths(slider->originalPath(), result);
    // There is no event to wait for when the expected outcome is that nothing loads, so the loader
    // gets a fixed time in which it could have shown something wrong.
    QTest::qWait(300);
    EXPECT_FALSE(slider->showsDetails());
    EXPECT_FALSE(area->hasImages());
}

TEST_F(ImageCompressionViewTest, PickWhereNothingLoadsShowsTheError)
{
    // Two items without data make a pick that is accepted but from which no photo can be loaded.
    m_picker->answers = {PhotoPickerResult{{scriptedItem({}), scriptedItem({})}, std::nullopt}};
    m_view->findChild<QAbstractButton*>(QStringLiteral("media-picker-action"))->click();
    // Waits for the error itself. loadPhotos() waits for inputs, and here there will be none.
    ASSERT_TRUE(RealWait::until([&] { return model()->state().error.has_value(); }));
    EXPECT_FALSE(shown(QStringLiteral("image-compress-overview")));
    auto* alert = m_view->findChild<ProcessingErrorView*>(QStringLiteral("processing-error-alert"));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->informativeText(), ProcessingError::mediaNotAvailable().errorDescription());
    // Closing the alert has to clear the error in the model too, not just hide the widget.
    alert->acknowledgeButton()->click();
    EXPECT_TRUE(RealWait::until([&] { return !model()->state().error.has_value(); }));
}
