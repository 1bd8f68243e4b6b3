#include "Core/Services/ImageFileRenderer.h"
#include "Support/TestEnvironment.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
// Every test starts from default settings, the built-in tables and English as the
// system's preferred language.
class ResetSharedState : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { TestEnvironment::resetSharedState(); }
};
} // namespace

int main(int argc, char** argv)
{
    TestEnvironment::isolateHome();
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    SharedImageProcessingContext::installImageAllocationLimit();
    QApplication::setOrganizationName(QStringLiteral("Tolvane"));
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetSharedState);
    return RUN_ALL_TESTS();
}
