#include "Core/Services/ClassicalSubjectMaskModel.h"

#include "Support/HeldBackCutouts.h"
#include "Support/RealSubjectComposites.h"
#include "Support/SubjectScenes.h"

#include <QDebug>

#include <gtest/gtest.h>

namespace {

// One table: every subject found and kept (two separate ones, one cut by the edge), flat scenes refused.
TEST(ClassicalSubjectMaskModelTest, FindsEverySubjectAndRefusesFlatScenes)
{
    const ClassicalSubjectMaskModel model;
    for (const SubjectScene& scene : subjectScenes()) {
        SCOPED_TRACE(scene.name.toStdString());
        const std::optional<QImage> mask = model.subjectMask(scene.picture);
        if (!scene.hasSubject) {
            EXPECT_FALSE(mask);
            continue;
        }
        ASSERT_TRUE(mask);
        ASSERT_EQ(mask->size(), scene.picture.size());
        ASSERT_EQ(mask->format(), QImage::Format_Grayscale8);
        EXPECT_GE(maskIoU(*mask, scene.truth), 0.85);
        // Clean 0 and 255 away from the edge, a soft band along it.
        int clear = 0, solid = 0, soft = 0;
        for (int y = 0; y < mask->height(); ++y)
            for (int x = 0; x < mask->width(); ++x) {
                const uchar v = mask->constScanLine(y)[x];
                (v == 0 ? clear : v == 255 ? solid : soft)++;
            }
        EXPECT_GT(clear, 0);
        EXPECT_GT(solid, 0);
        EXPECT_GT(soft, 0);
    }
}

// Real subjects with exact alpha over real photos, one row each: a cut-out the model writes is
// close to the truth; one it cannot be sure of is refused (no subject), never written wrong.
TEST(ClassicalSubjectMaskModelTest, RealCompositesAreCutOutWellOrRefused)
{
    const QList<SubjectScene> scenes = RealSubjectComposites::scenes();
    ASSERT_EQ(scenes.size(), 12) << "the packages with the subjects and photos are missing";
    const ClassicalSubjectMaskModel model;
    int refused = 0;
    for (const SubjectScene& scene : scenes) {
        SCOPED_TRACE(scene.name.toStdString());
        const std::optional<QImage> mask = model.subjectMask(scene.picture);
        if (!mask) {
            ++refused;
            qInfo().noquote() << scene.name << "refused";
            continue;
        }
        const double iou = maskIoU(*mask, scene.truth);
        qInfo().noquote() << scene.name << "IoU" << iou;
        EXPECT_GE(iou, 0.85);
    }
    // Refusing everything would pass the rows above: at least two thirds must still be cut out.
    EXPECT_LE(refused * 3, int(scenes.size())) << refused << " of " << scenes.size() << " refused";
}

// A fixed sample of the wide held-back set (bench/HeldBackCutoutBench.cpp prints the whole table):
// its first scenes, real subjects over packaged photographs the model's limits were not fitted on,
// and the first photographs bare. Every cut-out written is right; no more than half the subjects
// are refused; nothing is invented on a bare photograph.
TEST(ClassicalSubjectMaskModelTest, HeldBackSampleIsCutOutRightOrRefused)
{
    const ClassicalSubjectMaskModel model;
    struct Row {
        int index;
        bool withSubject;
    };
    const Row rows[] = {{0, true}, {1, true}, {2, true}, {3, true}, {4, true}, {5, true}, {0, false}, {1, false}};
    int subjects = 0;
    int refused = 0;
    for (const Row& row : rows) {
        const SubjectScene scene = HeldBackCutouts::scene(HeldBackCutouts::Half::heldBack, row.index, row.withSubject);
        ASSERT_FALSE(scene.picture.isNull()) << "the packages with the subjects and photos are missing";
        SCOPED_TRACE(scene.name.toStdString());
        const std::optional<QImage> mask = model.subjectMask(scene.picture);
        if (!row.withSubject) {
            EXPECT_FALSE(mask) << "a cut-out invented on a bare photograph";
            continue;
        }
        ++subjects;
        if (!mask) {
            ++refused;
            continue;
        }
        EXPECT_GE(maskIoU(*mask, scene.truth), 0.85);
    }
    EXPECT_LE(refused * 2, subjects) << refused << " of " << subjects << " refused";
}

// The same photo gives the same mask the second time, after the first run went through the
// thread's random generator (the cut-out's clustering draws from it): a run must not be sure one
// time and wrong the next.
TEST(ClassicalSubjectMaskModelTest, SamePhotoGivesTheSameMaskEveryRun)
{
    const QList<SubjectScene> scenes = RealSubjectComposites::scenes();
    ASSERT_EQ(scenes.size(), 12);
    const SubjectScene& scene = scenes[9]; // the snake in the living room, sensitive to the start
    const ClassicalSubjectMaskModel model;
    const std::optional<QImage> first = model.subjectMask(scene.picture);
    const std::optional<QImage> second = model.subjectMask(scene.picture);
    ASSERT_EQ(first.has_value(), second.has_value());
    if (first) {
        EXPECT_EQ(*first, *second);
    }
}

TEST(ClassicalSubjectMaskModelTest, PicturesTooSmallForASubjectHaveNone)
{
    const ClassicalSubjectMaskModel model;
    for (const QSize size : {QSize(1, 1), QSize(1, 8000), QSize(8000, 3)}) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::red);
        EXPECT_FALSE(model.subjectMask(picture)) << size.width() << "x" << size.height();
    }
    EXPECT_FALSE(model.subjectMask(QImage()));
}

} // namespace
