/*
 * Collects what starts with the session from three sources: the user's autostart folder, the
 * system autostart folders and the user manager's unit files. A scan reads them in turn, joins the
 * lists and sorts them, while a reread runs only the source for the item's type and picks the
 * matching entry. Both autostart sources fill an item through one helper, then settle its on state
 * and record which user file was seen. Nothing is cached between calls, so a reread reflects the
 * disk at that moment. Without an answer from the manager, the autostart entries are still listed
 * and the units are marked unavailable.
 */
#include "Features/Organization/StartupItems/StartupItemScanner.h"

#include "Core/Localization/AppLocalization.h"
#include "Platform/Desktop/DesktopEntry.h"
#include "Platform/Desktop/SystemdUserManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

namespace {
const QString desktopSuffix = QStringLiteral(".desktop");
const QString disabledSuffix = QStringLiteral(".disabled");
// Upper bound for one unit file, 262144 bytes; a key that lies beyond it is not seen.
constexpr qint64 maxUnitFileBytes = 256 * 1024;

// Accepts "a.desktop", and "a.desktop.disabled" only when `withDisabled`; a plain "a.disabled" is
// left out. QDir::System is in the filter because Qt counts broken links as system entries. A
// missing folder gives an empty list.
QStringList startupEntryNames(const QString& folder, bool withDisabled)
{
    QStringList names;
    const QStringList all = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : all) {
        if (name.endsWith(desktopSuffix) || (withDisabled && name.endsWith(desktopSuffix + disabledSuffix)))
            names.append(name);
    }
    return names;
}

// Session components restart with the session whatever one user's autostart says.
bool isSessionComponent(const DesktopEntry& entry)
{
    return entry.hasKey(QStringLiteral("X-GNOME-Autostart-Phase"))
           || entry.isTrue(QStringLiteral("X-GNOME-AutoRestart"))
           || entry.hasKey(QStringLiteral("X-KDE-autostart-phase"));
}

// The second test is for an explicit false, so an entry that lacks that key is not taken as
// switched off.
bool isEntrySwitchedOn(const DesktopEntry& entry)
{
    return !entry.isTrue(QStringLiteral("Hidden")) && !entry.isFalse(QStringLiteral("X-GNOME-Autostart-enabled"));
}

// Here `id` becomes the label, while `path` becomes both item.id and filePath. The entry need not
// have been read from `path`: a system item may pass the user's replacement. The identities are
// left for the caller to record.
StartupItem startupItemFromEntry(const DesktopEntry& entry, const QString& id, const QString& path,
                                 StartupItemType type, const QStringList& desktops)
{
    StartupItem item;
    item.id = path;
    item.filePath = path;
    item.label = id;
    item.type = type;
    const QString program = entry.execProgram();
    // An empty program stays unset, so that "no program" has a single form for friendlyName and
    // the row.
    if (!program.isEmpty())
        item.programPath = program;
    // In the language the user chose for this program, as every other text of the screen.
    item.displayName = StartupItemNames::friendlyName(
        id, item.programPath, entry.localizedString(QStringLiteral("Name"), AppLocalization::selectedLocale()));
    item.isEnabled = isEntrySwitchedOn(entry);
    item.isProtected = isSessionComponent(entry);
    item.notForThisDesktop = !entry.isShownIn(desktops);
    return item;
}

struct StartupUnitText {
    QString description;
    QString execStart;
};

// The two keys a row shows, from a bounded read of the unit file.
StartupUnitText readStartupUnitText(const QString& path)
{
    StartupUnitText text;
    QFile file(path);
    // The isFile test comes before open because opening a named pipe for reading could block the
    // scan. It follows links, so a linked unit file is still read.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return text;
    const QByteArray data = file.read(maxUnitFileBytes);
    QString section;
    for (const QByteArray& rawLine : data.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            section = line;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Drops lines without "=" (-1) and with nothing before it (0). Only the first "=" splits,
        // so "ExecStart=/usr/bin/foo --mode=fast" keeps "/usr/bin/foo --mode=fast" as its value.
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // The first non-empty value in the right section wins; later ones do not replace it.
        if (section == QLatin1String("[Unit]") && key == QLatin1String("Description") && text.description.isEmpty())
            text.description = value;
        else if (section == QLatin1String("[Service]") && key == QLatin1String("ExecStart") && text.execStart.isEmpty())
            text.execStart = value;
    }
    return text;
}

// Prefixes that change how the manager runs the command, not which program it is.
QString startupUnitProgram(QString execStart)
{
    // "@-/usr/bin/foo --x" loses "@" and "-", leaving "/usr/bin/foo --x" for the first-word step.
    // The empty test must come first, since front() needs at least one character.
    while (!execStart.isEmpty() && QStringLiteral("@-:+!").contains(execStart.front()))
        execStart.remove(0, 1);
    return DesktopEntry::firstWord(execStart);
}

// Enabled by this user: a link in one of the user's own .wants or .requires folders.
bool isEnabledByUser(const QString& userUnits, const QString& unitName)
{
    const QDir units(userUnits);
    const QStringList folders =
        units.entryList({QStringLiteral("*.wants"), QStringLiteral("*.requires")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& folder : folders) {
        QFileInfo link(units.filePath(folder + QLatin1Char('/') + unitName));
        // exists() follows the link and is false when its target is gone; isSymLink() still counts
        // such a link as enabled.
        if (link.exists() || link.isSymLink())
            return true;
    }
    return false;
}

// What lies at `path` itself (a link as the link); unrecorded when nothing does.
ScannedFileIdentity scannedIdentity(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // lstat keeps a link from being followed, which matches how the switcher later looks at the
    // entry before it acts.
    if (::lstat(native.constData(), &info) != 0)
        return {};
    return ScannedFileIdentity::fromStat(native, info);
}

// True only for a direct child: with folder "/u/user", "/u/user/a.service" is inside but
// "/u/user/x.wants/a.service" is not. The comparison is of cleaned path text, and links are not
// resolved.
bool isInsideFolder(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString parent = QDir::cleanPath(QFileInfo(path).absolutePath());
    return parent == QDir::cleanPath(folder);
}
} // namespace

StartupItemRoots StartupItemRoots::fromEnvironment(const QString& home)
{
    StartupItemRoots roots;
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG base directory rules make relative paths invalid, so one is treated like an unset
    // variable.
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = home + QStringLiteral("/.config");
    roots.userAutostart = configHome + QStringLiteral("/autostart");
    roots.userUnits = configHome + QStringLiteral("/systemd/user");
    QStringList dirs = qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    dirs.removeIf([](const QString& dir) { return QDir::isRelativePath(dir); });
    // Checked after the relative paths are removed, so a variable holding nothing else also falls
    // back to the default. The order of the folders is kept, because the system scan lets the
    // first one win.
    if (dirs.isEmpty())
        dirs = {QStringLiteral("/etc/xdg")};
    for (const QString& dir : dirs)
        roots.systemAutostart.append(dir + QStringLiteral("/autostart"));
    roots.currentDesktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    roots.home = home;
    return roots;
}

// The manager is borrowed, not owned: it must outlive the scanner. Null is accepted and makes
// scanUnits report the units as unavailable.
StartupItemScanner::StartupItemScanner(StartupItemRoots roots, SystemdUserManager* manager)
    : m_roots(std::move(roots)), m_manager(manager)
{
}

StartupScanResult StartupItemScanner::scan() const
{
    StartupScanResult result;
    result.items = scanUserEntries();
    result.items += scanSystemEntries();
    const auto units = scanUnits();
    // An empty list means there are no units to show; only nullopt means they could not be listed.
    if (units)
        result.items += *units;
    else
        result.unitsUnavailable = true;
    sortStartupItems(result.items);
    return result;
}

std::optional<StartupItem> StartupItemScanner::reread(const StartupItem& item) const
{
    QList<StartupItem> candidates;
    switch (item.type) {
    case StartupItemType::userAgent:
        candidates = scanUserEntries();
        break;
    case StartupItemType::systemAgent:
        candidates = scanSystemEntries();
        break;
    case StartupItemType::systemDaemon:
        // Units that cannot be listed count as no candidates, so the caller gets nullopt, just as
        // for an item that is gone.
        candidates = scanUnits().value_or(QList<StartupItem>());
        break;
    }
    // A user entry and its renamed-off twin share a label; the same file comes first.
    for (const StartupItem& candidate : candidates)
        if (candidate.filePath == item.filePath)
            return candidate;
    // Finds an entry again after a switch renamed it: "a.desktop" now lies at
    // "a.desktop.disabled", so the path differs but the label is still "a.desktop".
    for (const StartupItem& candidate : candidates)
        if (candidate.label == item.label)
            return candidate;
    return std::nullopt;
}

QList<StartupItem> StartupItemScanner::scanUserEntries() const
{
    // A user entry named like a system entry is that entry's override, not an item.
    QSet<QString> systemIds;
    for (const QString& folder : m_roots.systemAutostart)
        for (const QString& name : startupEntryNames(folder, false))
            systemIds.insert(name);
    QList<StartupItem> items;
    const QDir folder(m_roots.userAutostart);
    for (const QString& name : startupEntryNames(m_roots.userAutostart, true)) {
        const bool renamedOff = name.endsWith(disabledSuffix);
        const QString id = renamedOff ? name.chopped(disabledSuffix.size()) : name;
        // Only the exact name overrides a system entry. "a.desktop.disabled" does not, so it
        // remains a user item even when the system has an "a.desktop".
        if (!renamedOff && systemIds.contains(id))
            continue;
        const QString path = folder.filePath(name);
        const auto entry = DesktopEntry::read(path);
        if (!entry)
            continue;
        StartupItem item = startupItemFromEntry(*entry, id, path, StartupItemType::userAgent, m_roots.currentDesktops);
        // The name and the keys must both say on: a file renamed back to ".desktop" stays off
        // while it holds Hidden=true.
        item.isEnabled = item.isEnabled && !renamedOff;
        item.identity = scannedIdentity(path);
        items.append(item);
    }
    return items;
}

QList<StartupItem> StartupItemScanner::scanSystemEntries() const
{
    QList<StartupItem> items;
    QSet<QString> seen;
    for (const QString& folderPath : m_roots.systemAutostart) {
        const QDir folder(folderPath);
        for (const QString& id : startupEntryNames(folderPath, false)) {
            if (seen.contains(id))
                continue;
            const QString path = folder.filePath(id);
            const auto entry = DesktopEntry::read(path);
            if (!entry)
                continue;
            // Marked as seen only after a successful read, so an unreadable entry in one folder
            // does not hide a readable one of the same name in a later folder.
            seen.insert(id);
            const QString overridePath = QDir(m_roots.userAutostart).filePath(id);
            const auto userEntry = DesktopEntry::read(overridePath);
            // A user file with a command of its own replaces the whole entry; one without only
            // switches the system's entry off (Hidden, X-GNOME-Autostart-enabled).
            const bool replaces = userEntry && userEntry->hasKey(QStringLiteral("Exec"));
            // The path stays that of the system file even when the user's entry supplies the
            // content, so the item's id does not depend on the override.
            StartupItem item = startupItemFromEntry(replaces ? *userEntry : *entry, id, path,
                                                    StartupItemType::systemAgent, m_roots.currentDesktops);
            // The override can only take away: Hidden=true in it turns an enabled entry off, but
            // it cannot turn on an entry the system file itself switches off. A replacing entry
            // skips this, as its own keys were already used.
            if (userEntry && !replaces)
                item.isEnabled = item.isEnabled && isEntrySwitchedOn(*userEntry);
            item.overridePath = overridePath;
            item.overrideIdentity = scannedIdentity(overridePath);
            items.append(item);
        }
    }
    return items;
}

std::optional<QList<StartupItem>> StartupItemScanner::scanUnits() const
{
    if (!m_manager)
        return std::nullopt;
    // Only these two states are requested, so units in other states, such as static or masked, do
    // not become items.
    const auto files = m_manager->listUnitFiles({QStringLiteral("enabled"), QStringLiteral("disabled")},
                                                {QStringLiteral("*.service")});
    if (!files)
        return std::nullopt;
    QList<StartupItem> items;
    for (const SystemdUserManager::UnitFile& file : *files) {
        const bool enabled = file.state == QLatin1String("enabled");
        const bool userFile = isInsideFolder(file.path, m_roots.userUnits);
        // A disabled unit is listed only when its file lies directly in the user's unit folder; an
        // enabled one is listed wherever it lies.
        if (!enabled && !userFile)
            continue;
        StartupItem item;
        item.label = QFileInfo(file.path).fileName();
        item.id = file.path;
        item.filePath = file.path;
        item.type = StartupItemType::systemDaemon;
        item.isEnabled = enabled;
        // Enabled without a link of the user's own means it was enabled elsewhere, so the switcher
        // refuses it. A disabled unit is never protected.
        item.isProtected = enabled && !isEnabledByUser(m_roots.userUnits, item.label);
        const StartupUnitText text = readStartupUnitText(file.path);
        const QString program = startupUnitProgram(text.execStart);
        if (!program.isEmpty())
            item.programPath = program;
        item.displayName = StartupItemNames::friendlyName(item.label, item.programPath, text.description);
        items.append(item);
    }
    return items;
}
