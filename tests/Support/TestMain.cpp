#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/RemovalGuard.h"
#include "Features/Organization/SystemTweaks/SystemTweaksService.h"
#include "Support/TestEnvironment.h"

#include <QApplication>
#include <QThreadPool>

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
    // Tests run as root in CI: junk removal is confined to the temporary home.
    RemovalGuard::setAllowedRoots({TestEnvironment::home()});
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    SharedImageProcessingContext::installImageAllocationLimit();
    QApplication::setOrganizationName(QStringLiteral("Tolvane"));
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetSharedState);
    const int result = RUN_ALL_TESTS();
    // Background work (thumbnails, decoding, scans) ends before statics are torn down.
    QThreadPool::globalInstance()->waitForDone();
    SystemTweaksService::finishSharedWork();
    return result;
}
