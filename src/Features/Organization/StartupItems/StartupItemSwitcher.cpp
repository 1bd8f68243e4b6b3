#include "Features/Organization/StartupItems/StartupItemSwitcher.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FileOperations.h"
#include "Core/Services/FileSystemError.h"
#include "Platform/Desktop/DesktopEntry.h"
#include "Platform/Desktop/SystemdUserManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <sys/stat.h>

namespace {
const QString switchDisabledSuffix = QStringLiteral(".disabled");
const QString hiddenKey = QStringLiteral("Hidden");

enum class SwitchPathKind { missing, regularFile, other };

// What lies at the path itself, a link never followed.
SwitchPathKind switchPathKind(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return SwitchPathKind::missing;
    return S_ISREG(st.st_mode) ? SwitchPathKind::regularFile : SwitchPathKind::other;
}

QString notRegularFileError(const QString& path)
{
    return AppLocalization::format(QStringLiteral("startup-items.error-not-a-file"), {QFileInfo(path).fileName()});
}

// A new file at `path`, never replacing one that appeared meanwhile.
QString writeNewStartupFile(const QString& path, const QByteArray& data)
{
    QTemporaryFile temporary(QFileInfo(path).absolutePath() + QStringLiteral("/.tolvane-XXXXXX"));
    temporary.setAutoRemove(true);
    if (!temporary.open() || temporary.write(data) != data.size() || !temporary.flush())
        return temporary.errorString();
    const int error = FileOperations::renameNoReplace(temporary.fileName(), path);
    if (error != 0)
        return FileSystemError::describe(error);
    temporary.setAutoRemove(false);
    return {};
}

// Replaces the regular file at `path` whole (the check before keeps links out).
QString replaceStartupFile(const QString& path, const QByteArray& data)
{
    if (switchPathKind(path) != SwitchPathKind::regularFile)
        return notRegularFileError(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return file.errorString();
    return {};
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
    const QString newPath = enable ? oldPath.chopped(switchDisabledSuffix.size()) : oldPath + switchDisabledSuffix;
    // A link is renamed as a link; a taken name is refused.
    const int error = FileOperations::renameNoReplace(oldPath, newPath);
    if (error == EEXIST)
        return AppLocalization::format(QStringLiteral("startup-items.error-name-taken"),
                                       {QFileInfo(newPath).fileName()});
    return error == 0 ? QString() : FileSystemError::describe(error);
}

QString StartupItemSwitcher::switchSystemEntry(const StartupItem& item, bool enable) const
{
    const QString overridePath = item.overridePath;
    const SwitchPathKind overrideKind = switchPathKind(overridePath);
    if (overrideKind == SwitchPathKind::other)
        return notRegularFileError(overridePath);
    if (!enable) {
        if (overrideKind == SwitchPathKind::regularFile) {
            // The user's own copy keeps every other key.
            auto entry = DesktopEntry::read(overridePath);
            if (!entry)
                return notRegularFileError(overridePath);
            entry->setBoolean(hiddenKey, true);
            return replaceStartupFile(overridePath, entry->toData());
        }
        // The one line that switches it off: a copy of the whole entry would hide every later
        // change the system makes to it.
        if (!QDir().mkpath(QFileInfo(overridePath).absolutePath()))
            return FileSystemError::describe(EACCES);
        return writeNewStartupFile(overridePath, QByteArrayLiteral("[Desktop Entry]\nHidden=true\n"));
    }
    if (overrideKind == SwitchPathKind::missing)
        return {};
    auto entry = DesktopEntry::read(overridePath);
    if (!entry)
        return notRegularFileError(overridePath);
    entry->removeKey(hiddenKey);
    // What is left once the switch is gone: nothing (our own line), or the system entry over
    // again (a copy an earlier switch made), goes whole; keys of the user's own stay.
    const QMap<QString, QString> left = entry->keyValues();
    QMap<QString, QString> system;
    if (const auto original = DesktopEntry::read(item.filePath))
        system = original->keyValues();
    const QString hidden = QStringLiteral("Desktop Entry/") + hiddenKey;
    system.remove(hidden);
    if (left.isEmpty() || left == system) {
        if (!QFile::remove(overridePath))
            return FileSystemError::describe(errno);
        return {};
    }
    return replaceStartupFile(overridePath, entry->toData());
}

QString StartupItemSwitcher::switchUnit(const StartupItem& item, bool enable) const
{
    if (!m_manager)
        return AppLocalization::string(QStringLiteral("startup-items.units-unavailable"));
    const QStringList names{item.label};
    return enable ? m_manager->enableUnitFiles(names) : m_manager->disableUnitFiles(names);
}
