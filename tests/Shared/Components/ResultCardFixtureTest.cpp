// A tool run that wrote one file of each previewable kind, shown on result cards.
#include "Shared/Components/ProcessingResultCard.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/AudioResultPreview.h"
#include "Shared/Components/PDFPreview.h"
#include "Shared/Components/ResultFixtureFiles.h"
#include "Shared/Components/TappableImagePreview.h"
#include "Shared/Components/TappablePDFThumbnailPreview.h"
#include "Shared/Components/VideoResultPreview.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QMediaPlayer>
#include <QPdfDocument>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {
class ResultCardFixture : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the four files are written a single time
    // and shared. Tests must leave them unchanged, or the result would depend on the order in
    // which they run.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        const QString out = s_dir->path();
        s_image = out + QStringLiteral("/Enhanced photo.png");
        s_pdf = out + QStringLiteral("/Scanned pages.pdf");
        s_audio = out + QStringLiteral("/Voice memo.wav");
        s_video = out + QStringLiteral("/Clip.mp4");
        // Written with its right half transparent, so the checkerboard behind the PNG has
        // something to show through.
        ASSERT_TRUE(ResultFixtureFiles::writeImage(s_image, 1200, 900, true));
        ASSERT_TRUE(ResultFixtureFiles::writePdf(s_pdf, 2));
        ASSERT_TRUE(ResultFixtureFiles::writeWav(s_audio, 2.0));
        // Kept as a flag instead of an assertion: if no movie can be written, the tests leave out
        // the video and still check the rest.
        s_hasVideo = ResultFixtureFiles::writeMp4(s_video);
    }
    // Deleting the directory object also removes the files in it.
    static void TearDownTestSuite() { delete s_dir; }

    QStringList all() const
    {
        // The video comes last, so leaving it out does not shift the positions of the other three,
        // which the tests address by index.
        QStringList paths{s_image, s_pdf, s_audio};
        if (s_hasVideo)
            paths << s_video;
        return paths;
    }

    // A page like a tool screen: the card on the grey canvas, 460 wide.
    struct Page {
        // The window owns the card through its layout, so a Page on the stack cleans up both and
        // `card` must not be deleted separately.
        QWidget window;
        ProcessingResultCard* card;
        Page(const QStringList& paths, const QString& title)
        {
            window.setAutoFillBackground(true);
            QPalette palette = window.palette();
            palette.setColor(QPalette::Window, QColor(242, 242, 247));
            window.setPalette(palette);
            auto* layout = new QVBoxLayout(&window);
            // Margins of 20 leave the card 460 − 40 = 420 wide, which gives a single preview its
            // 340.
            layout->setContentsMargins(20, 20, 20, 20);
            // The empty retry action is there so that the card also shows its retry button.
            card = new ProcessingResultCard(paths, title, std::nullopt, [] {});
            layout->addWidget(card);
            // Takes up the spare height, so the card keeps its own size at the top instead of
            // being stretched.
            layout->addStretch();
            window.resize(460, 900);
            window.show();
            QApplication::processEvents();
        }
        void fitHeight()
        {
            // The 40 is the top and bottom margin together. Call this after the previews have
            // loaded, because the card's size hint changes with what they show.
            window.resize(460, card->sizeHint().height() + 40);
            QApplication::processEvents();
        }
    };

    static inline QTemporaryDir* s_dir = nullptr;
    static inline QString s_image, s_pdf, s_audio, s_video;
    static inline bool s_hasVideo = false;
};
} // namespace

TEST_F(ResultCardFixture, GridTilesFollowTheKindsInOrder)
{
    Page page(all(), QStringLiteral("4 files ready"));
    QWidget* grid = page.card->findChild<QWidget*>(QStringLiteral("result-preview-grid"));
    ASSERT_NE(grid, nullptr);
    const QStringList kinds{QStringLiteral("image"), QStringLiteral("pdf"), QStringLiteral("audio"),
                            QStringLiteral("video")};
    // Goes by the number of files, so it checks three tiles without the video and four with it;
    // `kinds` has an entry for either case.
    for (int i = 0; i < all().size(); ++i) {
        QWidget* tile = grid->findChild<QWidget*>(QStringLiteral("result-tile-%1").arg(i + 1));
        ASSERT_NE(tile, nullptr) << i;
        EXPECT_EQ(tile->property("kind").toString(), kinds.at(i)) << i;
        EXPECT_EQ(tile->property("resultPath").toString(), all().at(i));
    }
    auto* image = grid->findChild<QWidget*>(QStringLiteral("result-tile-1"))->findChild<TappableImagePreview*>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), QSize(84, 84));
    auto* pdf = grid->findChild<TappablePDFThumbnailPreview*>(QStringLiteral("pdf-thumbnail-tile"));
    ASSERT_NE(pdf, nullptr);
    // The text counts from 1, so the PDF at index 1 reads "2.".
    EXPECT_EQ(pdf->positionText(), QStringLiteral("2."));
    // A PDF among the results makes columns at least 96 wide.
    EXPECT_GE(pdf->width(), 96);
    auto* audioNumber = grid->findChild<QWidget*>(QStringLiteral("result-tile-3"))
                            ->findChild<QLabel*>(QStringLiteral("result-tile-number"));
    EXPECT_EQ(audioNumber->text(), QStringLiteral("3"));

    // Picture, thumbnail and page count arrive separately. The page count is an optional, and the
    // next line may not read it before it is filled.
    ASSERT_TRUE(RealWait::until([&] { return image->isLoaded() && !pdf->thumbnail().isNull() && pdf->pageCount(); }));
    EXPECT_EQ(*pdf->pageCount(), 2);
    page.fitHeight();
    // An empty result means that no picture was written.
    EXPECT_FALSE(saveScreenshot(&page.window, QStringLiteral("result-card-grid")).isEmpty());
}

TEST_F(ResultCardFixture, SingleImageShowsItsSizeLine)
{
    Page page({s_image}, QStringLiteral("Photo enhanced"));
    auto* preview = page.card->findChild<TappableImagePreview*>();
    ASSERT_NE(preview, nullptr);
    auto* summary = page.card->findChild<QLabel*>(QStringLiteral("result-preview-summary"));
    // The size line stays hidden until its details are known, so a loaded picture alone is not
    // enough to wait for.
    ASSERT_TRUE(RealWait::until([&] { return preview->isLoaded() && summary->isVisible(); }));
    // 340 × 900 / 1200 = 255.
    EXPECT_EQ(preview->height(), 255); // 1200 × 900
    // The line states the pixel size of the file, 1200 by 900, and not the size of the smaller
    // picture that may have been decoded for the screen.
    EXPECT_EQ(summary->text(), AppLocalization::format(QStringLiteral("result.image-summary.format"),
                                                       {1200, 900, ByteCountFormatter::fileSizeString(s_image)}));
    // Decoded for the screen, not at the file's full size.
    EXPECT_LE(preview->image().width(), 1200);
    EXPECT_TRUE(preview->imagePreview()->usesTransparencyBackdrop());
    page.fitHeight();
    EXPECT_FALSE(saveScreenshot(&page.window, QStringLiteral("result-card-image")).isEmpty());
}

TEST_F(ResultCardFixture, SinglePdfShowsPagesSizeAndOpenButton)
{
    Page page({s_pdf}, QStringLiteral("PDF ready"));
    auto* pdf = page.card->findChild<PDFPreview*>(QStringLiteral("pdf-preview"));
    ASSERT_NE(pdf, nullptr);
    auto* summary = page.card->findChild<QWidget*>(QStringLiteral("result-preview-summary"));
    // Both conditions are needed: the document can be ready before the summary under it is shown.
    ASSERT_TRUE(RealWait::until([&] { return pdf->isLoaded() && summary->isVisible(); }));
    EXPECT_EQ(pdf->document()->pageCount(), 2);
    EXPECT_EQ(pdf->height(), 481); // A4: 340 × 1.414
    EXPECT_EQ(page.card->findChild<QLabel*>(QStringLiteral("result-page-count"))->text(),
              AppLocalization::format(QStringLiteral("result.page-count.format"), {2}));
    EXPECT_EQ(page.card->findChild<QLabel*>(QStringLiteral("result-file-size"))->text(),
              ByteCountFormatter::fileSizeString(s_pdf));
    QTest::qWait(50); // let the view paint its first pages before the picture is taken
    // Done after loading, when the page count and size line already take up their room in the
    // card.
    page.fitHeight();
    EXPECT_FALSE(saveScreenshot(&page.window, QStringLiteral("result-card-pdf")).isEmpty());
}

TEST_F(ResultCardFixture, SingleAudioAndVideoAndOtherFiles)
{
    {
        Page page({s_audio}, QStringLiteral("Audio exported"));
        auto* audio = page.card->findChild<AudioResultPreview*>(QStringLiteral("audio-result-preview"));
        ASSERT_NE(audio, nullptr);
        ASSERT_TRUE(RealWait::until([&] { return audio->isLoaded(); }));
        // Just a part of the summary is compared; the file holds 2.0 × 8000 = 16000 samples, hence
        // two seconds.
        EXPECT_TRUE(audio->summaryText().contains(
            AppLocalization::format(QStringLiteral("result.audio-duration.format"), {2.0})));
        // Sound cannot go into a photo library, so the card offers no save button for it.
        EXPECT_EQ(page.card->findChild<QPushButton*>(QStringLiteral("result-save")), nullptr);
        page.fitHeight();
        EXPECT_FALSE(saveScreenshot(&page.window, QStringLiteral("result-card-audio")).isEmpty());
    }
    if (s_hasVideo) {
        Page page({s_video}, QStringLiteral("Video exported"));
        auto* video = page.card->findChild<VideoResultPreview*>(QStringLiteral("video-result-preview"));
        ASSERT_NE(video, nullptr);
        // The height is a constant of the preview and does not depend on the movie's 160 × 120.
        EXPECT_EQ(video->height(), VideoResultPreview::kHeight);
        // Whether or not this machine has a media backend, the card stands and nothing plays.
        QTest::qWait(0);
        // The player is null when there is none to use, so its state is read only if it exists.
        if (video->player()) {
            EXPECT_NE(video->player()->playbackState(), QMediaPlayer::PlayingState);
        }
        EXPECT_NE(page.card->findChild<QPushButton*>(QStringLiteral("result-save")), nullptr);
    }
    {
        // WebP is treated as a plain file: a line with name and size instead of a picture, and no
        // save button. Writing it needs Qt's WebP image plugin, and the assertion stops the test
        // where that is absent.
        const QString webp = s_dir->filePath(QStringLiteral("picture.webp"));
        ASSERT_TRUE(ResultFixtureFiles::writeImage(webp, 20, 20));
        Page page({webp}, QStringLiteral("Converted"));
        auto* summary = page.card->findChild<QLabel*>(QStringLiteral("file-summary-text"));
        ASSERT_NE(summary, nullptr);
        EXPECT_EQ(summary->text(),
                  AppLocalization::format(QStringLiteral("result.file-summary.format"),
                                          {QStringLiteral("picture.webp"), ByteCountFormatter::fileSizeString(webp)}));
        EXPECT_EQ(page.card->findChild<QPushButton*>(QStringLiteral("result-save")), nullptr);
    }
}
