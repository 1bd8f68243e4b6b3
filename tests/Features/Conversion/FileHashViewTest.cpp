/*
 * Walks once through the file hash screen: pick a file, wait for the digests, paste one to
 * compare, copy, then export. Visibility is checked before and after each step, since sections
 * appear as the model's state fills in. The steps build on each other and share the system
 * clipboard, so their order matters.
 */
#include "Features/Conversion/FileHashView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/ToolDestinationRouter.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const char* const hashViewAbcSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

} // namespace

TEST(FileHashView, DigestsComparisonAndCopiesThroughTheScreen)
{
    EXPECT_TRUE(ToolDestinationRouter::hasScreen(QStringLiteral("file-hash")));
    QTemporaryDir dir;
    // The ampersand is there because Qt reads it as a shortcut marker in button texts; the name
    // must still come out whole in the copied text.
    QFile file(dir.filePath(QStringLiteral("release & notes.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    // The QFile lives until the test ends, so it is closed here to get the buffered bytes onto the
    // disk before the model reads them.
    file.close();
    FileHashView view(new FileHashModel(dir.path()));
    view.resize(720, 1300);
    view.show();
    // A widget that does not exist counts as not shown, so a section may be hidden or not yet
    // created.
    const auto shown = [&](const char* name) {
        auto* widget = view.findChild<QWidget*>(QString::fromUtf8(name));
        return widget && widget->isVisibleTo(&view);
    };
    EXPECT_FALSE(shown("file-hash-file-card"));
    EXPECT_FALSE(shown("file-hash-results"));
    saveScreenshot(&view, QStringLiteral("file-hash-empty"));

    view.model()->selectFile(file.fileName());
    EXPECT_TRUE(shown("file-hash-progress"));
    ASSERT_TRUE(RealWait::until([&] { return !view.model()->state().isComputing; }));
    EXPECT_TRUE(shown("file-hash-file-card"));
    EXPECT_FALSE(shown("file-hash-progress"));
    EXPECT_TRUE(shown("file-hash-results"));
    EXPECT_FALSE(shown("file-hash-verdict"));
    EXPECT_FALSE(shown("file-hash-share"));
    // The label holds zero-width spaces, which give the long digest places to wrap; they are
    // removed before comparing.
    EXPECT_EQ(view.findChild<QLabel*>("file-hash-digest-SHA-256")->text().remove(QChar(0x200B)), hashViewAbcSha256);

    QApplication::clipboard()->setText(QString::fromLatin1(hashViewAbcSha256).toUpper() + QStringLiteral("\n"));
    view.findChild<QPushButton*>("file-hash-paste")->click();
    EXPECT_EQ(view.findChild<QLineEdit*>("file-hash-compare")->text(),
              QString::fromLatin1(hashViewAbcSha256).toUpper());
    EXPECT_TRUE(shown("file-hash-verdict"));
    EXPECT_TRUE(shown("file-hash-badge-SHA-256"));
    EXPECT_FALSE(shown("file-hash-badge-MD5"));

    // This overwrites the digest put on the clipboard for the paste, so the value read next can
    // come from nothing but the click.
    view.findChild<QPushButton*>("file-hash-row-MD5")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(view.findChild<QLabel*>("file-hash-copy-mark-MD5")->text(),
              AppLocalization::string(QStringLiteral("file-tools.已复制")));
    view.findChild<QPushButton*>("file-hash-copy-all")->click();
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("release & notes.txt")));

    view.findChild<QPushButton*>("file-hash-export")->click();
    EXPECT_TRUE(shown("file-hash-share"));
    saveScreenshot(&view, QStringLiteral("file-hash-done"));
}
