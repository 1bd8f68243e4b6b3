/*
 * Drives the signature and watermark model through its public calls and checks what it leaves in
 * its state, in the output folder, in the history database and in its working folder. Files,
 * settings and history are real ones inside a temporary directory; photos come from a scripted
 * picker. Imports and runs finish later than the call that starts them, so a test starts one,
 * waits for the matching state flag to drop, and only then reads the result or the error. Options,
 * by contrast, take effect at once and are checked without waiting.
 */
#include "Features/Documents/PDFSignatureWatermarkModel.h"

#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ReviewRequestService.h"
#include "Core/Services/SettingsStore.h"
#include "Features/Documents/SignatureDrawing.h"
#include "Support/FakePhotoPicker.h"
#include "Support/HistoryRefusal.h"
#include "Support/PDFTestFiles.h"
#include "Support/RealWait.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

// Encodes in memory through a buffer that writes into the returned bytes, so tests can store them
// as a setting, cut them short or overwrite single header bytes before handing them on.
QByteArray stampModelPNG(const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Member order matters here. Members are destroyed in reverse, so the model goes first, while the
// settings it points to and the history it asks for still exist, and the temporary directory goes
// last, after the database in it has been closed.
class PDFSignatureWatermarkModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        // The check is installed through a static call and so outlives a single test; TearDown
        // puts an empty function back.
        ReviewRequestService::setActiveWindowCheck([] { return false; });
        QDir().mkpath(workingRoot());
        m_settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.ini")));
        m_picker = std::make_shared<FakePhotoPicker>();
        // Must come last: the environment takes the raw settings pointer and the model takes the
        // picker, so both have to exist by now.
        makeModel();
    }
    void TearDown() override { ReviewRequestService::setActiveWindowCheck({}); }

    void makeModel()
    {
        PDFSignatureWatermarkModel::Environment environment;
        // The lambda holds its own copy of the path and builds a new export service on each call,
        // so it needs nothing from the model or the fixture.
        environment.exporter = [out = outputFolder()] { return FileExportService(out); };
        // Looked up at the moment of the call rather than stored, so a caller gets null once the
        // container is gone instead of a dangling pointer.
        environment.history = [this]() -> HistoryContext* { return m_history ? &m_history->mainContext() : nullptr; };
        environment.workingRoot = workingRoot();
        environment.settings = m_settings.get();
        m_model = std::make_unique<PDFSignatureWatermarkModel>(m_picker, environment);
    }
    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    QString workingRoot() const { return m_dir.filePath(QStringLiteral("work")); }
    QString picked(const QString& name, int pages)
    {
        const QString path = m_dir.filePath(name);
        PDFTestFiles::writeText(path, pages);
        return path;
    }
    // Waits for the import to end, not to succeed, so callers still check inputURL or error. It
    // relies on importPDF raising isImporting before it returns; were the flag raised later, the
    // wait would end at once. A timeout here fails the test but returns only from this helper.
    void importAndWait(const QString& path)
    {
        m_model->importPDF(path);
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isImporting; }));
    }
    // Ends on success and on failure alike, and at once when no run is going on.
    void waitForRun()
    {
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isProcessing; }));
    }
    // Hidden files are listed too, so a leftover dot file would be counted as an output. The
    // fixture doesn't create the folder; until something is exported there, the list is simply
    // empty.
    QStringList outputs() const { return QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    const PDFSignatureWatermarkModel::State& state() const { return m_model->state(); }

    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<SettingsStore> m_settings;
    std::shared_ptr<FakePhotoPicker> m_picker;
    std::unique_ptr<PDFSignatureWatermarkModel> m_model;
};

} // namespace

TEST_F(PDFSignatureWatermarkModelTest, ImportMakesAPrivateCopyAndRunsRecordOnce)
{
    // Before an import a run does nothing.
    m_model->process();
    // With no document the call is dropped silently: no run starts and no error is raised.
    EXPECT_FALSE(state().isProcessing);
    EXPECT_FALSE(state().error);
    EXPECT_EQ(m_model->importTitle(), QStringLiteral("pdf-compression.select-pdf"));

    const QString source = picked(QStringLiteral("contract.pdf"), 3);
    importAndWait(source);
    ASSERT_TRUE(state().inputURL);
    EXPECT_EQ(state().pageCount, 3);
    // The working copy lives in the private folder, never in the output folder.
    EXPECT_EQ(QFileInfo(*state().inputURL).path(), m_model->workingFolderPath());
    EXPECT_TRUE(QFileInfo(*state().inputURL).fileName().startsWith(QStringLiteral("stamp-source-")));
    // Importing alone must not write anything where the user's results go.
    EXPECT_TRUE(outputs().isEmpty());
    EXPECT_EQ(m_model->importTitle(), QStringLiteral("pdf-compression.replace-pdf"));

    // A blank watermark and no signature still stamp; a second press while running is ignored.
    m_model->setWatermark(QStringLiteral("   "));
    m_model->process();
    m_model->process();
    // The title is read straight after process() returns, which shows that the run is still going
    // on then. That is what makes the second press above a press during a run; the single output
    // and single record below show it was ignored.
    EXPECT_EQ(m_model->exportTitle(), QStringLiteral("正在导出..."));
    waitForRun();
    ASSERT_TRUE(state().resultURL);
    EXPECT_EQ(outputs(), QStringList{QFileInfo(*state().resultURL).fileName()});
    EXPECT_TRUE(QFileInfo(*state().resultURL).fileName().startsWith(QStringLiteral("signed-watermarked-pdf-")));
    const auto records = m_history->mainContext().fetchAll();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first()->toolID(), QStringLiteral("pdf-signature-watermark"));

    // A second import keeps the options and the signature, and clears the result.
    m_model->setWatermark(QStringLiteral("机密"));
    m_model->setWatermarkColor(PDFWatermarkColor::Blue);
    // The pixels are left uninitialised on purpose of size alone: only the presence of a signature
    // is checked here.
    m_model->setSignature(QImage(QSize(40, 20), QImage::Format_ARGB32));
    m_model->chooseSignaturePosition(PDFSignaturePosition::Center);
    m_model->process();
    waitForRun();
    ASSERT_TRUE(state().resultURL);
    // Kept for comparison: a new import gets a working copy at a new path rather than overwriting
    // the one before.
    const QString firstCopy = *state().inputURL;
    importAndWait(picked(QStringLiteral("other.pdf"), 1));
    EXPECT_NE(*state().inputURL, firstCopy);
    EXPECT_FALSE(state().resultURL);
    EXPECT_EQ(state().watermark, QStringLiteral("机密"));
    EXPECT_EQ(state().watermarkColor, PDFWatermarkColor::Blue);
    EXPECT_TRUE(state().signature);
    EXPECT_EQ(state().signaturePlacement, PDFSignaturePositions::placement(PDFSignaturePosition::Center));

    // The copies go with the screen.
    const QString folder = m_model->workingFolderPath();
    // No run is going on, so destroying the model removes the folder right away and the check
    // needs no wait.
    m_model.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(PDFSignatureWatermarkModelTest, ImportAndRunFailuresAreShown)
{
    // The error carries the path that was asked for, so the expected value is built from the same
    // path.
    importAndWait(m_dir.filePath(QStringLiteral("missing.pdf")));
    ASSERT_TRUE(state().error);
    EXPECT_EQ(*state().error, ProcessingError::unreadableFile(m_dir.filePath(QStringLiteral("missing.pdf"))));
    EXPECT_FALSE(state().inputURL);
    // Cleared so that the error checked after the next step can only come from that step.
    m_model->dismissError();

    // Not a PDF: imported, and the run says why.
    const QString text = m_dir.filePath(QStringLiteral("words.pdf"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plain words");
    file.close();
    importAndWait(text);
    // Zero pages is how an unparsable file shows after import; the import still sets the document,
    // and the run is what reports InvalidPDF.
    EXPECT_EQ(state().pageCount, 0);
    m_model->process();
    waitForRun();
    ASSERT_TRUE(state().error);
    EXPECT_EQ(state().error->errorCase(), ProcessingError::Case::InvalidPDF);
    EXPECT_FALSE(state().resultURL);
    EXPECT_TRUE(outputs().isEmpty());
    m_model->dismissError();

    // A history that refuses the record: the error shows, the file stays, no result.
    importAndWait(picked(QStringLiteral("fine.pdf"), 1));
    // Done after the import and directly on the database file, so only the insert at the end of
    // the run fails. By then the export has been written, which is why one output remains although
    // no result is shown.
    ASSERT_TRUE(refuseHistoryInserts(m_dir.filePath(QStringLiteral("history.sqlite"))));
    m_model->process();
    waitForRun();
    ASSERT_TRUE(state().error);
    EXPECT_EQ(state().error->errorCase(), ProcessingError::Case::UnableToWrite);
    EXPECT_FALSE(state().resultURL);
    EXPECT_EQ(outputs().size(), 1);
}

TEST_F(PDFSignatureWatermarkModelTest, OptionsAreClampedAndChangesClearTheResult)
{
    // Opacity is held to 0.05–0.8 and size to 0.03–0.16. The first row exceeds both upper limits
    // (0.9 becomes 0.8, 0.2 becomes 0.16), the second falls below both lower ones, and the third
    // lies inside and passes unchanged.
    const struct {
        double opacity;
        double size;
        double expectedOpacity;
        double expectedSize;
    } cases[] = {{0.9, 0.2, 0.8, 0.16}, {0.01, 0.01, 0.05, 0.03}, {0.25, 0.09, 0.25, 0.09}};
    for (const auto& c : cases) {
        m_model->setWatermarkOpacity(c.opacity);
        m_model->setWatermarkSize(c.size);
        EXPECT_EQ(m_model->stampOptions().opacity, c.expectedOpacity);
        EXPECT_EQ(m_model->stampOptions().relativeFontSize, c.expectedSize);
    }
    // The option handed to the stamping is the inverse of the last-page-only setting, which is on
    // by default.
    EXPECT_FALSE(m_model->stampOptions().repeatsSignatureOnEveryPage);
    m_model->setSignatureOnLastPageOnly(false);
    EXPECT_TRUE(m_model->stampOptions().repeatsSignatureOnEveryPage);

    EXPECT_EQ(PDFSignatureWatermarkModel::percentText(0.09), QStringLiteral("9%"));
    // Percentages are cut, not rounded. In doubles 0.57 × 100 is 56.99999999999999, which gives
    // 56, while 0.14 × 100 is slightly above 14 and stays 14.
    EXPECT_EQ(PDFSignatureWatermarkModel::percentText(0.57), QStringLiteral("56%"));
    EXPECT_EQ(PDFSignatureWatermarkModel::percentText(0.14), QStringLiteral("14%"));

    importAndWait(picked(QStringLiteral("doc.pdf"), 1));
    m_model->setSignature(QImage(QSize(40, 20), QImage::Format_ARGB32));
    // The order counts: the reset follows the drag so that there is a place to clear, and the
    // removal comes last because the placing steps need a signature. The text step puts an x
    // before the current text, so it always differs from what was there.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"text", [&] { m_model->setWatermark(QStringLiteral("x") + state().watermark); }},
        {"position", [&] { m_model->setWatermarkPosition(PDFWatermarkPosition::Tile); }},
        {"colour", [&] { m_model->setWatermarkColor(PDFWatermarkColor::Gray); }},
        {"size", [&] { m_model->setWatermarkSize(0.1); }},
        {"opacity", [&] { m_model->setWatermarkOpacity(0.3); }},
        {"every page", [&] { m_model->setRepeatsOnEveryPage(false); }},
        {"quick place", [&] { m_model->chooseSignaturePosition(PDFSignaturePosition::BottomLeft); }},
        {"drag",
         [&] {
             m_model->setSignaturePlacement(SignatureRelativePlacement{0.3, 0.3, 0.28});
         }},
        {"reset place", [&] { m_model->setSignaturePlacement(std::nullopt); }},
        {"last page", [&] { m_model->setSignatureOnLastPageOnly(true); }},
        {"new signature", [&] { m_model->setSignature(QImage(QSize(10, 10), QImage::Format_ARGB32)); }},
        {"remove signature", [&] { m_model->removeSignature(); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // Each pass starts with a run of its own, because the change before it has cleared the
        // result.
        m_model->process();
        waitForRun();
        ASSERT_TRUE(state().resultURL);
        // No wait follows: the result must be gone by the time the setter returns, or the screen
        // could show a file that doesn't match its options.
        change();
        EXPECT_FALSE(state().resultURL);
    }
    // Removing the signature also forgets its place.
    EXPECT_FALSE(state().signature);
    EXPECT_FALSE(state().signaturePlacement);
}

TEST_F(PDFSignatureWatermarkModelTest, SignatureFromPhotosAndTheSavedOne)
{
    // Nothing saved, or data that is no picture: not offered.
    EXPECT_FALSE(m_model->offersSavedSignature());
    m_settings->setValue(SavedSignature::settingsKey, QByteArray("not a png"));
    EXPECT_FALSE(m_model->offersSavedSignature());
    // A PNG header that claims a huge picture is refused before decoding.
    QByteArray lying = stampModelPNG(QSize(4, 4), Qt::red);
    // In a PNG the width and height are big-endian 32-bit numbers at bytes 16 to 23. These values
    // make both 65536, which at four bytes a pixel would need 16 GiB if decoded.
    lying[16] = char(0x00);
    lying[17] = char(0x01);
    lying[18] = char(0x00);
    lying[19] = char(0x00);
    lying[20] = char(0x00);
    lying[21] = char(0x01);
    lying[22] = char(0x00);
    lying[23] = char(0x00);
    m_settings->setValue(SavedSignature::settingsKey, lying);
    EXPECT_FALSE(m_model->offersSavedSignature());

    // The same model now offers it, so the setting is not read just once when the model is built.
    m_settings->setValue(SavedSignature::settingsKey, stampModelPNG(QSize(60, 30), Qt::blue));
    EXPECT_TRUE(m_model->offersSavedSignature());
    m_model->useSavedSignature();
    ASSERT_TRUE(state().signature);
    EXPECT_EQ(state().signature->size(), QSize(60, 30));
    EXPECT_FALSE(m_model->offersSavedSignature()); // a signature is set
    EXPECT_EQ(m_model->drawButtonTitle(), QStringLiteral("pdf-stamp.rewrite-signature"));
    m_model->removeSignature();

    // A photo that is not a picture (text named .png), or cannot be had, changes nothing.
    QSignalSpy tried(m_model.get(), &PDFSignatureWatermarkModel::signaturePhotoLoadFinished);
    m_model->loadSignaturePhoto(scriptedItem(QByteArray("plain text, named like a picture")));
    ASSERT_TRUE(RealWait::forSignal(tried));
    m_model->loadSignaturePhoto(scriptedItem(QByteArray()));
    ASSERT_TRUE(RealWait::forSignal(tried));
    // Half the bytes still begin like a valid PNG, so a picture that can be decoded only in part
    // must count as a failure.
    QByteArray truncated = stampModelPNG(QSize(200, 100), Qt::red);
    truncated.truncate(truncated.size() / 2);
    m_model->loadSignaturePhoto(scriptedItem(truncated));
    ASSERT_TRUE(RealWait::forSignal(tried));
    EXPECT_FALSE(state().signature);

    // A picture from the library, taken at a reduced size when large.
    m_picker->answers << PhotoPickerResult{{scriptedItem(stampModelPNG(QSize(3000, 1000), Qt::red))}, std::nullopt};
    m_model->pickSignaturePhoto();
    ASSERT_TRUE(RealWait::forSignal(tried));
    ASSERT_TRUE(state().signature);
    // The longer side is brought down to 2048 and the other follows: 1000 × 2048 / 3000 = 682.67,
    // rounded to 683.
    EXPECT_EQ(state().signature->size(), QSize(2048, 683));
    // Picked copies do not stay in the working folder.
    EXPECT_TRUE(QDir(m_model->workingFolderPath()).entryList(QDir::Files).isEmpty());
}

TEST_F(PDFSignatureWatermarkModelTest, ARunOutlivesTheScreenAndStillRecords)
{
    // Many pages and a tiled watermark make the run long enough to be still going when the model
    // is destroyed.
    importAndWait(picked(QStringLiteral("long.pdf"), 200));
    m_model->setWatermark(QStringLiteral("TILE"));
    m_model->setWatermarkPosition(PDFWatermarkPosition::Tile);
    m_model->process();
    // Read now, because the path can't be asked for once the model is gone.
    const QString folder = m_model->workingFolderPath();
    m_model.reset();
    // There is no state left to watch, so the history record is the sign that the run has
    // finished.
    ASSERT_TRUE(RealWait::until([&] { return m_history->mainContext().fetchAll().size() == 1; }));
    EXPECT_EQ(outputs().size(), 1);
    // The working copies go once the run lets go of them.
    EXPECT_TRUE(RealWait::until([&] { return !QFileInfo::exists(folder); }));
}

TEST_F(PDFSignatureWatermarkModelTest, AResultIsNotShownAgainstADocumentImportedDuringItsRun)
{
    // The page count keeps this run busy while the one-page document is imported. importAndWait
    // watches only isImporting, so it returns without waiting for the run.
    importAndWait(picked(QStringLiteral("first.pdf"), 1000));
    m_model->setWatermark(QStringLiteral("X"));
    m_model->process();
    importAndWait(picked(QStringLiteral("second.pdf"), 1));
    waitForRun();
    // The finished file belongs to the first document while the state now describes the second.
    // The run still counts as done, with its record and its output, but isn't offered as the
    // second document's result.
    EXPECT_FALSE(state().resultURL);
    EXPECT_EQ(m_history->mainContext().fetchAll().size(), 1);
    EXPECT_EQ(outputs().size(), 1);
}

TEST_F(PDFSignatureWatermarkModelTest, ALockedFileIsRefusedAsLocked)
{
    const QString plain = picked(QStringLiteral("plain.pdf"), 2);
    const QString locked = m_dir.filePath(QStringLiteral("locked.pdf"));
    PDFTestFiles::writeEncrypted(plain, locked, "user", "owner");
    importAndWait(locked);
    ASSERT_TRUE(state().error);
    // The error names the file the user picked, not a working copy, and comes from the import
    // itself, before any run.
    EXPECT_EQ(*state().error, ProcessingError::lockedPDF(locked));
    EXPECT_TRUE(outputs().isEmpty());
}
