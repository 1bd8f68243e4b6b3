#pragma once

#include "Core/Services/JunkFixtureHome.h"
#include "Support/TestEnvironment.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class HistoryContainer;
class SystemMonitorService;

// The machine the screens see when a test opens them all: a history with a few results (one
// of them named `userFileName`), a photo library, a monitor probe with processes, and a home
// folder with some junk. Everything is put back when it goes.
class ScreenFixtureWorld {
public:
    explicit ScreenFixtureWorld(const QString& userFileName);
    ~ScreenFixtureWorld();
    ScreenFixtureWorld(const ScreenFixtureWorld&) = delete;
    ScreenFixtureWorld& operator=(const ScreenFixtureWorld&) = delete;

private:
    QTemporaryDir m_dir{TestEnvironment::home() + QStringLiteral("/screens-XXXXXX")};
    QString m_output;
    QStringList m_files;
    std::unique_ptr<HistoryContainer> m_history;
    std::unique_ptr<SystemMonitorService> m_monitor;
    JunkFixtureHome m_junk;
};
