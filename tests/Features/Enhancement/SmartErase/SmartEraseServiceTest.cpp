/*
 * Runs the whole erase, from photo and mask to a PNG in the output folder, with simple test models
 * doing the fill. SetUp registers the model kinds, makes a photo and builds a manager whose
 * shipped model is a small file naming the kind. Each render gets a fresh service that shares this
 * manager, and run waits for the callback. The checks look at the outcome, the pixels and the
 * files left behind.
 */
#include "Features/Enhancement/SmartErase/SmartEraseService.h"

#include "ConstantFillModel.h"
#include "Core/Services/ImageTestFiles.h"
#include "Core/Services/ProcessingError.h"
#include "Support/RealWait.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SmartEraseServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A kind has to be registered before a model file naming it is loaded. This one fills with
        // flat magenta, which is easy to find in the result.
        InpaintingModelLoader::registerKind(
            QStringLiteral("test-constant-fill"), [](const InpaintingModelLoader::Description&) {
                return std::unique_ptr<InpaintingModel>(new ConstantFillModel(QColor(255, 0, 255)));
            });
        OverlapProbe::registerKind();
        // The probe's counters are static and outlive a test, so they are reset here.
        OverlapProbe::reset();
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("out"));
        photo = dir.filePath(QStringLiteral("photo.png"));
        ASSERT_TRUE(ImageTestFiles::markedImage(300, 200).save(photo));
        useModel(QStringLiteral("test-constant-fill"));
    }

    // Writes a model file for the kind and replaces the manager. With no download address
    // configured, the file counts as the shipped model and needs no consent.
    void useModel(const QString& kind)
    {
        const QString path = dir.filePath(kind + QStringLiteral(".model"));
        writeModelFile(path, kind);
        SmartEraseModelManager::Configuration configuration;
        configuration.resourceModelPath = path;
        configuration.modelsDirectory = dir.filePath(QStringLiteral("models"));
        manager = std::make_shared<SmartEraseModelManager>(configuration);
    }

    SmartEraseService service() const { return SmartEraseService(FileExportService(outputFolder()), manager); }
    QString outputFolder() const { return dir.filePath(QStringLiteral("out")); }
    QStringList outputs() const { return QDir(outputFolder()).entryList(QDir::Files); }

    SmartEraseService::Outcome run(const SmartEraseMask& mask, const QString& input,
                                   CancellationToken cancel = {}) const
    {
        std::optional<SmartEraseService::Outcome> outcome;
        // The service is a temporary that is gone once the wait begins, so the render has to
        // finish without it.
        service().render(input, mask, false, cancel, [&](const SmartEraseService::Outcome& o) { outcome = o; });
        EXPECT_TRUE(RealWait::until([&] { return outcome.has_value(); }));
        return outcome.value_or(SmartEraseService::Outcome{});
    }

    // On the 300 × 200 photo this is a stroke 30 px wide from (150, 100) to (180, 100).
    static SmartEraseMask painted()
    {
        SmartEraseMask mask;
        mask.commit({{{0.5, 0.5}, {0.6, 0.5}}, 0.1, false});
        return mask;
    }

    // Gives a copy of the error when it has the requested type; success and other types both give
    // nullopt.
    template <typename Error>
    static std::optional<Error> errorOf(const SmartEraseService::Outcome& outcome)
    {
        try {
            if (outcome.error)
                std::rethrow_exception(outcome.error);
        } catch (const Error& e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }

    QTemporaryDir dir;
    QString photo;
    std::shared_ptr<SmartEraseModelManager> manager;
};

} // namespace

TEST_F(SmartEraseServiceTest, EmptinessIsJudgedOnTheStrokesAndOnTheRaster)
{
    // No strokes: refused before the photo is even looked for.
    const auto none = run({}, dir.filePath(QStringLiteral("missing.png")));
    EXPECT_EQ(errorOf<SmartEraseError>(none), SmartEraseError(SmartEraseError::Case::emptyMask));

    SmartEraseMask eraserOnly;
    // This mask does hold a stroke, so it is refused later, when its raster turns out to have no
    // white.
    eraserOnly.commit({{{0.2, 0.2}, {0.8, 0.8}}, 0.1, true});
    EXPECT_EQ(errorOf<SmartEraseError>(run(eraserOnly, photo)), SmartEraseError(SmartEraseError::Case::emptyMask));

    const QString missing = dir.filePath(QStringLiteral("gone.png"));
    EXPECT_EQ(errorOf<ProcessingError>(run(painted(), missing)), ProcessingError::unreadableFile(missing));
    EXPECT_TRUE(outputs().isEmpty());
}

TEST_F(SmartEraseServiceTest, RunWritesANewUprightPngOfThePhotosSize)
{
    const auto first = run(painted(), photo);
    const auto second = run(painted(), photo);
    ASSERT_FALSE(first.error);
    ASSERT_FALSE(second.error);
    // The same photo and mask must give two files, which the UUID in the name keeps apart.
    EXPECT_NE(first.output, second.output);
    static const QRegularExpression name(
        QStringLiteral("^smart-erased-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.png$"));
    EXPECT_TRUE(name.match(QFileInfo(first.output).fileName()).hasMatch()) << first.output.toStdString();
    EXPECT_EQ(QFileInfo(first.output).absolutePath(), QDir(outputFolder()).absolutePath());
    const QImage result(first.output);
    ASSERT_EQ(result.size(), QSize(300, 200));
    // (165, 100) is halfway along the stroke; the other two points lie far outside it.
    EXPECT_EQ(result.pixelColor(165, 100), QColor(255, 0, 255));      // filled
    EXPECT_EQ(result.pixelColor(10, 190), ImageTestFiles::fillColor); // untouched
    EXPECT_EQ(result.pixelColor(5, 5), ImageTestFiles::markerColor);
}

TEST_F(SmartEraseServiceTest, CancelledBeforeTheModelWritesNothing)
{
    CancellationToken cancel;
    // Cancelled before the run starts, with a photo and mask that would otherwise succeed. The
    // outcome reports this by its own flag, not as an error.
    cancel.cancel();
    const auto outcome = run(painted(), photo, cancel);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(outputs().isEmpty());
}

TEST_F(SmartEraseServiceTest, RunsStartedTogetherTakeTheModelOneAfterTheOther)
{
    useModel(QStringLiteral("test-overlap-probe"));
    std::optional<SmartEraseService::Outcome> a, b;
    // Two separate services share one manager, and the second render starts without waiting for
    // the first. Two runs with a widest overlap of 1 mean that they took turns.
    service().render(photo, painted(), false, {}, [&](const SmartEraseService::Outcome& o) { a = o; });
    service().render(photo, painted(), false, {}, [&](const SmartEraseService::Outcome& o) { b = o; });
    ASSERT_TRUE(RealWait::until([&] { return a && b; }));
    EXPECT_FALSE(a->error);
    EXPECT_FALSE(b->error);
    EXPECT_NE(a->output, b->output);
    EXPECT_EQ(OverlapProbe::runs.load(), 2);
    EXPECT_EQ(OverlapProbe::widest.load(), 1);
}

TEST_F(SmartEraseServiceTest, NoModelMeansUnavailableAndNoFile)
{
    // Neither a shipped path nor a download address is set, so the manager has no source for a
    // model.
    SmartEraseModelManager::Configuration nothing;
    nothing.modelsDirectory = dir.filePath(QStringLiteral("models"));
    manager = std::make_shared<SmartEraseModelManager>(nothing);
    EXPECT_EQ(errorOf<SmartEraseError>(run(painted(), photo)),
              SmartEraseError(SmartEraseError::Case::modelUnavailable));
    EXPECT_TRUE(outputs().isEmpty());
}

TEST_F(SmartEraseServiceTest, RotatedPhotoIsPaintedWhereItIsShown)
{
    // Stored with the marker top left, shown turned a quarter to the right: marker top right.
    const QString rotated = dir.filePath(QStringLiteral("rotated.jpg"));
    ASSERT_TRUE(ImageTestFiles::writeOrientedJpeg(rotated, ImageTestFiles::markedImage(60, 40), 6));
    SmartEraseMask mask;
    mask.commit({{{0.9, 0.05}}, 0.05, false});
    // Orientation 6 shows the stored 60 × 40 picture as 40 × 60, so the dot lands at 0.9 × 40 = 36
    // and 0.05 × 60 = 3, on the marker. On the stored layout the same point would be (54, 2).
    // prepare is static, so no model is involved.
    const SmartEraseService::Prepared prepared = SmartEraseService::prepare(rotated, mask);
    ASSERT_EQ(prepared.picture.size(), QSize(40, 60));
    ASSERT_EQ(prepared.raster.size(), QSize(40, 60));
    EXPECT_TRUE(ImageTestFiles::isMarker(prepared.picture.pixel(36, 3)));
    EXPECT_EQ(qGray(prepared.raster.pixel(36, 3)), 255);
}
