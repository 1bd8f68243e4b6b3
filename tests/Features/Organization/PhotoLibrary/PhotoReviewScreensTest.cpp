// The three review screens offscreen over a generated fake library: what a person sees and
// presses, found by object name, and a screenshot of each with findings.

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/PhotoLibrary/BlurPhotoReviewView.h"
#include "Features/Organization/PhotoLibrary/BurstPhotoReviewView.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryFloatingDeleteBar.h"
#include "Features/Organization/PhotoLibrary/PhotoLibrarySafeDeleteBanner.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryThumbnail.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewRow.h"
#include "Features/Organization/PhotoLibrary/SimilarPhotoReviewView.h"
#include "Features/ToolDestinationRouter.h"
#include "PhotoReviewFixture.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>

#include <cmath>

namespace {

using PhotoReviewFixture::blurryPicture;
using PhotoReviewFixture::scenePicture;
using PhotoReviewFixture::sharpPicture;

// A blurry picture in a colour, easy to tell apart in a screenshot.
QImage tintedFlat(int n, int value)
{
    // The factor 47 spreads the hues: picture 3 gets 141 and picture 21 gets 987 % 360 = 267. The
    // value is used twice, as the picture's gray level and as the brightness of its tint.
    return PhotoReviewFixture::blurryPicture(value, QColor::fromHsv((n * 47) % 360, 120, value));
}

// Shared steps of the screen tests. Photos are put in the fake library first, then open() builds
// the screen, and only after a scan are rows or cards looked up. After each simulated press the
// tests call drain() or settle() before reading the view, because the model may still have work
// pending.
class PhotoReviewScreensTest : public PhotoReviewFixture::Library {
protected:
    template <typename View>
    std::unique_ptr<View> open(const QString& id)
    {
        // The screen comes from the router, so the test also covers the id it is registered under.
        // A widget of another type casts to null, which the caller's ASSERT_TRUE reports; gtest's
        // ASSERT macros cannot be used here because the function returns a value.
        std::unique_ptr<View> view(qobject_cast<View*>(ToolDestinationRouter::destination(id)));
        if (!view)
            return view;
        view->resize(720, 900);
        view->show();
        drain(*view->model());
        return view;
    }

    static QList<PhotoReviewRow*> visibleRows(QWidget* view)
    {
        QList<PhotoReviewRow*> rows;
        // findChildren() also returns hidden rows. isVisibleTo(view) asks whether a row would show
        // if the view did, so the answer does not depend on the state of the window around it.
        for (PhotoReviewRow* row : view->findChildren<PhotoReviewRow*>())
            if (row->isVisibleTo(view))
                rows.append(row);
        return rows;
    }

    static void waitForThumbnails(QWidget* view)
    {
        // The condition holds at once when no row is visible, so callers check the number of rows
        // themselves. A timeout is recorded with EXPECT, which lets the test go on and still save
        // its screenshot.
        const bool loaded = RealWait::until([view] {
            for (PhotoReviewRow* row : visibleRows(view))
                if (!row->findChild<PhotoLibraryThumbnail*>()->hasImage())
                    return false;
            return true;
        });
        EXPECT_TRUE(loaded);
    }
};

TEST_F(PhotoReviewScreensTest, BlurryScreenFromScanToDeletionScreenshot)
{
    // Every third picture is flat: i = 0, 3, ... 21 gives 8 of the 24, alternating between a
    // bright 170 and a dark 20. Times run backwards and sizes grow by 10,000, so no two photos
    // share either.
    for (int i = 0; i < 24; ++i)
        photo(QStringLiteral("p%1").arg(i), i % 3 == 0 ? tintedFlat(i, i % 2 ? 20 : 170) : sharpPicture(i), -i * 60,
              2'400'000 + i * 10'000);
    auto view = open<BlurPhotoReviewView>(QStringLiteral("blur-photo-review"));
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("photo-review-empty"))->isHidden());
    ASSERT_TRUE(scanToEnd(*view->model()));
    const QList<PhotoReviewRow*> rows = visibleRows(view.get());
    // This must stop the test on a mismatch, since rows[0] and rows[1] are indexed below.
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("blur-review-heading"))->text(),
              AppLocalization::format(QStringLiteral("已找到 %lld 张建议检查照片，当前展示 %lld 张。"), {8LL, 8LL}));

    // Marking two rows by their selection areas brings the delete bar.
    auto* bar = view->findChild<PhotoLibraryFloatingDeleteBar*>();
    // Checked before the first click, so that the later visibility can only come from the
    // selection.
    EXPECT_FALSE(bar->isVisibleTo(view.get()));
    QTest::mouseClick(rows[0]->selectionButton(), Qt::LeftButton);
    QTest::mouseClick(rows[1]->selectionButton(), Qt::LeftButton);
    drain(*view->model());
    EXPECT_TRUE(bar->isVisibleTo(view.get()));
    // The row pointers were taken before the clicks and are read again here, so the test relies on
    // rows being updated in place when the selection changes.
    EXPECT_TRUE(rows[0]->content().isSelected);
    waitForThumbnails(view.get());
    saveScreenshot(view.get(), QStringLiteral("blur-photo-review-selection"));

    // The bar's button opens the dialog; closing it (Escape) deletes nothing.
    QPushButton* barButton = bar->findChild<QPushButton*>(QStringLiteral("delete-bar-button"));
    QTest::mouseClick(barButton, Qt::LeftButton);
    drain(*view->model());
    ASSERT_TRUE(view->deleteDialog());
    QTest::keyClick(view->deleteDialog(), Qt::Key_Escape);
    drain(*view->model());
    EXPECT_FALSE(view->deleteDialog());
    // Closing the dialog has to clear the pending target in the model as well; otherwise the state
    // would still say that a deletion is being asked about.
    EXPECT_FALSE(view->model()->review().deleteTarget);
    EXPECT_TRUE(m_library->deletionCalls().isEmpty());

    // Opened again, it names the size of those two photos; confirming deletes them.
    QTest::mouseClick(barButton, Qt::LeftButton);
    drain(*view->model());
    // Fetched anew, because the first dialog is gone once Escape has closed it and deleteDialog()
    // has returned null.
    QMessageBox* dialog = view->deleteDialog();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->informativeText().isEmpty());
    // The ids are copied out before confirming, because the two rows may no longer exist or may
    // show other photos once the deletion is done.
    const QSet<QString> chosen{rows[0]->content().id, rows[1]->content().id};
    dialog->findChild<QPushButton*>(QStringLiteral("photo-review-delete-confirm"))->click();
    // Deletion finishes asynchronously, so the test waits for isDeleting to drop before it counts
    // rows: 8 listed less 2 deleted leaves 6.
    ASSERT_TRUE(settle(*view->model(), [&] { return !view->model()->review().isDeleting; }));
    EXPECT_FALSE(view->deleteDialog());
    EXPECT_EQ(visibleRows(view.get()).size(), 6);
    for (const QString& id : chosen)
        EXPECT_FALSE(view->model()->listedIDs().contains(id));
    auto* banner = view->findChild<PhotoLibrarySafeDeleteBanner*>();
    EXPECT_TRUE(banner->isVisibleTo(view.get()));
    // Brings the banner to its final look, so the screenshot does not catch it partway through
    // appearing.
    banner->finishAppearance();
    waitForThumbnails(view.get());
    saveScreenshot(view.get(), QStringLiteral("blur-photo-review-after-deletion"));
}

TEST_F(PhotoReviewScreensTest, BurstScreenCardsScreenshot)
{
    // Four shots at times 0 to 3 share one burst identifier. photo() returns a reference to the
    // stored entry, which is how the identifier is set after the photo has been added.
    for (int i = 0; i < 4; ++i)
        photo(QStringLiteral("b1-%1").arg(i), i == 2 ? scenePicture(4) : scenePicture(4, true), i)
            .asset.burstIdentifier = QStringLiteral("B1");
    // These three follow one another just as closely but get no burst identifier, so they are the
    // group that the rapid-shots mode has to add.
    for (int i = 0; i < 3; ++i)
        photo(QStringLiteral("r-%1").arg(i), scenePicture(5, i != 1), 100 + i);
    auto view = open<BurstPhotoReviewView>(QStringLiteral("burst-photo-review"));
    ASSERT_TRUE(view);
    auto* rapid = view->findChild<QAbstractButton*>(QStringLiteral("burst-mode-includingRapidShots"));
    ASSERT_TRUE(rapid);
    // The mode is switched before scanning, so the one scan below already covers both kinds of
    // group.
    QTest::mouseClick(rapid, Qt::LeftButton);
    drain(*view->model());
    EXPECT_EQ(view->model()->discoveryMode(), BurstDiscoveryMode::includingRapidShots);
    ASSERT_TRUE(scanToEnd(*view->model()));
    const QList<QWidget*> cards = view->findChildren<QWidget*>(QStringLiteral("burst-group-card"));
    ASSERT_EQ(cards.size(), 2);
    QTest::mouseClick(cards[0]->findChild<QPushButton*>(QStringLiteral("burst-group-others")), Qt::LeftButton);
    drain(*view->model());
    // Selecting the others leaves one photo of the group: 4 - 1 = 3. The three-photo group would
    // give 2, so this also pins the identified burst as the first card.
    EXPECT_EQ(view->model()->review().selectedIDs.size(), 3);
    auto* groupDelete = cards[0]->findChild<QPushButton*>(QStringLiteral("burst-group-delete"));
    EXPECT_TRUE(groupDelete->isVisibleTo(view.get()));
    EXPECT_EQ(groupDelete->text(), QStringLiteral("3"));
    waitForThumbnails(view.get());
    saveScreenshot(view.get(), QStringLiteral("burst-photo-review-cards"));
}

TEST_F(PhotoReviewScreensTest, SimilarScreenAsksForAccessThenGroupsScreenshot)
{
    // Two photos of scene 1 and three of scene 2 make two groups. The single photo of scene 3 has
    // no partner and must not get a card.
    photo(QStringLiteral("s1-a"), scenePicture(1, true), 0);
    photo(QStringLiteral("s1-b"), scenePicture(1), 20);
    for (int i = 0; i < 3; ++i)
        photo(QStringLiteral("s2-%1").arg(i), scenePicture(2), 100 + i * 60);
    photo(QStringLiteral("s3"), scenePicture(3), 900);
    // Set before the screen is opened, so that it starts by asking for access instead of showing
    // the scan header.
    m_library->setStatus(PhotoAuthorizationStatus::notDetermined);
    auto view = open<SimilarPhotoReviewView>(QStringLiteral("similar-photos"));
    ASSERT_TRUE(view);
    auto* access = view->findChild<QWidget*>(QStringLiteral("photo-review-access-button"));
    auto* header = view->findChild<QWidget*>(QStringLiteral("photo-scan-header"));
    EXPECT_TRUE(access->isVisibleTo(view.get()));
    // The request goes through the model, not the button; the button is only checked for being
    // shown before access is granted and hidden after.
    view->model()->requestAccess();
    ASSERT_TRUE(settle(*view->model(), [&] { return view->model()->review().hasAccess(); }));
    EXPECT_FALSE(access->isVisibleTo(view.get()));
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->isVisibleTo(view.get()));

    ASSERT_TRUE(scanToEnd(*view->model()));
    ASSERT_EQ(view->findChildren<QWidget*>(QStringLiteral("similar-group-card")).size(), 2);
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("similar-keep-first")), Qt::LeftButton);
    drain(*view->model());
    // One press acts on both groups and leaves the first photo of each: (2 - 1) + (3 - 1) = 3
    // selected.
    EXPECT_EQ(view->model()->review().selectedIDs.size(), 3);
    waitForThumbnails(view.get());
    saveScreenshot(view.get(), QStringLiteral("similar-photos-keep-first"));
}

// Pictures saved from elsewhere carry no capture date, only the time they were copied in (days
// apart here): they are grouped by what they show, and the card says why.
TEST_F(PhotoReviewScreensTest, PhotosWithoutACaptureDateGroupByContentAndTheCardSaysSo)
{
    // Three pairs cover the three outcomes: both members undated, both dated, and one of each. The
    // mixed pair lies almost nine days apart by stored time, so only its content can bring it
    // together.
    photo(QStringLiteral("saved-a"), scenePicture(4), 0).asset.creationDateSource = PhotoDateSource::fileTime;
    photo(QStringLiteral("saved-b"), scenePicture(4, true), 5 * 86400).asset.creationDateSource =
        PhotoDateSource::fileTime;
    photo(QStringLiteral("taken-a"), scenePicture(5), 10);
    photo(QStringLiteral("taken-b"), scenePicture(5), 20);
    photo(QStringLiteral("taken-late"), scenePicture(6), 30);
    photo(QStringLiteral("saved-c"), scenePicture(6), 9 * 86400).asset.creationDateSource = PhotoDateSource::fileTime;
    auto view = open<SimilarPhotoReviewView>(QStringLiteral("similar-photos"));
    ASSERT_TRUE(view);
    ASSERT_TRUE(scanToEnd(*view->model()));
    const auto cards = view->findChildren<QWidget*>(QStringLiteral("similar-group-card"));
    ASSERT_EQ(cards.size(), 3);
    QMap<QString, QString> notes; // group id → note, empty without one
    for (QWidget* card : cards) {
        auto* note = card->findChild<QLabel*>(QStringLiteral("similar-group-undated-note"));
        // The group id is the member ids joined by a dash. Their order does not follow the stored
        // times: saved-c, at nine days, comes before taken-late at 30 seconds.
        notes[card->property("groupID").toString()] = note ? note->text() : QString();
    }
    EXPECT_EQ(notes.value(QStringLiteral("saved-a-saved-b")),
              AppLocalization::string(QStringLiteral("similar-photo.undated-group")));
    // One of the two members is undated, so the count of 1 picks the singular text and is also the
    // number filled into it.
    EXPECT_EQ(notes.value(QStringLiteral("saved-c-taken-late")),
              AppLocalization::formatCount(1, QStringLiteral("similar-photo.undated-members.one"),
                                           QStringLiteral("similar-photo.undated-members.other"), {1LL}));
    // The default tells a card without a note, stored as an empty string, from a group that got no
    // card at all.
    EXPECT_EQ(notes.value(QStringLiteral("taken-a-taken-b"), QStringLiteral("missing")), QString());
    saveScreenshot(view.get(), QStringLiteral("similar-photos-without-capture-date"));
}

TEST_F(PhotoReviewScreensTest, GroupCardsComeAPageAtATimeAndSurviveASelectionChange)
{
    // 32 scenes with two shots each. Shots of a pair are 5 apart and pairs are 1000 apart, so each
    // pair forms its own group.
    for (int n = 0; n < 32; ++n)
        for (int shot = 0; shot < 2; ++shot)
            photo(QStringLiteral("g%1-%2").arg(n).arg(shot), scenePicture(10 + n), n * 1000 + shot * 5);
    auto view = open<SimilarPhotoReviewView>(QStringLiteral("similar-photos"));
    ASSERT_TRUE(view);
    ASSERT_TRUE(scanToEnd(*view->model()));
    ASSERT_EQ(view->model()->groups().size(), 32);
    // Looked up again on each call, because loading more adds cards that an earlier list would not
    // contain.
    const auto cards = [&] { return view->findChildren<QWidget*>(QStringLiteral("similar-group-card")); };
    ASSERT_EQ(cards().size(), 30);
    auto* more = view->findChild<QPushButton*>(QStringLiteral("photo-review-load-more-groups"));
    ASSERT_TRUE(more->isVisibleTo(view.get()));
    // The button names what is left: 32 groups less the 30 cards already built.
    EXPECT_EQ(more->text(), AppLocalization::format(QStringLiteral("加载更多 %lld 组"), {2LL}));

    // The pointer itself is compared after the toggle. Selecting a photo changes what the card
    // shows but not which photos its group holds, so the same widget has to stay.
    QWidget* first = cards().first();
    view->model()->toggle(view->model()->groups().first().candidates.first().id);
    drain(*view->model());
    EXPECT_EQ(cards().first(), first) << "a card whose group did not change is kept";

    more->click();
    EXPECT_EQ(cards().size(), 32);
    EXPECT_FALSE(more->isVisibleTo(view.get()));
}

TEST(PhotoReviewRowTest, ShowsStatusDateKindSizeAndLength)
{
    PhotoLibraryCandidate video{QStringLiteral("v"), std::nullopt, 1, std::nullopt, PhotoMediaKind::video, 0};
    struct Case {
        PhotoReviewRow::Content content;
        QString status; // "delete", "keep" or ""
        bool check;
        bool duration;
        bool size;
    };
    PhotoQualityCandidate scored;
    scored.assetID = QStringLiteral("q");
    // The first two quality rows differ in selection alone and read delete or keep. With both
    // flags false the pill has no status and the check label appears instead. Both video rows show
    // a length and a size, which no quality row does.
    const QList<Case> cases{
        {PhotoReviewRow::quality(scored, true, true), QStringLiteral("delete"), false, false, false},
        {PhotoReviewRow::quality(scored, false, true), QStringLiteral("keep"), false, false, false},
        {PhotoReviewRow::quality(scored, false, false), QString(), true, false, false},
        {PhotoReviewRow::selectable(video, false, true, std::nullopt), QStringLiteral("keep"), false, true, true},
        {PhotoReviewRow::selectable(video, true, true, QStringLiteral("连拍首张")), QStringLiteral("delete"), false,
         true, true},
    };
    for (const Case& c : cases) {
        PhotoReviewRow row(c.content);
        EXPECT_EQ(row.findChild<QWidget*>(QStringLiteral("photo-review-row-pill"))->property("status").toString(),
                  c.status);
        // The row is never shown, so isVisible() would be false for every label. isHidden()
        // reports whether the label itself was hidden, which is what the row decides.
        EXPECT_EQ(!row.findChild<QLabel*>(QStringLiteral("photo-review-row-check"))->isHidden(), c.check);
        EXPECT_EQ(!row.findChild<QLabel*>(QStringLiteral("photo-review-row-duration"))->isHidden(), c.duration);
        EXPECT_EQ(!row.findChild<QLabel*>(QStringLiteral("photo-review-row-size"))->isHidden(), c.size);
        EXPECT_EQ(row.findChild<QLabel*>(QStringLiteral("photo-review-row-date"))->text(),
                  AppLocalization::string(QStringLiteral("日期未知")));
        EXPECT_EQ(row.findChild<QLabel*>(QStringLiteral("photo-review-row-mark"))->property("marked").toBool(),
                  c.content.isSelected);
    }

    int previews = 0, toggles = 0;
    PhotoReviewRow row(PhotoReviewRow::quality(scored, false, false));
    QObject::connect(&row, &PhotoReviewRow::previewRequested, [&] { ++previews; });
    QObject::connect(&row, &PhotoReviewRow::toggled, [&] { ++toggles; });
    row.previewButton()->click();
    // Both counters are compared each time, so a press that raised the other button's signal as
    // well would fail.
    EXPECT_EQ(std::pair(previews, toggles), std::pair(1, 0));
    row.selectionButton()->click();
    EXPECT_EQ(std::pair(previews, toggles), std::pair(1, 1));
}

TEST(PhotoReviewRowTest, DurationTexts)
{
    // Fractions are cut off, not rounded, and minutes do not roll over into hours: 3725 = 62 * 60
    // + 5 and 7507 = 125 * 60 + 7. Negative, NaN and huge values fall back to zero; 1e300 is
    // finite but fits no integer type.
    const QList<std::pair<double, QString>> cases{
        {59.9, QStringLiteral("00:59")},  {60, QStringLiteral("01:00")}, {3725, QStringLiteral("62:05")},
        {7507, QStringLiteral("125:07")}, {-3, QStringLiteral("00:00")}, {std::nan(""), QStringLiteral("00:00")},
        {1e300, QStringLiteral("00:00")}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(PhotoReviewRow::formatDuration(seconds), text) << seconds;
}

} // namespace
