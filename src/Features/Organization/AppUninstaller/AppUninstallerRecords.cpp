/*
 * Gives the uninstaller's records their behaviour: the texts and symbols of each leftover type,
 * the snapshot of a scanned path, and the sizes of an application. All lookups by type go through
 * one table, so title, symbol and raw value cannot drift apart. AppScannedEntry::of reads the file
 * system once and stores what it saw, for a later comparison with a fresh snapshot.
 */
#include "Features/Organization/AppUninstaller/AppUninstallerRecords.h"

#include "Core/Localization/AppLocalization.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <array>

namespace {
struct ResidualTypeRow {
    AppResidualType type;
    const char* rawValue; // UTF-8
    const char* titleKey;
    const char* systemImage;
};

// The row order is also the order of allCases(). A new type needs its own row and a higher count
// in the array type, or the lookup below falls back to the first row for it.
const std::array<ResidualTypeRow, 7>& residualTypeRows()
{
    static const std::array<ResidualTypeRow, 7> rows{{
        {AppResidualType::mainApp, "应用主程序", "app-uninstaller.residual-main-app", "app.badge.fill"},
        {AppResidualType::applicationSupport, "支持库与本地数据", "app-uninstaller.residual-app-support",
         "folder.badge.gearshape"},
        {AppResidualType::caches, "缓存与临时数据库", "app-uninstaller.residual-caches",
         "arrow.triangle.2.circlepath.circle.fill"},
        {AppResidualType::preferences, "偏好设置与注册表", "app-uninstaller.residual-preferences", "gearshape.2.fill"},
        {AppResidualType::savedState, "窗口恢复状态", "app-uninstaller.residual-saved-state", "macwindow.badge.plus"},
        {AppResidualType::container, "沙盒隔离容器", "app-uninstaller.residual-container", "shippingbox.fill"},
        {AppResidualType::logs, "诊断与运行日志", "app-uninstaller.residual-logs", "doc.text.magnifyingglass"},
    }};
    return rows;
}

const ResidualTypeRow& residualTypeRow(AppResidualType type)
{
    for (const ResidualTypeRow& row : residualTypeRows())
        if (row.type == type)
            return row;
    // Reached only for a value without a row, which then gets the texts of the main application.
    return residualTypeRows().front();
}
} // namespace

QList<AppResidualType> AppResidualTypes::allCases()
{
    QList<AppResidualType> cases;
    for (const ResidualTypeRow& row : residualTypeRows())
        cases.append(row.type);
    return cases;
}

QString AppResidualTypes::rawValue(AppResidualType type)
{
    return QString::fromUtf8(residualTypeRow(type).rawValue);
}

// Unlike the lookups by type, an unknown text gives nothing here instead of the first row.
std::optional<AppResidualType> AppResidualTypes::fromRawValue(const QString& rawValue)
{
    for (const ResidualTypeRow& row : residualTypeRows())
        if (QString::fromUtf8(row.rawValue) == rawValue)
            return row.type;
    return std::nullopt;
}

QString AppResidualTypes::titleKey(AppResidualType type)
{
    return QString::fromLatin1(residualTypeRow(type).titleKey);
}

QString AppResidualTypes::localizedTitle(AppResidualType type)
{
    return AppLocalization::string(titleKey(type));
}

QString AppResidualTypes::systemImage(AppResidualType type)
{
    return QString::fromLatin1(residualTypeRow(type).systemImage);
}

std::optional<AppScannedEntry> AppScannedEntry::of(const QString& path, const QString& scanRoot)
{
    struct stat info {};
    // lstat does not follow a link, so a link at `path` is recorded as a link and not as its
    // target.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    AppScannedEntry entry;
    entry.scanRoot = QDir::cleanPath(scanRoot);
    entry.entryType = S_ISREG(info.st_mode)   ? JunkItem::EntryType::regularFile
                      : S_ISDIR(info.st_mode) ? JunkItem::EntryType::directory
                      : S_ISLNK(info.st_mode) ? JunkItem::EntryType::symlink
                                              : JunkItem::EntryType::other;
    entry.identity = ScannedFileIdentity::fromStat(QFile::encodeName(QDir::cleanPath(path)), info);
    const QByteArray root = QFile::encodeName(entry.scanRoot);
    struct stat rootInfo {};
    // stat does follow links, so the root may be a link to a folder. A root that is missing or is
    // no folder voids the whole entry, as an entry without a known root could not be checked
    // later.
    if (::stat(root.constData(), &rootInfo) != 0 || !S_ISDIR(rootInfo.st_mode))
        return std::nullopt;
    entry.scanRootIdentity = ScannedFileIdentity::fromStat(root, rootInfo);
    return entry;
}

// `entry` and `sharedWith` keep their defaults here and have to be set separately.
AppResidualItem::AppResidualItem(const QString& path, const QString& name, qint64 size, AppResidualType type,
                                 bool isSelected)
    : id(path), path(path), name(name), size(size), type(type), isSelected(isSelected)
{
}

// An empty file name is derived from the path: "/a/org.demo.App.desktop" gives "org.demo.App", as
// only the last extension is cut. Fields that are not parameters, such as `source` and
// `programFolder`, keep their defaults.
InstalledAppItem::InstalledAppItem(const QString& name, const QString& bundleFileName, const QString& version,
                                   const std::optional<QString>& bundleId, const QString& appPath,
                                   const std::optional<QString>& iconPath, const QStringList& aliases, qint64 mainSize,
                                   const QList<AppResidualItem>& residuals, bool isSystemApp)
    : id(appPath), name(name),
      bundleFileName(bundleFileName.isEmpty() ? QFileInfo(appPath).completeBaseName() : bundleFileName),
      version(version), bundleId(bundleId), appPath(appPath), iconPath(iconPath), aliases(aliases), mainSize(mainSize),
      residuals(residuals), isSystemApp(isSystemApp)
{
}

// Counts every leftover, ticked or not. The size of what the user has chosen comes from the screen
// model's confirmationBytes().
qint64 InstalledAppItem::residualSize() const
{
    qint64 sum = 0;
    for (const AppResidualItem& residual : residuals)
        sum += residual.size;
    return sum;
}

qint64 InstalledAppItem::totalSize() const
{
    return mainSize + residualSize();
}
