/*
 * Exercises the model behind the icon generator: loading a picture, warning about its size,
 * writing a package and recording it in the history. Loading and generating run in the background,
 * so the helpers start the work and then wait for the model's own flags to fall. Packages go to a
 * folder inside the temporary directory, which one test removes to force a failure. The rest
 * covers which results and messages survive a later failure or load, and what deleting a history
 * record does to the folder on disk.
 */
#include "Features/Enhancement/Composition/AppIconGeneratorModel.h"

#include "CompositionTestFixture.h"
#include "Core/Localization/AppLocalization.h"
#include "Core/Services/DirectorySize.h"
#include "Core/Services/ImageTestFiles.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Support/RealWait.h"

#include <QStandardPaths>

#include <QFileInfo>
#include <QTest>
#include <QThreadPool>

namespace {

class AppIconGeneratorModelTest : public CompositionTestFixture {
protected:
    // The base set-up runs first because the folder and history used here belong to that fixture.
    // History is passed as a function, so the context is looked up when the model asks for it and
    // not while the environment is being built.
    void SetUp() override
    {
        CompositionTestFixture::SetUp();
        AppIconGeneratorModel::Environment e;
        e.packageFolder = packages();
        e.history = [this]() -> HistoryContext* { return &m_history->mainContext(); };
        // The parent folder has to exist beforehand: generating into a missing one is an error,
        // which a later test uses on purpose.
        QDir().mkpath(packages());
        m_model = std::make_unique<AppIconGeneratorModel>(e);
    }
    QString packages() const { return m_dir.filePath(QStringLiteral("packages")); }
    QString picture(const QString& name, int width, int height)
    {
        const QString path = m_dir.filePath(name);
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::darkMagenta);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // The wait watches isLoading, so it is meaningful only if loadImage raises that flag before
    // returning. Otherwise it could end before the load had begun.
    void loadAndWait(const QString& path)
    {
        m_model->loadImage(path);
        ASSERT_TRUE(RealWait::until([&] { return !m_model->isLoading(); }));
    }
    void generateAndWait()
    {
        m_model->generateIcons();
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isProcessing; }));
    }
    std::unique_ptr<AppIconGeneratorModel> m_model;
};

TEST_F(AppIconGeneratorModelTest, TheWarningFollowsThePixelSize)
{
    struct Row {
        int width, height;
        bool warns;
    };
    // Both sides must reach 1024. 1023 × 2048 fails on width and 2048 × 1023 on height, while 2048
    // × 1500 passes although it is not square.
    for (const Row& row : {Row{1024, 1024, false}, Row{1023, 2048, true}, Row{2048, 1023, true}, Row{512, 512, true},
                           Row{2048, 1500, false}}) {
        loadAndWait(picture(QStringLiteral("icon.png"), row.width, row.height));
        EXPECT_EQ(m_model->state().imageWidth, row.width);
        EXPECT_EQ(m_model->showsResolutionWarning(), row.warns) << row.width << "x" << row.height;
    }
    EXPECT_EQ(m_model->state().imageName, u"icon.png");
}

TEST_F(AppIconGeneratorModelTest, ATurnedPhotoIsTakenUprightAsEveryOtherToolTakesIt)
{
    // EXIF 6: stored on its side, shown turned a quarter clockwise, so the stored top-left
    // marker stands at the top right.
    const QString path = m_dir.filePath(QStringLiteral("turned.jpg"));
    ASSERT_TRUE(ImageTestFiles::writeOrientedJpeg(path, ImageTestFiles::markedImage(300, 100), 6));
    loadAndWait(path);
    const QImage& source = m_model->state().sourceImage;
    // The stored 300 × 100 picture becomes 100 × 300 once turned, and the reported width must
    // follow the turned picture, not the stored one.
    ASSERT_EQ(source.size(), QSize(100, 300));
    EXPECT_EQ(m_model->state().imageWidth, 100);
    EXPECT_TRUE(ImageTestFiles::isMarker(source.pixel(source.width() - 5, 5)));
    EXPECT_TRUE(ImageTestFiles::isFill(source.pixel(5, 5)));
}

TEST_F(AppIconGeneratorModelTest, APackageIsRecordedWithItsSizeAndAFailureKeepsTheCardBeside)
{
    loadAndWait(picture(QStringLiteral("icon.png"), 64, 64));
    m_model->generateIcons();
    m_model->generateIcons(); // ignored while one is written
    ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isProcessing; }));
    ASSERT_TRUE(m_model->state().generatedPath);
    const QString package = *m_model->state().generatedPath;
    EXPECT_EQ(QFileInfo(package).path(), packages());
    // One folder and, below, one record and one review count show that the second call neither
    // wrote nor queued another package.
    EXPECT_EQ(QDir(packages()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(records().first()->toolID(), u"app-icon-generator");
    EXPECT_EQ(records().first()->filePath(), package);
    EXPECT_EQ(records().first()->storedFileSize(), DirectorySize::calculateDirectorySize(package));
    EXPECT_GT(records().first()->storedFileSize(), 0);
    EXPECT_EQ(reviewCount(), 1);

    // The folder goes away under the next run: the error card shows beside the first result.
    QDir(packages()).removeRecursively();
    generateAndWait();
    ASSERT_TRUE(m_model->state().errorMessage);
    EXPECT_TRUE(m_model->state().errorMessage->startsWith(AppLocalization::string(QStringLiteral("生成失败："))));
    // The earlier path stays in the state even though its folder has just been deleted, and the
    // failed run adds no record.
    EXPECT_EQ(m_model->state().generatedPath, package);
    EXPECT_EQ(records().size(), 1);

    // A file that is no picture keeps the picture and adds the card; a good one clears both cards.
    const QString text = m_dir.filePath(QStringLiteral("fake.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The name ends in .png but the content is text, so the refusal has to come from decoding and
    // not from the suffix.
    file.write("hello");
    file.close();
    loadAndWait(text);
    EXPECT_EQ(m_model->state().errorMessage,
              AppLocalization::string(QStringLiteral("无法解析该图片，请提供 PNG 或 JPG 文件")));
    EXPECT_EQ(m_model->state().imageName, u"icon.png");
    loadAndWait(picture(QStringLiteral("next.png"), 100, 100));
    EXPECT_FALSE(m_model->state().errorMessage);
    EXPECT_FALSE(m_model->state().generatedPath);
}

TEST_F(AppIconGeneratorModelTest, NoSwitchesMakeAnEmptyPackageAndTheNewestLoadWins)
{
    loadAndWait(picture(QStringLiteral("a.png"), 40, 40));
    m_model->setOptions({false, false, false, false});
    generateAndWait();
    ASSERT_TRUE(m_model->state().generatedPath);
    // An empty package is still a success: the folder exists, hidden files are looked for as well,
    // and the run is recorded like any other.
    EXPECT_TRUE(QDir(*m_model->state().generatedPath).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    EXPECT_EQ(records().size(), 1);

    // A large picture picked first, a small one right after: the small one stays.
    m_model->loadImage(picture(QStringLiteral("large.png"), 3000, 3000));
    loadAndWait(picture(QStringLiteral("small.png"), 20, 20));
    // Lets tasks on the global pool finish and then delivers queued events, so a late result from
    // the large picture would have its chance to overwrite the small one before the name is
    // checked.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_model->state().imageName, u"small.png");
}

} // namespace

namespace {

TEST_F(AppIconGeneratorModelTest, DeletingAPackageRecordTrashesOnlyThatFolderOfTheRoot)
{
    const QImage icon(32, 32, QImage::Format_ARGB32);
    const QString package = AppIconGeneratorService::generateIconPackage(icon, {}, FileExportService::temporaryRoot());
    // The same name elsewhere is no package of ours: its record goes, the folder stays.
    const QString elsewhere = m_dir.filePath(QFileInfo(package).fileName());
    QDir().mkpath(elsewhere + QStringLiteral("/inside"));
    HistoryContext& context = m_history->mainContext();
    auto ours = std::make_shared<ProcessedItem>(package, QStringLiteral("app-icon-generator"),
                                                QDateTime::currentDateTime(), 10);
    auto other = std::make_shared<ProcessedItem>(elsewhere, QStringLiteral("app-icon-generator"),
                                                 QDateTime::currentDateTime(), 10);
    context.insert(ours);
    context.insert(other);
    context.save();
    // Both records are deleted in one call, so the two outcomes come from the same pass: the
    // records both go, but only the folder under the temporary root moves.
    ProcessingHistoryStore(context, outputFolder()).deleteItems({ours, other});
    EXPECT_TRUE(records().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(package));
    const QString trashed = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                            + QStringLiteral("/Trash/files/") + QFileInfo(package).fileName();
    // Finding a file inside the trashed folder shows that the package was moved with its contents
    // and can be restored, not erased.
    EXPECT_TRUE(QFileInfo(trashed + QStringLiteral("/favicon.ico")).isFile());
    EXPECT_TRUE(QFileInfo(elsewhere + QStringLiteral("/inside")).isDir());
}

} // namespace
