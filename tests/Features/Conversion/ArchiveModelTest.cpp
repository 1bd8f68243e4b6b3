/*
 * Drives an ArchiveModel through importing, packing, extracting and teardown, using real files in
 * a temporary directory. The fixture gives each test a fresh model and history database; its
 * helpers start an asynchronous step and poll the model's state until the loading or processing
 * flag drops. Tests then compare that state with the output folder and the history records.
 * Inputs, working copies, results and the database sit in separate places under the one directory,
 * so a test can list a folder and count exactly what the model left there.
 */
#include "Features/Conversion/ArchiveModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ReviewRequestService.h"
#include "Core/Services/SettingsStore.h"
#include "Support/RealWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

namespace {

class ArchiveModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        // The check is set through a static call, so it would stay in force for later tests;
        // TearDown therefore puts an empty function back.
        ReviewRequestService::setActiveWindowCheck([] { return false; });
        QDir().mkpath(workingRoot());
        m_model = std::make_unique<ArchiveModel>(environment());
    }
    void TearDown() override { ReviewRequestService::setActiveWindowCheck({}); }

    ArchiveModel::Environment environment()
    {
        ArchiveModel::Environment environment;
        // The folder is captured by value because the lambda runs after this function has
        // returned.
        environment.exporter = [out = outputFolder()] { return FileExportService(out); };
        // Only a raw pointer is captured, so the container has to outlive the model's use of it.
        environment.history = [history = m_history.get()] { return &history->mainContext(); };
        environment.workingRoot = workingRoot();
        return environment;
    }
    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    QString workingRoot() const { return m_dir.filePath(QStringLiteral("work")); }
    QString picked(const QString& name, const QByteArray& data)
    {
        // The name may contain a subfolder, as in one/report.pdf, which lets two picks share a
        // file name. QFile does not create folders, so the parent path is made first.
        const QString path = m_dir.filePath(QStringLiteral("picked/") + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }
    // The wait works only if isLoading is already set when importFiles() returns; otherwise it
    // would pass at once. A timeout is recorded as a failure but returns from this helper alone,
    // so the calling test continues.
    void importAndWait(const QStringList& paths)
    {
        m_model->importFiles(paths);
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isLoading; }));
    }
    void processAndWait()
    {
        m_model->process();
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isProcessing; }));
    }

    // Members are destroyed in reverse order: the model first, then the history it points to, and
    // last the directory that holds the database file.
    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<ArchiveModel> m_model;
};

} // namespace

TEST_F(ArchiveModelTest, PicksCopyIntoAPrivateFolderAndBadPicksChangeNothing)
{
    const QString first = picked("one/report.pdf", "1");
    const QString second = picked("two/report.pdf", "22");
    importAndWait({first, second});
    // Later checks read new values through s, so they rely on state() returning a reference to
    // live data and not a copy.
    const ArchiveModel::State& s = m_model->state();
    ASSERT_EQ(s.inputs.size(), 2);
    EXPECT_NE(s.inputs[0], s.inputs[1]);
    for (const QString& copy : s.inputs) {
        EXPECT_TRUE(QFileInfo(copy).fileName().startsWith("archive-input-report-")) << copy.toStdString();
        EXPECT_EQ(QFileInfo(copy).path(), m_model->workingFolderPath());
    }
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(m_model->workingFolderPath()).constData(), &info), 0);
    // Masking with 0777 drops the file type bits. What remains, 0700, gives the owner full access
    // and everyone else none.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // One byte from "1" plus two from "22".
    EXPECT_EQ(m_model->inputByteCount(), 3);

    // A name without extension, or a file gone after the pick: an error, the list as it was,
    // and no copy of the refused pick left behind.
    const QStringList before = s.inputs;
    // Each pick pairs a good file with a bad one, so the whole pick has to be refused, not just
    // its bad half.
    const QList<std::pair<QStringList, ProcessingError>> refusals = {
        {{picked("ok.txt", "x"), picked("noext", "x")}, ProcessingError::unableToWrite()},
        {{picked("ok2.txt", "x"), m_dir.filePath("gone.txt")},
         ProcessingError::unreadableFile(m_dir.filePath("gone.txt"))},
    };
    for (const auto& [paths, expected] : refusals) {
        importAndWait(paths);
        ASSERT_TRUE(s.error.has_value());
        EXPECT_EQ(*s.error, expected);
        EXPECT_EQ(s.inputs, before);
        // The two files are the copies from the first import; a leftover copy of ok.txt or ok2.txt
        // would make three.
        EXPECT_EQ(QDir(m_model->workingFolderPath()).entryList(QDir::Files).size(), 2);
        // Cleared so that the next round cannot pass on this round's error.
        m_model->dismissError();
    }

    // Leaving the screen removes the copies once no job holds them.
    const QString folder = m_model->workingFolderPath();
    // The path was read beforehand because the model ends here, and s must not be used from this
    // point on.
    m_model.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(ArchiveModelTest, PackingRecordsOnceAndResetsFollowTheRules)
{
    importAndWait({picked("a.txt", "alpha"), picked("b.txt", "beta")});
    m_model->setArchiveName(QStringLiteral("Q3: report"));
    m_model->process();
    m_model->process(); // a second press while running is ignored
    ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isProcessing; }));
    const ArchiveModel::State& s = m_model->state();
    ASSERT_TRUE(s.resultPath.has_value());
    // The colon does not survive into the file name: "Q3: report" becomes "Q3- report", followed
    // by a dash and a further part.
    EXPECT_TRUE(QFileInfo(*s.resultPath).fileName().startsWith("Q3- report-"));
    // Hidden files are listed too, so a leftover with a leading dot would also be counted.
    EXPECT_EQ(QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "one archive, no staging";
    EXPECT_FALSE(m_model->resultDescription().isEmpty());
    const QList<ProcessedItemPtr> records = m_history->mainContext().fetchAll();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0]->toolID(), u"zip-tool");

    // Removing one of two inputs keeps the result; removing the last hides it.
    m_model->removeInput(s.inputs.first());
    EXPECT_TRUE(s.resultPath.has_value());
    // The second file has moved to the front, so first() now names it and this call empties the
    // list.
    m_model->removeInput(s.inputs.first());
    EXPECT_FALSE(s.resultPath.has_value());

    // The archive extracts again in the other mode, which starts empty.
    const QString archive = QDir(outputFolder()).filePath(QDir(outputFolder()).entryList(QDir::Files).first());
    m_model->setMode(ArchiveMode::Unzip);
    EXPECT_TRUE(s.inputs.isEmpty());
    importAndWait({archive});
    processAndWait();
    ASSERT_TRUE(s.extractedSummary.has_value());
    EXPECT_EQ(s.extractedSummary->fileCount, 2);
    // Two .txt entries give a single type, written in upper case.
    EXPECT_EQ(s.extractedSummary->fileTypes, QStringList({"TXT"}));
    // One record from packing and one from extracting.
    EXPECT_EQ(m_history->mainContext().fetchAll().size(), 2);
}

// Entries carry the picked files' own names (numbered where two collide), never the working
// copies'; a refused archive names the picked file and leaves no folder behind.
TEST_F(ArchiveModelTest, EntriesAndRefusalsUseThePickedFilesOwnNames)
{
    const QString first = picked("one/report.pdf", "first");
    const QString second = picked("two/report.pdf", "second");
    importAndWait({first, second, picked("notes.txt", "n")});
    // The input list keeps both equal names; the numbering appears only in the archive entries.
    EXPECT_EQ(m_model->state().inputNames, QStringList({"report.pdf", "report.pdf", "notes.txt"}));
    processAndWait();
    ASSERT_TRUE(m_model->state().resultPath);
    int error = 0;
    // libzip opens the result directly, so the entry names are checked without going through the
    // model.
    zip_t* archive = zip_open(QFile::encodeName(*m_model->state().resultPath).constData(), ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr);
    QStringList entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        entries.append(QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0)));
    // Discarding frees the handle without writing anything back to the archive.
    zip_discard(archive);
    EXPECT_EQ(entries, QStringList({"report.pdf", "report (1).pdf", "notes.txt"}));

    m_model->setMode(ArchiveMode::Unzip);
    importAndWait({picked("Holiday.zip", "plain text, not an archive")});
    // The archive packed above is already in this folder, so the check compares two listings
    // instead of expecting an empty one.
    const QStringList before = QDir(outputFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    processAndWait();
    ASSERT_TRUE(m_model->state().error);
    EXPECT_EQ(
        m_model->state().error->errorDescription(),
        AppLocalization::format(QStringLiteral("archive.refused.not-zip.format"), {QStringLiteral("Holiday.zip")}));
    EXPECT_EQ(QDir(outputFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before)
        << "no empty extracted- folder";
}

TEST_F(ArchiveModelTest, ARunOutlivesTheScreenAndStillRecords)
{
    importAndWait({picked("a.txt", QByteArray(1 << 20, 'a'))});
    m_model->process();
    // The model is destroyed without waiting for the run, so the history is the only place left to
    // watch for its end.
    m_model.reset();
    ASSERT_TRUE(RealWait::until([&] { return m_history->mainContext().fetchAll().size() == 1; }));
    // The record can appear before the worker has finished, so the pool is drained before the
    // working folder is listed.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(QDir(workingRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList())
        << "the copies go with the job";
}

TEST(ArchiveModelTexts, IconsFollowTheExtension)
{
    // The extension is matched without regard to case, and an unlisted or missing one falls back
    // to "doc".
    const QList<std::pair<const char*, const char*>> icons = {
        {"a.JPG", "photo"},    {"a.heic", "photo"},     {"a.pdf", "doc.richtext"}, {"a.mov", "film"},
        {"a.wav", "waveform"}, {"a.zip", "archivebox"}, {"a.txt", "doc"},          {"noext", "doc"}};
    for (const auto& [name, symbol] : icons)
        EXPECT_EQ(ArchiveModel::fileIcon(name), symbol) << name;
}
