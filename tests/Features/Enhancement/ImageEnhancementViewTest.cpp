/*
 * Drives the enhancement screen through its widgets with synthetic clicks, drags and wheel events,
 * then checks both the visible widgets and the model state behind them. A fake picker, a temporary
 * history database and temporary folders stand in for the real surroundings. Photo loading,
 * preview rendering and export finish asynchronously, so the tests wait on model state and then
 * let queued events run before they look at widgets. Screenshots are saved along the way, but the
 * expectations do not depend on them.
 */
#include "Features/Enhancement/ImageEnhancementView.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ImageTestFiles.h"
#include "Features/Enhancement/EnhancementPreviewCanvas.h"
#include "Support/FakePhotoPicker.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QBuffer>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

class ImageEnhancementViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("work")));
        ImageEnhancementModel::Environment environment;
        // The folder path is captured by value, so the exporter can be called at any later time
        // without reaching back into the fixture.
        environment.exporter = [out = m_dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
        // This captures a raw pointer, so the history container has to outlive the model that
        // calls it.
        environment.history = [history = m_history.get()] { return &history->mainContext(); };
        environment.workingRoot = m_dir.filePath(QStringLiteral("work"));
        m_view = std::make_unique<ImageEnhancementView>(new ImageEnhancementModel(m_picker, environment));
        // The collapse test relies on this height: its canvas limits are worked out from 900.
        m_view->resize(430, 900);
        m_view->show();
    }
    void TearDown() override
    {
        // The view goes first so that it starts no more work; the pool is then given a bounded
        // time to finish while the history and the temporary folder still exist, because members
        // are destroyed after TearDown.
        m_view.reset();
        QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
    }

    ImageEnhancementModel* model() const { return m_view->model(); }
    // Looks a widget up by object name and type, with push buttons as the default. A wrong name or
    // a mismatched type both give null, and the failure message carries the name.
    template <typename T = QPushButton>
    T* find(const QString& name) const
    {
        T* widget = m_view->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    // Encodes a generated picture as JPEG in memory and hands it to the model as a picked item, so
    // loading goes through decoding without a source file on disk.
    void loadPhoto(int width, int height)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ImageTestFiles::noisyImage(width, height).save(&buffer, "JPEG", 90);
        model()->load(scriptedItem(bytes));
        // Having a photo is not enough: the preview must have settled and the preset thumbnails
        // must exist, or later checks on icons and images would race with the background work.
        ASSERT_TRUE(RealWait::until([&] {
            return model()->hasPhoto() && !model()->isPreviewRendering() && !model()->state().presetThumbnails.empty();
        }));
        QCoreApplication::processEvents();
    }

    // Members are destroyed in reverse order, so the folder declared first outlives the database
    // inside it, and the view declared last goes before everything it uses.
    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::shared_ptr<FakePhotoPicker> m_picker = std::make_shared<FakePhotoPicker>();
    std::unique_ptr<ImageEnhancementView> m_view;
};

TEST_F(ImageEnhancementViewTest, WelcomeThenWorkbenchTabsAndCollapse)
{
    EXPECT_TRUE(find<QWidget>(QStringLiteral("image-enhance-welcome"))->isVisible());
    saveScreenshot(m_view.get(), QStringLiteral("image-enhance-welcome"));
    loadPhoto(1200, 800);
    EXPECT_TRUE(find<QWidget>(QStringLiteral("image-enhance-workbench"))->isVisible());
    // The icon is the preset's thumbnail, so this depends on loadPhoto having waited for the
    // thumbnails.
    EXPECT_TRUE(find<QToolButton>(QStringLiteral("image-enhance-preset-original"))->icon().isNull() == false);
    saveScreenshot(m_view.get(), QStringLiteral("image-enhance-presets"));

    // Each row names a tab, the sections it must show and those it must hide. Sections not listed
    // are left unchecked, as with light and color under "texture".
    const struct {
        const char* tab;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
    } cases[] = {
        {"light", {"image-enhance-light"}, {"image-enhance-presets", "image-enhance-color"}},
        {"color", {"image-enhance-color"}, {"image-enhance-light", "image-enhance-texture"}},
        {"texture", {"image-enhance-texture"}, {"image-enhance-presets"}},
        {"all", {"image-enhance-presets", "image-enhance-light", "image-enhance-color", "image-enhance-texture"}, {}},
    };
    for (const auto& c : cases) {
        // The row's tab completes the object name: "light" clicks image-enhance-tab-light.
        find(QStringLiteral("image-enhance-tab-%1").arg(QLatin1String(c.tab)))->click();
        QCoreApplication::processEvents();
        for (const char* name : c.shown)
            EXPECT_TRUE(find<QWidget>(QLatin1String(name))->isVisible()) << c.tab << ' ' << name;
        for (const char* name : c.hidden)
            EXPECT_FALSE(find<QWidget>(QLatin1String(name))->isVisible()) << c.tab << ' ' << name;
        saveScreenshot(m_view.get(), QStringLiteral("image-enhance-tab-%1").arg(QLatin1String(c.tab)));
    }
    // A preset tapped in the "all" tab keeps its highlight although its rows redraw.
    find<QToolButton>(QStringLiteral("image-enhance-preset-warm"))->click();
    EXPECT_EQ(model()->state().selectedPreset, ImageEnhancementPreset::Warm);

    find(QStringLiteral("image-enhance-collapse"))->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(find<QWidget>(QStringLiteral("image-enhance-controls-scroll"))->isVisible());
    // The canvas grows to what the header and hint leave, at most the collapsed rule's 840.
    EXPECT_GT(m_view->canvas()->height(), 700);
    EXPECT_LE(m_view->canvas()->height(), 900 - 60);
    // The canvas has to gain its height from the hidden controls, not by stretching the window.
    EXPECT_EQ(m_view->height(), 900);
    saveScreenshot(m_view.get(), QStringLiteral("image-enhance-collapsed"));
}

TEST_F(ImageEnhancementViewTest, SlidersWriteValuesAndRowsShowWhatChanged)
{
    loadPhoto(600, 400);
    find(QStringLiteral("image-enhance-tab-color"))->click();
    auto* slider = find<QSlider>(QStringLiteral("image-enhance-row-temperature-slider"));
    auto* value = find<QLabel>(QStringLiteral("image-enhance-row-temperature-value"));
    // The expected text goes through the app's selected locale, because digit grouping differs:
    // 6500 may read "6,500" or "6500".
    EXPECT_EQ(value->text(), QLocale(AppLocalization::selectedLocale()).toString(6500.0, 'f', 0));
    slider->setValue(slider->maximum());
    EXPECT_EQ(model()->state().settings.temperature, 8500);
    // Moving a slider by hand leaves the values matching no chosen preset, so the selection
    // becomes empty instead of falling back to Original.
    EXPECT_EQ(model()->state().selectedPreset, std::nullopt);
    // A preset's values move the sliders without clearing its selection.
    find<QToolButton>(QStringLiteral("image-enhance-preset-cool"))->click();
    find(QStringLiteral("image-enhance-tab-all"))->click();
    // The preset sets 7800, which is converted to slider units before comparing. The pointer was
    // taken under the color tab, so the same row widget must survive the switch to "all".
    EXPECT_EQ(slider->value(), EnhancementAdjustments::sliderPosition(EnhancementAdjustment::Temperature, 7800));
    EXPECT_EQ(model()->state().selectedPreset, ImageEnhancementPreset::Cool);
    find(QStringLiteral("image-enhance-row-temperature-reset"))->click();
    EXPECT_EQ(model()->state().settings.temperature, 6500);
    // Resetting one row counts as a manual edit and empties the selection, whereas the reset of
    // everything below selects Original again.
    EXPECT_EQ(model()->state().selectedPreset, std::nullopt);
    find(QStringLiteral("image-enhance-reset-all"))->click();
    EXPECT_EQ(model()->state().settings, ImageEnhancementSettings::neutral());
    EXPECT_EQ(model()->state().selectedPreset, ImageEnhancementPreset::Original);
}

TEST_F(ImageEnhancementViewTest, CanvasGesturesZoomPanAndCompare)
{
    loadPhoto(600, 400);
    EnhancementPreviewCanvas* canvas = m_view->canvas();
    // Held by reference, so the checks below read the live state after each gesture without
    // fetching it again.
    const EnhancementPreviewCanvasModel::State& c = model()->canvas()->state();
    const QPoint centre = canvas->rect().center();

    // A press held past 80 ms compares until released.
    QTest::mousePress(canvas, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(RealWait::until([&] { return c.isPressingToCompare; }));
    // No adjustment has been made yet, so the card says the current picture already is the
    // original. The locked comparison further down uses a preset and expects other text.
    EXPECT_EQ(canvas->compareCardLines().first(), AppLocalization::string(QStringLiteral("当前画面即为原图")));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, centre);
    EXPECT_FALSE(c.isPressingToCompare);

    QTest::mouseDClick(canvas, Qt::LeftButton, {}, centre);
    EXPECT_DOUBLE_EQ(c.zoomScale, 2.2);
    ASSERT_TRUE(canvas->zoomChip()->isVisible());
    // The chip shows the scale as a whole percentage: 2.2 becomes 220.
    EXPECT_EQ(canvas->zoomChip()->text(), AppLocalization::format(QStringLiteral("复位 %lld%%"), {qlonglong(220)}));
    // A drag of 10 points or more pans; a short one does not.
    QTest::mousePress(canvas, Qt::LeftButton, {}, centre);
    // Five points stay under the threshold of ten, so the offset must still be zero while the
    // button is down.
    QTest::mouseMove(canvas, centre + QPoint(5, 0));
    EXPECT_EQ(c.panOffset, QSizeF(0, 0));
    QTest::mouseMove(canvas, centre + QPoint(40, 20));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, centre + QPoint(40, 20));
    // The pan is measured from the press point, not from where the threshold was crossed, so
    // moving by (40, 20) gives exactly that offset. It is checked after the release, once the drag
    // has been committed.
    EXPECT_EQ(c.lastPanOffset, QSizeF(40, 20));
    canvas->zoomChip()->click();
    EXPECT_DOUBLE_EQ(c.zoomScale, 1);

    // Ctrl+wheel: one notch is one whole pinch of ×1.1, so a notch out from 1× snaps back.
    const auto wheel = [&](int delta) {
        // A standard wheel notch is an angle delta of 120. The pixel delta stays empty, and the
        // Control modifier marks the event as a zoom.
        QWheelEvent event(QPointF(centre), canvas->mapToGlobal(QPointF(centre)), {}, QPoint(0, delta), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(canvas, &event);
    };
    wheel(120);
    EXPECT_DOUBLE_EQ(c.zoomScale, 1.1);
    // Two notches out from 1.1 would give 1.1 / 1.1 / 1.1, about 0.91, which is below the minimum
    // and so ends at 1.
    wheel(-240);
    EXPECT_DOUBLE_EQ(c.zoomScale, 1);

    // A quick badge tap locks the original, with adjustments the card says so.
    find<QToolButton>(QStringLiteral("image-enhance-preset-vintage"))->click();
    QTest::qWait(50);
    canvas->badge()->click();
    EXPECT_TRUE(c.isCompareLocked);
    EXPECT_EQ(canvas->compareCardLines().first(), AppLocalization::string(QStringLiteral("已锁定原图对比")));
    // While the comparison is locked, the displayed picture must be the state's preview image, not
    // the render with the preset applied.
    EXPECT_EQ(model()->displayedImage(), model()->state().previewImage);
    m_view->canvas()->render();
    saveScreenshot(m_view.get(), QStringLiteral("image-enhance-compare-locked"));
}

TEST_F(ImageEnhancementViewTest, TheExportShowsItsResultCard)
{
    // The photo is taller than wide, which the portrait hint checked below depends on.
    loadPhoto(800, 1200);
    find<QToolButton>(QStringLiteral("image-enhance-preset-film"))->click();
    ASSERT_TRUE(RealWait::until([&] { return !model()->isPreviewRendering(); }));
    find<QAbstractButton>(QStringLiteral("image-enhance-action"))->click();
    // This wait needs the click to have set the processing flag before returning; otherwise it
    // would end at once and the result path would still be empty.
    ASSERT_TRUE(RealWait::until([&] { return !model()->state().isProcessing; }));
    QCoreApplication::processEvents();
    // The end of processing alone does not show that an export succeeded; a filled result path
    // does.
    ASSERT_FALSE(model()->state().resultPath.isEmpty());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("image-enhance-results"))->isVisible());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("image-enhance-portrait-hint"))->isVisible());
    QTest::qWait(300); // the card's preview decodes on its own
    saveScreenshot(m_view.get(), QStringLiteral("image-enhance-result"));
}

} // namespace
