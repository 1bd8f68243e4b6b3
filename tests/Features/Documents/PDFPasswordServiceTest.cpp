/*
 * Runs the password service on real PDFs and opens the results with qpdf, QtPdf and, through
 * PDFTestFiles, poppler, because a protected file has to open in other readers with the password
 * as typed. Inputs and outputs live in separate temporary folders, so the listing of the output
 * folder shows whether a refused call left anything behind. Digests taken before and after show
 * that sources are not altered. Failures go through passwordErrorCase, which turns exceptions into
 * values and tells a refused password from other errors.
 */
#include "Features/Documents/PDFPasswordService.h"

#include "Core/Services/ImageTestFiles.h"
#include "Features/Documents/PDFService.h"
#include "Support/FileSizeLimit.h"
#include "Support/PDFTestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

namespace {

// The service is built from the path of outputs, so outputs has to stay declared before it. gtest
// makes a new fixture for each test, which gives every test empty folders.
class PDFPasswordServiceTest : public ::testing::Test {
protected:
    QTemporaryDir inputs;
    QTemporaryDir outputs;
    PDFPasswordService service{FileExportService(outputs.path())};

    QString input(const QString& name) const { return inputs.filePath(name); }
    // Writes the three-page source on the first call and afterwards only returns its path. Since
    // it is not written again, a digest from the start of a test can be compared with one from the
    // end.
    QString source()
    {
        const QString path = input(QStringLiteral("source.pdf"));
        if (!QFileInfo::exists(path))
            PDFTestFiles::write(path, 3, QStringLiteral("S"));
        return path;
    }
    // Hidden and system files are listed too, so a leftover temporary file with a leading dot
    // would also be found.
    QStringList outputFiles() const
    {
        return QDir(outputs.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
};

// Hashes the bytes of the whole file, not a password. A path that cannot be opened gives an empty
// array.
QByteArray passwordDigest(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

// The password has to be set before load, which is where QtPdf needs it. With nullopt none is set,
// which shows whether the file opens freely.
bool opensInQtPdf(const QString& path, const std::optional<QString>& password)
{
    QPdfDocument document;
    if (password)
        document.setPassword(*password);
    return document.load(path) == QPdfDocument::Error::None && document.pageCount() > 0;
}

// Matches the word, a hyphen and a UUID in upper-case hex without braces: 8, then three times 4,
// then 12 digits. Lower-case digits or a counter after the name would not match.
bool hasOutputName(const QString& path, const QString& word)
{
    return QRegularExpression(QStringLiteral("^%1-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.pdf$").arg(word))
        .match(QFileInfo(path).fileName())
        .hasMatch();
}

// Returns the case of the error thrown by work, or nullopt when it throws nothing. A wrong
// password and a broken file can both carry InvalidPDF, so only the flag tells them apart. When
// nothing is thrown the flag is not touched, so callers start it with the opposite of what they
// expect.
std::optional<ProcessingError::Case> passwordErrorCase(const std::function<void()>& work, bool* refused = nullptr)
{
    try {
        // The narrower handler comes first: handlers are tried in order, and one for a base class
        // placed before it would take the refusal and set the flag to false.
        work();
    } catch (const PDFPasswordRefused& error) {
        if (refused)
            *refused = true;
        return error.errorCase();
    } catch (const ProcessingError& error) {
        if (refused)
            *refused = false;
        return error.errorCase();
    }
    return std::nullopt;
}

} // namespace

TEST_F(PDFPasswordServiceTest, ProtectWritesAes256ThatOpensOnlyWithTheTrimmedPassword)
{
    const QByteArray before = passwordDigest(source());
    struct Row {
        QString typed;
        QString used;
    };
    // Ten characters of three bytes each and two of one byte: 10 × 3 + 2 = 32, the most that
    // protecting takes.
    const QString longPassword = QString(10, QChar(0x957F)) + QStringLiteral("xy"); // 32 bytes in UTF-8
    const Row rows[] = {
        {QStringLiteral("  s3cret pass\n\t"), QStringLiteral("s3cret pass")},
        {QStringLiteral("\u3000密码测试"), QStringLiteral("密码测试")},
        {QStringLiteral("🔐emoji🙂"), QStringLiteral("🔐emoji🙂")},
        {longPassword, longPassword},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.used.toStdString());
        const QString protectedPath = service.protect(source(), row.typed);
        EXPECT_TRUE(hasOutputName(protectedPath, QStringLiteral("protected-pdf"))) << protectedPath.toStdString();
        EXPECT_EQ(QFileInfo(protectedPath).path(), outputs.path());

        QPDF pdf;
        // qpdf gets the trimmed password as UTF-8 bytes. If outer spaces had gone into the
        // encryption, this open would throw.
        pdf.processFile(QFile::encodeName(protectedPath).constData(), row.used.toStdString().c_str());
        int r = 0;
        int p = 0;
        int v = 0;
        QPDF::encryption_method_e streams = QPDF::e_none;
        QPDF::encryption_method_e strings = QPDF::e_none;
        QPDF::encryption_method_e files = QPDF::e_none;
        ASSERT_TRUE(pdf.isEncrypted(r, p, v, streams, strings, files));
        // Revision 6 with version 5 and AESv3 is the AES-256 encryption of PDF 2.0. Strings are
        // checked as well as streams because the two methods are set separately in a PDF.
        EXPECT_EQ(r, 6);
        EXPECT_EQ(v, 5);
        EXPECT_EQ(streams, QPDF::e_aesv3);
        EXPECT_EQ(strings, QPDF::e_aesv3);
        // The same text owns the file, and every permission is granted.
        EXPECT_TRUE(pdf.ownerPasswordMatched());
        EXPECT_TRUE(pdf.allowPrintHighRes() && pdf.allowModifyAll() && pdf.allowExtractAll());

        EXPECT_FALSE(opensInQtPdf(protectedPath, std::nullopt));
        EXPECT_TRUE(opensInQtPdf(protectedPath, row.used));
        // The emoji row and the long one have nothing to trim, so typed and used are the same text
        // there and this check would contradict the one above.
        if (row.typed != row.used) {
            EXPECT_FALSE(opensInQtPdf(protectedPath, row.typed));
        }
        EXPECT_FALSE(opensInQtPdf(protectedPath, QStringLiteral("x") + row.used));
    }
    // Poppler opens what was written with the longest password taken.
    const QString longest = service.protect(source(), longPassword);
    EXPECT_EQ(PDFTestFiles::popplerPageCount(longest, longPassword), 3);
    EXPECT_EQ(PDFTestFiles::popplerPageCount(longest), -1);
    // One byte more (eleven Chinese characters: 33 bytes) and poppler would refuse it: refused,
    // nothing written.
    const qsizetype written = outputFiles().size();
    EXPECT_EQ(passwordErrorCase([&] { service.protect(source(), longPassword + u'z'); }),
              ProcessingError::Case::InvalidPDF);
    // 11 × 3 = 33 bytes from only eleven characters: the limit counts UTF-8 bytes, not characters.
    EXPECT_EQ(passwordErrorCase([&] { service.protect(source(), QString(11, QChar(0x957F))); }),
              ProcessingError::Case::InvalidPDF);
    EXPECT_EQ(outputFiles().size(), written);
    EXPECT_EQ(passwordDigest(source()), before);
}

TEST_F(PDFPasswordServiceTest, PasswordsArePreparedSoEverySpellingOpensTheFile)
{
    const QString composed = QStringLiteral("caf\u00E9 \u00C5ngstr\u00F6m");
    const QString decomposed = QStringLiteral("cafe\u0301 A\u030Angstro\u0308m");
    ASSERT_NE(composed, decomposed);
    EXPECT_EQ(PDFPasswordService::preparedPassword(decomposed), composed.toStdString());
    // Non-ASCII spaces become plain ones; control characters are refused.
    EXPECT_EQ(PDFPasswordService::preparedPassword(QStringLiteral("a\u00A0b")), std::string("a b"));
    EXPECT_FALSE(PDFPasswordService::preparedPassword(QStringLiteral("a\u0007b")));

    // Only the composed form protects (the decomposed one would open in poppler only as composed);
    // both spellings unlock.
    const QString protectedPath = service.protect(source(), composed);
    EXPECT_EQ(PDFTestFiles::popplerPageCount(protectedPath, composed), 3);
    // Page contents are compared rather than whole files, since a rewritten PDF need not match its
    // source byte for byte.
    for (const QString& unlockWith : {composed, decomposed})
        EXPECT_EQ(PDFTestFiles::contents(service.unlock(protectedPath, unlockWith), true),
                  PDFTestFiles::contents(source(), true));
    EXPECT_EQ(passwordErrorCase([&] { service.protect(source(), decomposed); }), ProcessingError::Case::InvalidPDF);
    // Unlocking takes up to 127 bytes.
    const QString longPassword = QString(42, QChar(0x957F)) + QStringLiteral("x");
    const QString longLocked = input(QStringLiteral("long.pdf"));
    PDFTestFiles::writeEncrypted(source(), longLocked, longPassword.toStdString(), "owner");
    EXPECT_EQ(PDFTestFiles::contents(service.unlock(longLocked, longPassword), true),
              PDFTestFiles::contents(source(), true));
}

TEST_F(PDFPasswordServiceTest, PasswordsThatPreparationChangesAreRefusedNotStoredPrepared)
{
    // Spellings people paste: poppler and qpdf compare the bytes as typed, so a file stored with
    // the prepared form would not open with what the user typed there.
    using Change = PDFPasswordPreparation::Change;
    // Each row lists the expected changes in order of first appearance. The full-width word
    // contains its last letter twice but lists it once, so repeats are folded into one entry. The
    // soft hyphen maps to an empty string because it is dropped.
    const struct {
        const char* name;
        QString typed;
        QList<Change> changes;
    } rows[] = {
        {"no-break space", QStringLiteral("pass\u00A0word"), {{QStringLiteral("\u00A0"), QStringLiteral(" ")}}},
        {"decomposed accents",
         QStringLiteral("pa\u0308sswo\u0308rd"),
         {{QStringLiteral("a\u0308"), QStringLiteral("\u00E4")},
          {QStringLiteral("o\u0308"), QStringLiteral("\u00F6")}}},
        {"full-width letters",
         QStringLiteral("\uFF50\uFF41\uFF53\uFF53"),
         {{QStringLiteral("\uFF50"), QStringLiteral("p")},
          {QStringLiteral("\uFF41"), QStringLiteral("a")},
          {QStringLiteral("\uFF53"), QStringLiteral("s")}}},
        {"soft hyphen", QStringLiteral("pass\u00ADword"), {{QStringLiteral("\u00AD"), QString()}}},
        {"ligature", QStringLiteral("\uFB01ne print"), {{QStringLiteral("\uFB01"), QStringLiteral("fi")}}},
        {"Chinese full-width punctuation", QStringLiteral("密码！"), {{QStringLiteral("！"), QStringLiteral("!")}}},
    };
    const QByteArray before = passwordDigest(source());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const PDFPasswordPreparation preparation = PDFPasswordService::prepare(row.typed);
        // A changed password is not a refusal at this level: prepare returns the prepared text,
        // Refusal::None and the changes. It is protect that turns a password with changes away.
        ASSERT_TRUE(preparation.prepared);
        EXPECT_EQ(preparation.refusal, PDFPasswordPreparation::Refusal::None);
        EXPECT_EQ(preparation.changes, row.changes);
        EXPECT_EQ(passwordErrorCase([&] { service.protect(source(), row.typed); }), ProcessingError::Case::InvalidPDF);
        EXPECT_TRUE(outputFiles().isEmpty());

        // What the message says to type is taken, and opens the file in poppler and qpdf as typed.
        const QString retyped = QString::fromStdString(*preparation.prepared);
        EXPECT_TRUE(PDFPasswordService::prepare(retyped).changes.isEmpty());
        const QString protectedPath = service.protect(source(), retyped);
        EXPECT_EQ(PDFTestFiles::popplerPageCount(protectedPath, retyped), 3);
        QPDF pdf;
        EXPECT_NO_THROW(pdf.processFile(QFile::encodeName(protectedPath).constData(), retyped.toStdString().c_str()));
        // Clears the folder for the next row, which expects it to be empty after its own refusal.
        QFile::remove(protectedPath);
    }
    // Plain passwords, Chinese ones included, pass unchanged.
    for (const QString& plain :
         {QStringLiteral("s3cret pass"), QStringLiteral("密码测试。"), QStringLiteral("caf\u00E9")})
        EXPECT_TRUE(PDFPasswordService::prepare(plain).changes.isEmpty()) << plain.toStdString();

    // Right-to-left letters beside left-to-right ones are refused for their direction, control
    // characters for what they are.
    EXPECT_EQ(PDFPasswordService::prepare(QStringLiteral("\u05E9\u05DC\u05D5\u05DDabc")).refusal,
              PDFPasswordPreparation::Refusal::MixedDirection);
    // Hebrew letters alone are accepted; only the mix with Latin ones above is refused.
    EXPECT_EQ(PDFPasswordService::prepare(QStringLiteral("\u05E9\u05DC\u05D5\u05DD")).refusal,
              PDFPasswordPreparation::Refusal::None);
    EXPECT_EQ(PDFPasswordService::prepare(QStringLiteral("bell\u0007")).refusal,
              PDFPasswordPreparation::Refusal::Prohibited);
    EXPECT_EQ(passwordErrorCase([&] { service.protect(source(), QStringLiteral("\u05E9\u05DC\u05D5\u05DDabc")); }),
              ProcessingError::Case::InvalidPDF);
    EXPECT_TRUE(outputFiles().isEmpty());
    EXPECT_EQ(passwordDigest(source()), before);
}

TEST_F(PDFPasswordServiceTest, HostilePageTreesComeOutFlatWithTrueCounts)
{
    // Both inputs are made from the three-page source, so 3 is the right count whatever their page
    // trees say.
    PDFTestFiles::writeDeepTree(source(), input(QStringLiteral("deep.pdf")), 5000);
    PDFTestFiles::writeLyingCount(source(), input(QStringLiteral("lying.pdf")), 50);
    for (const QString& name : {QStringLiteral("deep.pdf"), QStringLiteral("lying.pdf")}) {
        SCOPED_TRACE(name.toStdString());
        const QString protectedPath = service.protect(input(name), QStringLiteral("pw"));
        EXPECT_TRUE(PDFTestFiles::hasFlatTree(protectedPath, "pw"));
        EXPECT_EQ(PDFTestFiles::popplerPageCount(protectedPath, QStringLiteral("pw")), 3);
        const QString unlocked = service.unlock(protectedPath, QStringLiteral("pw"));
        EXPECT_TRUE(PDFTestFiles::hasFlatTree(unlocked));
        EXPECT_EQ(PDFTestFiles::popplerPageCount(unlocked), 3);
        // The input has no encryption, so the password plays no part, yet the file is still
        // rewritten with a flat tree instead of being copied as it is.
        const QString copied = service.unlock(input(name), QStringLiteral("unused"));
        EXPECT_TRUE(PDFTestFiles::hasFlatTree(copied));
        EXPECT_EQ(PDFTestFiles::popplerPageCount(copied), 3);
    }
}

TEST_F(PDFPasswordServiceTest, UnlockKeepsPagesAndContentStreamsAndRefusesAWrongPassword)
{
    const QByteArray before = passwordDigest(source());
    const QString locked = service.protect(source(), QStringLiteral("open sesame"));
    const QByteArray lockedBefore = passwordDigest(locked);

    // Starts as false so that the check below proves the refusal handler ran.
    bool refused = false;
    EXPECT_EQ(passwordErrorCase([&] { service.unlock(locked, QStringLiteral("open sesame!")); }, &refused),
              ProcessingError::Case::InvalidPDF);
    EXPECT_TRUE(refused);
    // The output folder also holds the locked input of this test, so that one name is all that may
    // be there after the failed attempt.
    EXPECT_EQ(outputFiles(), QStringList{QFileInfo(locked).fileName()});

    // Spaces and line breaks around the password are trimmed for unlocking as they are for
    // protecting.
    const QString unlocked = service.unlock(locked, QStringLiteral(" open sesame \n"));
    EXPECT_TRUE(hasOutputName(unlocked, QStringLiteral("unlocked-pdf"))) << unlocked.toStdString();
    QPDF pdf;
    pdf.processFile(QFile::encodeName(unlocked).constData());
    EXPECT_FALSE(pdf.isEncrypted());
    EXPECT_TRUE(opensInQtPdf(unlocked, std::nullopt));
    EXPECT_EQ(PDFTestFiles::contents(unlocked, true), PDFTestFiles::contents(source(), true));
    EXPECT_EQ(passwordDigest(locked), lockedBefore);
    EXPECT_EQ(passwordDigest(source()), before);

    // A file whose owner password differs: the owner password unlocks it too.
    PDFTestFiles::writeEncrypted(source(), input(QStringLiteral("two.pdf")), "user-pw", "owner-pw");
    EXPECT_EQ(
        PDFTestFiles::contents(service.unlock(input(QStringLiteral("two.pdf")), QStringLiteral("owner-pw")), true),
        PDFTestFiles::contents(source(), true));
    // Nothing to unlock: a plain copy all the same.
    EXPECT_FALSE(PDFPasswordService::needsPassword(service.unlock(source(), QStringLiteral("anything"))));
}

TEST_F(PDFPasswordServiceTest, RestrictedFilesAreReplacedOrUnlockedAndLockedOnesDetected)
{
    const QString restricted = input(QStringLiteral("restricted.pdf"));
    // With an empty user password the file opens without asking, though its owner password still
    // guards the permissions. That is why needsPassword is false for it.
    PDFTestFiles::writeEncrypted(source(), restricted, "", "owner-only", false);
    EXPECT_FALSE(PDFPasswordService::needsPassword(restricted));
    PDFTestFiles::writeEncrypted(source(), input(QStringLiteral("locked.pdf")), "user", "owner");
    EXPECT_TRUE(PDFPasswordService::needsPassword(input(QStringLiteral("locked.pdf"))));
    // A missing file is answered with false, not with an exception.
    EXPECT_FALSE(PDFPasswordService::needsPassword(input(QStringLiteral("missing.pdf"))));

    // Protecting replaces the restrictions with the new password and every permission.
    QPDF replaced;
    replaced.processFile(QFile::encodeName(service.protect(restricted, QStringLiteral("new"))).constData(), "new");
    EXPECT_TRUE(replaced.allowPrintHighRes());
    // The new password opens the file as owner too, so "owner-only" has been replaced and not kept
    // beside it.
    EXPECT_TRUE(replaced.ownerPasswordMatched());
    // Unlocking writes a plain copy.
    QPDF plain;
    // "x" is neither password of the restricted file. Unlocking still works because the file opens
    // without one.
    plain.processFile(QFile::encodeName(service.unlock(restricted, QStringLiteral("x"))).constData());
    EXPECT_FALSE(plain.isEncrypted());
}

TEST_F(PDFPasswordServiceTest, BadInputAndBlankPasswordsWriteNothing)
{
    ASSERT_TRUE(ImageTestFiles::writeText(input(QStringLiteral("text.pdf")), "no PDF here"));
    ASSERT_TRUE(QFile::copy(source(), input(QStringLiteral("truncated.pdf"))));
    ASSERT_TRUE(ImageTestFiles::truncateFile(input(QStringLiteral("truncated.pdf")), 40));
    // The page tree node, object 2, names itself as its only child, so a walk down the tree would
    // never reach a page.
    ASSERT_TRUE(ImageTestFiles::writeHandMadePdf(input(QStringLiteral("loop.pdf")),
                                                 {QStringLiteral("<< /Type /Catalog /Pages 2 0 R >>"),
                                                  QStringLiteral("<< /Type /Pages /Kids [2 0 R] /Count 1 >>")}));
    PDFTestFiles::write(input(QStringLiteral("none.pdf")), 0);
    for (const QString& name : {QStringLiteral("text.pdf"), QStringLiteral("truncated.pdf"), QStringLiteral("loop.pdf"),
                                QStringLiteral("none.pdf"), QStringLiteral("missing.pdf")}) {
        SCOPED_TRACE(name.toStdString());
        // Starts as true and is set anew for each file, so the check at the end proves that
        // unlocking ended in the general error and not in a password refusal.
        bool refused = true;
        // A well-formed file with zero pages has its own case; the other four inputs, the missing
        // file among them, count as invalid.
        const ProcessingError::Case refusal =
            name == u"none.pdf" ? ProcessingError::Case::EmptyPDF : ProcessingError::Case::InvalidPDF;
        EXPECT_EQ(passwordErrorCase([&] { service.protect(input(name), QStringLiteral("pw")); }), refusal);
        EXPECT_EQ(passwordErrorCase([&] { service.unlock(input(name), QStringLiteral("pw")); }, &refused), refusal);
        EXPECT_FALSE(refused);
    }
    // A file that asks for a password cannot be protected again: it is locked.
    PDFTestFiles::writeEncrypted(source(), input(QStringLiteral("locked.pdf")), "user", "owner");
    EXPECT_EQ(passwordErrorCase([&] { service.protect(input(QStringLiteral("locked.pdf")), QStringLiteral("pw")); }),
              ProcessingError::Case::LockedPDF);
    // The ideographic space counts as white space, so the last text is blank after trimming too.
    // Unlocking is tried on a file that really has a password, so the blank one cannot pass for
    // want of encryption.
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral(" \n\t\u3000")}) {
        EXPECT_EQ(passwordErrorCase([&] { service.protect(source(), blank); }), ProcessingError::Case::InvalidPDF);
        EXPECT_EQ(passwordErrorCase([&] { service.unlock(input(QStringLiteral("locked.pdf")), blank); }),
                  ProcessingError::Case::InvalidPDF);
    }
    EXPECT_TRUE(outputFiles().isEmpty()) << outputFiles().join(u' ').toStdString();
}

TEST_F(PDFPasswordServiceTest, AFullOutputFolderLeavesNoPartialFile)
{
    // A large input that no compression shrinks, so the copy cannot fit under the limit.
    const QString big = input(QStringLiteral("big.pdf"));
    QByteArray noise(300000, Qt::Uninitialized);
    // A fixed seed gives the same bytes on each run, so the size of the input does not vary.
    QRandomGenerator random(7);
    for (char& byte : noise)
        byte = char(random.bounded(256));
    // Written through a service that points at the inputs folder, so the large source does not
    // show up in the output listing checked at the end.
    const QString written =
        PDFService(FileExportService(inputs.path()))
            .writeImagePages({{{QRectF(0, 0, 100, 100), std::nullopt, 0}, QSize(8, 8), [noise] { return noise; }}},
                             QStringLiteral("noise"));
    ASSERT_TRUE(QFile::rename(written, big));
    // The same call succeeds without a limit, which shows that the later failure comes from the
    // limit and not from the input. The result is removed so that the folder is empty again.
    const QString locked = service.protect(big, QStringLiteral("pw"));
    QFile::remove(locked);
    // Filled by reference from inside the limited call and checked outside it, so that call has to
    // run in this process. It stays empty if protect throws neither error type.
    std::optional<ProcessingError::Case> failure;
    // 64 × 1024 = 65536 bytes is well below the 300000 bytes of noise, so writing has to break off
    // partway and the begun file must be removed.
    runInProcessWithFileSizeLimit(
        64 * 1024, [&] { failure = passwordErrorCase([&] { service.protect(big, QStringLiteral("pw")); }); });
    EXPECT_EQ(failure, ProcessingError::Case::UnableToWrite);
    EXPECT_TRUE(outputFiles().isEmpty()) << outputFiles().join(u' ').toStdString();
}
