/*
 * Checks the batch correction of photos on two levels. The planning calls name the outputs, filter
 * added files and sum up results; the correction step takes one photo, looks for a sheet and
 * writes one picture. The step's tests work on real files in a temporary folder and cover failures
 * as well: bad input, a blocked output name and cancellation must leave no partial file behind.
 */
#include "Features/Documents/Scanner/DocumentScanBatchEngine.h"
#include "Features/Documents/Scanner/DocumentScanCorrection.h"

#include "Core/Services/FileSystemError.h"
#include "Core/Services/ProcessingError.h"
#include "Support/DocumentPhotoGenerator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using DocumentScanBatchEngine::ItemResult;

namespace {

// Creates or overwrites a small file and returns its path for use inside an expression. The file
// is closed when the function returns, so the bytes can be read back at once.
QString scanBatchFile(const QString& path, const QByteArray& bytes = "x")
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    return path;
}

// Success and message are set independently, so a result can carry both an output and an error, a
// case the summary has to decide.
ItemResult scanBatchResult(bool succeeded, bool detected, std::optional<QString> error = std::nullopt)
{
    ItemResult r;
    r.input = QStringLiteral("/in.jpg");
    if (succeeded)
        r.output = QStringLiteral("/in_corrected.png");
    r.errorMessage = error;
    r.detected = detected;
    return r;
}

} // namespace

TEST(DocumentScanBatchEngine, OutputNamesAndRunPlan)
{
    // Only the last extension is dropped, whatever its case: archive.tar.gz keeps its .tar.
    // Without a folder the output lies beside its input.
    const struct {
        QString input;
        std::optional<QString> folder;
        QString output;
    } cases[] = {
        {QStringLiteral("/docs/Scan 01.jpeg"), std::nullopt, QStringLiteral("/docs/Scan 01_corrected.png")},
        {QStringLiteral("/docs/Scan 01.jpeg"), QStringLiteral("/out"), QStringLiteral("/out/Scan 01_corrected.png")},
        {QStringLiteral("/docs/archive.tar.gz"), std::nullopt, QStringLiteral("/docs/archive.tar_corrected.png")},
        {QStringLiteral("/docs/a.PNG"), std::nullopt, QStringLiteral("/docs/a_corrected.png")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DocumentScanBatchEngine::outputURL(c.input, c.folder), c.output) << c.input.toStdString();

    // a.jpg and a.png share a stem: the later input takes the next numbered name, in input order,
    // also when they come from two folders into one; a repeated input keeps its one output.
    const QStringList inputs{QStringLiteral("/d/a.jpg"), QStringLiteral("/d/b.jpg"), QStringLiteral("/d/a.png"),
                             QStringLiteral("/e/a.tif"), QStringLiteral("/d/./a.jpg")};
    // Numbers are given per output folder: /e/a.tif keeps the plain name beside its input, but
    // becomes number 3 when all outputs go to /out.
    const auto beside = DocumentScanBatchEngine::plannedOutputs(inputs, std::nullopt);
    EXPECT_EQ(beside.value(QStringLiteral("/d/a.jpg")), QStringLiteral("/d/a_corrected.png"));
    EXPECT_EQ(beside.value(QStringLiteral("/d/a.png")), QStringLiteral("/d/a_corrected 2.png"));
    EXPECT_EQ(beside.value(QStringLiteral("/e/a.tif")), QStringLiteral("/e/a_corrected.png"));
    // Five inputs give four entries, because /d/./a.jpg is the same file as /d/a.jpg once the path
    // is cleaned.
    EXPECT_EQ(beside.size(), 4);
    const auto together = DocumentScanBatchEngine::plannedOutputs(inputs, QStringLiteral("/out"));
    EXPECT_EQ(together.value(QStringLiteral("/d/a.jpg")), QStringLiteral("/out/a_corrected.png"));
    EXPECT_EQ(together.value(QStringLiteral("/d/b.jpg")), QStringLiteral("/out/b_corrected.png"));
    EXPECT_EQ(together.value(QStringLiteral("/d/a.png")), QStringLiteral("/out/a_corrected 2.png"));
    EXPECT_EQ(together.value(QStringLiteral("/e/a.tif")), QStringLiteral("/out/a_corrected 3.png"));
    // Planning the same inputs again gives the same names, so no numbering may carry over from one
    // call to the next.
    EXPECT_EQ(DocumentScanBatchEngine::plannedOutputs(inputs, QStringLiteral("/out")), together);
}

TEST(DocumentScanBatchEngine, FilterTakesExistingPhotosOnce)
{
    QTemporaryDir dir;
    const QString x = scanBatchFile(dir.filePath(QStringLiteral("x.JPG")));
    scanBatchFile(dir.filePath(QStringLiteral("y.heic")));
    scanBatchFile(dir.filePath(QStringLiteral("doc.pdf")));
    scanBatchFile(dir.filePath(QStringLiteral("noext")));
    const QString queued = scanBatchFile(dir.filePath(QStringLiteral("q.webp")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.jpg")));
    const QString dotted = dir.path() + QStringLiteral("/./x.JPG");
    // An upper-case extension is accepted, and a second spelling of x counts as a repeat. The HEIC
    // file, the PDF and the file without extension exist but are no accepted kinds.
    const QStringList candidates{x,
                                 dotted,
                                 dir.filePath(QStringLiteral("y.heic")),
                                 dir.filePath(QStringLiteral("doc.pdf")),
                                 dir.filePath(QStringLiteral("noext")),
                                 dir.filePath(QStringLiteral("missing.png")),
                                 dir.path() + QStringLiteral("/sub/../q.webp"),
                                 dir.filePath(QStringLiteral("folder.jpg"))};
    // The folder named like a photo is queued (it fails in the run, with a message).
    EXPECT_EQ(DocumentScanBatchEngine::filteredURLs(candidates, {queued}),
              (QStringList{x, dir.filePath(QStringLiteral("folder.jpg"))}));
    EXPECT_EQ(DocumentScanBatchEngine::allowedExtensions().size(), 8);
}

TEST(DocumentScanBatchEngine, SummaryCountsOnlySucceededAsDetected)
{
    const QList<ItemResult> results{scanBatchResult(true, true), scanBatchResult(true, false),
                                    scanBatchResult(false, true, QStringLiteral("e")),
                                    scanBatchResult(true, true, QStringLiteral("both"))};
    // The first two results count as succeeded, the last two as failed: a message outweighs an
    // output. Only the first is both succeeded and detected, hence the 1.
    EXPECT_EQ(DocumentScanBatchEngine::summary(results), (DocumentScanBatchEngine::Summary{2, 2, 1}));
    EXPECT_EQ(DocumentScanBatchEngine::summary({}), DocumentScanBatchEngine::Summary{});
}

// Gives each test its own temporary folder, removed with the fixture, so fixed file names can't
// collide between tests.
class DocumentScanCorrectionTest : public ::testing::Test {
protected:
    // The suffix of the name selects the file format in which the picture is saved.
    QString photo(const QString& name, const QImage& image)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // The failure message of one step, or empty when it succeeded.
    QString failure(const QString& input, const QString& output)
    {
        // ProcessingError has its own handler ahead of the general one, so that its description is
        // returned rather than what(). The empty progress callback passed here has to be accepted
        // too.
        try {
            DocumentScanCorrection::perform(input, output, DocumentFilterMode::enhanced, {}, {});
        } catch (const ProcessingError& error) {
            return error.errorDescription();
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }
    QTemporaryDir m_dir;
};

TEST_F(DocumentScanCorrectionTest, StraightensAFoundSheetAndKeepsABlankPhotoWhole)
{
    const auto sheet = DocumentPhotoGenerator::centredSheet(QSize(1200, 900));
    const QString input = photo(QStringLiteral("sheet.jpg"), sheet.image);
    QList<double> reports;
    // The folder "out" doesn't exist yet; the step has to create it.
    const QString output = m_dir.filePath(QStringLiteral("out/sheet_corrected.png"));
    const auto outcome = DocumentScanCorrection::perform(input, output, DocumentFilterMode::grayscale,
                                                         [&](double f) { reports << f; }, {});
    EXPECT_TRUE(outcome.detected);
    EXPECT_EQ(outcome.output, output);
    // The list is compared as a whole, so an extra, missing or reordered report fails the test.
    EXPECT_EQ(reports, (QList<double>{0.1, 0.7, 1.0}));
    QImageReader reader(output);
    const QImage written = reader.read();
    EXPECT_EQ(written.format(), QImage::Format_Grayscale8) << "grey pages stay 8-bit grey";
    // The sheet (half the photo, A4 along its long side), not the whole desk.
    EXPECT_NEAR(written.width(), 874, 20);
    // 874 / 618 is 1.414, the A4 shape, and 874 × 618 is about 540000 pixels, half of the photo's
    // 1200 × 900.
    EXPECT_NEAR(written.height(), 618, 20);

    // Finding no sheet is not an error: the whole photo is written at its own size, and only
    // detected tells the difference.
    const auto blank = DocumentPhotoGenerator::blankPhoto(3, 0, QSize(800, 600));
    const QString blankInput = photo(QStringLiteral("blank.png"), blank.image);
    const auto kept = DocumentScanCorrection::perform(blankInput, m_dir.filePath(QStringLiteral("blank_corrected.png")),
                                                      DocumentFilterMode::original, {}, {});
    EXPECT_FALSE(kept.detected);
    EXPECT_EQ(QImageReader(kept.output).size(), QSize(800, 600));
}

// Bad input fails that file with a message and leaves nothing behind.
TEST_F(DocumentScanCorrectionTest, BadInputFailsWithoutPartialOutput)
{
    QImage small(64, 48, QImage::Format_RGB32);
    small.fill(Qt::white);
    const QString good = photo(QStringLiteral("good.png"), small);
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray pngBytes = goodFile.readAll();
    // The first half of a real PNG still begins like a valid picture, so the failure comes from
    // the missing rest, not from an unknown format.
    const QString truncated =
        scanBatchFile(m_dir.filePath(QStringLiteral("truncated.png")), pngBytes.left(pngBytes.size() / 2));
    const QString text = scanBatchFile(m_dir.filePath(QStringLiteral(".jpg")), "just some text\n");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("x.jpg")));
    // A BMP header that claims 60000 × 60000 pixels.
    QByteArray bmp("BM");
    // Appends the lowest byte first, as BMP requires, whatever the byte order of the machine:
    // 60000 is 0xEA60 and becomes 60 EA 00 00.
    const auto le32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            bmp.append(char((v >> (8 * i)) & 0xff));
    };
    // The file size: 14 bytes of file header, 40 of info header and 16 of pixel data. The pixels
    // therefore start at offset 54, written two fields further on.
    le32(54 + 16);
    le32(0);
    le32(54);
    le32(40);
    // Width and height. At three bytes a pixel the picture would take 10.8 billion bytes, while
    // only 16 follow the header.
    le32(60000);
    le32(60000);
    // Two 16-bit fields: one colour plane and 24 bits per pixel.
    bmp.append(char(1)).append(char(0)).append(char(24)).append(char(0));
    // Six zero fields, starting with "no compression", fill the info header up to its 40 bytes.
    for (int i = 0; i < 6; ++i)
        le32(0);
    bmp.append(QByteArray(16, '\0'));
    const QString huge = scanBatchFile(m_dir.filePath(QStringLiteral("huge.bmp")), bmp);

    // One expected text serves all five inputs, so the message can't name the file that failed.
    const QString unreadable = ProcessingError::unreadableFile({}).errorDescription();
    for (const QString& input :
         {truncated, text, m_dir.filePath(QStringLiteral("x.jpg")), huge, m_dir.filePath(QStringLiteral("gone.png"))})
        EXPECT_EQ(failure(input, m_dir.filePath(QStringLiteral("o/out.png"))), unreadable) << input.toStdString();
    // All five attempts aimed at this one path, so a single check covers them.
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("o/out.png"))));

    // A read-only folder: the system's reason, and no file or temporary left.
    const QString locked = m_dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    // Root may write despite the permission bits, so the expected failure wouldn't occur and the
    // checks are left out.
    if (::geteuid() != 0) {
        EXPECT_FALSE(failure(good, locked + QStringLiteral("/good_corrected.png")).isEmpty());
        // Hidden entries are listed too, or a temporary file with a leading dot would go
        // unnoticed.
        EXPECT_TRUE(QDir(locked).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
    }
    // Write permission is given back so that the temporary folder can be cleared even if something
    // was left inside.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // An output name taken by a folder fails; one taken by a link is replaced, never written
    // through; an earlier output is replaced whole.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("taken_corrected.png")));
    EXPECT_FALSE(failure(good, m_dir.filePath(QStringLiteral("taken_corrected.png"))).isEmpty());
    const QString target = scanBatchFile(m_dir.filePath(QStringLiteral("precious.txt")), "keep me");
    const QString link = m_dir.filePath(QStringLiteral("linked_corrected.png"));
    ASSERT_TRUE(QFile::link(target, link));
    // An empty text means success here. Opening the link for writing would have followed it into
    // precious.txt; the name has to end up as a regular file, with the old target untouched.
    EXPECT_EQ(failure(good, link), QString());
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    QFile precious(target);
    ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
    EXPECT_EQ(precious.readAll(), QByteArray("keep me"));
    EXPECT_EQ(QImageReader(link).size(), QSize(64, 48));
    // Looks for names that start with a dot and end in "tmp", which would remain if a run above,
    // failed or successful, had not tidied up in this folder.
    const QStringList leftovers = QDir(m_dir.path()).entryList({QStringLiteral(".*tmp")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(u',').toStdString();

    // Cancelled before it starts: nothing written.
    CancellationToken cancel;
    // Cancelling before the call makes the outcome certain. The exception type is checked
    // directly, because failure() would turn it into text or let it pass.
    cancel.cancel();
    EXPECT_THROW(DocumentScanCorrection::perform(good, m_dir.filePath(QStringLiteral("c.png")),
                                                 DocumentFilterMode::enhanced, {}, cancel),
                 OperationCancelled);
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("c.png"))));
}
