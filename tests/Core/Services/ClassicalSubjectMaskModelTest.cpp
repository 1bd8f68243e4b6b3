#include "Core/Services/ClassicalSubjectMaskModel.h"

#include "Support/SubjectScenes.h"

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
