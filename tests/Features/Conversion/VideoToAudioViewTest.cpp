/*
 * Drives the video-to-audio screen through one whole run: the empty state, a chosen clip with its
 * name and length, then a WAV export and its result card. The clip is chosen through the model,
 * while the format and the start are clicked on the view, so both have to agree on one state.
 * Loading and exporting finish later, hence the waits between the steps.
 */
#include "Features/Conversion/VideoToAudioView.h"

#include "Core/Services/HistoryContainer.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Support/FakePhotoPicker.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"
#include "Support/VideoTestFiles.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

TEST(VideoToAudioView, PickExtractAndShowTheResult)
{
    QTemporaryDir dir;
    HistoryContainer history(dir.filePath(QStringLiteral("history.sqlite")));
    VideoToAudioModel::Environment environment;
    // The path is captured by value, so the factory keeps its own copy and exports land in the
    // temporary directory.
    environment.exporter = [out = dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
    environment.history = &history.mainContext();
    VideoToAudioView view(new VideoToAudioModel(std::make_shared<FakePhotoPicker>(), environment));
    view.resize(760, 1100);
    view.show();
    // A widget that does not exist counts as not shown, and isVisibleTo does not depend on the
    // window itself being on screen.
    auto shown = [&](const char* name) {
        auto* widget = view.findChild<QWidget*>(QString::fromLatin1(name));
        return widget && widget->isVisibleTo(&view);
    };
    EXPECT_FALSE(shown("video-to-audio-selected"));
    EXPECT_FALSE(shown("video-to-audio-action"));
    EXPECT_TRUE(shown("video-to-audio-library"));
    EXPECT_TRUE(shown("video-to-audio-file"));

    VideoTestFiles::MovieOptions options;
    // Fifty frames have to read as 00:02 in the length label below.
    options.frames = 50;
    options.audioSampleRate = 44100;
    const QString clip = dir.filePath(QStringLiteral("Concert & friends.mp4"));
    ASSERT_TRUE(VideoTestFiles::writeVideo(clip, options));
    view.model()->chooseFile(clip);
    ASSERT_TRUE(RealWait::until([&] { return shown("video-to-audio-duration"); }));
    EXPECT_TRUE(
        view.findChild<QLabel*>(QStringLiteral("video-to-audio-duration"))->text().contains(QStringLiteral("00:02")));
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("video-to-audio-file-name"))->text(),
              QStringLiteral("Concert & friends.mp4"));

    view.findChild<QPushButton*>(QStringLiteral("video-to-audio-format-wav"))->click();
    EXPECT_EQ(view.model()->state().format, AudioExportFormat::Wav);
    view.findChild<PrimaryToolActionButton*>(QStringLiteral("video-to-audio-action"))->click();
    ASSERT_TRUE(RealWait::until([&] { return view.resultCard() != nullptr; }));
    EXPECT_TRUE(view.resultCard()->paths().first().endsWith(QStringLiteral(".wav")));
    saveScreenshot(&view, QStringLiteral("video-to-audio-done"));
}
