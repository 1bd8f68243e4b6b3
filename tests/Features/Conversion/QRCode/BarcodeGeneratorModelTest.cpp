/*
 * Exercises the barcode generator's model without a screen, with its history database and output
 * folder in a temporary directory. The fixture supplies the callbacks the model works through, and
 * a shared helper starts a run and waits for its end. The tests then compare the model's state
 * with the stored history and the count of successes.
 */
#include "Features/Conversion/QRCode/BarcodeGeneratorModel.h"

#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Support/RealWait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// The callbacks capture the fixture itself, so a model must not outlive it; the tests keep theirs
// as local variables.
class BarcodeGeneratorModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        // The flag is read at each call, so a test can make the folder fail between two runs of
        // the same model.
        m_environment.exporter = [this] {
            if (m_folderFails)
                throw ProcessingError::unableToWrite();
            return FileExportService(outputDir());
        };
        m_environment.history = [this] { return &m_history->mainContext(); };
        m_environment.recordSuccessfulProcessing = [this] { ++m_successes; };
    }
    QString outputDir() const { return m_dir.filePath(QStringLiteral("out")); }
    static void run(BarcodeGeneratorModel& model)
    {
        // Connected before the start, so that an early finish is not missed.
        QSignalSpy finished(&model, &BarcodeGeneratorModel::generationFinished);
        model.generate();
        EXPECT_TRUE(model.state().isGenerating);
        model.generate(); // a second press while running is ignored
        ASSERT_TRUE(RealWait::forSignal(finished));
        // Had the second press started a run of its own, another signal would arrive in this time.
        EXPECT_FALSE(finished.wait(200));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    BarcodeGeneratorModel::Environment m_environment;
    bool m_folderFails = false;
    int m_successes = 0;
};

TEST_F(BarcodeGeneratorModelTest, AsciiGateDisablesTheRun)
{
    BarcodeGeneratorModel model(m_environment);
    EXPECT_EQ(model.state().text, QStringLiteral("SF1083928172"));
    EXPECT_TRUE(model.state().includeText);
    EXPECT_FALSE(model.isGenerateDisabled());
    const QList<std::pair<QString, std::pair<bool, bool>>> cases{
        // text → (shows the warning, button disabled)
        {QStringLiteral("SF中1083"), {true, true}},
        {QStringLiteral("SF1083\u3000"), {true, true}}, // trimmed by the service, still refused here
        {QStringLiteral("   "), {false, true}},
        {QStringLiteral("A-1 b/2\r\n"), {false, false}},
    };
    // Three spaces are plain ASCII and bring no warning, but leave nothing to encode, so the
    // button is still disabled. A trailing CR LF is ASCII as well and does no harm.
    for (const auto& [text, expected] : cases) {
        model.setText(text);
        EXPECT_EQ(BarcodeGeneratorModel::containsNonASCII(model.state().text), expected.first) << text.toStdString();
        EXPECT_EQ(model.isGenerateDisabled(), expected.second) << text.toStdString();
    }
    model.chooseSample(BarcodeGeneratorModel::samples().at(1));
    EXPECT_EQ(model.state().text.size(), 12);
    EXPECT_FALSE(BarcodeGeneratorModel::containsNonASCII(model.state().text));
    // Typing and choosing a sample must not create the output folder.
    EXPECT_FALSE(QDir(outputDir()).exists());
}

TEST_F(BarcodeGeneratorModelTest, RunRecordsItsFileAndAFailureKeepsIt)
{
    BarcodeGeneratorModel model(m_environment);
    run(model);
    ASSERT_TRUE(model.state().resultPath);
    EXPECT_FALSE(model.state().isGenerating);
    const QList<ProcessedItemPtr> items = ProcessingHistoryStore(m_history->mainContext(), outputDir()).items();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first()->toolID(), QStringLiteral("barcode-generator"));
    EXPECT_EQ(m_successes, 1);

    // Copied before the second run, to show that a failure leaves the earlier result in place.
    const QString first = *model.state().resultPath;
    m_folderFails = true;
    run(model);
    ASSERT_TRUE(model.state().error);
    EXPECT_EQ(model.state().error->errorCase(), ProcessingError::Case::UnableToWrite);
    EXPECT_EQ(model.state().resultPath, first);
    model.dismissError();
    EXPECT_FALSE(model.state().error);
}

} // namespace
