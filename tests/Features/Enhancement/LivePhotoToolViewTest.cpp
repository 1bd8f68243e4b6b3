/*
 * Runs the Live Photo screen as a user would, finding widgets by object name and checking which
 * are visible as the model's state changes. The first test goes from the empty screen through a
 * drop, the choice of output kind and the frame slider to an exported result with its history
 * records. The second starts with library access denied and drops a path that does not exist, to
 * reach the error overlay. Screenshots are saved at the main stages.
 */
#include "Features/Enhancement/LivePhotoToolView.h"

#include "Core/Services/HistoryContainer.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/SegmentedControl.h"
#include "Support/FakePhotoLibrary.h"
#include "Support/FakePhotoPicker.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"
#include "Support/VideoTestFiles.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

TEST(LivePhotoToolView, LoadChooseTheKindExportAndShowTheResult)
{
    QTemporaryDir dir;
    // Declared ahead of the view, so it is destroyed after it; the environment holds a raw pointer
    // to its context.
    HistoryContainer history(dir.filePath(QStringLiteral("history.sqlite")));
    LivePhotoToolModel::Environment environment;
    environment.exporter = [out = dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
    environment.history = &history.mainContext();
    environment.library = std::make_shared<FakePhotoLibrary>();
    auto picker = std::make_shared<FakePhotoPicker>();
    LivePhotoToolView view(new LivePhotoToolModel(picker, environment));
    view.resize(760, 1200);
    view.show();
    // isVisibleTo asks whether the widget would show once the view does, so the answer does not
    // hang on the window system. A widget that was never created counts as not shown.
    auto shown = [&](const char* name) {
        auto* widget = view.findChild<QWidget*>(QString::fromLatin1(name));
        return widget && widget->isVisibleTo(&view);
    };
    EXPECT_TRUE(shown("live-photo-picker"));
    EXPECT_TRUE(shown("live-photo-format-hint"));
    EXPECT_FALSE(shown("live-photo-source"));
    EXPECT_FALSE(shown("live-photo-action"));
    EXPECT_FALSE(shown("live-photo-access-hint"));
    saveScreenshot(&view, QStringLiteral("live-photo-empty"));

    // Two dropped movies with their stills beside them, and one file that is no movie.
    QStringList paths;
    for (const QSize& size : {QSize(96, 128), QSize(128, 96)}) {
        VideoTestFiles::MovieOptions options;
        options.width = size.width();
        options.height = size.height();
        options.frames = 30;
        options.container = "mov";
        // Movie and still share folder and base name, as in IMG_96.MOV and IMG_96.JPG, but only
        // the movie's path is dropped; the still has to be found from it.
        const QString movie = dir.filePath(QStringLiteral("IMG_%1.MOV").arg(size.width()));
        ASSERT_TRUE(VideoTestFiles::writeVideo(movie, options));
        ASSERT_TRUE(QImage(size, QImage::Format_RGB32)
                        .save(dir.filePath(QStringLiteral("IMG_%1.JPG").arg(size.width())), "JPEG"));
        paths << movie;
    }
    paths << dir.filePath(QStringLiteral("history.sqlite"));
    view.model()->drop(paths);
    // Checked with no wait after the drop, so the screen must switch to preparing within that
    // call.
    EXPECT_TRUE(shown("live-photo-preparing"));
    ASSERT_TRUE(RealWait::until([&] { return shown("live-photo-source"); }));
    EXPECT_FALSE(shown("live-photo-preparing"));
    EXPECT_EQ(view.model()->state().components.size(), 2)
        << view.model()->state().message.value_or(QString()).toStdString();
    // There are two components, so this name shows that items are numbered from 1.
    EXPECT_TRUE(shown("live-photo-item-2"));
    EXPECT_TRUE(shown("live-photo-message"));
    EXPECT_FALSE(shown("live-photo-frame-time"));
    auto* summary = view.findChild<QLabel*>(QStringLiteral("live-photo-summary"));
    const QString videoSummary = summary->text();
    // No movie is 128 × 128: the height comes from the 96 × 128 one and the width from the 128 ×
    // 96 one.
    EXPECT_TRUE(videoSummary.contains(QStringLiteral("128 × 128")));

    auto* output = view.findChild<SegmentedControl*>(QStringLiteral("live-photo-output"));
    output->segment(1)->click();
    EXPECT_EQ(view.model()->state().output, LivePhotoOutput::gif);
    // The summary depends on the output kind. The same label is read again, so the view must
    // update it and not replace it.
    EXPECT_NE(summary->text(), videoSummary);
    output->segment(2)->click();
    EXPECT_TRUE(shown("live-photo-frame-time"));
    auto* slider = view.findChild<QSlider*>(QStringLiteral("live-photo-frame-time"));
    // The slider counts tenths of a second: 30 / 25 = 1.2 s gives 12 steps, and step 5 below means
    // 0.5 s. The frame rate is not set above, so this leans on the movie writer's default.
    EXPECT_EQ(slider->maximum(), 12); // the first movie: 30 frames at 25 a second
    slider->setValue(5);
    EXPECT_DOUBLE_EQ(view.model()->state().frameTime, 0.5);
    saveScreenshot(&view, QStringLiteral("live-photo-loaded"));

    // The frame kind is still chosen, so each of the two movies gives one picture and one history
    // record.
    view.findChild<PrimaryToolActionButton*>(QStringLiteral("live-photo-action"))->click();
    ASSERT_TRUE(RealWait::until([&] { return shown("live-photo-result"); }));
    EXPECT_EQ(view.findChild<ProcessingResultCard*>(QStringLiteral("live-photo-result"))->paths().size(), 2);
    EXPECT_EQ(history.mainContext().fetchAll().size(), 2);
    saveScreenshot(&view, QStringLiteral("live-photo-exported"));
}

TEST(LivePhotoToolView, NothingReadableShowsTheErrorOverlay)
{
    QTemporaryDir dir;
    // The history is left unset, which suffices because this test never exports.
    LivePhotoToolModel::Environment environment;
    environment.exporter = [out = dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
    auto library = std::make_shared<FakePhotoLibrary>();
    library->setStatus(PhotoAuthorizationStatus::denied);
    environment.library = library;
    LivePhotoToolView view(new LivePhotoToolModel(std::make_shared<FakePhotoPicker>(), environment));
    view.resize(760, 900);
    view.show();
    // The hint follows the denied status alone and is there before anything is dropped.
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("live-photo-access-hint"))->isVisibleTo(&view));
    view.model()->drop({dir.filePath(QStringLiteral("missing.mov"))});
    // Waits for the overlay to exist, since findChild gives null until the view has made one.
    ASSERT_TRUE(RealWait::until([&] { return view.findChild<ProcessingErrorView*>() != nullptr; }));
    saveScreenshot(&view, QStringLiteral("live-photo-error"));
}
