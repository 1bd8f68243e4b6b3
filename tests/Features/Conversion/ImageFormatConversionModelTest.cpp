/*
 * Runs the conversion model through real load, convert and cancel cycles and checks three outcomes
 * together: the model's state, the files in the output folder and the records in a SQLite history.
 * The fixture gives each test a new temporary folder, history, fake picker and model. Photos enter
 * through load(), which copies them into a working folder, and convert() then turns those copies
 * into outputs. The work goes on while the test thread waits on the state flags, and a gate holds
 * a photo where a test needs a known moment. The PDF maker is state shared by the whole process,
 * so teardown removes it again.
 */
#include "Features/Conversion/ImageFormatConversionModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ImageTestFiles.h"
#include "Core/Services/ReviewRequestService.h"
#include "Core/Services/SettingsStore.h"
#include "Core/Services/ImageConversionService.h"
#include "Support/FakePhotoPicker.h"
#include "Support/RealWait.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

using namespace ImageTestFiles;

namespace {

// The encoder writes straight into `bytes` through the buffer, so no file is needed. 95 is the
// quality; PNG stays lossless whatever its value, so pixel values encoded that way can be compared
// exactly later.
QByteArray encodedImage(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}

QByteArray conversionJpeg(int width, int height, unsigned seed = 3)
{
    return encodedImage(noisyImage(width, height, seed), "JPEG");
}

// A file that cannot be opened yields an empty array, so comparing with real photo bytes fails as
// a plain mismatch.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ImageFormatConversionModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The history must exist before the model, because environment() hands out the address of
        // its main context.
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        // The counter lives in the shared settings store, outside this test's temporary folder, so
        // a value left by an earlier test would upset the later check for 0.
        SettingsStore::shared().remove(ReviewRequestService::processCountKey);
        m_picker = std::make_shared<FakePhotoPicker>();
        QDir().mkpath(workingRoot());
        m_model = std::make_unique<ImageFormatConversionModel>(m_picker, environment());
    }
    void TearDown() override
    {
        // The order matters: the model goes first, which ends its interest in a run, then the pool
        // is drained, because a worker can outlive the model and still use the folder or the PDF
        // maker. Removing the maker last also restores the "no PDF" condition that the formats
        // test asserts at its start.
        m_model.reset();
        QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
        ImageConversionService::installPDFMaker({});
    }

    ImageFormatConversionModel::Environment environment()
    {
        ImageFormatConversionModel::Environment environment;
        // Capturing `this` makes the exporter read m_outputFolder at the time of the call. A test
        // can therefore redirect output after the model has been built; a copy of the path taken
        // here would fix the folder for good.
        environment.exporter = [this] { return FileExportService(m_outputFolder); };
        environment.history = &m_history->mainContext();
        environment.workingRoot = workingRoot();
        return environment;
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString workingRoot() const { return m_dir.filePath(QStringLiteral("work")); }
    // Hidden files are counted too, so a leftover whose name starts with a dot would show up. A
    // folder that was never created gives an empty list, the same as an empty one.
    QStringList outputs() const { return QDir(m_outputFolder).entryList(QDir::Files | QDir::Hidden); }
    int records() const { return int(m_history->mainContext().fetchAll().size()); }
    const ImageFormatConversionModel::State& state() const { return m_model->state(); }

    // load() raises isLoading before it returns, so the wait cannot end before the load has begun.
    // A failed ASSERT leaves this helper but not the calling test.
    void loadAndWait(const QList<PhotoPickerItemPtr>& items)
    {
        m_model->load(items);
        ASSERT_TRUE(RealWait::until([&] { return !state().isLoading; }));
    }
    void convertAndWait()
    {
        m_model->convert();
        // This is checked before any waiting, so a convert() that was refused is told apart from a
        // run that finished quickly.
        ASSERT_TRUE(state().isProcessing);
        ASSERT_TRUE(RealWait::until([&] { return !state().isProcessing; }));
    }
    // A PDF maker that waits at `gate` (when given) and writes a stand-in document.
    void installFakePDFMaker(std::shared_ptr<PhotoPickerGate> gate = {})
    {
        // The gate and the counter are captured as shared pointers by value, so both stay alive
        // for a maker still running on a worker thread while the test goes on.
        ImageConversionService::installPDFMaker([gate, calls = m_pdfCalls](const QStringList& paths,
                                                                           const ImagePDFLayout& layout,
                                                                           const FileExportService& exporter) {
            ++*calls;
            // One path per call: this screen makes a separate document for each photo, in the
            // photo's own paper size, and does not merge the selection.
            EXPECT_EQ(paths.size(), 1);
            EXPECT_EQ(layout.paper, ImagePDFLayout::Paper::Original);
            // The wait comes after the call is counted and before a file is written. While the
            // gate is shut, the counter already shows the photo but the output folder holds
            // nothing from it.
            if (gate)
                gate->wait();
            const QString output = exporter.uniqueFilePath(QStringLiteral("images-to-pdf"), QStringLiteral("pdf"));
            EXPECT_TRUE(writeText(output, "%PDF-1.4\n% stand-in\n"));
            return output;
        });
    }

    // The order of these members matters. m_outputFolder is initialised from m_dir, and members
    // are destroyed in reverse, so the folder outlasts the history database stored in it, and the
    // history outlasts the model that points to its context.
    QTemporaryDir m_dir;
    QString m_outputFolder = m_dir.filePath(QStringLiteral("out"));
    std::unique_ptr<HistoryContainer> m_history;
    std::shared_ptr<FakePhotoPicker> m_picker;
    std::unique_ptr<ImageFormatConversionModel> m_model;
    // Atomic because the maker adds to it on a worker thread while the test reads it on its own.
    std::shared_ptr<std::atomic_int> m_pdfCalls = std::make_shared<std::atomic_int>(0);
};

} // namespace

// Three photos go in and the middle one is bad, so the good ones must be unaffected and the
// results must keep the order of the inputs, with one row each.
TEST_F(ImageFormatConversionModelTest, ACorruptPhotoFailsAloneAndEachOutputIsRecorded)
{
    // Loading copies the bytes without judging them, so the corrupt photo counts as an input and
    // no import notice appears. It fails later, when it is converted.
    loadAndWait({scriptedItem(conversionJpeg(60, 40)), scriptedItem("definitely not an image"),
                 scriptedItem(encodedImage(markedImage(30, 30), "PNG"))});
    ASSERT_EQ(state().inputs.size(), 3);
    EXPECT_FALSE(state().importFeedback);
    EXPECT_TRUE(m_model->showsMergeLink());

    QStringList titles;
    // The progress titles exist only during the run, so they are gathered as the state changes.
    // Afterwards the titles for 1, 2 and 3 of 3 must all be there, which means the failing photo
    // takes up a step like the others.
    QObject::connect(m_model.get(), &ImageFormatConversionModel::stateChanged, [&] {
        if (state().isProcessing)
            titles << m_model->actionTitle();
    });
    convertAndWait();
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(titles.contains(AppLocalization::format(QStringLiteral("image-format.progress.format"), {n, 3})))
            << n;

    ASSERT_EQ(state().results.size(), 3);
    const QStringList converted = m_model->outputPaths();
    ASSERT_EQ(converted.size(), 2);
    // outputPaths() leaves out failures, so positions shift: result 0 is output 0, but result 2 is
    // output 1.
    EXPECT_EQ(state().results[0].outputPath, converted[0]);
    EXPECT_EQ(state().results[2].outputPath, converted[1]);
    for (const QString& output : converted) {
        EXPECT_TRUE(QFileInfo(output).fileName().startsWith(u"converted-"));
        EXPECT_EQ(QImageReader(output).format(), "jpeg");
    }
    const QList<ImageFormatConversionModel::Result> failed = m_model->failedResults();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0].input, state().inputs[1]);
    // The message is built from the path of the working copy, while the row text puts the picked
    // name, "scripted", in front of it.
    EXPECT_EQ(failed[0].errorMessage, ProcessingError::unreadableFile(state().inputs[1].path).errorDescription());
    EXPECT_EQ(ImageFormatConversionModel::failureRowText(failed[0]),
              AppLocalization::format(QStringLiteral("image-format.failed-item.format"),
                                      {QStringLiteral("scripted"), *failed[0].errorMessage}));

    QList<ProcessedItemPtr> history = m_history->mainContext().fetchAll();
    ASSERT_EQ(history.size(), 2);
    for (const ProcessedItemPtr& record : history) {
        EXPECT_EQ(record->toolID(), u"image-format");
        EXPECT_TRUE(converted.contains(record->filePath()));
    }
    // Two photos were recorded in the history, yet the review counter has not moved from the
    // cleared value.
    EXPECT_EQ(SettingsStore::shared().integer(ReviewRequestService::processCountKey), 0);

    // A format change keeps the results; running again converts the same inputs anew.
    m_model->setFormat(ImageOutputFormat::Png);
    EXPECT_EQ(m_model->outputPaths(), converted);
    EXPECT_EQ(m_model->actionTitle(),
              AppLocalization::format(QStringLiteral("image-format.convert-to.format"), {QStringLiteral("PNG")}));
    convertAndWait();
    ASSERT_EQ(m_model->outputPaths().size(), 2);
    for (const QString& output : m_model->outputPaths()) {
        EXPECT_FALSE(converted.contains(output));
        EXPECT_TRUE(output.endsWith(u".png"));
    }
    // Two JPEGs from the first run and two PNGs from the second: a new run adds files and records
    // and replaces none.
    EXPECT_EQ(outputs().size(), 4);
    EXPECT_EQ(records(), 4);
}

// Eight picks go in. The empty one and the missing file are dropped at import, which leaves six
// inputs in pick order: 0 CMYK, 1 deep colour, 2 grey, 3 turned, 4 the false GIF and 5 the huge
// PNG. The first four convert and the last two fail in their own rows.
TEST_F(ImageFormatConversionModelTest, BadInputFailsItsOwnRowOrIsLeftOutOfTheImport)
{
    const QString cmyk = path(QStringLiteral("cmyk.jpg"));
    ASSERT_TRUE(writeCmykJpeg(cmyk, markedImage(40, 20)));
    QImage deep(24, 16, QImage::Format_RGBA64);
    deep.fill(QColor(30, 200, 90));
    QImage grey(24, 16, QImage::Format_Grayscale8);
    grey.fill(77);
    const QString turned = path(QStringLiteral("turned.jpg"));
    // EXIF orientation 6 means the stored 48x24 picture has to be turned 90 degrees clockwise for
    // display, so the converted one must measure 24x48.
    ASSERT_TRUE(writeOrientedJpeg(turned, markedImage(48, 24), 6));
    const QString huge = path(QStringLiteral("huge.png"));
    // The file itself is tiny but declares 60000 x 60000, or 3.6 billion pixels, so the refusal
    // has to come from the declared size.
    ASSERT_TRUE(writePngHeaderOnly(huge, 60000, 60000));

    loadAndWait({std::make_shared<FilePhotoPickerItem>(cmyk), scriptedItem(encodedImage(deep, "PNG")),
                 scriptedItem(encodedImage(grey, "PNG")), std::make_shared<FilePhotoPickerItem>(turned),
                 scriptedItem(QByteArray()),                                              // the photo cannot be had
                 std::make_shared<FilePhotoPickerItem>(path(QStringLiteral("gone.jpg"))), // gone before loading
                 scriptedItem("GIF89a but not really"), std::make_shared<FilePhotoPickerItem>(huge)});
    ASSERT_EQ(state().inputs.size(), 6);
    EXPECT_EQ(state().importFeedback, (MediaImportFeedback{8, 6}));
    // A partly failed import gives the notice alone. The error is kept for a pick from which
    // nothing could be loaded.
    EXPECT_FALSE(state().error);

    // PNG is lossless, so the exact colour and grey values below can be expected in the outputs.
    m_model->setFormat(ImageOutputFormat::Png);
    convertAndWait();
    ASSERT_EQ(state().results.size(), 6);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(state().results[i].outputPath)
            << i << ": " << state().results[i].errorMessage.value_or(QString()).toStdString();
    EXPECT_FALSE(state().results[4].outputPath);
    EXPECT_FALSE(state().results[5].outputPath);
    // The refusal of a picture over the limit names the picked file and its size.
    const QString refusal = state().results[5].errorMessage.value_or(QString());
    EXPECT_TRUE(refusal.contains(QStringLiteral("huge.png")) && refusal.contains(QStringLiteral("60000")))
        << refusal.toStdString();

    const QImage fromCmyk(*state().results[0].outputPath);
    EXPECT_TRUE(isMarker(fromCmyk.pixel(1, 1)));
    EXPECT_TRUE(isFill(fromCmyk.pixel(38, 18)));
    EXPECT_EQ(QColor(QImage(*state().results[1].outputPath).pixel(3, 3)), QColor(30, 200, 90));
    EXPECT_EQ(qGray(QImage(*state().results[2].outputPath).pixel(3, 3)), 77);
    const QImage upright(*state().results[3].outputPath);
    ASSERT_EQ(upright.size(), QSize(24, 48));
    // Turning clockwise moves the marker from the top left to the top right: stored pixel (1, 1)
    // of a picture 24 high lands at x = 24 - 1 - 1 = 22, y = 1.
    EXPECT_TRUE(isMarker(upright.pixel(22, 1)));
}

TEST_F(ImageFormatConversionModelTest, ANewerSelectionDropsTheOlderLoad)
{
    auto gate = std::make_shared<PhotoPickerGate>();
    // Both photos wait at the gate, so this load is certain to be unfinished when the next one
    // starts. Unlike a pick during a conversion, a pick during a load is accepted and takes over.
    m_model->load({scriptedItem(conversionJpeg(40, 30), gate), scriptedItem(conversionJpeg(40, 30, 4), gate)});
    EXPECT_TRUE(state().isLoading);
    EXPECT_TRUE(m_model->isActionDisabled());
    const QByteArray newer = conversionJpeg(50, 20, 9);
    m_model->load({scriptedItem(newer)});
    gate->open(); // the older load copies its photos after the newer one started
    ASSERT_TRUE(RealWait::until([&] { return !state().isLoading; }));
    // The pool is drained first so that the older load has posted whatever it will post; the short
    // wait then lets the event loop deliver it. Without both, the checks could pass merely because
    // they ran too early.
    QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
    QTest::qWait(50); // the older load's late deliveries

    ASSERT_EQ(state().inputs.size(), 1);
    // Byte equality shows that the working copy is the picked data itself and not a newly encoded
    // picture.
    EXPECT_EQ(fileBytes(state().inputs[0].path), newer);
    EXPECT_TRUE(QFileInfo(state().inputs[0].path).fileName().startsWith(u"convert-input-"));
    EXPECT_TRUE(state().inputs[0].path.startsWith(m_model->workingFolderPath() + u'/'));
    // Exactly one file: the copies made by the older load must not stay behind in the working
    // folder.
    EXPECT_EQ(QDir(m_model->workingFolderPath()).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(QFileInfo(m_model->workingFolderPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
    EXPECT_FALSE(m_model->showsMergeLink());

    // A new pick after a run clears the results before loading.
    convertAndWait();
    ASSERT_EQ(m_model->outputPaths().size(), 1);
    const QString previousCopy = state().inputs[0].path;
    loadAndWait({scriptedItem(conversionJpeg(20, 20)), scriptedItem(conversionJpeg(20, 20, 6))});
    EXPECT_TRUE(state().results.isEmpty());
    EXPECT_FALSE(QFile::exists(previousCopy)) << "copies of a replaced selection are removed";
    EXPECT_EQ(state().inputs.size(), 2);
}

TEST_F(ImageFormatConversionModelTest, EveryItemFailing)
{
    // Every pick fails to load: the notice and the alert.
    loadAndWait({scriptedItem(QByteArray()), scriptedItem(QByteArray())});
    EXPECT_TRUE(state().inputs.isEmpty());
    EXPECT_EQ(state().importFeedback, (MediaImportFeedback{2, 0}));
    EXPECT_EQ(state().error, ProcessingError::mediaNotAvailable());
    // With no inputs convert() does nothing, so the processing flag must not rise.
    m_model->convert();
    EXPECT_FALSE(state().isProcessing);

    // Every photo fails to convert: a row each, no output, no record.
    loadAndWait({scriptedItem("one"), scriptedItem("two")});
    EXPECT_FALSE(state().error);
    convertAndWait();
    EXPECT_EQ(state().results.size(), 2);
    EXPECT_TRUE(m_model->outputPaths().isEmpty());
    EXPECT_EQ(m_model->failedResults().size(), 2);
    EXPECT_TRUE(outputs().isEmpty());
    EXPECT_EQ(records(), 0);
}

TEST_F(ImageFormatConversionModelTest, AnUnwritableOutputFolderAlertsAndConvertsNothing)
{
    loadAndWait({scriptedItem(conversionJpeg(30, 20))});
    convertAndWait();
    // Kept as a copy because state() returns a reference, which would show the list after the
    // second run.
    const QList<ImageFormatConversionModel::Result> earlier = state().results;
    ASSERT_EQ(m_model->outputPaths().size(), 1);

    // A regular file now stands where the folder should be, so no output can be created there. The
    // failure belongs to the whole run: one alert, and the earlier results stay instead of being
    // replaced by failure rows.
    m_outputFolder = path(QStringLiteral("a-file"));
    ASSERT_TRUE(writeText(m_outputFolder, "in the way"));
    convertAndWait();
    EXPECT_EQ(state().error, ProcessingError::unableToWrite());
    ASSERT_EQ(state().results.size(), earlier.size());
    EXPECT_EQ(state().results[0].outputPath, earlier[0].outputPath);
    EXPECT_EQ(records(), 1);
    m_model->dismissError();
    EXPECT_FALSE(state().error);
}

TEST_F(ImageFormatConversionModelTest, CancelBetweenPhotosKeepsFinishedOnesAndTheGuiStaysFree)
{
    auto gate = std::make_shared<PhotoPickerGate>();
    installFakePDFMaker(gate);
    loadAndWait({scriptedItem(conversionJpeg(30, 20)), scriptedItem(conversionJpeg(30, 20, 5)),
                 scriptedItem(conversionJpeg(30, 20, 7))});
    m_model->setFormat(ImageOutputFormat::Pdf);
    ASSERT_EQ(state().format, ImageOutputFormat::Pdf);
    m_model->convert();
    // The first photo is held in the PDF maker while the GUI thread goes on and sees the progress.
    ASSERT_TRUE(RealWait::until([&] { return state().progressNumber == 1; }));
    EXPECT_EQ(m_model->actionTitle(), AppLocalization::format(QStringLiteral("image-format.progress.format"), {1, 3}));
    EXPECT_TRUE(m_model->isPickerDisabled());
    m_model->convert();                                    // a second press meanwhile is ignored
    m_model->load({scriptedItem(conversionJpeg(10, 10))}); // and so is a new pick
    // Cancelling while the first photo is still held makes the outcome certain: the request is in
    // place before the second photo can start. The first photo is finished, kept and recorded, and
    // the other two get the cancelled message.
    m_model->cancel();
    gate->open();
    ASSERT_TRUE(RealWait::until([&] { return !state().isProcessing; }));

    EXPECT_EQ(m_pdfCalls->load(), 1);
    ASSERT_EQ(state().results.size(), 3);
    ASSERT_TRUE(state().results[0].outputPath);
    EXPECT_TRUE(state().results[0].outputPath->endsWith(u".pdf"));
    const QString cancelled = AppLocalization::string(QStringLiteral("image-format.cancelled"));
    EXPECT_EQ(state().results[1].errorMessage, cancelled);
    EXPECT_EQ(state().results[2].errorMessage, cancelled);
    EXPECT_EQ(outputs().size(), 1);
    EXPECT_EQ(records(), 1);
    // Still the three original photos, which shows that the pick made during the run was ignored.
    EXPECT_EQ(state().inputs.size(), 3);
}

TEST_F(ImageFormatConversionModelTest, ClosingTheScreenMidRunLeavesNoUnrecordedOutput)
{
    auto gate = std::make_shared<PhotoPickerGate>();
    installFakePDFMaker(gate);
    loadAndWait({scriptedItem(conversionJpeg(30, 20)), scriptedItem(conversionJpeg(30, 20, 5))});
    m_model->setFormat(ImageOutputFormat::Pdf);
    m_model->convert();
    ASSERT_TRUE(RealWait::until([&] { return state().progressNumber == 1; }));
    // Read now because the model is gone by the time the folder is checked.
    const QString workingFolder = m_model->workingFolderPath();
    // The worker is still held at the gate here, and the gate opens only after this line, so
    // destroying the model must not wait for the run to end or the test would hang.
    m_model.reset();
    gate->open();
    // The maker writes its file after the gate opens, and the run then has to remove it. Waiting
    // for the pool puts the checks after that cleanup. Closing differs from cancel(), which keeps
    // the photo under way.
    QThreadPool::globalInstance()->waitForDone(RealWait::ceilingMs);
    EXPECT_EQ(m_pdfCalls->load(), 1) << "the run stopped before the next photo";
    EXPECT_TRUE(outputs().isEmpty()) << "the photo under way was taken back";
    EXPECT_EQ(records(), 0);
    EXPECT_FALSE(QFileInfo::exists(workingFolder));
}

TEST_F(ImageFormatConversionModelTest, FormatsOfferedAreTheOnesThisSystemCanWrite)
{
    const struct {
        ImageOutputFormat format;
        const char* shortName;
    } rows[] = {{ImageOutputFormat::Jpeg, "JPG"},
                {ImageOutputFormat::Png, "PNG"},
                {ImageOutputFormat::Heic, "HEIC"},
                {ImageOutputFormat::Pdf, "PDF"}};
    for (const auto& row : rows)
        EXPECT_EQ(ImageFormatConversionModel::shortName(row.format), QLatin1String(row.shortName));

    // Availability follows whether a maker is installed at the time of the question, so the same
    // call gives another answer further down.
    ASSERT_FALSE(ImageFormatConversionModel::isFormatAvailable(ImageOutputFormat::Pdf));
    EXPECT_FALSE(ImageFormatConversionModel::formatUnavailableReason(ImageOutputFormat::Pdf).isEmpty());
    m_model->setFormat(ImageOutputFormat::Pdf);
    EXPECT_EQ(state().format, ImageOutputFormat::Jpeg) << "no PDF engine, no PDF";

    installFakePDFMaker();
    EXPECT_TRUE(ImageFormatConversionModel::isFormatAvailable(ImageOutputFormat::Pdf));
    EXPECT_TRUE(ImageFormatConversionModel::formatUnavailableReason(ImageOutputFormat::Pdf).isEmpty());
    m_model->setFormat(ImageOutputFormat::Pdf);
    EXPECT_EQ(state().format, ImageOutputFormat::Pdf);

    // Whether HEIC can be written depends on the machine, so the expectation is compared with the
    // encoder check and not fixed to true or false.
    EXPECT_EQ(ImageFormatConversionModel::isFormatAvailable(ImageOutputFormat::Heic), canEncodeHeic());
    EXPECT_EQ(ImageFormatConversionModel::formatUnavailableReason(ImageOutputFormat::Heic).isEmpty(), canEncodeHeic());
    if (canEncodeHeic()) {
        m_model->setFormat(ImageOutputFormat::Heic);
        EXPECT_EQ(m_model->actionTitle(),
                  AppLocalization::format(QStringLiteral("image-format.convert-to.format"), {QStringLiteral("HEIC")}));
    }
}
