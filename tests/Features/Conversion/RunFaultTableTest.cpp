#include "Core/Localization/AppLocalization.h"
#include "Core/Models/ProcessedItem.h"
#include "Core/Services/ArchiveService.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ImageConversionService.h"
#include "Core/Services/OutputLeftovers.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Core/Services/RunJournal.h"
#include "Core/Services/RunNotices.h"
#include "Core/Services/SteadyFileReader.h"
#include "Core/Services/ToolRun.h"
#include "Features/Conversion/BatchRenameService.h"
#include "Features/Conversion/FileHashService.h"
#include "Features/Conversion/FileSplitterService.h"
#include "Features/Enhancement/VideoToGIFService.h"

#include "Support/FileSizeLimit.h"
#include "Support/HistoryRefusal.h"
#include "Support/RealWait.h"
#include "Support/VideoTestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Faults of a user's machine, each met by every tool through the run shape: what the user sees
// (the outcome), what is on disk (the output folder) and what is in the history.
class RunFaultTableTest : public ::testing::Test {
public:
    // One tool's work as its screen runs it: `atFirstProgress` runs once, on the worker, at the
    // tool's first progress report (the moment a fault strikes).
    using Work = std::function<QStringList(const ToolRun::Context&, const std::function<void()>& atFirstProgress)>;
    struct Tool {
        const char* name;
        QString cutInput; // the input a truncation cuts; every input for the tool is made in SetUp
        bool writes = true;
        Work work;
    };

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(input(QString())));
    }

    QString input(const QString& name) const { return m_dir.filePath(QStringLiteral("in/") + name); }
    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    QString makeInput(const QString& name, qint64 size) const
    {
        QFile file(input(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray block(1 << 16, Qt::Uninitialized);
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = char((i * 31 + size) % 253);
        for (qint64 left = size; left > 0; left -= block.size())
            file.write(block.constData(), std::min<qint64>(left, block.size()));
        return input(name);
    }
    // Everything in the output folder, hidden entries too (and those below them).
    QStringList everything() const
    {
        return QDir(outputFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    QStringList visible() const { return QDir(outputFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    // The tools that read and write in bounded steps, each with inputs of a few MiB.
    QList<Tool> tools()
    {
        const auto once = [](const std::function<void()>& fault) {
            auto fired = std::make_shared<bool>(false);
            return [fault, fired] {
                if (!std::exchange(*fired, true))
                    fault();
            };
        };
        const QString big = makeInput(QStringLiteral("big.bin"), 6 << 20);
        QStringList parts;
        QHash<QString, qint64> pickedSizes;
        for (int i = 1; i <= 3; ++i) {
            parts << makeInput(QStringLiteral("data.bin.part0%1").arg(i), 2 << 20);
            pickedSizes.insert(parts.last(), 2 << 20);
        }
        const QString note = makeInput(QStringLiteral("note.txt"), 100);
        return {
            {"file split", big, true,
             [big, once](const ToolRun::Context& run, const std::function<void()>& fault) {
                 const auto first = once(fault);
                 return FileSplitterService(run.exporter())
                     .splitFile(
                         big, 2 << 20, [&](double, qint64, qint64) { first(); }, run.cancel(), qint64(6 << 20));
             }},
            {"file join", parts[1], true,
             [parts, pickedSizes, once](const ToolRun::Context& run, const std::function<void()>& fault) {
                 const auto first = once(fault);
                 return QStringList{
                     FileSplitterService(run.exporter())
                         .mergeParts(
                             parts, [&](double, qint64, qint64) { first(); }, run.cancel(), pickedSizes)};
             }},
            {"batch rename", big, true,
             [big, note, once](const ToolRun::Context& run, const std::function<void()>& fault) {
                 const auto first = once(fault);
                 return BatchRenameService(run.exporter())
                     .rename({big, note}, BatchRenameConfiguration(), run.cancel(), [&](qint64, qint64) { first(); });
             }},
            {"ZIP", big, true,
             [big, once](const ToolRun::Context& run, const std::function<void()>& fault) {
                 const auto first = once(fault);
                 return QStringList{
                     ArchiveService(run.exporter()).zip({big}, QStringLiteral("pack"), run.cancel(), [&](double) {
                         first();
                     })};
             }},
            {"file hash", big, false,
             [big, once](const ToolRun::Context& run, const std::function<void()>& fault) {
                 const auto first = once(fault);
                 FileHashService::computeHashes(
                     big, [&](double, qint64, qint64) { first(); }, run.cancel());
                 return QStringList{};
             }},
        };
    }

    // The tool run as its screen runs it: outputs recorded under an id, a refused record kept.
    ToolRun::Outcome<QStringList> run(const Tool& tool, const std::function<void()>& fault,
                                      CancellationToken cancel = {})
    {
        if (!std::exchange(m_keepHistory, false))
            m_history = std::make_unique<HistoryContainer>(
                m_dir.filePath(QStringLiteral("history-%1.sqlite").arg(++m_historyNumber)));
        ToolEnvironment environment;
        environment.exporter = [out = outputFolder()] { return FileExportService(out); };
        environment.history = &m_history->mainContext();
        ToolRun::Options options;
        options.toolID = QStringLiteral("fault-table");
        options.cancel = cancel;
        options.recordFailure = ToolRun::RecordFailure::Ignored;
        std::optional<ToolRun::Outcome<QStringList>> landed;
        QObject screen;
        ToolRun::start(
            &screen, environment, options,
            [work = tool.work, fault](const ToolRun::Context& context) {
                const QStringList outputs = work(context, fault);
                context.addOutputs(outputs);
                return outputs;
            },
            [&landed](ToolRun::Outcome<QStringList> outcome) { landed = std::move(outcome); });
        EXPECT_TRUE(RealWait::until([&] { return landed.has_value(); }));
        EXPECT_TRUE(journals().isEmpty()) << "a run that ended keeps no note";
        return landed.value_or(ToolRun::Outcome<QStringList>{});
    }
    // Image compression of four photos; the fault strikes as the third is begun, two written whole.
    Tool photoBatch() const
    {
        QStringList photos;
        for (int i = 1; i <= 4; ++i) {
            QImage photo(320, 240, QImage::Format_RGB32);
            for (int y = 0; y < photo.height(); ++y)
                for (int x = 0; x < photo.width(); ++x)
                    photo.setPixel(x, y, qRgb((x * 7 + i * 40) % 256, (y * 5) % 256, ((x ^ y) * 3) % 256));
            photos.append(input(QStringLiteral("photo%1.jpg").arg(i)));
            EXPECT_TRUE(photo.save(photos.last(), "JPEG", 95));
        }
        return {"image compression", photos.first(), true,
                [photos](const ToolRun::Context& run, const std::function<void()>& fault) {
                    OutputBatch::Control control = run.batchControl();
                    control.progress = [report = control.progress, fault](int number, int total) {
                        if (number == 3)
                            fault();
                        report(number, total);
                    };
                    return ImageConversionService(run.exporter()).compress(photos, CompressionLevel::Standard, control);
                }};
    }

    // The notes of unfinished runs kept beside the open history.
    QStringList journals() const
    {
        return m_history ? QDir(RunJournal::folderFor(m_history->databasePath()))
                               .entryList(QDir::Files | QDir::Hidden | QDir::System)
                         : QStringList{};
    }
    qsizetype records() const { return m_history ? m_history->mainContext().fetchAll().size() : 0; }
    qsizetype storedRecords() const
    {
        return m_history ? HistoryContainer(m_history->databasePath()).mainContext().fetchAll().size() : 0;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    int m_historyNumber = 0;
    bool m_keepHistory = false; // the next run records into the history already open
};

} // namespace

// A disk that fills up, the output folder removed, an input cut and a Cancel, each at the first
// progress: the user sees an error (or a quiet cancel), nothing is left in the output folder,
// hidden or not, and nothing is recorded.
TEST_F(RunFaultTableTest, AFaultMidRunLeavesNothingAndRecordsNothing)
{
    struct Fault {
        const char* name;
        bool writersOnly;
        std::function<ToolRun::Outcome<QStringList>(RunFaultTableTest&, const Tool&)> strike;
        // What the user is told; `tool` for the names it gives.
        std::function<void(const ToolRun::Outcome<QStringList>&, const Tool&, const QString& out)> told;
    };
    const QList<Fault> faults{
        {"a disk that fills up", true,
         [](RunFaultTableTest& test, const Tool& tool) {
             ToolRun::Outcome<QStringList> outcome;
             runInProcessWithFileSizeLimit(1 << 20, [&] { outcome = test.run(tool, [] {}); });
             return outcome;
         },
         [](const ToolRun::Outcome<QStringList>& outcome, const Tool& tool, const QString& out) {
             ASSERT_TRUE(outcome.error);
             EXPECT_EQ(outcome.error->errorCase(), ProcessingError::Case::UnableToWrite);
             if (QString(tool.name) == u"batch rename") {
                 EXPECT_EQ(outcome.error->errorDescription(),
                           ProcessingError::unableToWriteTo(out, EFBIG).errorDescription())
                     << "the disk is full, and which folder";
             }
         }},
        {"the output folder removed at the first progress", true,
         [](RunFaultTableTest& test, const Tool& tool) {
             return test.run(tool, [out = test.outputFolder()] { QDir(out).removeRecursively(); });
         },
         [](const ToolRun::Outcome<QStringList>& outcome, const Tool&, const QString&) {
             ASSERT_TRUE(outcome.error);
             EXPECT_FALSE(outcome.error->reason().isEmpty()) << "the reason names the folder";
         }},
        {"an input cut at the first progress", false,
         [](RunFaultTableTest& test, const Tool& tool) {
             return test.run(tool, [cut = tool.cutInput] { QFile::resize(cut, 1 << 19); });
         },
         [](const ToolRun::Outcome<QStringList>& outcome, const Tool& tool, const QString&) {
             ASSERT_TRUE(outcome.error);
             EXPECT_EQ(outcome.error->filePath(), tool.cutInput);
             EXPECT_EQ(outcome.error->errorDescription(),
                       SteadyFileReader::changedError(tool.cutInput, QFileInfo(tool.cutInput).fileName()).reason());
         }},
        {"a Cancel at the first progress", false,
         [](RunFaultTableTest& test, const Tool& tool) {
             CancellationToken cancel;
             return test.run(
                 tool, [cancel] { cancel.cancel(); }, cancel);
         },
         [](const ToolRun::Outcome<QStringList>& outcome, const Tool&, const QString&) {
             EXPECT_TRUE(outcome.cancelled);
             EXPECT_FALSE(outcome.error);
         }},
    };
    const qsizetype toolCount = tools().size();
    for (const Fault& fault : faults) {
        for (qsizetype i = 0; i < toolCount; ++i) {
            // Fresh inputs for each run: the last one may have cut them.
            const Tool tool = tools().at(i);
            if (fault.writersOnly && !tool.writes)
                continue;
            SCOPED_TRACE(std::string(fault.name) + ", " + tool.name);
            QDir(outputFolder()).removeRecursively();
            const ToolRun::Outcome<QStringList> outcome = fault.strike(*this, tool);
            EXPECT_FALSE(outcome.result);
            EXPECT_TRUE(outcome.outputs.isEmpty());
            fault.told(outcome, tool, outputFolder());
            EXPECT_TRUE(everything().isEmpty()) << everything().join(u' ').toStdString();
            EXPECT_EQ(records(), 0);
            EXPECT_EQ(storedRecords(), 0);
        }
    }
}

// A history that refuses the record: the outputs are whole in the output folder, the result
// stands, and the user is told they are saved there but not in Recent Items.
TEST_F(RunFaultTableTest, ARefusedRecordIsToldAndTheOutputsStay)
{
    for (const Tool& tool : tools()) {
        if (!tool.writes)
            continue;
        SCOPED_TRACE(tool.name);
        QDir(outputFolder()).removeRecursively();
        // The next run's history refuses every record.
        const QString database = m_dir.filePath(QStringLiteral("history-%1.sqlite").arg(m_historyNumber + 1));
        HistoryContainer(database).mainContext();
        ASSERT_TRUE(refuseHistoryInserts(database));
        const ToolRun::Outcome<QStringList> outcome = run(tool, [] {});
        ASSERT_TRUE(outcome.result);
        EXPECT_FALSE(outcome.error);
        EXPECT_FALSE(outcome.recorded);
        ASSERT_TRUE(outcome.recordError);
        const QString folder = QDir::toNativeSeparators(QFileInfo(outcome.outputs.first()).path());
        EXPECT_TRUE(outcome.recordError->errorDescription().startsWith(
            AppLocalization::format(QStringLiteral("history.not-recorded.format"), {folder, QString()})))
            << outcome.recordError->errorDescription().toStdString();
        for (const QString& path : outcome.outputs)
            EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        EXPECT_EQ(records(), 0);
        EXPECT_EQ(storedRecords(), 0);
    }
}

// A history another program holds locked, met by a tool's run and by a result recorded as it
// is shown (the transparent background export, smart erase): the record waits on a worker, the
// window keeps turning, and the wait ends in the same telling refusal, told by the window when
// the screen leaves it to the window.
TEST_F(RunFaultTableTest, ALockedHistoryNeitherFreezesTheWindowNorStaysSilent)
{
    struct Recorder {
        const char* name;
        // The refusal the screen gets; the outputs it recorded.
        std::function<std::optional<ProcessingError>(RunFaultTableTest&, QStringList& outputs)> record;
    };
    const QList<Recorder> recorders{
        {"a tool's run",
         [](RunFaultTableTest& test, QStringList& outputs) {
             const ToolRun::Outcome<QStringList> outcome = test.run(test.tools().first(), [] {});
             EXPECT_TRUE(outcome.result) << "the result stands";
             outputs = outcome.outputs;
             return outcome.recordError;
         }},
        {"a result recorded as it is shown",
         [](RunFaultTableTest& test, QStringList& outputs) {
             outputs = {test.makeInput(QStringLiteral("shown.png"), 100)};
             std::optional<std::optional<ProcessingError>> told;
             ToolRun::recordOutputs(outputs, &test.m_history->mainContext(), QStringLiteral("fault-table"),
                                    ToolRun::RecordFailure::Ignored,
                                    [&told](const std::optional<ProcessingError>& refused) { told = refused; });
             EXPECT_TRUE(RealWait::until([&] { return told.has_value(); }));
             return told.value_or(std::nullopt);
         }},
    };
    for (const Recorder& recorder : recorders) {
        SCOPED_TRACE(recorder.name);
        QDir(outputFolder()).removeRecursively();
        const QString database = m_dir.filePath(QStringLiteral("history-%1.sqlite").arg(++m_historyNumber));
        m_history = std::make_unique<HistoryContainer>(database);
        m_keepHistory = true;
        const QString holder = QStringLiteral("history-locker");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holder);
            db.setDatabaseName(database);
            ASSERT_TRUE(db.open());
            ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE")));
            QStringList windowTold;
            const QMetaObject::Connection told =
                QObject::connect(&RunNotices::shared(), &RunNotices::recordNotSaved,
                                 [&windowTold](const QString& message) { windowTold.append(message); });
            QElapsedTimer longestGap;
            qint64 gap = 0;
            QTimer tick;
            longestGap.start();
            QObject::connect(&tick, &QTimer::timeout, [&] { gap = std::max(gap, longestGap.restart()); });
            tick.start(20);
            QStringList outputs;
            const std::optional<ProcessingError> refused = recorder.record(*this, outputs);
            tick.stop();
            EXPECT_LT(gap, 2000) << "the window stood still while the record waited";
            ASSERT_TRUE(refused);
            ASSERT_FALSE(outputs.isEmpty());
            const QString folder = QDir::toNativeSeparators(QFileInfo(outputs.first()).path());
            EXPECT_TRUE(refused->errorDescription().startsWith(
                AppLocalization::format(QStringLiteral("history.not-recorded.format"), {folder, QString()})))
                << refused->errorDescription().toStdString();
            EXPECT_TRUE(RealWait::until([&] { return windowTold.contains(refused->errorDescription()); }))
                << windowTold.join(u'\n').toStdString();
            QObject::disconnect(told);
            for (const QString& path : std::as_const(outputs))
                EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(holder);
        EXPECT_EQ(storedRecords(), 0);
        EXPECT_TRUE(journals().isEmpty());
    }
}

// The program killed mid-run, then started again: nothing was ever under a final name but
// whole outputs; the start records those that are still the files the run wrote (the batch of
// photos killed after two), leaves a file put in one's place alone and removes the hidden
// leftovers; no note of the run stays.
TEST_F(RunFaultTableTest, AKilledRunLeavesWholeOutputsThatTheNextStartRecords)
{
    struct Row {
        Tool tool;
        int whole; // outputs written whole before the kill
    };
    QList<Row> rows;
    for (const Tool& tool : tools())
        if (tool.writes)
            rows.append({tool, 0});
    rows.append({photoBatch(), 2});
    for (const Row& row : std::as_const(rows)) {
        SCOPED_TRACE(row.tool.name);
        QDir(outputFolder()).removeRecursively();
        const QString database = m_dir.filePath(QStringLiteral("history-%1.sqlite").arg(++m_historyNumber));
        m_history = std::make_unique<HistoryContainer>(database);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(60);      // a child that hangs still ends
            QThreadPool pool; // the parent's workers are not in this process
            ToolEnvironment environment;
            environment.exporter = [out = outputFolder()] { return FileExportService(out); };
            environment.history = &m_history->mainContext();
            ToolRun::Options options;
            options.toolID = QStringLiteral("fault-table");
            options.pool = &pool;
            QObject screen;
            ToolRun::start(
                &screen, environment, options,
                [work = row.tool.work](const ToolRun::Context& context) {
                    const QStringList outputs = work(context, [] { ::kill(::getpid(), SIGKILL); });
                    context.addOutputs(outputs);
                    return outputs;
                },
                [](const ToolRun::Outcome<QStringList>&) {});
            pool.waitForDone();
            ::_exit(3);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0) {
        }
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run was not under way when killed";
        QStringList whole = visible();
        ASSERT_EQ(whole.size(), row.whole) << whole.join(u' ').toStdString();
        if (row.whole == 0) {
            EXPECT_FALSE(everything().isEmpty()) << "the run had begun writing";
        }
        // Another program puts a file of its own in the place of the first output.
        QString replaced;
        if (!whole.isEmpty()) {
            replaced = QDir(outputFolder()).filePath(whole.first());
            ASSERT_TRUE(QFile::remove(replaced));
            QFile other(replaced);
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.write("another program's own file");
        }

        // The next start.
        m_history.reset();
        RunJournal::settleAbandoned(database);
        OutputLeftovers::removeAbandoned({outputFolder()});
        m_history = std::make_unique<HistoryContainer>(database);
        EXPECT_EQ(everything(), whole) << everything().join(u' ').toStdString();
        QStringList recorded;
        for (const ProcessedItemPtr& item : m_history->mainContext().fetchAll())
            recorded.append(QFileInfo(item->filePath()).fileName());
        recorded.sort();
        whole.removeAll(QFileInfo(replaced).fileName());
        EXPECT_EQ(recorded, whole);
        if (!replaced.isEmpty()) {
            QFile other(replaced);
            ASSERT_TRUE(other.open(QIODevice::ReadOnly));
            EXPECT_EQ(other.readAll(), "another program's own file");
        }
        EXPECT_TRUE(journals().isEmpty()) << journals().join(u' ').toStdString();
    }
    // A run still under way in a running program (this one) is left to it: noted, unrecorded.
    const QString database = m_history->databasePath();
    const qsizetype before = storedRecords();
    {
        RunJournal underWay(RunJournal::folderFor(database), QStringLiteral("fault-table"));
        const QString output = makeInput(QStringLiteral("under-way.bin"), 10);
        struct stat identity {};
        ASSERT_EQ(::lstat(QFile::encodeName(output).constData(), &identity), 0);
        underWay.note(output, identity);
        EXPECT_EQ(RunJournal::settleAbandoned(database), 0);
        EXPECT_EQ(journals().size(), 1);
    }
    EXPECT_TRUE(journals().isEmpty()) << "a run that ends takes its note away";
    EXPECT_EQ(storedRecords(), before);
}

// A GIF is written into the output folder, so deleting it from Recent Items removes the file.
TEST_F(RunFaultTableTest, AGifDeletedFromRecentItemsIsGone)
{
    VideoTestFiles::MovieOptions movie;
    movie.frames = 10;
    const QString source = input(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(VideoTestFiles::writeVideo(source, movie));
    VideoToGIFOptions options;
    options.start = 0;
    options.duration = 0.4;
    options.fps = 5;
    options.maxPixel = 120;
    Tool gif{
        "video to GIF", source, true, [source, options](const ToolRun::Context& run, const std::function<void()>&) {
            return QStringList{VideoToGIFService(run.exporter()).exportGIF(source, options, {}, run.cancel()).filePath};
        }};
    const ToolRun::Outcome<QStringList> outcome = run(gif, [] {});
    ASSERT_TRUE(outcome.recorded);
    const QString path = outcome.outputs.value(0);
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(outputFolder()).absoluteFilePath());
    ASSERT_TRUE(QFileInfo::exists(path));
    ProcessingHistoryStore(m_history->mainContext(), outputFolder()).deleteItems(m_history->mainContext().fetchAll());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(everything().isEmpty()) << everything().join(u' ').toStdString();
    EXPECT_EQ(storedRecords(), 0);
}
