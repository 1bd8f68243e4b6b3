/*
 * Drives the preview widget as a user would, with button clicks and mouse events, and reads back
 * its state. Data enters through setInputs; the page picture loads in the background and is waited
 * for by polling, while page number and mark visibility are checked straight after a click.
 * Dragging is observed through the placementChanged signal.
 */
#include "Features/Documents/PDFWatermarkLivePreview.h"

#include "Support/PDFTestFiles.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class PDFWatermarkLivePreviewTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Declared after dir so that it is destroyed first, while the files it was given still exist.
    PDFWatermarkLivePreview preview;

    void SetUp() override
    {
        // The sheet sizes expected below depend on this size. The widget must also be shown,
        // because isVisible is false for a child whose window is hidden.
        preview.resize(600, 500);
        preview.show();
    }
    QString document(const QString& name, int pages)
    {
        PDFTestFiles::writeText(dir.filePath(name), pages);
        return dir.filePath(name);
    }
    // A timeout is recorded as a failure but ends just this helper, since ASSERT returns from the
    // function it stands in; the calling test goes on.
    void waitForPicture()
    {
        ASSERT_TRUE(RealWait::until([&] { return !preview.isLoading(); }));
    }
    // Looks up by object name and gives null for an unknown one. Callers use the result unchecked,
    // so these names must match the widget's.
    QPushButton* button(const QString& name) const { return preview.findChild<QPushButton*>(name); }
    static QImage signature()
    {
        // The 200 × 80 shape gives a height of 0.4 × width, the factor used in the drag test.
        QImage image(200, 80, QImage::Format_ARGB32);
        image.fill(QColor(20, 60, 200));
        return image;
    }
};

} // namespace

TEST_F(PDFWatermarkLivePreviewTest, PagesFollowTheStampRules)
{
    PDFWatermarkLivePreview::Inputs inputs;
    inputs.url = document(QStringLiteral("five.pdf"), 5);
    inputs.pageCount = 5;
    inputs.watermark = QStringLiteral("机密");
    inputs.repeatsWatermarkOnEveryPage = false;
    inputs.signature = signature();
    preview.setInputs(inputs);
    waitForPicture();
    EXPECT_FALSE(preview.isUnavailable());
    // A letter page in a 600-wide area: 420 × 324.5.
    EXPECT_NEAR(preview.sheetRect().height(), 420, 1);
    // Follows from the height and the letter shape: 420 × 612 / 792 = 324.5.
    EXPECT_NEAR(preview.sheetRect().width(), 324.5, 1);

    EXPECT_TRUE(preview.showsWatermark());
    // Page numbers count from 0, so this is page 0 of 5, and the signature by default belongs to
    // the last page.
    EXPECT_FALSE(preview.showsSignature());
    EXPECT_TRUE(button(QStringLiteral("pdf-watermark-preview-jump"))->isVisible());
    EXPECT_FALSE(button(QStringLiteral("pdf-watermark-preview-previous"))->isEnabled());
    button(QStringLiteral("pdf-watermark-preview-next"))->click();
    EXPECT_EQ(preview.currentPage(), 1);
    EXPECT_FALSE(preview.showsWatermark()); // first page only
    button(QStringLiteral("pdf-watermark-preview-jump"))->click();
    EXPECT_EQ(preview.currentPage(), 4);
    EXPECT_TRUE(preview.showsSignature());
    // The jump button leads to the signature's page and has no purpose once that page is showing.
    EXPECT_FALSE(button(QStringLiteral("pdf-watermark-preview-jump"))->isVisible());
    EXPECT_FALSE(button(QStringLiteral("pdf-watermark-preview-next"))->isEnabled());
    waitForPicture();

    // A shorter new file shows its last page; a one-page file has no navigation.
    inputs.url = document(QStringLiteral("two.pdf"), 2);
    inputs.pageCount = 2;
    preview.setInputs(inputs);
    // The preview stood on page index 4, which two pages do not have, so it moves to the last
    // valid index, 1.
    EXPECT_EQ(preview.currentPage(), 1);
    inputs.url = document(QStringLiteral("one.pdf"), 1);
    inputs.pageCount = 1;
    preview.setInputs(inputs);
    waitForPicture();
    EXPECT_EQ(preview.currentPage(), 0);
    EXPECT_FALSE(preview.findChild<QLabel*>(QStringLiteral("pdf-watermark-preview-page-label"))->isVisibleTo(&preview));
    // A single page is both first and last, so it carries the signature as well.
    EXPECT_TRUE(preview.showsSignature());

    // A document that does not open shows the unavailable state.
    PDFWatermarkLivePreview fresh;
    // The url still names a readable file; the page count of 0 is what makes the preview
    // unavailable, and it does so without any wait.
    inputs.pageCount = 0;
    fresh.setInputs(inputs);
    EXPECT_TRUE(fresh.isUnavailable());
}

TEST_F(PDFWatermarkLivePreviewTest, DraggingTheSignatureIsHeldOnTheSheet)
{
    PDFWatermarkLivePreview::Inputs inputs;
    inputs.url = document(QStringLiteral("doc.pdf"), 1);
    inputs.pageCount = 1;
    inputs.signature = signature();
    inputs.signaturePlacement = SignatureRelativePlacement{0.5, 0.5, 0.32};
    preview.setInputs(inputs);
    waitForPicture();
    // Attached after setInputs, so what it records comes from the mouse gesture.
    QSignalSpy placed(&preview, &PDFWatermarkLivePreview::placementChanged);
    QWidget* area = preview.pageArea();
    const QPoint start = preview.signatureBlockRect().center().toPoint();
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, start);
    // Less than 10 points is no drag yet.
    QMouseEvent small(QEvent::MouseMove, QPointF(start + QPoint(5, 0)),
                      area->mapToGlobal(QPointF(start + QPoint(5, 0))), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &small);
    EXPECT_TRUE(placed.isEmpty());
    // Far to the left of and below the sheet, so both axes are clamped and the signature should
    // rest in the bottom-left corner.
    const QPoint far(-500, 2000);
    QMouseEvent move(QEvent::MouseMove, QPointF(far), area->mapToGlobal(QPointF(far)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, far);
    // One signal is expected for the whole gesture. It is asserted because taking the first entry
    // of an empty list is not allowed.
    ASSERT_EQ(placed.size(), 1);
    const auto placement = placed.first().first().value<SignatureRelativePlacement>();
    const QSizeF sheet = preview.sheetRect().size();
    const double w = std::min(100.0, 0.28 * sheet.width());
    // The placement names the signature's centre, so touching the left edge means half a width in.
    // On a 324.5 × 420 sheet w is 0.28 × 324.5 = 90.9, below the cap of 100, giving x = 0.14 and y
    // = 1 - 18.2 / 420 = 0.957.
    EXPECT_NEAR(placement.normalizedX, w / 2 / sheet.width(), 1e-9);
    EXPECT_NEAR(placement.normalizedY, 1 - w * 0.4 / 2 / sheet.height(), 1e-9);
    // The drag reports a width of 0.28 although the placement set above had 0.32.
    EXPECT_EQ(placement.relativeWidth, 0.28);
}

TEST_F(PDFWatermarkLivePreviewTest, FourPositionsOnScreen)
{
    PDFWatermarkLivePreview::Inputs inputs;
    inputs.url = document(QStringLiteral("doc.pdf"), 3);
    inputs.pageCount = 3;
    inputs.watermark = QStringLiteral("机密文件·严禁外传");
    inputs.watermarkOpacity = 0.4;
    inputs.signature = signature();
    // Puts the signature on page 0 too, so the screenshots show both marks together.
    inputs.signatureOnLastPageOnly = false;
    for (const PDFWatermarkPosition position : PDFWatermarkPositions::allCases()) {
        inputs.watermarkPosition = position;
        preview.setInputs(inputs);
        waitForPicture();
        // The position's number goes into the file name, so the pictures do not overwrite one
        // another.
        EXPECT_FALSE(saveScreenshot(&preview, QStringLiteral("pdf-watermark-preview-%1").arg(int(position))).isEmpty());
    }
    inputs.signaturePlacement = SignatureRelativePlacement{0.25, 0.3, 0.28};
    preview.setInputs(inputs);
    EXPECT_FALSE(saveScreenshot(&preview, QStringLiteral("pdf-watermark-preview-dragged")).isEmpty());
}
