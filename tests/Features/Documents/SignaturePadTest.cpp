/*
 * Draws signatures into the pad, finishes it and checks both the emitted picture and what lands in
 * the settings. Each pad from openPad() is connected to the fixture's model, so a finished drawing
 * goes from the canvas through signatureFinished to keepDrawnSignature, and SavedSignature::load
 * reads it back. Strokes come either from direct canvas calls or from mouse events.
 */
#include "Features/Documents/SignaturePad.h"

#include "Core/Services/SettingsStore.h"
#include "Features/Documents/PDFSignatureWatermarkModel.h"
#include "Support/Screenshot.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class SignaturePadTest : public ::testing::Test {
protected:
    // The order of these fields matters: settings opens a file inside dir, and model is given a
    // pointer to settings. Destruction runs backwards, so the model goes before the settings it
    // points to, and the directory is removed last.
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath(QStringLiteral("settings.ini"))};
    // The screen's model keeps what the pad hands over as the last saved signature.
    PDFSignatureWatermarkModel model{nullptr, [this] {
                                         PDFSignatureWatermarkModel::Environment environment;
                                         environment.workingRoot = dir.path();
                                         environment.settings = &settings;
                                         return environment;
                                     }()};

    std::unique_ptr<SignaturePad> openPad()
    {
        auto pad = std::make_unique<SignaturePad>();
        // Pad and model live in the same thread, so the slot runs inside the emit, and the tests
        // can read the settings as soon as finish() returns.
        QObject::connect(pad.get(), &SignaturePad::signatureFinished, &model,
                         &PDFSignatureWatermarkModel::keepDrawnSignature);
        // A fixed scale keeps the expected pixel sizes independent of the screen: 200 × 80 points
        // become 400 × 160 pixels.
        pad->setRenderScale(2);
        pad->resize(560, 420);
        pad->show();
        return pad;
    }
    // A stroke whose drawn extent (pen included) is exactly the rectangle given.
    static void strokeAcross(SignatureCanvas* canvas, const QRectF& drawn)
    {
        // The pen reaches half its width beyond the line, so both ends are pulled in by that much.
        // The rectangle must be larger than the pen in both directions, or the ends would pass
        // each other.
        const double half = SignatureDrawing::penWidth / 2;
        canvas->beginStroke(drawn.topLeft() + QPointF(half, half));
        canvas->extendStroke(drawn.bottomRight() - QPointF(half, half));
    }
    static int countInk(const QImage& image, const std::function<bool(QColor)>& test)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += test(image.pixelColor(x, y)) ? 1 : 0;
        return count;
    }
};

} // namespace

TEST_F(SignaturePadTest, DoneRendersTheStrokesAtTheDisplayScaleAndKeepsThem)
{
    auto pad = openPad();
    QSignalSpy finished(pad.get(), &SignaturePad::signatureFinished);
    strokeAcross(pad->canvas(), QRectF(30, 40, 200, 80));
    EXPECT_EQ(pad->canvas()->drawing().bounds(), QRectF(30, 40, 200, 80));
    saveScreenshot(pad.get(), QStringLiteral("signature-pad"));
    pad->findChild<QPushButton*>(QStringLiteral("signature-pad-done"))->click();

    ASSERT_EQ(finished.size(), 1);
    const QImage image = finished.first().first().value<QImage>();
    EXPECT_EQ(image.size(), QSize(400, 160));
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(200, 80));
    EXPECT_EQ(image.pixelColor(2, 158).alpha(), 0); // transparent away from the stroke
    EXPECT_FALSE(pad->isVisible());
    const std::optional<QImage> saved = SavedSignature::load(settings);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), QSize(400, 160));
    // QImage treats pictures of different formats as unequal, so both are brought to one format
    // and only the pixels decide.
    EXPECT_EQ(saved->convertToFormat(QImage::Format_ARGB32), image.convertToFormat(QImage::Format_ARGB32));
}

TEST_F(SignaturePadTest, EmptyOrClearedDoneChangesNothing)
{
    // This need not be a picture; it only has to be found again byte for byte.
    settings.setValue(SavedSignature::settingsKey, QByteArray("earlier"));
    for (bool drawThenClear : {false, true}) {
        auto pad = openPad();
        QSignalSpy finished(pad.get(), &SignaturePad::signatureFinished);
        if (drawThenClear) {
            strokeAcross(pad->canvas(), QRectF(10, 10, 50, 50));
            pad->findChild<QPushButton*>(QStringLiteral("signature-pad-clear"))->click();
            EXPECT_TRUE(pad->isVisible()); // clear keeps the sheet open
        }
        pad->finish();
        // With no signal the model's slot does not run, which is why the earlier value survives
        // although the pad closes.
        EXPECT_TRUE(finished.isEmpty());
        EXPECT_FALSE(pad->isVisible());
        EXPECT_EQ(settings.value(SavedSignature::settingsKey).toByteArray(), QByteArray("earlier"));
    }
}

TEST_F(SignaturePadTest, TwoInksInOnePictureAndTheLaterDoneWins)
{
    auto pad = openPad();
    EXPECT_EQ(pad->inkIndex(), 0);
    strokeAcross(pad->canvas(), QRectF(10, 10, 100, 10));
    pad->findChild<QPushButton*>(QStringLiteral("signature-pad-ink-1"))->click();
    EXPECT_EQ(pad->inkIndex(), 1);
    EXPECT_TRUE(pad->findChild<QPushButton*>(QStringLiteral("signature-pad-ink-1"))->isChecked());
    EXPECT_FALSE(pad->findChild<QPushButton*>(QStringLiteral("signature-pad-ink-0"))->isChecked());
    // The second stroke as the mouse draws it.
    SignatureCanvas* canvas = pad->canvas();
    // The pen adds 2 points on each side, so the stroke from (12, 62) to (108, 68) covers x 10 to
    // 110 and y 60 to 70. Together with the first stroke, which starts at y 10, that gives the
    // bounds (10, 10, 100, 60).
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(12, 62));
    // A move has no button of its own, hence NoButton, but lists the left one as held, as in a
    // drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(108, 68), canvas->mapToGlobal(QPointF(108, 68)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(108, 68));
    ASSERT_EQ(canvas->drawing().strokes().size(), 2);
    EXPECT_EQ(canvas->drawing().bounds(), QRectF(10, 10, 100, 60));
    QSignalSpy finished(pad.get(), &SignaturePad::signatureFinished);
    pad->finish();
    ASSERT_EQ(finished.size(), 1);
    const QImage image = finished.first().first().value<QImage>();
    // Nearly opaque pixels alone count, which leaves out the soft edges of a stroke. The blue
    // limits, below 20 here and above 140 in the next test, keep any pixel from counting as both
    // inks.
    const auto black = [](QColor c) { return c.alpha() > 250 && c.red() < 20 && c.green() < 20 && c.blue() < 20; };
    const auto blue = [](QColor c) { return c.alpha() > 250 && c.blue() > 140 && c.red() < 30 && c.green() < 80; };
    EXPECT_GT(countInk(image, black), 200);
    EXPECT_GT(countInk(image, blue), 200);

    // A new presentation starts empty in black; its done replaces the saved picture.
    auto second = openPad();
    EXPECT_TRUE(second->canvas()->drawing().isEmpty());
    EXPECT_EQ(second->inkIndex(), 0);
    strokeAcross(second->canvas(), QRectF(0, 0, 30, 30));
    second->finish();
    // The size tells which picture was kept: 30 × 30 points at scale 2 give 60 × 60, while the
    // first signature's 100 × 60 points would give 200 × 120.
    EXPECT_EQ(SavedSignature::load(settings)->size(), QSize(60, 60));
}
