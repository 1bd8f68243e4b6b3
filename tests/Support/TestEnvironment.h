#pragma once

#include <QString>

// Every test process runs in its own home folder (HOME and the XDG folders point into a
// fresh temporary folder), so no test can touch the real home, settings or history.
namespace TestEnvironment {
// Called once by the test main before Qt starts.
void isolateHome();
// The isolated home folder of this process.
QString home();
// Resets the process-wide settings, tables and information sources between tests.
void resetSharedState();
// Chooses the interface language ("en", "zh-Hans", "zh-Hant") for the rest of the test.
void useLanguage(const QString& code);
} // namespace TestEnvironment
