/*
 * Drives the scan correction model without a screen: generated photos are saved to a temporary
 * folder, enqueued, processed by real runs, then compared with the rows, files, history records
 * and summary left behind. Each test gets its own folder, history database and model from the
 * fixture, while settings and the active-window check are process-wide and are therefore reset.
 * Control goes from enqueue to startRun and then waits until the state stops reporting a run.
 * Expected texts are looked up with the same localization keys, so the checks hold in whichever
 * language is active.
 */
#include "Features/Documents/Scanner/DocumentScanCorrectionModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ReviewRequestService.h"
#include "Core/Services/SettingsStore.h"
#include "Support/DocumentPhotoGenerator.h"
#include "Support/RealWait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QString scanCorrectionText(const char* key)
{
    return AppLocalization::string(QString::fromUtf8(key));
}

class DocumentScanCorrectionModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        // The counter sits in the shared settings store and would carry over from an earlier test;
        // the chosen-folder test expects exactly 1 after its first run.
        SettingsStore::shared().remove(ReviewRequestService::processCountKey);
        ReviewRequestService::setActiveWindowCheck([] { return false; });
        DocumentScanCorrectionModel::Environment environment;
        // The model gets a bare pointer into the history container, so the container has to exist
        // before the model and outlive it.
        environment.history = &m_history->mainContext();
        m_model = std::make_unique<DocumentScanCorrectionModel>(environment);
    }
    void TearDown() override { ReviewRequestService::setActiveWindowCheck({}); }

    QString save(const QString& name, const QImage& image)
    {
        const QString path = m_dir.filePath(name);
        // A name may hold a subfolder, such as in/desk.png, and QImage::save does not create
        // folders. EXPECT is used because the ASSERT macros cannot return from a function that
        // yields a value.
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        EXPECT_TRUE(image.save(path)) << name.toStdString();
        return path;
    }
    QString sheet(const QString& name, QSize size = QSize(1200, 900))
    {
        return save(name, DocumentPhotoGenerator::centredSheet(size).image);
    }
    QString blank(const QString& name)
    {
        return save(name, DocumentPhotoGenerator::blankPhoto(5, 1, QSize(800, 600)).image);
    }
    void runAndWait()
    {
        m_model->startRun();
        // The run has to be reported as soon as startRun returns; otherwise the wait below could
        // end before any work had begun.
        ASSERT_TRUE(m_model->state().isRunning);
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isRunning; }));
    }
    QList<ProcessedItemPtr> records() const { return m_history->mainContext().fetchAll(); }

    // Members are destroyed in reverse order: first the model, then the history it points into,
    // last the folder holding the database file.
    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<DocumentScanCorrectionModel> m_model;
};

} // namespace

TEST_F(DocumentScanCorrectionModelTest, QueueTakesEachPhotoOnceWithDefaults)
{
    // Held by reference, so the later checks read the state as it is after each call.
    const auto& s = m_model->state();
    EXPECT_EQ(s.laneCount, 2);
    EXPECT_EQ(s.filterMode, DocumentFilterMode::enhanced);
    EXPECT_EQ(m_model->actionTitle(), scanCorrectionText("mac-scancorrect.cta.idle"));
    EXPECT_TRUE(m_model->isActionDisabled());
    // With an empty queue the action is disabled, and a direct call to startRun must not begin a
    // run either.
    m_model->startRun();
    EXPECT_FALSE(s.isRunning);

    const QString a = blank(QStringLiteral("a.jpg"));
    // The copy exists and holds valid JPEG bytes, so only its suffix can keep it out of the queue.
    QFile::copy(a, m_dir.filePath(QStringLiteral("b.heic")));
    m_model->enqueue({a, a, m_dir.filePath(QStringLiteral("b.heic")), m_dir.filePath(QStringLiteral("gone.png"))});
    // There is no folder x, so this path equals a.jpg only once it is cleaned as text. Three rows
    // result: a.jpg once, c.TIFF despite its capitals, and d.webp.
    m_model->enqueue({m_dir.path() + QStringLiteral("/x/../a.jpg"), blank(QStringLiteral("c.TIFF")),
                      blank(QStringLiteral("d.webp"))});
    ASSERT_EQ(s.queue.size(), 3);
    EXPECT_EQ(s.queue[0].size, QFileInfo(a).size());
    EXPECT_EQ(s.queue[0].status, scanCorrectionText("mac-batch.status.queued"));
    EXPECT_EQ(m_model->actionTitle(), AppLocalization::format(QStringLiteral("mac-scancorrect.cta.run.format"), {3}));

    // Lane counts are clamped to 1 to 4 instead of being refused: 9 becomes 4 and 0 becomes 1.
    m_model->setLaneCount(9);
    EXPECT_EQ(s.laneCount, 4);
    m_model->setLaneCount(0);
    EXPECT_EQ(s.laneCount, 1);
    EXPECT_EQ(m_model->outputDirectoryText(), scanCorrectionText("mac-scancorrect.output.same"));
    // The trailing slash must not lead to an empty folder name in the text, and the folder need
    // not exist yet.
    m_model->setOutputDirectory(m_dir.filePath(QStringLiteral("Scans/")));
    EXPECT_EQ(m_model->outputDirectoryText(),
              AppLocalization::format(QStringLiteral("mac-scancorrect.output.dir.format"), {QStringLiteral("Scans")}));
}

// A sheet on a desk, a blank photo, a damaged file and two photos with one stem, beside their
// inputs: statuses, names, the partial summary, one record per output, the reveal target.
TEST_F(DocumentScanCorrectionModelTest, RunFillsRowsHistoryAndSummary)
{
    const QString desk = sheet(QStringLiteral("desk.jpg"));
    const QString empty = blank(QStringLiteral("empty.png"));
    const QString damaged = m_dir.filePath(QStringLiteral("damaged.png"));
    {
        // The scope closes the file, so its bytes are on disk before the run. It starts with the
        // PNG signature but has no valid image after it, so decoding fails.
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\x89PNG\r\n\x1a\n broken");
    }
    // Both inputs would be named a_corrected.png. The names follow queue order even with two lanes
    // at work, so the JPEG gets the plain name and the PNG gets the one with 2.
    const QString aJpg = sheet(QStringLiteral("a.jpg"), QSize(900, 700));
    const QString aPng = blank(QStringLiteral("a.png"));
    m_model->enqueue({desk, empty, damaged, aJpg, aPng});
    runAndWait();

    const auto& s = m_model->state();
    EXPECT_EQ(s.queue[0].status, scanCorrectionText("mac-scancorrect.straightened"));
    EXPECT_EQ(s.queue[0].resultText, QStringLiteral("desk_corrected.png"));
    EXPECT_EQ(s.queue[1].status, scanCorrectionText("mac-scancorrect.fallback"));
    // A photo without a sheet still counts as done: full progress, an output of unchanged size,
    // and a place among the four successes of the summary.
    EXPECT_EQ(s.queue[1].progress, 1);
    EXPECT_EQ(QImageReader(m_dir.filePath(QStringLiteral("empty_corrected.png"))).size(), QSize(800, 600));
    EXPECT_EQ(s.queue[2].status, ProcessingError::unreadableFile(damaged).errorDescription());
    EXPECT_EQ(s.queue[2].progress, 0);
    EXPECT_FALSE(s.queue[2].resultText);
    EXPECT_EQ(s.queue[3].resultText, QStringLiteral("a_corrected.png"));
    EXPECT_EQ(s.queue[4].resultText, QStringLiteral("a_corrected 2.png"));
    EXPECT_EQ(s.summaryText, AppLocalization::format(QStringLiteral("mac-scancorrect.summary.partial.format"), {4, 1}));
    // The reveal target is the output of the first row in the queue, whichever lane finishes
    // first.
    EXPECT_EQ(s.firstOutputPath, m_dir.filePath(QStringLiteral("desk_corrected.png")));

    const auto recorded = records();
    ASSERT_EQ(recorded.size(), 4);
    QStringList paths;
    for (const auto& record : recorded) {
        EXPECT_EQ(record->toolID(), QStringLiteral("scan-correct"));
        // Records of one run share one timestamp, so time gives them no order and the paths are
        // sorted before comparing. A space sorts before a full stop, which puts "a_corrected
        // 2.png" first.
        EXPECT_EQ(record->createdAt(), recorded[0]->createdAt());
        paths << record->filePath();
    }
    paths.sort();
    EXPECT_EQ(paths, (QStringList{m_dir.filePath(QStringLiteral("a_corrected 2.png")),
                                  m_dir.filePath(QStringLiteral("a_corrected.png")),
                                  m_dir.filePath(QStringLiteral("desk_corrected.png")),
                                  m_dir.filePath(QStringLiteral("empty_corrected.png"))}));

    // A rerun names alike and replaces the outputs; the damaged row failed again and keeps no
    // name, and a row that fails now keeps its earlier name.
    QFile::remove(aPng);
    runAndWait();
    EXPECT_EQ(s.queue[3].resultText, QStringLiteral("a_corrected.png"));
    EXPECT_EQ(s.queue[4].resultText, QStringLiteral("a_corrected 2.png"));
    EXPECT_EQ(s.queue[4].status, ProcessingError::unreadableFile(aPng).errorDescription());
    // Still four files: three rows write over their former outputs, and the earlier a_corrected
    // 2.png stays on disk although its source is gone.
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("*_corrected*")}).size(), 4);
}

// Everything succeeds into a chosen folder: the full summary; an output folder that cannot be
// made fails every row with the system's reason.
TEST_F(DocumentScanCorrectionModelTest, ChosenFolderAndAllSucceededSummary)
{
    const QString desk = sheet(QStringLiteral("in/desk.png"));
    const QString empty = blank(QStringLiteral("in/empty.bmp"));
    m_model->enqueue({desk, empty});
    m_model->setFilterMode(DocumentFilterMode::blackAndWhite);
    const QString out = m_dir.filePath(QStringLiteral("out/nested"));
    m_model->setOutputDirectory(out);
    runAndWait();
    const auto& s = m_model->state();
    // The numbers are two outputs, one straightened and one fallback.
    EXPECT_EQ(s.summaryText, AppLocalization::format(QStringLiteral("mac-scancorrect.summary.all.format"), {2, 1, 1}));
    EXPECT_EQ(QDir(out).entryList(QDir::Files),
              (QStringList{QStringLiteral("desk_corrected.png"), QStringLiteral("empty_corrected.png")}));
    // Decoding the file shows that the black and white result was stored with a single grey
    // channel, not as a colour picture.
    EXPECT_EQ(QImageReader(QDir(out).filePath(QStringLiteral("desk_corrected.png"))).read().format(),
              QImage::Format_Grayscale8);
    // The counter goes up once for the run, not once for each of its two photos.
    EXPECT_EQ(SettingsStore::shared().integer(ReviewRequestService::processCountKey), 1);

    // An ordinary file occupies the path, so no folder can be made there.
    QFile blocker(m_dir.filePath(QStringLiteral("file-not-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_model->setOutputDirectory(blocker.fileName());
    runAndWait();
    EXPECT_EQ(s.summaryText, AppLocalization::format(QStringLiteral("mac-scancorrect.summary.partial.format"), {0, 2}));
    // The reveal target belongs to the latest run and is cleared when that run writes nothing,
    // whereas a row keeps the name from its earlier success.
    EXPECT_FALSE(s.firstOutputPath);
    EXPECT_FALSE(s.queue[0].status.isEmpty());
    EXPECT_EQ(s.queue[0].progress, 0);
    EXPECT_EQ(s.queue[0].resultText, QStringLiteral("desk_corrected.png")) << "kept from the earlier run";
    // Both records come from the first run; failed rows add none.
    EXPECT_EQ(records().size(), 2);
}

// Cancel while the first photo is under way: rows in progress say so, the run still ends with
// the partial summary, and a photo dropped during the run stays queued. The GUI thread keeps
// ticking all the while, as every step runs in its lane.
TEST_F(DocumentScanCorrectionModelTest, CancelDropsDuringRunAndResponsiveGui)
{
    QStringList photos;
    for (int i = 0; i < 4; ++i)
        photos << sheet(QStringLiteral("big%1.png").arg(i), QSize(3000, 2250));
    m_model->enqueue(photos);
    m_model->setLaneCount(4);

    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer heartbeat;
    heartbeat.setInterval(20);
    // The timer fires on the GUI thread, so a blocked event loop shows up as a long gap between
    // ticks. The clock is started before the timer because restart needs a running clock.
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    sinceTick.start();
    heartbeat.start();
    runAndWait();
    heartbeat.stop();
    EXPECT_LT(longestGap, 1500) << "the GUI thread stalled";
    EXPECT_EQ(m_model->state().summaryText,
              AppLocalization::format(QStringLiteral("mac-scancorrect.summary.all.format"), {4, 4, 0}));

    // With a single lane, rows 1 to 3 are still waiting while row 0 is processed, so cancelling
    // must drop them before they start.
    m_model->setLaneCount(1);
    m_model->startRun();
    const auto& s = m_model->state();
    // Strictly between 0 and 1 means under way. The first run left this row at 1, so the new run
    // must have reset it.
    ASSERT_TRUE(RealWait::until([&] { return s.queue[0].progress > 0 && s.queue[0].progress < 1; }));
    const QString late = blank(QStringLiteral("late.tif"));
    m_model->enqueue({late});
    ASSERT_EQ(s.queue.size(), 5);
    EXPECT_EQ(s.queue[4].status, scanCorrectionText("mac-batch.status.queued"));
    m_model->cancelRun();
    EXPECT_EQ(s.queue[0].status, scanCorrectionText("mac-batch.status.cancelling"));
    // Cancelling is a request: the run stays active until the photo in hand has wound up.
    EXPECT_TRUE(s.isRunning);
    ASSERT_TRUE(RealWait::until([&] { return !s.isRunning; }));
    const QString cancelled = BatchLaneRunner::cancelledText();
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(s.queue[i].status, cancelled) << i;
    EXPECT_EQ(s.queue[4].status, scanCorrectionText("mac-batch.status.queued"));
    EXPECT_EQ(s.queue[4].progress, 0);
    ASSERT_TRUE(s.summaryText);
    // Timing decides whether row 0 still finishes. If it does, the summary counts 1 done and 3
    // failed, otherwise 0 and 4; the late photo is in neither number.
    const int failed = s.queue[0].status == scanCorrectionText("mac-scancorrect.straightened") ? 3 : 4;
    EXPECT_EQ(s.summaryText,
              AppLocalization::format(QStringLiteral("mac-scancorrect.summary.partial.format"), {4 - failed, failed}));
}
