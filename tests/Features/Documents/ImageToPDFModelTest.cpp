/*
 * Drives the model behind an image-to-PDF screen from picking pictures to the finished, recorded
 * PDF. A fixture gives each test its own folder, history database and scripted photo picker, and
 * builds the model with an environment that points at them. Picking, importing and generating
 * finish later, so the tests start them and wait on the model's state before looking at the
 * results. Photo picks replace the list and file imports append to it, while edits to the list or
 * settings withdraw a finished result. Separate tests cover the layout's raw values and the
 * numbering of duplicate names.
 */
#include "Features/Documents/ImageToPDFModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ImageTestFiles.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Core/Services/ReviewRequestService.h"
#include "Support/FakePhotoPicker.h"
#include "Support/PDFTestFiles.h"
#include "Support/RealWait.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Encodes a marked test picture as real JPEG bytes in memory, for tests whose import or PDF run
// must be able to decode it.
QByteArray imageToPDFJpeg(int width, int height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ImageTestFiles::markedImage(width, height).save(&buffer, "JPEG", 85);
    return bytes;
}

// Owns the model together with what it works on. SetUp leaves a model with an empty list; tests
// that need files handed in from the start call make() again.
class ImageToPDFModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        // The check is static and outlives the fixture, so TearDown replaces it with an empty one
        // to keep this lambda from reaching later tests.
        ReviewRequestService::setActiveWindowCheck([] { return false; });
        QDir().mkpath(m_dir.filePath(QStringLiteral("work")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("files")));
        m_picker = std::make_shared<FakePhotoPicker>();
        make({});
    }
    void TearDown() override { ReviewRequestService::setActiveWindowCheck({}); }

    // Replaces the model with one that starts with the given files. The new model is built before
    // the old one is destroyed, and state from earlier steps, such as an error or a result, goes
    // with the old one.
    void make(const QStringList& handed)
    {
        QList<PickedFile> files;
        for (const QString& path : handed)
            files << PickedFile{path, QFileInfo(path).fileName()};
        ImageToPDFModel::Environment environment;
        // The folder path is captured by value, so the factory does not depend on the fixture. The
        // history callback below captures this and looks up the context when it is called.
        environment.exporter = [out = outputFolder()] { return FileExportService(out); };
        environment.history = [this]() -> HistoryContext* { return m_history ? &m_history->mainContext() : nullptr; };
        environment.workingRoot = m_dir.filePath(QStringLiteral("work"));
        m_model = std::make_unique<ImageToPDFModel>(files, m_picker, environment);
    }
    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    // Writes a source file and returns its path. The name may contain a subfolder, which must
    // already exist. The file is flushed and closed when out goes out of scope, so the content is
    // on disk for the caller.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("files/") + name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
    // Waits until the model is no longer busy. A fatal failure in here leaves just this helper,
    // not the calling test, so a test that timed out goes on to its own checks.
    void waitForImports()
    {
        ASSERT_TRUE(RealWait::until([&] { return !m_model->isBusy(); }));
    }
    void pick(const QList<PhotoPickerItemPtr>& items)
    {
        // The scripted answer has to be queued before pickPhotos() asks the picker for it.
        m_picker->answers.append({items, std::nullopt});
        m_model->pickPhotos();
        waitForImports();
    }
    // Relies on isProcessing being set by the time generatePDF() returns; otherwise the wait could
    // end before the run has begun. It ends on success and on failure alike, so callers check
    // resultURL or error themselves.
    void generateAndWait()
    {
        m_model->generatePDF();
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isProcessing; }));
    }
    // Gives an empty list when the output folder does not exist, so it also serves runs that wrote
    // nothing.
    QStringList outputs() const { return QDir(outputFolder()).entryList(QDir::Files); }
    const ImageToPDFModel::State& state() const { return m_model->state(); }

    // Members are destroyed in reverse order: the model goes first, then the picker and the
    // history it uses, and the temporary folder last.
    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::shared_ptr<FakePhotoPicker> m_picker;
    std::unique_ptr<ImageToPDFModel> m_model;
};

} // namespace

TEST(ImagePDFLayoutTest, RawValuesAndTitles)
{
    EXPECT_EQ(ImagePDFLayout::rawValue(ImagePDFLayout::Paper::Original), QStringLiteral("原图尺寸"));
    EXPECT_EQ(ImagePDFLayout::paperFromRawValue(u"A5"), ImagePDFLayout::Paper::A5);
    // Raw values match exactly, case included: "A5" is found and "a5" is not. They are separate
    // from the titles, which come from the localization.
    EXPECT_EQ(ImagePDFLayout::paperFromRawValue(u"a5"), std::nullopt);
    EXPECT_EQ(ImagePDFLayout::title(ImagePDFLayout::Paper::A4),
              AppLocalization::string(QStringLiteral("image-to-pdf.paper.a4")));
    EXPECT_EQ(ImagePDFLayout::allQualities().size(), 3);
    for (const ImagePDFLayout::Quality quality : ImagePDFLayout::allQualities()) {
        EXPECT_EQ(ImagePDFLayout::rawValue(quality).size(), 4);
        EXPECT_EQ(ImagePDFLayout::qualityFromRawValue(ImagePDFLayout::rawValue(quality)), quality);
    }
}

TEST_F(ImageToPDFModelTest, PhotosReplaceTheListFilesAppendAndTheBannerCounts)
{
    EXPECT_EQ(m_model->pickerTitle(), AppLocalization::string(QStringLiteral("image-to-pdf.select-images")));
    // The item without bytes stands for a photo that fails to load. It is left out of the list but
    // still counted, which gives the 3 and 2 in the banner.
    pick({scriptedItem(imageToPDFJpeg(40, 30)), scriptedItem({}), scriptedItem(imageToPDFJpeg(30, 40))});
    ASSERT_EQ(state().images.size(), 2);
    for (const PickedFile& copy : state().images) {
        EXPECT_TRUE(QFileInfo(copy.path).fileName().startsWith(QStringLiteral("selected-image-")));
        EXPECT_EQ(QFileInfo(copy.path).path(), m_model->workingFolderPath());
    }
    // Shown by the picked names, the second of two alike made unique.
    EXPECT_EQ(PickedFiles::names(state().images),
              (QStringList{QStringLiteral("scripted"), QStringLiteral("scripted (2)")}));
    ASSERT_TRUE(state().importFeedback);
    EXPECT_EQ(*state().importFeedback, (MediaImportFeedback{3, 2}));
    EXPECT_EQ(m_picker->lastMaximum, ImageToPDFModel::maximumPhotoCount);
    EXPECT_EQ(m_model->pickerTitle(), AppLocalization::string(QStringLiteral("image-to-pdf.add-images")));

    // Files: appended in order; unreadable ones skipped silently; the banner stays.
    m_model->importFiles({file(QStringLiteral("b.png"), imageToPDFJpeg(10, 10)),
                          m_dir.filePath(QStringLiteral("files/none.png")), file(QStringLiteral("empty.png"), {}),
                          file(QStringLiteral("a.png"), imageToPDFJpeg(12, 10))});
    waitForImports();
    ASSERT_EQ(state().images.size(), 4);
    EXPECT_TRUE(QFileInfo(state().images[2].path).fileName().startsWith(QStringLiteral("file-image-")));
    EXPECT_EQ(state().images[2].name, u"b.png");
    EXPECT_EQ(state().images[3].name, u"a.png");
    EXPECT_TRUE(state().importFeedback);
    EXPECT_FALSE(state().error);

    // A new selection drops everything, files included; one that brings nothing is an error.
    pick({scriptedItem(imageToPDFJpeg(20, 20))});
    EXPECT_EQ(state().images.size(), 1);
    // No banner when everything picked was loaded; it appears only for a shortfall, as with 2 of 3
    // above or 0 of 2 below.
    EXPECT_FALSE(state().importFeedback);
    pick({scriptedItem({}), scriptedItem({})});
    EXPECT_TRUE(state().images.isEmpty());
    EXPECT_EQ(*state().importFeedback, (MediaImportFeedback{2, 0}));
    ASSERT_TRUE(state().error);
    EXPECT_EQ(state().error->errorCase(), ProcessingError::Case::MediaNotAvailable);

    // A picker closed without a choice changes nothing; the working copies go with the screen.
    pick({});
    // The error is the one from the failed selection before; an empty answer must not clear it.
    EXPECT_TRUE(state().error);
    const QString folder = m_model->workingFolderPath();
    m_model.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(ImageToPDFModelTest, ANewerSelectionWinsOverAnOlderLoad)
{
    // The gate holds back the first photo of the older selection, so that load is still unfinished
    // when the second selection starts. Opening it afterwards makes the older load finish late,
    // which is the order under test.
    auto gate = std::make_shared<PhotoPickerGate>();
    m_picker->answers.append(
        {{scriptedItem(imageToPDFJpeg(10, 10), gate), scriptedItem(imageToPDFJpeg(10, 10))}, std::nullopt});
    m_model->pickPhotos();
    EXPECT_TRUE(state().isLoadingPhotos);
    m_picker->answers.append({{scriptedItem(imageToPDFJpeg(16, 16))}, std::nullopt});
    m_model->pickPhotos();
    gate->open();
    waitForImports();
    // Keeps the event loop running a little longer, so that a late result of the older load would
    // have time to arrive. The older selection had two photos and the newer one has one, so the
    // count tells them apart.
    QTest::qWait(50);
    ASSERT_EQ(state().images.size(), 1);
    // The older load's copies are gone from the folder.
    ASSERT_TRUE(RealWait::until([&] { return QDir(m_model->workingFolderPath()).entryList(QDir::Files).size() == 1; }));
}

TEST_F(ImageToPDFModelTest, ListEditsFollowTheirButtons)
{
    // One byte of content is enough, because these list operations work without decoding the
    // pictures.
    const QStringList handed = {file(QStringLiteral("page10.jpg"), "x"), file(QStringLiteral("Page2.jpg"), "x"),
                                file(QStringLiteral("page1.jpg"), "x")};
    make(handed);
    EXPECT_EQ(PickedFiles::paths(state().images), handed); // used where they are
    const auto names = [&] { return PickedFiles::names(state().images).join(u' '); };
    m_model->sortByName();
    // Sorting ignores case and reads digits as numbers. Plain character order would put Page2
    // ahead of both others and would not place 2 before 10 by value.
    EXPECT_EQ(names(), QStringLiteral("page1.jpg Page2.jpg page10.jpg"));
    m_model->reverse();
    EXPECT_EQ(names(), QStringLiteral("page10.jpg Page2.jpg page1.jpg"));
    m_model->moveUp(2);
    // Moving the first entry up does nothing, just like moving the last one down below. The call
    // before it swapped entries 2 and 1.
    m_model->moveUp(0);
    EXPECT_EQ(names(), QStringLiteral("page10.jpg page1.jpg Page2.jpg"));
    m_model->moveDown(0);
    m_model->moveDown(2);
    EXPECT_EQ(names(), QStringLiteral("page1.jpg page10.jpg Page2.jpg"));
    m_model->remove(1);
    // An index past the end is ignored: two entries are left at this point, so 5 names none of
    // them.
    m_model->remove(5);
    EXPECT_EQ(names(), QStringLiteral("page1.jpg Page2.jpg"));
    EXPECT_EQ(m_model->pageCountText(), AppLocalization::format(QStringLiteral("image-to-pdf.page-count.format"), {2}));
    m_model->clearAll();
    EXPECT_TRUE(state().images.isEmpty());
    // The files themselves stay.
    for (const QString& path : handed)
        EXPECT_TRUE(QFile::exists(path));
}

// Imported files live under private names; the list shows and sorts them by the names they
// were picked by, two files of one name told apart with " (2)".
TEST_F(ImageToPDFModelTest, SortsByThePickedNamesNotTheWorkingCopies)
{
    // The second apple.jpg needs a folder of its own, and file() does not create one.
    QDir(m_dir.path()).mkpath(QStringLiteral("files/other"));
    m_model->importFiles({file(QStringLiteral("Zebra.jpg"), imageToPDFJpeg(10, 10)),
                          file(QStringLiteral("mango 10.jpg"), imageToPDFJpeg(10, 10)),
                          file(QStringLiteral("apple.jpg"), imageToPDFJpeg(10, 10)),
                          file(QStringLiteral("other/apple.jpg"), imageToPDFJpeg(10, 10)),
                          file(QStringLiteral("mango 9.jpg"), imageToPDFJpeg(10, 10))});
    waitForImports();
    ASSERT_EQ(state().images.size(), 5);
    // The number is given at import, in the order of arrival: the later apple.jpg becomes the
    // second, and its folder plays no part in the name.
    EXPECT_EQ(state().images[3].name, u"apple (2).jpg");
    m_model->sortByName();
    EXPECT_EQ(PickedFiles::names(state().images),
              (QStringList{QStringLiteral("apple (2).jpg"), QStringLiteral("apple.jpg"), QStringLiteral("mango 9.jpg"),
                           QStringLiteral("mango 10.jpg"), QStringLiteral("Zebra.jpg")}));
    for (const PickedFile& image : state().images)
        EXPECT_TRUE(QFileInfo(image.path).fileName().startsWith(u"file-image-")) << image.path.toStdString();
}

TEST(PickedFilesTest, UniqueNamesKeepTheExtension)
{
    // With these names taken, a.jpg skips the occupied (2) and becomes a (3).jpg, while A.jpg is
    // free because the comparison respects case. The number goes before the last dot, hence x.tar
    // (2).gz, but a leading dot does not start an extension, so .profile gets it at the end.
    const QStringList taken{QStringLiteral("a.jpg"), QStringLiteral("a (2).jpg"), QStringLiteral("notes"),
                            QStringLiteral(".profile"), QStringLiteral("x.tar.gz")};
    const struct {
        const char* name;
        const char* unique;
    } cases[] = {{"b.jpg", "b.jpg"},
                 {"a.jpg", "a (3).jpg"},
                 {"A.jpg", "A.jpg"},
                 {"notes", "notes (2)"},
                 {".profile", ".profile (2)"},
                 {"x.tar.gz", "x.tar (2).gz"},
                 {"会议纪要.pdf", "会议纪要.pdf"}};
    for (const auto& c : cases)
        EXPECT_EQ(PickedFiles::uniqueName(QString::fromUtf8(c.name), taken), QString::fromUtf8(c.unique)) << c.name;
}

TEST_F(ImageToPDFModelTest, MarginStaysAt24UntilASegmentIsPicked)
{
    EXPECT_EQ(state().margin, 24);
    // The starting margin of 24 is not one of the offered segments, so none is shown as selected.
    // Choosing a paper leaves it that way.
    EXPECT_EQ(m_model->selectedMarginSegment(), std::nullopt);
    m_model->setPaper(ImagePDFLayout::Paper::A4);
    EXPECT_EQ(m_model->selectedMarginSegment(), std::nullopt);
    EXPECT_EQ(m_model->paperDescription(),
              AppLocalization::format(QStringLiteral("image-to-pdf.paper-description.format"),
                                      {ImagePDFLayout::title(ImagePDFLayout::Paper::A4)}));
    // Segment 1 stands for 18. Switching to the original size and back to a fixed paper must keep
    // that choice.
    m_model->setMargin(ImageToPDFModel::marginValues()[1]);
    m_model->setPaper(ImagePDFLayout::Paper::Original);
    m_model->setPaper(ImagePDFLayout::Paper::A5);
    EXPECT_EQ(m_model->selectedMarginSegment(), 1);
    EXPECT_EQ(state().margin, 18);
}

TEST_F(ImageToPDFModelTest, GeneratesOneRecordedPDFAndEveryEditHidesIt)
{
    const QString wide = file(QStringLiteral("wide.jpg"), imageToPDFJpeg(300, 200));
    const QString tall = file(QStringLiteral("tall.jpg"), imageToPDFJpeg(200, 300));
    make({wide, tall});
    m_model->setPaper(ImagePDFLayout::Paper::A4);
    generateAndWait();
    ASSERT_TRUE(state().resultURL) << (state().error ? state().error->what() : "");
    EXPECT_TRUE(QFileInfo(*state().resultURL).fileName().startsWith(QStringLiteral("images-to-pdf-")));
    EXPECT_EQ(PDFTestFiles::pageCount(*state().resultURL), 2);
    // The run's record must already be in the store once processing has ended, as nothing more is
    // waited for here.
    const auto records = ProcessingHistoryStore(m_history->mainContext()).items();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.front()->toolID(), ImageToPDFModel::toolID);

    // The order matters, because the list carries over from one edit to the next. The import adds
    // a third picture, which makes index 2 valid for the removal after it. Each setting also
    // differs from the current one, for example A5 after A4 and 36 after 24, since choosing the
    // same value again keeps the result.
    const QList<std::pair<const char*, std::function<void()>>> edits = {
        {"quality", [&] { m_model->setQuality(ImagePDFLayout::Quality::Balanced); }},
        {"paper", [&] { m_model->setPaper(ImagePDFLayout::Paper::A5); }},
        {"margin", [&] { m_model->setMargin(36); }},
        {"sort", [&] { m_model->sortByName(); }},
        {"reverse", [&] { m_model->reverse(); }},
        {"move", [&] { m_model->moveDown(0); }},
        {"import",
         [&] {
             m_model->importFiles({wide});
             waitForImports();
         }},
        {"remove", [&] { m_model->remove(2); }},
    };
    for (const auto& [name, edit] : edits) {
        // Each edit withdraws the result, so a fresh one is needed before the next edit can be
        // tested.
        generateAndWait();
        ASSERT_TRUE(state().resultURL) << name;
        // Picking the value already chosen keeps the result.
        m_model->setQuality(state().quality);
        m_model->setPaper(state().paper);
        ASSERT_TRUE(state().resultURL) << name;
        edit();
        EXPECT_FALSE(state().resultURL) << name;
    }
    // One file from the first run and one for each of the eight edits make nine. An edit hides the
    // result from the state but leaves the written file in the folder.
    EXPECT_EQ(outputs().size(), 1 + edits.size());
}

TEST_F(ImageToPDFModelTest, AnUnreadableOrVanishedImageStopsTheRunWithItsPath)
{
    const QString good = file(QStringLiteral("good.jpg"), imageToPDFJpeg(40, 40));
    const QString words = file(QStringLiteral("words.jpg"), "not a picture at all");
    const QString gone = file(QStringLiteral("gone.jpg"), imageToPDFJpeg(40, 40));
    // Created and then deleted, so the path is well formed but nothing is there when the run
    // reaches it.
    QFile::remove(gone);
    for (const QString& bad : {words, gone}) {
        // The good picture comes first, so the run fails after it has already had a usable page.
        // The error must name the bad file, and no PDF with just the good page may be left.
        make({good, bad});
        generateAndWait();
        ASSERT_TRUE(state().error);
        EXPECT_EQ(*state().error, ProcessingError::unreadableFile(bad));
        EXPECT_FALSE(state().resultURL);
    }
    EXPECT_TRUE(outputs().isEmpty());
    // Failed runs leave no history entry either; a record belongs to a finished PDF.
    EXPECT_TRUE(ProcessingHistoryStore(m_history->mainContext()).items().isEmpty());
}
