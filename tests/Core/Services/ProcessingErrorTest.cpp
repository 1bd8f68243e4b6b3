/*
 * Checks error values and the texts shown for them, and the message that sums up a media import.
 * Equality takes in both the case and the file path, while descriptions come from translation
 * tables picked by the app.language setting. That setting and the table root are shared state, so
 * the tests that depend on wording set the language first.
 */
#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/SettingsStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ProcessingError, KeysEqualityAndDescriptions)
{
    EXPECT_EQ(ProcessingError::messageKey(ProcessingError::Case::InvalidQRCodeContent),
              u"error.invalid-qr-code-content");
    EXPECT_EQ(ProcessingError::messageKey(ProcessingError::Case::InvalidPDF), u"error.invalid-pdf");
    // A new case must raise this count; the loop below then demands a translation for it.
    EXPECT_EQ(ProcessingError::allCases().size(), 12);
    EXPECT_FALSE(ProcessingError::unreadableFile(QStringLiteral("/a"))
                 == ProcessingError::unreadableFile(QStringLiteral("/b")));
    EXPECT_TRUE(ProcessingError::unreadableFile(QStringLiteral("/a"))
                == ProcessingError::unreadableFile(QStringLiteral("/a")));
    EXPECT_TRUE(ProcessingError::unableToWrite() == ProcessingError::unableToWrite());
    EXPECT_FALSE(ProcessingError::unableToWrite() == ProcessingError::noInput());
    for (ProcessingError::Case c : ProcessingError::allCases()) {
        const ProcessingError e(c);
        EXPECT_FALSE(e.errorDescription().isEmpty());
        // A missing translation falls back to the key, so a text equal to the key means that the
        // table has no entry.
        EXPECT_NE(e.errorDescription(), ProcessingError::messageKey(c)) << "untranslated " << e.what();
    }
}

TEST(ProcessingError, LockedAndEmptyPDFsNameTheirFile)
{
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("en"));
    const ProcessingError locked = ProcessingError::lockedPDF(QStringLiteral("/work/copy-1.pdf"));
    // aboutFile returns a new error with the same case and another path, leaving locked as it was.
    // The user thus reads the name of the picked file, not that of the working copy.
    const ProcessingError picked = locked.aboutFile(QStringLiteral("/home/me/Contract 2024.pdf"));
    EXPECT_EQ(picked.errorCase(), ProcessingError::Case::LockedPDF);
    EXPECT_TRUE(picked.errorDescription().contains(u"Contract 2024.pdf"));
    EXPECT_FALSE(picked.errorDescription().contains(u"copy-1"));
    EXPECT_FALSE(locked == picked);
    EXPECT_TRUE(ProcessingError::emptyPDF(QStringLiteral("/a/b.pdf")).errorDescription().contains(u"b.pdf"));
    // A case that names no file ignores the path it is given.
    EXPECT_TRUE(ProcessingError::invalidPDF().aboutFile(QStringLiteral("/x")).filePath().isEmpty());
}

TEST(ProcessingError, DescriptionFollowsTheChosenLanguageAndFallsBackToTheKey)
{
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("en"));
    const QString english = ProcessingError::noInput().errorDescription();
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("zh-Hans"));
    EXPECT_NE(ProcessingError::noInput().errorDescription(), english);
    QTemporaryDir empty;
    // The empty directory holds no tables, so the lookup ends at the key itself.
    AppLocalization::setTableRoot(empty.path());
    EXPECT_EQ(ProcessingError::noInput().errorDescription(), u"error.no-input");
}

TEST(MediaImportFeedback, Messages)
{
    SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("en"));
    // Of 5 items 3 arrived, so the text is given 3 and 5 - 3 = 2. The outer parentheses stop the
    // macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ((MediaImportFeedback{5, 3}).message(),
              AppLocalization::format(QStringLiteral("media-import.partial.format"), {3, 2}));
    EXPECT_TRUE((MediaImportFeedback{5, 3}).message()->contains(u'3'));
    EXPECT_TRUE((MediaImportFeedback{5, 3}).message()->contains(u'2'));
    // When nothing arrives out of a positive request, the general error text replaces the partial
    // message.
    EXPECT_EQ((MediaImportFeedback{4, 0}).message(), ProcessingError::mediaNotAvailable().errorDescription());
    EXPECT_EQ((MediaImportFeedback{4, 4}).message(), std::nullopt);
    EXPECT_EQ((MediaImportFeedback{0, 0}).message(), std::nullopt);
    // More items than requested, like a negative request, counts as nothing to report, so no
    // negative shortfall reaches the text.
    EXPECT_EQ((MediaImportFeedback{2, 5}).message(), std::nullopt);
    EXPECT_EQ((MediaImportFeedback{-1, 0}).message(), std::nullopt);
}
