/*
 * Drives the password screen's model the way a user would: pick a file, type or paste a password,
 * start the work, then read the state. The fixture gives the model real folders and a real history
 * database in a temporary directory, so outcomes are checked in three places: the model's state,
 * the output folder and the history records. Importing and processing finish later, so the tests
 * wait on the state flags before they look. Two tests stand apart from that flow: the strength
 * table needs no model, and the paste test needs no file.
 */
#include "Features/Documents/PDFPasswordModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Core/Services/ReviewRequestService.h"
#include "Features/Documents/PDFPasswordService.h"
#include "Support/HistoryRefusal.h"
#include "Support/PDFTestFiles.h"
#include "Support/RealWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Members are destroyed in reverse order, so the model goes first, then the history its
// environment points to, and the temporary directory last, once nothing uses the files in it.
class PDFPasswordModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_history = std::make_unique<HistoryContainer>(historyPath());
        // The check is set through a static function and outlives the fixture object, so TearDown
        // has to put an empty one back.
        ReviewRequestService::setActiveWindowCheck([] { return false; });
        QDir().mkpath(m_dir.filePath(QStringLiteral("work")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("picked")));
        PDFPasswordModel::Environment environment;
        environment.exporter = [out = outputFolder()] { return FileExportService(out); };
        // Looked up on each call through the fixture, so the model holds no context pointer of its
        // own and gets null when there is no container.
        environment.history = [this]() -> HistoryContext* { return m_history ? &m_history->mainContext() : nullptr; };
        environment.workingRoot = m_dir.filePath(QStringLiteral("work"));
        m_model = std::make_unique<PDFPasswordModel>(environment);
    }
    void TearDown() override { ReviewRequestService::setActiveWindowCheck({}); }

    QString historyPath() const { return m_dir.filePath(QStringLiteral("history.sqlite")); }
    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    QString picked(const QString& name) const { return m_dir.filePath(QStringLiteral("picked/") + name); }
    QString plainPDF(const QString& name, const QSizeF& size = QSizeF(200, 300))
    {
        PDFTestFiles::write(picked(name), 2, name, size);
        return picked(name);
    }
    // Leaves the unlocked source beside the result under the name plus ".plain". User and owner
    // password are the same, so the one text opens the file either way.
    QString lockedPDF(const QString& name, const std::string& password)
    {
        PDFTestFiles::writeEncrypted(plainPDF(name + QStringLiteral(".plain")), picked(name), password, password);
        return picked(name);
    }
    // The wait relies on importPDF raising isImporting before it returns; otherwise it would end
    // at once and the test would read the old state. A failed ASSERT here leaves only this helper,
    // not the calling test.
    void importAndWait(const QString& path)
    {
        m_model->importPDF(path);
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isImporting; }));
    }
    // Suits runs that start and runs refused at once: with nothing running the flag is already
    // down and the wait ends immediately.
    void processAndWait()
    {
        m_model->process();
        ASSERT_TRUE(RealWait::until([&] { return !m_model->state().isProcessing; }));
    }
    QStringList outputs() const { return QDir(outputFolder()).entryList(QDir::Files, QDir::Name); }
    QList<ProcessedItemPtr> records() const { return ProcessingHistoryStore(m_history->mainContext()).items(); }
    const PDFPasswordModel::State& state() const { return m_model->state(); }
    static QString text(const char* key) { return AppLocalization::string(QString::fromUtf8(key)); }

    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<PDFPasswordModel> m_model;
};

} // namespace

TEST(PDFPasswordStrengthTable, ScoresCountCharactersClassesAndLength)
{
    using Tone = PDFPasswordStrength::Tone;
    struct Row {
        QString password;
        const char16_t* title;
        Tone tone;
        double ratio;
    };
    // The rows fit a quarter point each for six characters, for ten characters, for letters
    // together with digits, and for a symbol. "abc123!xy" earns three of them, 0.75; one more
    // letter makes ten characters and 1.0. "ab123" is one character short of six and keeps only
    // the quarter for its mix.
    const Row rows[] = {
        {QString(), u"无", Tone::Gray, 0},
        {QStringLiteral("   \n"), u"无", Tone::Gray, 0},
        {QStringLiteral("abc123"), u"一般", Tone::Orange, 0.5},
        {QStringLiteral("abcdefghij"), u"一般", Tone::Orange, 0.5},
        {QStringLiteral("ab123"), u"较弱", Tone::Red, 0.25},
        {QStringLiteral("123456789"), u"较弱", Tone::Red, 0.25},
        {QStringLiteral("1234567890"), u"一般", Tone::Orange, 0.5},
        {QStringLiteral("!!??.,"), u"一般", Tone::Orange, 0.5},
        {QStringLiteral("abc123!xy"), u"良好", Tone::Blue, 0.75},
        {QStringLiteral("abc123!xyz"), u"强韧", Tone::Green, 1.0},
        // Letters of any script count; white space around does not.
        {QStringLiteral("  密码12  "), u"较弱", Tone::Red, 0.25},
        {QStringLiteral("密码密码12"), u"一般", Tone::Orange, 0.5},
        // Five emoji with skin tones are five characters, and symbols.
        {QStringLiteral("👍🏽👍🏽👍🏽👍🏽👍🏽"), u"较弱", Tone::Red, 0.25},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.password.toStdString());
        EXPECT_EQ(PDFPasswordStrength::of(row.password),
                  (PDFPasswordStrength{QString::fromUtf16(row.title), row.tone, row.ratio}));
    }
}

TEST_F(PDFPasswordModelTest, PreviewHeightFollowsTheFirstPage)
{
    struct Row {
        QSizeF page;
        double height;
    };
    // The heights fit a preview 340 wide. 340 × 1.414 = 480.76 is used as it is, while 340 × 1.2 =
    // 408 is raised to 460 and 340 × 2 = 680 is cut to 520. For lying pages 340 × 0.75 = 255
    // stands, and 340 × 0.5 = 170 is raised to 240.
    const Row rows[] = {
        {{100, 141.4}, 480.76}, {{100, 120}, 460}, {{100, 200}, 520}, {{400, 300}, 255}, {{400, 200}, 240}};
    int n = 0;
    for (const Row& row : rows) {
        importAndWait(plainPDF(QStringLiteral("shape-%1.pdf").arg(n++), row.page));
        // QtPdf reports page sizes in single precision.
        EXPECT_NEAR(m_model->previewHeight(), row.height, 1e-3) << row.page.height();
        EXPECT_FALSE(m_model->pageCountText().isEmpty());
    }
    // A locked copy has no summary: the default height and no page count.
    importAndWait(lockedPDF(QStringLiteral("locked.pdf"), "pw"));
    // The default equals the height of the 100 by 141.4 page in the first row.
    EXPECT_NEAR(m_model->previewHeight(), 480.76, 1e-6);
    EXPECT_TRUE(m_model->pageCountText().isEmpty());
}

TEST_F(PDFPasswordModelTest, PasteOffersClipboardTextsOfAtMost64Characters)
{
    EXPECT_FALSE(m_model->canPaste());
    m_model->setClipboardText(QString(64, u'a'));
    EXPECT_TRUE(m_model->canPaste());
    m_model->setClipboardText(QString(65, u'a'));
    EXPECT_FALSE(m_model->canPaste());
    // Counted as characters a person sees: 64 emoji are 128 UTF-16 units.
    QString emoji;
    for (int i = 0; i < 64; ++i)
        emoji += QStringLiteral("🙂");
    m_model->setClipboardText(emoji);
    EXPECT_TRUE(m_model->canPaste());

    m_model->setClipboardText(QStringLiteral(" pasted "));
    // Pasting fills both fields here and keeps the outer spaces; trimming is left to processing.
    // After the switch to Unlock below, only the password changes and the confirmation stays as it
    // was.
    m_model->paste();
    EXPECT_EQ(state().password, QStringLiteral(" pasted "));
    EXPECT_EQ(state().confirmation, QStringLiteral(" pasted "));
    m_model->setMode(PDFPasswordMode::Unlock);
    m_model->setConfirmation(QStringLiteral("kept"));
    m_model->setClipboardText(QStringLiteral("other"));
    m_model->paste();
    EXPECT_EQ(state().password, QStringLiteral("other"));
    EXPECT_EQ(state().confirmation, QStringLiteral("kept"));
}

TEST_F(PDFPasswordModelTest, ProtectThenUnlockThroughTheScreenFlow)
{
    const QString plain = plainPDF(QStringLiteral("plain.pdf"));
    // Starts in the wrong mode on purpose: picking a file that needs no password must switch back
    // to Protect.
    m_model->setMode(PDFPasswordMode::Unlock);
    importAndWait(plain);
    EXPECT_EQ(state().mode, PDFPasswordMode::Protect);
    ASSERT_TRUE(state().inputURL);
    // The model works on its own copy in the working folder, not on the picked file.
    EXPECT_EQ(QFileInfo(*state().inputURL).path(), m_model->workingFolderPath());
    EXPECT_TRUE(QFileInfo(*state().inputURL).fileName().startsWith(QStringLiteral("pdf-password-source-")));

    m_model->process();
    EXPECT_EQ(state().validationMessage, text("pdf-password.empty"));
    // The fields are compared after trimming, so the outer spaces are not what differs here.
    // Further down "  secret " and "secret" count as equal and the run starts.
    m_model->setPassword(QStringLiteral("  secret "));
    m_model->setConfirmation(QStringLiteral("secrets"));
    m_model->process();
    EXPECT_EQ(state().validationMessage, text("pdf-password.mismatch"));
    EXPECT_TRUE(m_model->showsStrengthMeter());
    const QString tooLong = QString(11, QChar(0x957F)); // 33 bytes: poppler would refuse it
    // Both fields get the same text in this and the following steps, since a mismatch would
    // otherwise be reported in place of the message being checked.
    m_model->setPassword(tooLong);
    m_model->setConfirmation(tooLong);
    m_model->process();
    EXPECT_EQ(state().validationMessage, text("pdf-password.too-long"));
    m_model->setPassword(QStringLiteral("bell\u0007"));
    m_model->setConfirmation(QStringLiteral("bell\u0007"));
    m_model->process();
    EXPECT_EQ(state().validationMessage, text("pdf-password.unusable-characters"));
    // A password that preparation changes: the characters and what to type instead.
    m_model->setPassword(QStringLiteral("pass\u00A0word\uFB01"));
    m_model->setConfirmation(QStringLiteral("pass\u00A0word\uFB01"));
    m_model->process();
    // The message lists what preparation would change, with the code point and the replacement:
    // the no-break space becomes a plain space and the ligature becomes two letters.
    EXPECT_EQ(state().validationMessage,
              AppLocalization::format(QStringLiteral("pdf-password.changed-characters"),
                                      {QStringLiteral("“\u00A0” (U+00A0) → “ ”, “\uFB01” (U+FB01) → “fi”")}));
    EXPECT_FALSE(state().isProcessing);
    // Mixed directions are named as such, not as control characters.
    m_model->setPassword(QStringLiteral("\u05E9\u05DC\u05D5\u05DD123abc"));
    m_model->setConfirmation(QStringLiteral("\u05E9\u05DC\u05D5\u05DD123abc"));
    m_model->process();
    EXPECT_EQ(state().validationMessage, text("pdf-password.mixed-direction"));
    m_model->setPassword(QStringLiteral("  secret "));
    m_model->setConfirmation(QStringLiteral("secret"));
    m_model->process();
    m_model->process(); // a second press while running starts nothing
    ASSERT_TRUE(RealWait::until([&] { return !state().isProcessing; }));
    ASSERT_TRUE(state().resultURL) << (state().error ? state().error->errorDescription().toStdString() : "");
    // Success empties both fields, which is why the next run below complains about an empty
    // password.
    EXPECT_TRUE(state().password.isEmpty() && state().confirmation.isEmpty());
    EXPECT_FALSE(state().validationMessage);
    // Only the protected file reaches the output folder: no plain copy beside it.
    EXPECT_EQ(outputs(), QStringList{QFileInfo(*state().resultURL).fileName()});
    // One record and one output file, although process was called twice.
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(records().first()->toolID(), QStringLiteral("pdf-password"));
    const QString locked = *state().resultURL;

    // Run again with the fields now empty.
    m_model->process();
    EXPECT_EQ(state().validationMessage, text("pdf-password.empty"));

    // A locked pick switches to unlocking; a wrong password is shown inline and kept.
    m_model->setPassword(QStringLiteral("typed"));
    importAndWait(locked);
    EXPECT_EQ(state().mode, PDFPasswordMode::Unlock);
    // A new pick drops the typed password and the earlier result, unlike a mode change, which
    // keeps the fields.
    EXPECT_TRUE(state().password.isEmpty());
    EXPECT_FALSE(state().resultURL);
    EXPECT_FALSE(m_model->showsStrengthMeter());
    m_model->setPassword(QStringLiteral("wrong"));
    processAndWait();
    EXPECT_EQ(state().validationMessage, text("pdf-password.invalid"));
    EXPECT_FALSE(state().error);
    EXPECT_EQ(state().password, QStringLiteral("wrong"));
    // The trailing line break is trimmed before the password is tried.
    m_model->setPassword(QStringLiteral("secret\n"));
    processAndWait();
    ASSERT_TRUE(state().resultURL);
    EXPECT_FALSE(PDFPasswordService::needsPassword(*state().resultURL));
    EXPECT_TRUE(QFileInfo(*state().resultURL).fileName().startsWith(QStringLiteral("unlocked-pdf-")));
    // Two records for three runs that started: the attempt with the wrong password left neither a
    // record nor a file.
    EXPECT_EQ(records().size(), 2);
    EXPECT_EQ(outputs().size(), 2);

    // A mode change clears the result and the message, not the fields.
    m_model->setPassword(QStringLiteral("a"));
    m_model->setMode(PDFPasswordMode::Protect);
    EXPECT_FALSE(state().resultURL);
    EXPECT_EQ(state().password, QStringLiteral("a"));
}

TEST_F(PDFPasswordModelTest, OnlyARefusedPasswordIsShownInlineOtherFailuresAreAlerts)
{
    importAndWait(lockedPDF(QStringLiteral("locked.pdf"), "pw"));
    ASSERT_EQ(state().mode, PDFPasswordMode::Unlock);
    // The history cannot take the record after the file is written: an alert, not "invalid".
    ASSERT_TRUE(refuseHistoryInserts(historyPath()));
    m_model->setPassword(QStringLiteral("pw"));
    processAndWait();
    EXPECT_EQ(state().error, ProcessingError::unableToWrite());
    EXPECT_FALSE(state().validationMessage);
    // The work counts as failed although the file had been written, so no result is offered, and
    // the password stays for another try.
    EXPECT_FALSE(state().resultURL);
    EXPECT_EQ(state().password, QStringLiteral("pw"));
    m_model->dismissError();

    // Not a PDF while unlocking: the invalid-PDF alert.
    QFile notPDF(picked(QStringLiteral("text.pdf")));
    ASSERT_TRUE(notPDF.open(QIODevice::WriteOnly) && notPDF.write("plain text") > 0);
    notPDF.close();
    importAndWait(picked(QStringLiteral("text.pdf")));
    // Forces the unlocking path whatever mode the pick chose. The password is set after the import
    // because picking a file can clear it.
    m_model->setMode(PDFPasswordMode::Unlock);
    m_model->setPassword(QStringLiteral("pw"));
    processAndWait();
    EXPECT_EQ(state().error, ProcessingError::invalidPDF());
    ASSERT_TRUE(state().error);
    // The text has to name the file the user picked, not the model's working copy with its
    // generated name.
    EXPECT_EQ(state().error->errorDescription(),
              AppLocalization::format(QStringLiteral("error.invalid-pdf.format"), {QStringLiteral("text.pdf")}));
    EXPECT_FALSE(state().validationMessage);

    // A pick that fails names the picked file and keeps the selection.
    const std::optional<QString> selection = state().inputURL;
    importAndWait(picked(QStringLiteral("missing.pdf")));
    EXPECT_EQ(state().error, ProcessingError::unreadableFile(picked(QStringLiteral("missing.pdf"))));
    EXPECT_EQ(state().inputURL, selection);
}
