/*
 * Drives the image-to-PDF screen through its real widgets and compares what they show with the
 * model's state. The fixture builds the view over a scripted photo picker, a history database and
 * an output folder in a temporary directory. Tests find widgets by object name, click them, wait
 * for the model's background work to end, and then read labels and visibility. One test walks from
 * the empty screen through import, options and export back to empty; the other follows file names
 * through import and sorting.
 */
#include "Features/Documents/ImageToPDFView.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ImageTestFiles.h"
#include "Shared/Components/MediaImportFeedbackBanner.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Support/FakePhotoPicker.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Encodes a one-colour picture as JPEG bytes in memory. Different hues and sizes keep the pictures
// of one test distinct.
QByteArray imageToPDFViewJpeg(int width, int height, int hue)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(hue, 140, 230));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

class ImageToPDFViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The temporary directory is the first member, so it is destroyed last, after the view and
        // the history that keep files in it.
        m_history = std::make_unique<HistoryContainer>(m_dir.filePath(QStringLiteral("history.sqlite")));
        m_picker = std::make_shared<FakePhotoPicker>();
        ImageToPDFModel::Environment environment;
        environment.exporter = [out = m_dir.filePath(QStringLiteral("out"))] { return FileExportService(out); };
        // Captures a plain pointer, which holds because m_view is declared after m_history and is
        // therefore destroyed before it.
        environment.history = [history = m_history.get()] { return &history->mainContext(); };
        environment.workingRoot = m_dir.path();
        m_view = std::make_unique<ImageToPDFView>(new ImageToPDFModel({}, m_picker, environment));
        m_view->resize(760, 1500);
        m_view->show();
    }
    ImageToPDFModel* model() const { return m_view->model(); }
    // False both for a widget that does not exist and for one that is hidden. isVisibleTo asks
    // about visibility relative to the view, so the answer does not depend on the window being on
    // screen.
    bool shown(const QString& name) const
    {
        auto* widget = m_view->findChild<QWidget*>(name);
        return widget && widget->isVisibleTo(m_view.get());
    }
    // Finds a widget by type and object name. A miss is recorded as a failure carrying the name,
    // which tells which lookup went wrong.
    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        auto* widget = m_view->findChild<T*>(name);
        EXPECT_TRUE(widget) << name.toStdString();
        return widget;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<HistoryContainer> m_history;
    std::shared_ptr<FakePhotoPicker> m_picker;
    std::unique_ptr<ImageToPDFView> m_view;
};

} // namespace

TEST_F(ImageToPDFViewTest, PicksListsOptionsAndTheResult)
{
    EXPECT_TRUE(shown(QStringLiteral("image-to-pdf-hint")));
    for (const char* name : {"image-to-pdf-order", "image-to-pdf-options", "image-to-pdf-generate"})
        EXPECT_FALSE(shown(QString::fromLatin1(name))) << name;
    saveScreenshot(m_view.get(), QStringLiteral("image-to-pdf-empty"));

    // The second of the four items has no bytes and cannot become an image, so three pages are
    // expected from four picks; the feedback check below expects exactly {4, 3}.
    m_picker->answers.append(
        {{scriptedItem(imageToPDFViewJpeg(300, 200, 20)), scriptedItem({}),
          scriptedItem(imageToPDFViewJpeg(200, 300, 200)), scriptedItem(imageToPDFViewJpeg(240, 240, 120))},
         std::nullopt});
    find<QPushButton>(QStringLiteral("image-to-pdf-pick-photos"))->click();
    // The import runs in the background. The events processed afterwards deliver updates still
    // queued for the widgets before they are read.
    ASSERT_TRUE(RealWait::until([&] { return !model()->isBusy(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_picker->lastMaximum, 30);
    EXPECT_TRUE(shown(QStringLiteral("image-to-pdf-import-feedback")));
    EXPECT_EQ(find<MediaImportFeedbackBanner>(QStringLiteral("image-to-pdf-import-feedback"))->feedback(),
              (MediaImportFeedback{4, 3}));
    EXPECT_FALSE(shown(QStringLiteral("image-to-pdf-hint")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("image-to-pdf-page-count"))->text(), model()->pageCountText());
    // First row: no up; last row: no down; every row removable.
    EXPECT_FALSE(m_view->findChild<QWidget*>(QStringLiteral("image-to-pdf-up-0")));
    // Asks findChild directly, so the button must not exist at all; a hidden one would fail here.
    EXPECT_FALSE(m_view->findChild<QWidget*>(QStringLiteral("image-to-pdf-down-2")));
    EXPECT_TRUE(shown(QStringLiteral("image-to-pdf-remove-2")));
    // Thumbnails may arrive after the import itself has ended, so they get a wait of their own.
    ASSERT_TRUE(RealWait::until([&] { return shown(QStringLiteral("image-to-pdf-thumbnail-2")); }));

    // Paper: the margin segments appear for A4, none selected until one is picked.
    EXPECT_FALSE(shown(QStringLiteral("image-to-pdf-margin")));
    find<QPushButton>(QStringLiteral("image-to-pdf-paper-1"))->click();
    EXPECT_EQ(model()->state().paper, ImagePDFLayout::Paper::A4);
    EXPECT_TRUE(shown(QStringLiteral("image-to-pdf-margin")));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(find<QPushButton>(QStringLiteral("image-to-pdf-margin-%1").arg(i))->isChecked());
    // Segment 1 stands for a margin of 18 in the model.
    find<QPushButton>(QStringLiteral("image-to-pdf-margin-1"))->click();
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("image-to-pdf-margin-1"))->isChecked());
    EXPECT_EQ(model()->state().margin, 18);
    find<QPushButton>(QStringLiteral("image-to-pdf-quality-1"))->click();
    EXPECT_EQ(find<QLabel>(QStringLiteral("image-to-pdf-quality-hint"))->text(),
              ImageToPDFModel::qualityHint(ImagePDFLayout::Quality::Balanced));

    QTest::mouseClick(find<PrimaryToolActionButton>(QStringLiteral("image-to-pdf-generate")), Qt::LeftButton);
    // If the click had started nothing, this wait would end at once and the check for a result
    // card would fail instead.
    ASSERT_TRUE(RealWait::until([&] { return !model()->state().isProcessing; }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(m_view->resultCard());
    EXPECT_TRUE(m_view->resultCard()->isVisibleTo(m_view.get()));
    // Keeps the event loop running for 300 ms so that pending layout and painting are done before
    // the picture is taken.
    QTest::qWait(300);
    saveScreenshot(m_view.get(), QStringLiteral("image-to-pdf-result"));

    // Moving the first row down changes the page order, so the finished result no longer matches
    // the list and its card must go.
    find<QPushButton>(QStringLiteral("image-to-pdf-down-0"))->click();
    EXPECT_FALSE(m_view->resultCard());
    find<QPushButton>(QStringLiteral("image-to-pdf-clear"))->click();
    EXPECT_TRUE(shown(QStringLiteral("image-to-pdf-hint")));
    EXPECT_FALSE(shown(QStringLiteral("image-to-pdf-import-feedback")));
}

// Picked files are listed, sorted and spoken by the names they were picked by, not by the
// private copies the screen works on.
TEST_F(ImageToPDFViewTest, ListsAndSortsByThePickedNames)
{
    QStringList paths;
    // The names tell sorting rules apart. Comparing character codes would give "Scan 9", "cover",
    // "scan 10"; ignoring case but not reading numbers would give "cover", "scan 10", "Scan 9".
    // The expected order needs both case ignored and 9 placed before 10.
    for (const char* name : {"scan 10.jpg", "Scan 9.jpg", "cover.jpg"}) {
        const QString path = m_dir.filePath(QString::fromUtf8(name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(imageToPDFViewJpeg(40, 30, 90));
        paths << path;
    }
    model()->importFiles(paths);
    ASSERT_TRUE(RealWait::until([&] { return !model()->isBusy(); }));
    QCoreApplication::processEvents();
    // Reads the three row labels from top to bottom, so one comparison covers both names and
    // order.
    const auto shownNames = [&] {
        QStringList names;
        for (int i = 0; i < 3; ++i)
            names << find<QLabel>(QStringLiteral("image-to-pdf-file-%1").arg(i))->text();
        return names;
    };
    // Before sorting, the rows keep the order in which the paths were handed over.
    EXPECT_EQ(shownNames(),
              (QStringList{QStringLiteral("scan 10.jpg"), QStringLiteral("Scan 9.jpg"), QStringLiteral("cover.jpg")}));
    find<QPushButton>(QStringLiteral("image-to-pdf-sort"))->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(shownNames(),
              (QStringList{QStringLiteral("cover.jpg"), QStringLiteral("Scan 9.jpg"), QStringLiteral("scan 10.jpg")}));
    // The stored paths lead into the working folder, so the names on screen have to be kept apart
    // from the paths.
    for (const PickedFile& image : model()->state().images)
        EXPECT_EQ(QFileInfo(image.path).path(), model()->workingFolderPath());
}
