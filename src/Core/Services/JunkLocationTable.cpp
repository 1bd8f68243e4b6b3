/*
 * Maps each kind of junk to the folders to look in and the way to scan them, as plain rows that
 * hold no resolved user paths. The two step functions build a fresh list for one system layout,
 * and resolve turns a single row into a folder path with the values in JunkEnvironment. Nothing
 * here reads the disk, so a row may name a folder that does not exist. The scanner takes the steps
 * in list order and the first to find an entry keeps it, so moving a step can change the category
 * an entry is shown under.
 */
#include "Core/Services/JunkLocationTable.h"

#include "Core/Localization/AppLocalization.h"

#include <QDir>

using Base = JunkLocationRule::Base;
using Scanner = JunkLocationRule::Scanner;

// Row order settles overlaps: with cacheHome at ~/.cache, a subfolder listed by the first step
// also covers the logs inside it, and the second step adds just the logs not covered that way.
QList<JunkScanStep> JunkLocationTable::linuxSteps()
{
    // Suffixes are written without the dot, because the scanner compares them with the text after
    // the last dot of a file name.
    const QStringList logs{QStringLiteral("log"), QStringLiteral("crash"), QStringLiteral("diag"),
                           QStringLiteral("trace")};
    const QStringList installers{QStringLiteral("iso"),      QStringLiteral("deb"), QStringLiteral("rpm"),
                                 QStringLiteral("appimage"), QStringLiteral("dmg"), QStringLiteral("pkg")};
    // These share the downloads folder with the installers; the two lists have no suffix in
    // common, so one file cannot match both rows.
    const QStringList partial{QStringLiteral("crdownload"), QStringLiteral("download"), QStringLiteral("part")};
    // Each fraction is reported when its step starts, so the values must rise down the list or the
    // progress would jump back. A rule gives base, path below it, scanner, suffixes and excluded
    // names in that order.
    return {
        {JunkCategoryType::appCaches,
         0.10,
         L10N_KEY("junk.scanning.caches"),
         {{Base::cacheHome, {}, Scanner::subfolders, {}, {}}}},
        {JunkCategoryType::logsAndDiagnostics,
         0.30,
         L10N_KEY("junk.scanning.logs"),
         {{Base::stateHome, {}, Scanner::extensionsRecursive, logs, {}},
          {Base::home, QStringLiteral(".cache"), Scanner::extensionsRecursive, logs, {}}}},
        {JunkCategoryType::trashBin,
         0.50,
         L10N_KEY("junk.scanning.trash"),
         {{Base::dataHome, QStringLiteral("Trash/files"), Scanner::trash, {}, {}}}},
        {JunkCategoryType::leftoverInstallers,
         0.70,
         L10N_KEY("junk.scanning.installers"),
         {{Base::downloads, {}, Scanner::extensionsTopLevel, installers, {}}}},
        {JunkCategoryType::developerCaches,
         0.85,
         L10N_KEY("junk.scanning.developer"),
         {{Base::home, QStringLiteral(".gradle/caches"), Scanner::subfolders, {}, {}},
          {Base::home, QStringLiteral(".m2/repository"), Scanner::subfolders, {}, {}},
          {Base::home, QStringLiteral(".npm/_cacache"), Scanner::wholeFolder, {}, {}},
          {Base::home, QStringLiteral(".cargo/registry/cache"), Scanner::subfolders, {}, {}},
          {Base::goBuildCache, {}, Scanner::wholeFolder, {}, {}}}},
        {JunkCategoryType::systemClutter,
         0.95,
         L10N_KEY("junk.scanning.clutter"),
         {{Base::downloads, {}, Scanner::extensionsTopLevel, partial, {}}}},
    };
}

// Needs just the home folder from the environment, since its rows use the home and absolute bases
// alone.
QList<JunkScanStep> JunkLocationTable::macSteps()
{
    const QStringList userLogs{QStringLiteral("log"), QStringLiteral("crash"), QStringLiteral("diag"),
                               QStringLiteral("ips"), QStringLiteral("trace")};
    // Leaves out trace, so a .trace file is picked up by the row for the user's logs but not by
    // the one for /Library/Logs.
    const QStringList systemLogs{QStringLiteral("log"), QStringLiteral("crash"), QStringLiteral("diag"),
                                 QStringLiteral("ips")};
    // Categories and fractions match the Linux steps one for one. An excluded name, as in the
    // DerivedData row, is passed over while its sibling folders are still listed.
    return {
        {JunkCategoryType::appCaches,
         0.10,
         L10N_KEY("junk.scanning.caches"),
         {{Base::home, QStringLiteral("Library/Caches"), Scanner::subfolders, {}, {}},
          {Base::absolute, QStringLiteral("/Library/Caches"), Scanner::subfolders, {}, {}}}},
        {JunkCategoryType::logsAndDiagnostics,
         0.30,
         L10N_KEY("junk.scanning.logs"),
         {{Base::home, QStringLiteral("Library/Logs"), Scanner::extensionsRecursive, userLogs, {}},
          {Base::absolute, QStringLiteral("/Library/Logs"), Scanner::extensionsRecursive, systemLogs, {}}}},
        {JunkCategoryType::trashBin,
         0.50,
         L10N_KEY("junk.scanning.trash"),
         {{Base::home, QStringLiteral(".Trash"), Scanner::trash, {}, {}}}},
        {JunkCategoryType::leftoverInstallers,
         0.70,
         L10N_KEY("junk.scanning.installers"),
         {{Base::home,
           QStringLiteral("Downloads"),
           Scanner::extensionsTopLevel,
           {QStringLiteral("dmg"), QStringLiteral("pkg"), QStringLiteral("iso")},
           {}}}},
        {JunkCategoryType::developerCaches,
         0.85,
         L10N_KEY("junk.scanning.developer"),
         {{Base::home,
           QStringLiteral("Library/Developer/Xcode/DerivedData"),
           Scanner::subfolders,
           {},
           {QStringLiteral("CompilationCache.noindex")}},
          {Base::home, QStringLiteral("Library/Developer/CoreSimulator/Caches"), Scanner::subfolders, {}, {}},
          {Base::home, QStringLiteral("Library/Developer/Xcode/iOS DeviceSupport"), Scanner::subfolders, {}, {}},
          {Base::home, QStringLiteral("Library/Developer/Xcode/Archives"), Scanner::subfolders, {}, {}}}},
        {JunkCategoryType::systemClutter,
         0.95,
         L10N_KEY("junk.scanning.clutter"),
         {{Base::home,
           QStringLiteral("Downloads"),
           Scanner::extensionsTopLevel,
           {QStringLiteral("crdownload"), QStringLiteral("download"), QStringLiteral("part")},
           {}}}},
    };
}

// Picks the base folder, then appends the relative path: home "/home/u" with ".m2/repository"
// gives "/home/u/.m2/repository". Whether that folder exists is left to the scan.
QString JunkLocationTable::resolve(const JunkLocationRule& rule, const JunkEnvironment& env)
{
    QString base;
    switch (rule.base) {
    case Base::home:
        base = env.home;
        break;
    case Base::cacheHome:
        base = env.cacheHome;
        break;
    case Base::stateHome:
        base = env.stateHome;
        break;
    case Base::dataHome:
        base = env.dataHome;
        break;
    case Base::downloads:
        base = env.downloads;
        break;
    case Base::goBuildCache:
        base = env.goBuildCache;
        break;
    case Base::absolute:
        // An absolute rule carries its whole path itself, so it returns before the check for an
        // unset base.
        return QDir::cleanPath(rule.relativePath);
    }
    // Without this stop, an unset base with ".cache" would become "/.cache", a folder at the root
    // of the disk.
    if (base.isEmpty())
        return {};
    return QDir::cleanPath(rule.relativePath.isEmpty() ? base : base + QLatin1Char('/') + rule.relativePath);
}
