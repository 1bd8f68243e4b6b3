#include "Features/Organization/StartupItems/StartupItemSwitcher.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/DirectoryHandle.h"
#include "Core/Services/FileSystemError.h"
#include "Platform/Desktop/DesktopEntry.h"
#include "Platform/Desktop/SystemdUserManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {
const QString switchDisabledSuffix = QStringLiteral(".disabled");
const QString hiddenKey = QStringLiteral("Hidden");

QString notRegularFileError(const QString& name)
{
    return AppLocalization::format(QStringLiteral("startup-items.error-not-a-file"), {name});
}

QString changedError()
{
    return AppLocalization::string(QStringLiteral("startup-items.error-changed"));
}

QString folderRefusal(const QString& path)
{
    return AppLocalization::format(QStringLiteral("startup-items.error-folder-refused"), {path});
}

// The user's own autostart folder, or why it may not be used.
struct AutostartFolder {
    DirectoryHandle handle;
    QString error; // empty when open, or when it is missing and was not to be made
    bool missing = false;
};

// Opens the autostart folder from the home (or from above the config folder) one real folder at
// a time, making the missing ones when `create`: a config or autostart folder swapped for a link
// (to a system folder or anywhere else) is refused, never written through, and so is a folder
// that is one of the system's autostart folders.
AutostartFolder openUserAutostart(const StartupItemRoots& roots, bool create)
{
    AutostartFolder result;
    const QString autostart = QDir::cleanPath(roots.userAutostart);
    const QString home = roots.home.isEmpty() ? QString() : QDir::cleanPath(roots.home);
    const bool inHome = !home.isEmpty() && autostart.startsWith(home + QLatin1Char('/'));
    const QString base = inHome ? home : QFileInfo(QFileInfo(autostart).path()).path();
    // The base is the user's own arrangement and may be reached through links.
    const QString realBase = QFileInfo(base).canonicalFilePath();
    DirectoryHandle current = realBase.isEmpty() ? DirectoryHandle() : DirectoryHandle::open(realBase);
    if (!current.isOpen()) {
        result.error = folderRefusal(base);
        return result;
    }
    QString reached = base;
    for (const QString& part : autostart.mid(base.size() + 1).split(QLatin1Char('/'))) {
        reached += QLatin1Char('/') + part;
        DirectoryHandle next = create ? current.folderOrCreate(part, 0700) : current.folder(part);
        if (!next.isOpen()) {
            if (next.error() == ENOENT && !create)
                result.missing = true;
            else if (next.error() == ELOOP || next.error() == ENOTDIR)
                result.error = folderRefusal(reached);
            else
                result.error = FileSystemError::describe(next.error());
            return result;
        }
        current = std::move(next);
    }
    struct stat opened {};
    if (::fstat(current.descriptor(), &opened) != 0) {
        result.error = FileSystemError::describe(errno);
        return result;
    }
    for (const QString& system : roots.systemAutostart) {
        struct stat info {};
        if (::stat(QFile::encodeName(system).constData(), &info) == 0 && info.st_dev == opened.st_dev
            && info.st_ino == opened.st_ino) {
            result.error = folderRefusal(autostart);
            return result;
        }
    }
    result.handle = std::move(current);
    return result;
}

// The entry `name` in the opened folder, as lstat sees it; nullopt when missing.
std::optional<struct stat> entryInfo(const DirectoryHandle& folder, const QString& name, int* error)
{
    struct stat info {};
    if (::fstatat(folder.descriptor(), QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        *error = errno;
        return std::nullopt;
    }
    *error = 0;
    return info;
}

// A new file `name` in the opened folder, never replacing one that appeared meanwhile: written
// whole under a hidden name there, then renamed.
QString writeNewStartupFile(const DirectoryHandle& folder, const QString& name, const QByteArray& data)
{
    const QString temporary =
        QStringLiteral(".tolvane-") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
    int error = folder.writeFile(temporary, data, 0644);
    if (!error) {
        error = folder.moveNoReplace(temporary, folder, name);
        if (error)
            folder.removeFile(temporary);
    }
    return error ? FileSystemError::describe(error) : QString();
}
} // namespace

StartupItemSwitcher::StartupItemSwitcher(const StartupItemScanner& scanner, SystemdUserManager* manager)
    : m_scanner(scanner), m_manager(manager)
{
}

StartupSwitchResult StartupItemSwitcher::switchItem(const StartupItem& item, bool enable) const
{
    StartupSwitchResult result;
    // Changed by someone else since the scan: the row is re-read, not switched blind.
    const std::optional<StartupItem> current = m_scanner.reread(item);
    if (!current || current->filePath != item.filePath || current->isEnabled != item.isEnabled) {
        result.error = AppLocalization::string(QStringLiteral("startup-items.error-changed"));
        result.item = current;
        return result;
    }
    if (item.isProtected) {
        result.error = AppLocalization::string(QStringLiteral("startup-items.error-protected"));
        result.item = current;
        return result;
    }
    switch (item.type) {
    case StartupItemType::userAgent:
        result.error = switchUserEntry(item, enable);
        break;
    case StartupItemType::systemAgent:
        result.error = switchSystemEntry(item, enable);
        break;
    case StartupItemType::systemDaemon:
        result.error = switchUnit(item, enable);
        break;
    }
    result.succeeded = result.error.isEmpty();
    result.item = m_scanner.reread(item);
    result.staysOffByOwnSetting = result.succeeded && enable && result.item && !result.item->isEnabled;
    return result;
}

QString StartupItemSwitcher::switchUserEntry(const StartupItem& item, bool enable) const
{
    const QString oldPath = item.filePath;
    const bool renamedOff = oldPath.endsWith(switchDisabledSuffix);
    // Already under the name for the requested state; an entry off by its own key stays so.
    if (enable != renamedOff)
        return {};
    const QString folderPath = QDir::cleanPath(m_scanner.roots().userAutostart);
    if (QDir::cleanPath(QFileInfo(oldPath).absolutePath()) != folderPath)
        return changedError();
    const AutostartFolder folder = openUserAutostart(m_scanner.roots(), false);
    if (!folder.handle.isOpen())
        return folder.missing ? changedError() : folder.error;
    const QString oldName = QFileInfo(oldPath).fileName();
    const QString newName = enable ? oldName.chopped(switchDisabledSuffix.size()) : oldName + switchDisabledSuffix;
    // Only the entry the list showed (a link as the link) is renamed.
    int error = 0;
    const std::optional<struct stat> info = entryInfo(folder.handle, oldName, &error);
    if (!info || !item.identity.matches(*info))
        return changedError();
    error = folder.handle.moveNoReplace(oldName, folder.handle, newName);
    if (error == EEXIST)
        return AppLocalization::format(QStringLiteral("startup-items.error-name-taken"), {newName});
    return error == 0 ? QString() : FileSystemError::describe(error);
}

QString StartupItemSwitcher::switchSystemEntry(const StartupItem& item, bool enable) const
{
    const QString name = QFileInfo(item.overridePath).fileName();
    if (QDir::cleanPath(QFileInfo(item.overridePath).absolutePath())
        != QDir::cleanPath(m_scanner.roots().userAutostart))
        return changedError();
    // Switching off may have to make the folder; switching on never does.
    const AutostartFolder folder = openUserAutostart(m_scanner.roots(), !enable);
    if (!folder.handle.isOpen()) {
        if (folder.missing)
            return item.overrideIdentity.isRecorded() ? changedError() : QString();
        return folder.error;
    }
    int error = 0;
    const std::optional<struct stat> info = entryInfo(folder.handle, name, &error);
    if (!info && error != ENOENT)
        return FileSystemError::describe(error);
    // The override must be the one the list saw: still missing, or still the same file.
    if (info ? !item.overrideIdentity.matches(*info) : item.overrideIdentity.isRecorded())
        return info && !S_ISREG(info->st_mode) ? notRegularFileError(name) : changedError();
    if (info && !S_ISREG(info->st_mode))
        return notRegularFileError(name);

    std::optional<DesktopEntry> entry;
    if (info) {
        const std::optional<QByteArray> bytes = folder.handle.readFile(name, DesktopEntry::maxBytes, &error);
        if (bytes)
            entry = DesktopEntry::parse(*bytes);
        if (!entry)
            return notRegularFileError(name);
    }
    if (!enable) {
        if (entry) {
            // The user's own copy keeps every other key.
            entry->setBoolean(hiddenKey, true);
            error = folder.handle.writeFile(name, entry->toData(), 0644);
            return error ? FileSystemError::describe(error) : QString();
        }
        // The one line that switches it off: a copy of the whole entry would hide every later
        // change the system makes to it.
        return writeNewStartupFile(folder.handle, name, QByteArrayLiteral("[Desktop Entry]\nHidden=true\n"));
    }
    if (!entry)
        return {};
    entry->removeKey(hiddenKey);
    // What is left once the switch is gone: nothing (our own line), or the system entry over
    // again (a copy an earlier switch made), goes whole; keys of the user's own stay.
    const QMap<QString, QString> left = entry->keyValues();
    QMap<QString, QString> system;
    if (const auto original = DesktopEntry::read(item.filePath))
        system = original->keyValues();
    const QString hidden = QStringLiteral("Desktop Entry/") + hiddenKey;
    system.remove(hidden);
    error = left.isEmpty() || left == system ? folder.handle.removeFile(name)
                                             : folder.handle.writeFile(name, entry->toData(), 0644);
    return error ? FileSystemError::describe(error) : QString();
}

QString StartupItemSwitcher::switchUnit(const StartupItem& item, bool enable) const
{
    if (!m_manager)
        return AppLocalization::string(QStringLiteral("startup-items.units-unavailable"));
    const QStringList names{item.label};
    return enable ? m_manager->enableUnitFiles(names) : m_manager->disableUnitFiles(names);
}
