/*
 * Turns an application's names and id into places to look, and reports those that exist and have a
 * size. scanResiduals takes the folder and name pairs from candidates, skips repeated paths, sizes
 * each entry without following a link, and attaches the AppScannedEntry that a later removal works
 * from. Names go through isPlainComponent and isSharedName before they become part of a path,
 * which keeps each lookup to one entry directly inside its folder.
 */
#include "Features/Organization/AppUninstaller/AppLeftoverScanner.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <sys/stat.h>

#include <utility>

namespace {
// Folders and files of these names belong to the desktop or to many programs at once.
const QSet<QString>& leftoverSharedNames()
{
    // Entries have to be lower case, because isSharedName lowers the name before looking it up:
    // "Trash" is found as "trash", while an entry written "Trash" would never match.
    static const QSet<QString> names{
        QStringLiteral("applications"),
        QStringLiteral("icons"),
        QStringLiteral("fonts"),
        QStringLiteral("mime"),
        QStringLiteral("trash"),
        QStringLiteral("keyrings"),
        QStringLiteral("systemd"),
        QStringLiteral("autostart"),
        QStringLiteral("dconf"),
        QStringLiteral("gtk-2.0"),
        QStringLiteral("gtk-3.0"),
        QStringLiteral("gtk-4.0"),
        QStringLiteral("flatpak"),
        QStringLiteral("themes"),
        QStringLiteral("sounds"),
        QStringLiteral("menus"),
        QStringLiteral("desktop-directories"),
        QStringLiteral("thumbnails"),
        QStringLiteral("fontconfig"),
        QStringLiteral("environment.d"),
        QStringLiteral("dbus-1"),
        QStringLiteral("pulse"),
        QStringLiteral("pipewire"),
        QStringLiteral("wireplumber"),
        QStringLiteral("gvfs-metadata"),
        QStringLiteral("recently-used.xbel"),
        QStringLiteral("user-dirs.dirs"),
        QStringLiteral("user-dirs.locale"),
        QStringLiteral("mimeapps.list"),
        QStringLiteral("xdg-desktop-portal"),
        QStringLiteral("session"),
        QStringLiteral("sessions"),
        QStringLiteral("bin"),
        QStringLiteral("lib"),
        QStringLiteral("share"),
        QStringLiteral("state"),
        QStringLiteral("cache"),
        QStringLiteral("config"),
        QStringLiteral("data"),
        QStringLiteral("tmp"),
        QStringLiteral("tolvane"),
        QStringLiteral("gnome-shell"),
        QStringLiteral("kde"),
        QStringLiteral("xfce4"),
        QStringLiteral("gnupg"),
        QStringLiteral("ssh"),
        QStringLiteral("pki"),
        QStringLiteral("containers"),
        QStringLiteral("wayland-sessions"),
        QStringLiteral("xsessions"),
        QStringLiteral("mozilla"),
        QStringLiteral("java"),
        // Launchers that start another program: their names say nothing about the application.
        QStringLiteral("env"),
        QStringLiteral("sh"),
        QStringLiteral("bash"),
        QStringLiteral("python"),
        QStringLiteral("python3"),
        QStringLiteral("perl"),
        QStringLiteral("wine"),
        QStringLiteral("snap"),
        QStringLiteral("xdg-open"),
        QStringLiteral("gio"),
    };
    return names;
}
} // namespace

AppLeftoverScanner::AppLeftoverScanner(JunkEnvironment environment, DirectorySize::Sizing sizing)
    : m_environment(std::move(environment)), m_sizing(sizing)
{
}

bool AppLeftoverScanner::isSharedName(const QString& name)
{
    return leftoverSharedNames().contains(name.toLower());
}

bool AppLeftoverScanner::isPlainComponent(const QString& name)
{
    // Joined to a folder, ".." would name its parent and "a/b" would reach one level deeper. A NUL
    // would end the C string early, so lstat would look at a different path.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QList<AppLeftoverScanner::Candidate> AppLeftoverScanner::candidates(const QStringList& names,
                                                                    const std::optional<QString>& appId) const
{
    QList<Candidate> list;
    // Each accepted name gives four candidates, and the id gives two more of its own: two names
    // and an id make 8 + 4 + 2 = 14.
    auto perName = [&](const QString& name) {
        list.append({m_environment.dataHome, name, AppResidualType::applicationSupport});
        list.append({m_environment.cacheHome, name, AppResidualType::caches});
        list.append({m_environment.configHome, name, AppResidualType::preferences});
        list.append({m_environment.stateHome, name, AppResidualType::logs});
    };
    for (const QString& alias : names) {
        // Trimming comes before the checks, so " .. " is rejected like ".." and a blank alias
        // drops out as empty. The id below is used untrimmed.
        const QString name = alias.trimmed();
        if (isPlainComponent(name) && !isSharedName(name))
            perName(name);
    }
    if (appId && isPlainComponent(*appId) && !isSharedName(*appId)) {
        perName(*appId);
        list.append({m_environment.home + QStringLiteral("/.var/app"), *appId, AppResidualType::container});
        list.append({m_environment.configHome + QStringLiteral("/autostart"), *appId + QStringLiteral(".desktop"),
                     AppResidualType::savedState});
    }
    return list;
}

QList<AppResidualItem> AppLeftoverScanner::scanResiduals(const QStringList& names,
                                                         const std::optional<QString>& appId) const
{
    QList<AppResidualItem> found;
    QSet<QString> seen;
    for (const Candidate& candidate : candidates(names, appId)) {
        // An alias equal to the id leads to the same path twice. Cleaning makes such paths compare
        // equal, and the first candidate decides the item's name and type.
        const QString path = QDir::cleanPath(candidate.folder + QLatin1Char('/') + candidate.name);
        if (seen.contains(path))
            continue;
        seen.insert(path);
        struct stat info {};
        // lstat describes a link itself, so a link whose target is gone is still found.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        qint64 size = 0;
        if (S_ISDIR(info.st_mode))
            size = DirectorySize::measure(path, {}, m_sizing).bytes;
        else if (S_ISLNK(info.st_mode) || S_ISREG(info.st_mode))
            // A link counts as itself: its target (maybe a system folder) is never measured.
            size = m_sizing == DirectorySize::Sizing::logical ? qint64(info.st_size) : qint64(info.st_blocks) * 512;
        // A short link can be stored without any data blocks, which gives 0 when sizes are counted
        // in blocks. The length of its target text is used then, so a link to a 20-character path
        // counts as 20 bytes and is not dropped below.
        if (S_ISLNK(info.st_mode) && size <= 0)
            size = qint64(info.st_size);
        // Besides empty files and folders, this drops sockets, pipes and devices, whose size was
        // left at 0 above.
        if (size <= 0)
            continue;
        AppResidualItem item(path, candidate.name, size, candidate.type, true);
        // An item without a recorded entry could not be matched against the disk at removal time,
        // so it is not reported at all.
        if (const auto entry = AppScannedEntry::of(path, candidate.folder))
            item.entry = *entry;
        else
            continue;
        found.append(item);
    }
    return found;
}
