#pragma once

#include "Core/Models/JunkLocationRule.h"
#include "Core/Models/JunkScanResult.h"
#include "Core/Services/JunkEnvironment.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The reading half of the junk cleaner: the home pipeline over a location table and the free
// walk through a picked folder. Reads only; links are never followed and other file systems
// are not entered. Runs on the caller's thread; one scanner serves one scan.
class JunkScanner {
public:
    using Progress = std::function<void(double fraction, const QString& status)>;
    using CancelCheck = std::function<bool()>;

    // Sizes below which a whole folder or a build folder is not worth listing.
    static constexpr qint64 minimumBundleSize = 1024;
    static constexpr qint64 minimumBuildFolderSize = 102401;
    // Newer files are listed but not preselected.
    static constexpr qint64 recentAgeMSecs = 24LL * 60 * 60 * 1000;

    JunkScanner(JunkEnvironment environment, QList<JunkScanStep> steps, CancelCheck isCanceled = {},
                Progress onProgress = {}, QDateTime now = QDateTime::currentDateTimeUtc());

    // None when cancelled.
    std::optional<JunkScanResult> scanFullSystem();
    std::optional<JunkScanResult> scanCustomFolder(const QString& targetPath);

    QList<JunkItem> scanDirectoryForSubdirBundles(const QString& folder, JunkCategoryType category,
                                                  JunkSafetyLevel level, const QStringList& excludedNames) const;
    QList<JunkItem> scanWholeFolder(const QString& folder, JunkCategoryType category, JunkSafetyLevel level) const;
    QList<JunkItem> scanFilesWithExtensions(const QString& folder, const QStringList& extensions,
                                            JunkCategoryType category, JunkSafetyLevel level, bool recursive) const;
    QList<JunkItem> scanTrashFolder(const QString& folder, JunkCategoryType category, JunkSafetyLevel level) const;

    static QString formatAppFriendlyName(const QString& name);

private:
    QList<JunkItem> scanRule(const JunkLocationRule& rule, JunkCategoryType category) const;
    bool isProtected(const QString& entryPath) const;
    bool canceled() const { return m_isCanceled && m_isCanceled(); }
    void report(double fraction, const QString& status) const;

    JunkEnvironment m_environment;
    QList<JunkScanStep> m_steps;
    CancelCheck m_isCanceled;
    Progress m_onProgress;
    qint64 m_recentSinceMSecs = 0;
    // Our own folders and the roots of other rows: an entry holding one is left alone.
    QStringList m_protectedPaths;
};
