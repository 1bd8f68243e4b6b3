/*
 * Drives the result card through its named child widgets and compares what it shows with what it
 * asks of its services. In many tests, fake services record the save, reveal and share calls in a
 * shared struct, so no real photo library or share panel is involved; one test leaves the built-in
 * saver in place and points it at a temporary folder. Saving and preview loading finish later than
 * the click that starts them, so the tests poll for the new state before they read labels,
 * properties or recorded paths.
 */
#include "Shared/Components/ProcessingResultCard.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/Components/PDFPreviewSheet.h"
#include "Shared/Components/ResultActionButtonStyle.h"
#include "Shared/Components/ResultFixtureFiles.h"
#include "Shared/Components/TappableImagePreview.h"
#include "Support/RealWait.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace {
QString text(const char* key)
{
    return AppLocalization::string(QString::fromUtf8(key));
}

// What the card asked of its services.
struct Calls {
    // Atomic because the save service runs off the test's thread: a click returns while a save is
    // still blocked on the gate. savedPaths has no such protection, so read it after the card has
    // reported the end of the save.
    std::atomic_int saves = 0;
    QStringList savedPaths;
    QStringList revealed;
    QList<QStringList> shared;
};

// The lambdas keep `calls` by reference and `gate` by pointer, so both must still exist whenever
// the card calls a service. With a gate, each save needs one permit before it returns its outcome,
// which lets a test hold the card in its saving state for as long as it likes.
ProcessingResultCard::Services fakeServices(Calls& calls, PhotoLibrarySaveResult outcome, QSemaphore* gate = nullptr)
{
    ProcessingResultCard::Services services;
    services.save = [&calls, outcome, gate](const QStringList& paths) {
        // Counted before the gate, so a save that is still blocked has already been recorded.
        ++calls.saves;
        calls.savedPaths = paths;
        if (gate)
            gate->acquire();
        return outcome;
    };
    services.reveal = [&calls](const QString& path) { calls.revealed << path; };
    services.share = [&calls](QWidget*, const QStringList& paths) { calls.shared << paths; };
    return services;
}

PhotoLibrarySaveResult succeeded()
{
    PhotoLibrarySaveResult result;
    result.success = true;
    result.savedCount = 1;
    return result;
}

// The folder and its files go when the fixture is destroyed, so declare it before the card that
// shows them.
struct Fixture {
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    QString image(const QString& name, int width, int height)
    {
        const QString p = path(name);
        // An EXPECT, since ASSERT needs a function returning void; the path is returned even when
        // writing failed.
        EXPECT_TRUE(ResultFixtureFiles::writeImage(p, width, height));
        return p;
    }
};

QWidget* cardChild(QWidget& card, const char* name)
{
    // Searches the whole tree below the card and gives null when nothing matches. The tests use
    // that null to prove that a part was left out.
    return card.findChild<QWidget*>(QString::fromUtf8(name));
}

QPushButton* button(QWidget& card, const char* name)
{
    return card.findChild<QPushButton*>(QString::fromUtf8(name));
}

void show(ProcessingResultCard& card)
{
    // At 420 wide the card leaves 340 for a single preview, the number behind the expected
    // heights.
    card.resize(420, 800);
    card.show();
    // Lets the show and layout events run, so that geometry and visibility can be read right after
    // this call.
    QApplication::processEvents();
}
} // namespace

TEST(ProcessingResultCard, OneImageWithInputSwitchesOnlyThePreview)
{
    Fixture f;
    // Output and input differ in shape, square against 3:4, so the preview height tells which of
    // the two is shown.
    const QString output = f.image(QStringLiteral("out.png"), 400, 400);
    const QString input = f.image(QStringLiteral("in.jpg"), 300, 400);
    Calls calls;
    ProcessingResultCard card({output}, QStringLiteral("Done!"), input);
    card.setServices(fakeServices(calls, succeeded()));
    show(card);

    ASSERT_NE(cardChild(card, "result-compare"), nullptr);
    EXPECT_TRUE(button(card, "result-compare-effect")->isChecked());
    EXPECT_FALSE(button(card, "result-compare-original")->isChecked());
    EXPECT_EQ(cardChild(card, "result-preview-single")->property("resultPath").toString(), output);
    EXPECT_EQ(cardChild(card, "result-preview-grid"), nullptr);

    button(card, "result-compare-original")->click();
    // The state changes within the click, while the preview may follow later and has to be waited
    // for.
    EXPECT_TRUE(card.state().showsOriginal);
    QWidget* single = nullptr;
    ASSERT_TRUE(RealWait::until([&] {
        // Looked up anew on every poll, because the switch may replace the preview widget and
        // leave an older pointer dangling.
        single = cardChild(card, "result-preview-single");
        return single && single->property("resultPath").toString() == input;
    }));
    // The original is sized by its own proportions: 340 × 4/3.
    auto* preview = single->findChild<TappableImagePreview*>();
    ASSERT_NE(preview, nullptr);
    // 340 × 400 / 300 is 453.3, shown as 453; the square output would give 340 at the same width.
    EXPECT_TRUE(RealWait::until([&] { return preview->height() == 453; }));

    // Status and actions stay on the output.
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("result-status"))->text(), text("result.not-saved"));
    button(card, "result-share")->click();
    ASSERT_EQ(calls.shared.size(), 1);
    // Sharing while the original is on screen must still hand over the output.
    EXPECT_EQ(calls.shared.first(), QStringList{output});
    button(card, "result-save")->click();
    ASSERT_TRUE(RealWait::until([&] { return card.state().isSaved; }));
    EXPECT_EQ(calls.savedPaths, QStringList{output});

    button(card, "result-compare-effect")->click();
    EXPECT_TRUE(RealWait::until(
        [&] { return cardChild(card, "result-preview-single")->property("resultPath").toString() == output; }));
}

TEST(ProcessingResultCard, SeveralOutputsOrNoneShowTheGrid)
{
    Fixture f;
    const QString a = f.image(QStringLiteral("a.jpg"), 60, 40);
    const QString b = f.image(QStringLiteral("b.jpg"), 60, 40);
    {
        // The input path names a file that was not written; with two outputs no comparison is
        // offered, so it makes no difference. Services stay unset because this block clicks
        // nothing.
        ProcessingResultCard card({a, b}, QStringLiteral("Two"), f.path(QStringLiteral("in.jpg")));
        show(card);
        EXPECT_EQ(cardChild(card, "result-compare"), nullptr);
        ASSERT_NE(cardChild(card, "result-preview-grid"), nullptr);
        // Tile names count from 1, so this is the tile of the second output.
        EXPECT_NE(cardChild(card, "result-tile-2"), nullptr);
        EXPECT_EQ(cardChild(card, "result-preview-single"), nullptr);
        EXPECT_EQ(button(card, "result-save")->text(), text("result.save-all"));
    }
    {
        Calls calls;
        ProcessingResultCard card({}, QStringLiteral("Nothing"), f.path(QStringLiteral("in.jpg")));
        card.setServices(fakeServices(calls, succeeded()));
        show(card);
        EXPECT_EQ(cardChild(card, "result-compare"), nullptr);
        QWidget* grid = cardChild(card, "result-preview-grid");
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->findChildren<QWidget*>(QStringLiteral("result-tile-1")).size(), 0);
        EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("result-status"))->text(), text("result.ready-to-share"));
        // Zero outputs take the "all" wording; the singular text belongs to exactly one output.
        EXPECT_EQ(button(card, "result-share")->text(), text("result.share-all"));
        // With no save button on the card, share takes over the prominent look.
        EXPECT_TRUE(ResultActionButtonStyle::isProminent(button(card, "result-share")));
        EXPECT_EQ(button(card, "result-save"), nullptr);
        button(card, "result-reveal")->click();
        // Reveal needs a first path and does nothing without one, while share below still calls
        // its service, with an empty list.
        EXPECT_TRUE(calls.revealed.isEmpty());
        button(card, "result-share")->click();
        ASSERT_EQ(calls.shared.size(), 1);
        EXPECT_TRUE(calls.shared.first().isEmpty());
    }
}

TEST(ProcessingResultCard, APdfAmongTheOutputsRemovesSaving)
{
    Fixture f;
    const QString pdf = f.path(QStringLiteral("doc.pdf"));
    ASSERT_TRUE(ResultFixtureFiles::writePdf(pdf, 1));
    const QString image = f.image(QStringLiteral("a.png"), 40, 40);
    Calls calls;
    // One PDF is enough to drop saving for the whole card, even though the other output is a
    // picture. The PDF comes first so that the reveal check can tell which path was picked.
    ProcessingResultCard card({pdf, image}, QStringLiteral("Mixed"));
    card.setServices(fakeServices(calls, succeeded()));
    show(card);
    EXPECT_FALSE(card.canSaveToPhotos());
    EXPECT_EQ(button(card, "result-save"), nullptr);
    EXPECT_TRUE(ResultActionButtonStyle::isProminent(button(card, "result-share")));
    button(card, "result-reveal")->click();
    // Reveal receives the first output alone, not the whole list.
    EXPECT_EQ(calls.revealed, QStringList{pdf});
}

TEST(ProcessingResultCard, TwoPhotosAndRetryStackSaveAboveShareAndRetry)
{
    Fixture f;
    const QString a = f.image(QStringLiteral("a.jpg"), 60, 40);
    const QString b = f.image(QStringLiteral("b.png"), 60, 40);
    int retries = 0;
    // The third argument is the input to compare with, absent here; the fourth is the retry
    // action, and passing it is what makes the retry button appear.
    ProcessingResultCard card({a, b}, QStringLiteral("Two"), std::nullopt, [&retries] { ++retries; });
    show(card);
    QPushButton* save = button(card, "result-save");
    QPushButton* share = button(card, "result-share");
    QPushButton* retry = button(card, "result-retry");
    // Stops here if a button is missing, since the geometry checks dereference all three.
    ASSERT_TRUE(save && share && retry);
    EXPECT_EQ(save->text(), text("result.save-all"));
    EXPECT_TRUE(ResultActionButtonStyle::isProminent(save));
    EXPECT_FALSE(ResultActionButtonStyle::isProminent(share));
    // Save fills its own row; share and run again share the row below.
    EXPECT_LT(save->geometry().bottom(), share->geometry().top());
    EXPECT_EQ(share->geometry().top(), retry->geometry().top());
    EXPECT_LT(share->geometry().right(), retry->geometry().left());
    // Together the two edges show that save spans the full width of the pair below it: its left
    // edge is that of share, its right edge that of retry.
    EXPECT_EQ(save->geometry().left(), share->geometry().left());
    EXPECT_EQ(save->geometry().right(), retry->geometry().right());
    EXPECT_GE(save->height(), 42);
    retry->click();
    EXPECT_EQ(retries, 1);

    // Without a retry action, save and share share one row.
    ProcessingResultCard plain({a}, QStringLiteral("One"));
    show(plain);
    EXPECT_EQ(button(plain, "result-retry"), nullptr);
    EXPECT_EQ(button(plain, "result-save")->geometry().top(), button(plain, "result-share")->geometry().top());
    EXPECT_EQ(button(plain, "result-save")->text(), text("result.save"));
    EXPECT_EQ(button(plain, "result-share")->text(), text("result.share"));
}

TEST(ProcessingResultCard, SuccessfulSaveMarksTheCardSavedForGood)
{
    Fixture f;
    const QString image = f.image(QStringLiteral("a.jpg"), 60, 40);
    Calls calls;
    ProcessingResultCard card({image}, QStringLiteral("Done"));
    card.setServices(fakeServices(calls, succeeded()));
    show(card);
    // Attached before the click, so that the signal cannot be missed.
    QSignalSpy finished(&card, &ProcessingResultCard::saveFinished);
    button(card, "result-save")->click();
    ASSERT_TRUE(RealWait::until([&] { return !finished.isEmpty(); }));
    // The first argument of the first emission says whether the save succeeded.
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_TRUE(card.state().isSaved);
    EXPECT_EQ(button(card, "result-save")->text(), text("result.saved-short"));
    // Once saved, the button loses its prominent look along with its old label, as there is
    // nothing left to press it for.
    EXPECT_FALSE(ResultActionButtonStyle::isProminent(button(card, "result-save")));
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("result-status"))->text(), text("result.saved"));
    QWidget* message = cardChild(card, "result-message");
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(message->property("saved").toBool());
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("result-message-text"))->text(), text("result.save-success"));

    // A click on a saved card must not save again, which would put a second copy into the library;
    // the counter stays at 1.
    button(card, "result-save")->click();
    QApplication::processEvents();
    EXPECT_EQ(calls.saves.load(), 1);
}

TEST(ProcessingResultCard, FailedSaveSaysSoAndAllowsAnotherTry)
{
    Fixture f;
    const QString image = f.image(QStringLiteral("a.jpg"), 60, 40);
    Calls calls;
    // Starts without permits, so the first save blocks until release() and the saving state can be
    // examined without a race.
    QSemaphore gate;
    PhotoLibrarySaveResult refused;
    // `success` keeps its default, and the expectations below need that to count as a failure.
    refused.errorMessage = QStringLiteral("no room");
    ProcessingResultCard card({image}, QStringLiteral("Done"));
    card.setServices(fakeServices(calls, refused, &gate));
    show(card);
    QSignalSpy finished(&card, &ProcessingResultCard::saveFinished);

    button(card, "result-save")->click();
    EXPECT_TRUE(card.state().isSaving);
    EXPECT_FALSE(button(card, "result-save")->isEnabled());
    button(card, "result-save")->click(); // ignored while the first save runs
    // One permit for one save. Had the second click started another save, the counter below would
    // show 2.
    gate.release();
    ASSERT_TRUE(RealWait::until([&] { return finished.count() >= 1; }));
    EXPECT_EQ(calls.saves.load(), 1);
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_FALSE(card.state().isSaved);
    // The card shows its own localized failure text, not the service's "no room".
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("result-message-text"))->text(), text("result.save-failed"));
    EXPECT_FALSE(cardChild(card, "result-message")->property("saved").toBool());
    // After a failure the button goes back to its first state: enabled, prominent and with the
    // plain save label.
    EXPECT_TRUE(button(card, "result-save")->isEnabled());
    EXPECT_TRUE(ResultActionButtonStyle::isProminent(button(card, "result-save")));
    EXPECT_EQ(button(card, "result-save")->text(), text("result.save"));

    // The permit is given before the click this time, so the second save passes the gate without
    // stopping. Without it that save would block and the wait below would run out.
    gate.release();
    button(card, "result-save")->click();
    ASSERT_TRUE(RealWait::until([&] { return finished.count() >= 2; }));
    EXPECT_EQ(calls.saves.load(), 2);
}

TEST(ProcessingResultCard, RealSaverCopiesIntoTheLibraryAndRefusesUndecodableImages)
{
    Fixture f;
    QTemporaryDir library;
    // The card keeps its built-in services in this test, so the variable must be set before any
    // save; it sends the copies to the temporary folder. encodeName() turns the path into the
    // bytes the file system uses.
    qputenv("TOLVANE_PHOTO_LIBRARY", QFile::encodeName(library.path()));
    // The .jpg name gets the file a save button although its content is plain text, so the refusal
    // has to come from the saver itself.
    const QString broken = f.path(QStringLiteral("broken.jpg"));
    {
        // The inner block closes the file, which flushes the text before the card reads it.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is no picture");
    }
    {
        ProcessingResultCard card({broken}, QStringLiteral("Done"));
        show(card);
        QSignalSpy finished(&card, &ProcessingResultCard::saveFinished);
        button(card, "result-save")->click();
        ASSERT_TRUE(RealWait::until([&] { return !finished.isEmpty(); }));
        EXPECT_FALSE(card.state().isSaved);
        EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("result-message-text"))->text(), text("result.save-failed"));
    }
    {
        const QString good = f.image(QStringLiteral("good.jpg"), 50, 30);
        ProcessingResultCard card({good}, QStringLiteral("Done"));
        show(card);
        QSignalSpy finished(&card, &ProcessingResultCard::saveFinished);
        button(card, "result-save")->click();
        ASSERT_TRUE(RealWait::until([&] { return !finished.isEmpty(); }));
        EXPECT_TRUE(card.state().isSaved);
        QDir dir(library.path());
        // Looks into the folder itself, so a reported success without a copied file would not
        // pass.
        EXPECT_FALSE(dir.entryList(QDir::Files).isEmpty());
    }
    // The environment belongs to the whole process; left set, it would point later tests at a
    // folder that is deleted when this one ends.
    qunsetenv("TOLVANE_PHOTO_LIBRARY");
}

TEST(ProcessingResultCard, TitleKeysAreLookedUpAndTextsKeptAsTheyAre)
{
    ProcessingResultCard keyed({}, QStringLiteral("category.documents"));
    EXPECT_EQ(keyed.findChild<QLabel*>(QStringLiteral("result-title"))->text(),
              AppLocalization::string(QStringLiteral("category.documents")));
    // A lookup that returned the key unchanged would pass the check above, so the title must also
    // differ from the key.
    EXPECT_NE(keyed.findChild<QLabel*>(QStringLiteral("result-title"))->text(), QStringLiteral("category.documents"));
    ProcessingResultCard plain({}, QStringLiteral("3 files converted"));
    EXPECT_EQ(plain.findChild<QLabel*>(QStringLiteral("result-title"))->text(), QStringLiteral("3 files converted"));
}

TEST(ProcessingResultCard, PdfOpenPreviewPresentsTheSheetUntilDone)
{
    Fixture f;
    const QString pdf = f.path(QStringLiteral("doc.pdf"));
    ASSERT_TRUE(ResultFixtureFiles::writePdf(pdf, 2));
    ProcessingResultCard card({pdf}, QStringLiteral("Done"));
    show(card);
    QPushButton* open = nullptr;
    // The open button is waited for, and looked up on each poll, because it becomes visible some
    // time after the card is shown.
    ASSERT_TRUE(RealWait::until([&] {
        open = button(card, "result-open-preview");
        return open && open->isVisible();
    }));
    open->click();
    ASSERT_TRUE(card.state().previewingPDF.has_value());
    // The state names the file being previewed, and the sheet exists alongside it; both appear
    // within the click.
    EXPECT_EQ(card.state().previewingPDF->path, pdf);
    ASSERT_NE(card.pdfSheet(), nullptr);
    EXPECT_EQ(card.pdfSheet()->windowTitle(), QStringLiteral("doc.pdf"));
    card.pdfSheet()->findChild<QPushButton*>(QStringLiteral("pdf-preview-sheet-done"))->click();
    // Done clears the state and the sheet together, at once, with no event processing in between.
    EXPECT_FALSE(card.state().previewingPDF.has_value());
    EXPECT_EQ(card.pdfSheet(), nullptr);
}

TEST(ProcessingResultCard, TenThousandOutputsBuildTilesAsTheyScrollNearAndSaveOnce)
{
    QStringList paths;
    for (int i = 1; i <= 10000; ++i)
        paths << QStringLiteral("/nonexistent/photo-%1.jpg").arg(i);
    QScrollArea page;
    page.resize(420, 700);
    page.setWidgetResizable(true);
    // setWidget() hands the card to the scroll area, which deletes it; hence the plain `new`.
    auto* card = new ProcessingResultCard(paths, QStringLiteral("Many"));
    Calls calls;
    card->setServices(fakeServices(calls, succeeded()));
    page.setWidget(card);
    page.show();
    QApplication::processEvents();
    // Taken as a baseline rather than a fixed number, since the size of a batch depends on how
    // many tiles fit near the screen.
    const int first = card->builtTileCount();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 500) << "only what is near the screen exists";
    // Tiles are numbered from 1 without gaps: if 60 were built, result-tile-60 would be the last
    // and result-tile-61 must not exist yet.
    EXPECT_EQ(card->findChildren<QWidget*>(QStringLiteral("result-tile-%1").arg(first + 1)).size(), 0);

    // Scrolling to the end of what exists brings the next batch.
    page.verticalScrollBar()->setValue(page.verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_GT(card->builtTileCount(), first);
    EXPECT_NE(card->findChild<QWidget*>(QStringLiteral("result-tile-%1").arg(first + 1)), nullptr);

    // The actions still act on every output, in one call.
    card->findChild<QPushButton*>(QStringLiteral("result-save"))->click();
    // isSaving is already set when click() returns, so this cannot succeed before the save has
    // run.
    ASSERT_TRUE(RealWait::until([&] { return !card->state().isSaving; }));
    EXPECT_EQ(calls.saves.load(), 1);
    // Far more paths than built tiles: the actions work from the list of outputs, not from the
    // widgets.
    EXPECT_EQ(calls.savedPaths.size(), 10000);
    card->findChild<QPushButton*>(QStringLiteral("result-share"))->click();
    ASSERT_EQ(calls.shared.size(), 1);
    EXPECT_EQ(calls.shared[0].size(), 10000);
}
