/*
 * Builds one list of applications from three sources: desktop launchers, AppImage files and
 * Flatpak installations. applications() reads the launchers first, turns ordinary ones into
 * records and sets aside those that belong to a Flatpak or an AppImage. The two later passes take
 * names, icons and aliases from what was set aside, so the launcher pass has to come before them.
 * Package owners are looked up per folder and kept for the length of one call. A cancelled call
 * returns an empty list, never a partial one.
 */
#include "Platform/Desktop/AppCatalogue.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/RemovalGuard.h"
#include "Platform/Desktop/DesktopEntry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace {
// Entries below this many levels of subfolders of "applications" are not looked at.
constexpr int catalogueMaxDepth = 4;
// Chinese translations, in the order they are preferred: Simplified first, unless the first
// Chinese language asked for is a Traditional one.
QStringList catalogueChineseLocales(const QStringList& languages)
{
    // Only the first Chinese language decides. For "en", "zh-Hant-HK", "zh-CN" the first is
    // skipped, the second is Traditional, and the result starts with "zh_TW"; the third is never
    // looked at.
    for (const QString& language : languages) {
        if (!language.startsWith(QLatin1String("zh"), Qt::CaseInsensitive))
            continue;
        const bool traditional = language.contains(QLatin1String("Hant"), Qt::CaseInsensitive)
                                 || language.contains(QLatin1String("TW"), Qt::CaseInsensitive)
                                 || language.contains(QLatin1String("HK"), Qt::CaseInsensitive)
                                 || language.contains(QLatin1String("MO"), Qt::CaseInsensitive);
        if (traditional)
            return {QStringLiteral("zh_TW"), QStringLiteral("zh_HK"), QStringLiteral("zh_CN"), QStringLiteral("zh")};
        break;
    }
    return {QStringLiteral("zh_CN"), QStringLiteral("zh_TW"), QStringLiteral("zh_HK"), QStringLiteral("zh")};
}

bool catalogueHasHan(const QString& text)
{
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return han.match(text).hasMatch();
}

// One readable launcher, as the catalogue needs it.
struct CatalogueEntry {
    QString path;
    QString id;
    QString folder; // the "applications" folder it lies in
    // In order of preference, with empty strings where a translation is missing; readers must skip
    // those.
    QStringList names;
    QString program;     // resolved; empty when it cannot be found
    QString programName; // the first word of Exec as written
    QString startupClass;
    QString icon;
    // From X-Flatpak. When set, it replaces the launcher's own id for matching against the
    // installed Flatpaks.
    QString flatpakId;
};

// "zh-Hans-CN" → "zh_CN"; "en" → "en".
QString catalogueLocaleName(const QString& language)
{
    const QLocale locale(language);
    if (locale.language() == QLocale::C)
        return {};
    // A bare language stays bare, because QLocale::name() would add a territory: "de" would become
    // "de_DE". A tag QLocale doesn't know yields its C locale and was dropped above.
    return language.contains(QLatin1Char('-')) || language.contains(QLatin1Char('_')) ? locale.name()
                                                                                      : language.toLower();
}

QString catalogueResolveProgram(const QString& program)
{
    if (program.isEmpty())
        return {};
    if (QDir::isAbsolutePath(program))
        return QDir::cleanPath(program);
    // A relative path with a slash has no known folder to start from, so it counts as not found. A
    // bare name is searched on PATH below.
    if (program.contains(QLatin1Char('/')))
        return {};
    const QString found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? QString() : QDir::cleanPath(found);
}

bool catalogueIsRegularFile(const QString& path)
{
    struct stat info {};
    // lstat looks at the link itself, so a symbolic link isn't a regular file here, whatever it
    // points to.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

qint64 catalogueFileSize(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.st_size) : 0;
}

// Letters and digits only, lower case: "Photo Editor" and "photo-editor-2.1" compare alike.
QString catalogueFolded(const QString& name)
{
    // With this rule "Photo Editor" becomes "photoeditor" and "photo-editor-2.1" becomes
    // "photoeditor21". programFolder() relies on the version digits staying at the end.
    QString folded;
    for (const QChar c : name)
        if (c.isLetterOrNumber())
            folded.append(c.toLower());
    return folded;
}

// Programs that start another program named later on the command line: who installed them
// says nothing about the application.
bool catalogueIsStarter(const QString& program)
{
    static const QStringList starters{QStringLiteral("env"),  QStringLiteral("sh"),      QStringLiteral("bash"),
                                      QStringLiteral("dash"), QStringLiteral("python"),  QStringLiteral("python3"),
                                      QStringLiteral("perl"), QStringLiteral("ruby"),    QStringLiteral("java"),
                                      QStringLiteral("node"), QStringLiteral("wine"),    QStringLiteral("mono"),
                                      QStringLiteral("gjs"),  QStringLiteral("xdg-open")};
    return starters.contains(QFileInfo(program).fileName());
}

// The paths a package database may have recorded for `program`: as found, the file a chain
// of links (alternatives) ends in, and each one's twin across the merged /usr (/bin is
// /usr/bin on Debian, yet a package records one of the two).
QStringList catalogueOwnerCandidates(const QString& program)
{
    QStringList paths{QDir::cleanPath(program)};
    const QString canonical = QFileInfo(program).canonicalFilePath();
    if (!canonical.isEmpty() && !paths.contains(canonical))
        paths.append(canonical);
    // Walks a copy, because the loop appends to paths. For /bin/less it adds /usr/bin/less, and
    // for /usr/bin/less it drops the first four characters to get /bin/less.
    for (const QString& path : QStringList(paths)) {
        for (const char* top : {"/bin/", "/sbin/", "/lib/"}) {
            const QString root = QLatin1String(top);
            QString twin;
            if (path.startsWith(root))
                twin = QStringLiteral("/usr") + path;
            else if (path.startsWith(QStringLiteral("/usr") + root))
                twin = path.mid(4);
            if (!twin.isEmpty() && !paths.contains(twin))
                paths.append(twin);
        }
    }
    return paths;
}

QString catalogueStrippedAppImageName(const QString& fileName)
{
    if (fileName.endsWith(QLatin1String(".AppImage"), Qt::CaseInsensitive))
        return fileName.left(fileName.size() - 9);
    return QFileInfo(fileName).completeBaseName();
}
} // namespace

LinuxAppCatalogue::Folders LinuxAppCatalogue::Folders::forHome(const QString& home, const QString& dataHome)
{
    Folders folders;
    folders.home = QDir::cleanPath(home);
    folders.dataHome = QDir::cleanPath(dataHome);
    const QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    // Order matters, as an earlier folder wins when launchers share an id. Relative entries are
    // ignored, and cleaning the paths first lets "/usr/share/" and "/usr/share" count as one.
    for (const QString& dir :
         (dirs.isEmpty() ? QStringLiteral("/usr/local/share:/usr/share") : dirs).split(QLatin1Char(':')))
        if (QDir::isAbsolutePath(dir) && !folders.dataDirs.contains(QDir::cleanPath(dir)))
            folders.dataDirs.append(QDir::cleanPath(dir));
    folders.appImageFolders = {folders.home + QStringLiteral("/Applications"),
                               folders.home + QStringLiteral("/AppImages"),
                               folders.home + QStringLiteral("/.local/bin"), QStringLiteral("/opt")};
    // The language chosen in the application comes before the system's, so names follow it first.
    folders.preferredLanguages = QStringList{AppLocalization::currentLanguageCode()} + QLocale::system().uiLanguages();
    return folders;
}

// Both packages and flatpaks may be null; applications() then leaves out package owners or Flatpak
// applications.
LinuxAppCatalogue::LinuxAppCatalogue(Folders folders, std::shared_ptr<const PackageOwnership> packages,
                                     std::shared_ptr<const FlatpakInstallations> flatpaks)
    : m_folders(std::move(folders)), m_packages(std::move(packages)), m_flatpaks(std::move(flatpaks))
{
}

bool LinuxAppCatalogue::prefersChinese(const QStringList& languages)
{
    for (const QString& language : languages)
        if (language.startsWith(QLatin1String("zh"), Qt::CaseInsensitive))
            return true;
    return false;
}

QString LinuxAppCatalogue::chooseDisplayName(const QStringList& candidates, bool chinese, const QString& fallback)
{
    // A name with Han characters wins here even when a Latin one comes earlier in the list. Given
    // "Files", an empty string and "文件", the result is "文件" if chinese is set and "Files" if not.
    // The fallback is returned unchecked when all candidates are blank.
    if (chinese)
        for (const QString& candidate : candidates)
            if (catalogueHasHan(candidate))
                return candidate;
    for (const QString& candidate : candidates)
        if (!candidate.trimmed().isEmpty())
            return candidate;
    return fallback;
}

// Finds the folder in the user's home that belongs to one program alone, by walking up from the
// program and comparing folder names with the application's names. An empty result means no folder
// could be tied to the program. For ~/PhotoEditor-2.1/bin/photo-editor and the name "Photo
// Editor", "bin" doesn't match, but "photoeditor21" is the name followed by a digit, so
// ~/PhotoEditor-2.1 is returned.
QString LinuxAppCatalogue::programFolder(const QString& program, const QStringList& names, const QString& home,
                                         const QStringList& others, const QStringList& keepOut)
{
    if (program.isEmpty() || !RemovalGuard::isSameOrInside(program, home))
        return {};
    QStringList folded;
    for (const QString& name : names) {
        const QString f = catalogueFolded(name);
        // Short names ("qt", "go") would match too many folders.
        if (f.size() >= 4 && !folded.contains(f))
            folded.append(f);
    }
    QString folder = QFileInfo(QDir::cleanPath(program)).path();
    // At most three folders are tried, starting with the one that holds the program. Reaching the
    // home folder ends the search, so home itself can't be returned.
    for (int level = 0; level < 3; ++level, folder = QFileInfo(folder).path()) {
        if (folder == QDir::cleanPath(home) || !RemovalGuard::isSameOrInside(folder, home))
            return {};
        const QString base = catalogueFolded(QFileInfo(folder).fileName());
        // The name must fill the folder name or be followed by a digit, so "photoeditorplugins"
        // doesn't match "photoeditor". Equality is tested first, which leaves at least one
        // character for front(), as it may not be called on an empty string.
        const bool named = std::any_of(folded.cbegin(), folded.cend(), [&base](const QString& name) {
            return base == name || (base.startsWith(name) && base.mid(name.size()).front().isDigit());
        });
        if (!named)
            continue;
        struct stat info {};
        // A link in place of the folder ends the search instead of moving on to the parent.
        if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            return {};
        // One other program or kept folder inside is enough to give the folder up, since it is
        // then shared. The search doesn't go on upwards, where a parent would contain that path
        // too.
        for (const QString& path : others + keepOut)
            if (!path.isEmpty() && RemovalGuard::isSameOrInside(path, folder))
                return {};
        return folder;
    }
    return {};
}

bool LinuxAppCatalogue::isAppImage(const QString& path)
{
    // O_NOFOLLOW makes a link fail to open, and O_NONBLOCK keeps a FIFO from hanging the scan
    // while it waits for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    unsigned char head[11] = {};
    // The type check uses the open descriptor, so it concerns the same file as the read. A file
    // shorter than 11 bytes gives a short read and is rejected.
    const bool read = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::read(fd, head, sizeof head) == sizeof head;
    ::close(fd);
    // An AppImage is an ELF file with the letters "AI" at offsets 8 and 9, followed by its type, 1
    // or 2. The file's name and its executable bit play no part.
    return read && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F' && head[8] == 'A'
           && head[9] == 'I' && (head[10] == 1 || head[10] == 2);
}

QList<AppCatalogue::Record> LinuxAppCatalogue::applications(const std::function<bool()>& isCancelled) const
{
    const bool chinese = prefersChinese(m_folders.preferredLanguages);
    const QStringList chineseLocales = catalogueChineseLocales(m_folders.preferredLanguages);
    QStringList sessionLocales;
    for (const QString& language : m_folders.preferredLanguages) {
        const QString name = catalogueLocaleName(language);
        if (!name.isEmpty() && !sessionLocales.contains(name))
            sessionLocales.append(name);
    }
    // The user's folder goes first, so a launcher there hides a system one with the same id.
    QStringList dataFolders{m_folders.dataHome};
    for (const QString& dir : m_folders.dataDirs)
        if (!dataFolders.contains(dir))
            dataFolders.append(dir);

    // Resolves an Icon value to a file: an absolute path is taken if it is a regular file, and a
    // bare name is searched in the data folders. One data folder is searched completely, pixmaps
    // included, before the next.
    auto findIcon = [&dataFolders](const QString& icon) -> std::optional<QString> {
        if (icon.isEmpty())
            return std::nullopt;
        if (QDir::isAbsolutePath(icon))
            return catalogueIsRegularFile(icon) ? std::optional<QString>(QDir::cleanPath(icon)) : std::nullopt;
        // A bare name is pasted into a path below, so one with a slash or a leading dot is
        // refused; it could lead out of the icon folders.
        if (icon.contains(QLatin1Char('/')) || icon.startsWith(QLatin1Char('.')))
            return std::nullopt;
        // Tried in this order, so the largest bitmap wins and "scalable" is used only when none of
        // these sizes exist.
        static const QStringList sizes{QStringLiteral("256x256"), QStringLiteral("128x128"),
                                       QStringLiteral("96x96"),   QStringLiteral("64x64"),
                                       QStringLiteral("48x48"),   QStringLiteral("scalable")};
        for (const QString& folder : dataFolders) {
            for (const QString& size : sizes)
                for (const char* extension : {".png", ".svg"}) {
                    const QString candidate = folder + QStringLiteral("/icons/hicolor/") + size
                                              + QStringLiteral("/apps/") + icon + QLatin1String(extension);
                    if (QFileInfo(candidate).isFile())
                        return candidate;
                }
            for (const char* extension : {".png", ".svg"}) {
                const QString candidate = folder + QStringLiteral("/pixmaps/") + icon + QLatin1String(extension);
                if (QFileInfo(candidate).isFile())
                    return candidate;
            }
        }
        return std::nullopt;
    };

    // Launchers, each id once: an earlier folder hides the same id in a later one.
    QList<CatalogueEntry> entries;
    QSet<QString> seenIds;
    for (const QString& folder : dataFolders) {
        const QString applications = folder + QStringLiteral("/applications");
        if (!QFileInfo(applications).isDir())
            continue;
        QDirIterator it(applications, {QStringLiteral("*.desktop")}, QDir::Files | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            if (isCancelled && isCancelled())
                return {};
            const QString path = it.next();
            const QString relative = QDir(applications).relativeFilePath(path);
            // The slashes count the subfolders: "a/b/c/d/x.desktop" has four and is read, while
            // one level deeper is skipped.
            if (relative.count(QLatin1Char('/')) > catalogueMaxDepth)
                continue;
            QString id = relative;
            // Drops the eight characters of ".desktop", then joins subfolders with dashes:
            // "kde/editor.desktop" becomes "kde-editor".
            id.chop(8);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seenIds.contains(id))
                continue;
            // The id is recorded before the file is read or judged. A user's copy marked Hidden or
            // NoDisplay therefore also hides the system launcher with that id.
            seenIds.insert(id);
            const std::optional<DesktopEntry> entry = DesktopEntry::read(path);
            if (!entry || entry->string(QStringLiteral("Type")).trimmed() != QLatin1String("Application")
                || entry->isTrue(QStringLiteral("NoDisplay")) || entry->isTrue(QStringLiteral("Hidden")))
                continue;
            CatalogueEntry found;
            found.path = QDir::cleanPath(path);
            found.id = id;
            found.folder = applications;
            // The order of these appends is the order of preference in chooseDisplayName():
            // session languages, then the Chinese keys, then the plain name.
            for (const QString& locale : sessionLocales)
                found.names.append(entry->translatedString(QStringLiteral("Name"), locale));
            // Reads the exact keys, such as "Name[zh_TW]", without the format's fallback from
            // region to language, so the order in chineseLocales decides.
            if (chinese)
                for (const QString& locale : chineseLocales)
                    found.names.append(entry->string(QStringLiteral("Name[%1]").arg(locale)));
            found.names.append(entry->string(QStringLiteral("Name")));
            QString program = entry->execProgram();
            const QString tryExec = entry->string(QStringLiteral("TryExec")).trimmed();
            // TryExec stands in when Exec is missing or can't be split. The program may stay empty
            // if it isn't found, but programName below is still kept as an alias.
            found.program = catalogueResolveProgram(program.isEmpty() ? tryExec : program);
            found.programName = QFileInfo(program.isEmpty() ? tryExec : program).fileName();
            found.startupClass = entry->string(QStringLiteral("StartupWMClass")).trimmed();
            found.icon = entry->string(QStringLiteral("Icon")).trimmed();
            found.flatpakId = entry->string(QStringLiteral("X-Flatpak")).trimmed();
            entries.append(found);
        }
    }

    auto aliasesOf = [](const CatalogueEntry& entry, const QString& displayName, const QString& fileName) {
        QStringList aliases{displayName, fileName};
        for (const QString& name : entry.names)
            if (!name.isEmpty())
                aliases.append(name);
        if (!entry.startupClass.isEmpty())
            aliases.append(entry.startupClass);
        if (!entry.programName.isEmpty())
            aliases.append(entry.programName);
        aliases.append(entry.id);
        // Removing duplicates keeps the first occurrence, so the display name stays in front
        // unless it is empty.
        aliases.removeDuplicates();
        aliases.removeAll(QString());
        return aliases;
    };

    QList<Record> records;
    QHash<QString, QList<CatalogueEntry>> appImageLaunchers;
    QHash<QString, CatalogueEntry> flatpakEntries;
    QHash<QString, QHash<QString, PackageOwnership::Package>> ownersByFolder;
    // Asks for a folder's owners once per call. A folder without owners is stored too, so an empty
    // answer isn't asked for again.
    auto ownersIn = [this, &ownersByFolder](const QString& folder) {
        if (m_packages && !ownersByFolder.contains(folder))
            ownersByFolder.insert(folder, m_packages->ownersInFolder(folder));
        return ownersByFolder.value(folder);
    };
    auto programOwner = [this, &ownersIn](const QString& program) -> std::optional<PackageOwnership::Package> {
        // A package never installs into the user's home.
        if (RemovalGuard::isSameOrInside(program, m_folders.home) || catalogueIsStarter(program))
            return std::nullopt;
        // The first recorded path wins. The candidates may lie in different folders, such as /bin
        // and /usr/bin, so the owners are looked up for each one's own folder.
        for (const QString& path : catalogueOwnerCandidates(program)) {
            const QHash<QString, PackageOwnership::Package> owners = ownersIn(QFileInfo(path).path());
            const auto owner = owners.constFind(path);
            if (owner != owners.constEnd())
                return *owner;
        }
        return std::nullopt;
    };
    auto programFolderNames = [](const CatalogueEntry& entry, const QString& displayName) {
        // The last part of a dotted id is often the plain name: "org.example.Editor" gives
        // "Editor". An id without dots is used whole.
        QStringList names{QFileInfo(entry.program).completeBaseName(), entry.id.section(QLatin1Char('.'), -1),
                          displayName};
        names += entry.names;
        return names;
    };
    // Launchers that start the same program are left out; otherwise a second launcher for it would
    // stop programFolder() from returning its folder.
    auto programsOtherThan = [&entries](const CatalogueEntry& self) {
        QStringList programs;
        for (const CatalogueEntry& other : entries)
            if (other.program != self.program && !other.program.isEmpty())
                programs.append(other.program);
        return programs;
    };
    // Folders shared by many applications. programFolder() refuses a folder that holds one of
    // these, even if its name fits.
    QStringList keepOut{m_folders.dataHome, m_folders.home + QStringLiteral("/.config"),
                        m_folders.home + QStringLiteral("/.cache"), m_folders.home + QStringLiteral("/.local/state")};
    keepOut += m_folders.appImageFolders;
    const QList<FlatpakInstallations::App> flatpaks =
        m_flatpaks ? m_flatpaks->installedApps() : QList<FlatpakInstallations::App>{};
    QSet<QString> flatpakIds;
    for (const auto& app : flatpaks)
        flatpakIds.insert(app.id);

    for (const CatalogueEntry& entry : entries) {
        if (isCancelled && isCancelled())
            return {};
        // Any one of three signs marks a Flatpak launcher: its X-Flatpak key, an id equal to an
        // installed application's, or a place in the exports folder. It makes no record here, so
        // the application isn't listed twice.
        if (!entry.flatpakId.isEmpty() || flatpakIds.contains(entry.id)
            || entry.path.contains(QLatin1String("/flatpak/exports/"))) {
            const QString id = entry.flatpakId.isEmpty() ? entry.id : entry.flatpakId;
            // The first launcher for an id is kept, which is the one from the earlier data folder.
            if (!flatpakEntries.contains(id))
                flatpakEntries.insert(id, entry);
            continue;
        }
        // Grouped by program path, because several launchers may start one image. The records are
        // made in the AppImage pass, which finds them by the same cleaned path.
        if (!entry.program.isEmpty() && isAppImage(entry.program)) {
            appImageLaunchers[entry.program].append(entry);
            continue;
        }
        Record record;
        record.kind = Kind::desktopEntry;
        record.path = entry.path;
        record.fileName = entry.id;
        record.displayName = chooseDisplayName(entry.names, chinese, entry.id);
        record.appId = entry.id;
        record.iconPath = findIcon(entry.icon);
        record.aliases = aliasesOf(entry, record.displayName, record.fileName);
        record.programPath = entry.program;
        record.size = catalogueFileSize(entry.path);
        record.scanRoot = QFileInfo(entry.path).path();
        // Decides how the record is treated: a launcher in the user's own folder may be tied to a
        // program folder, while one from another data folder is marked protected further down.
        const bool userEntry = entry.folder == m_folders.dataHome + QStringLiteral("/applications");
        if (userEntry && !entry.program.isEmpty()) {
            if (const auto owner = programOwner(entry.program)) {
                // The user's launcher of a packaged program (their own less.desktop): the
                // launcher may go, the program and its settings stay with the package.
                record.programFromPackage = true;
                record.packageName = owner->name;
                record.version = owner->version;
            } else {
                // Reached only when no package owner was found, so a packaged program never gets a
                // folder here.
                record.programFolder = programFolder(entry.program, programFolderNames(entry, record.displayName),
                                                     m_folders.home, programsOtherThan(entry), keepOut);
            }
        }
        if (!userEntry) {
            record.isProtected = true;
            // The owner is looked up by the launcher's path here, not by the program's as for a
            // user's launcher.
            const QHash<QString, PackageOwnership::Package> owners = ownersIn(QFileInfo(entry.path).path());
            const auto owner = owners.constFind(entry.path);
            if (owner != owners.constEnd()) {
                record.packageName = owner->name;
                record.version = owner->version;
                // The package's installed size replaces that of the launcher file, which says
                // little about the application. An unknown size of 0 leaves the file's size in
                // place.
                if (owner->installedBytes > 0)
                    record.size = owner->installedBytes;
            }
        }
        records.append(record);
    }

    // AppImages: regular files only (a link to one is the user's shortcut, not the program).
    QSet<QString> seenImages;
    for (const QString& folder : m_folders.appImageFolders) {
        QStringList files;
        const QDir dir(folder);
        for (const QFileInfo& info :
             dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
            // In /opt, subfolders are searched one level down, so /opt/Editor/Editor.AppImage is
            // found. In the other folders only direct files count.
            if (info.isDir() && folder == QLatin1String("/opt")) {
                for (const QFileInfo& inner : QDir(info.filePath()).entryInfoList(QDir::Files | QDir::NoSymLinks))
                    files.append(inner.filePath());
            } else if (info.isFile()) {
                files.append(info.filePath());
            }
        }
        for (const QString& file : files) {
            if (isCancelled && isCancelled())
                return {};
            const QString path = QDir::cleanPath(file);
            if (seenImages.contains(path) || !catalogueIsRegularFile(path) || !isAppImage(path))
                continue;
            seenImages.insert(path);
            Record record;
            record.kind = Kind::appImage;
            record.path = path;
            record.fileName = QFileInfo(path).fileName();
            record.fileName = catalogueStrippedAppImageName(record.fileName);
            record.programPath = path;
            record.size = catalogueFileSize(path);
            record.scanRoot = QFileInfo(path).path();
            // Returns an empty list when no launcher starts this image; the file name then serves
            // as both name and alias.
            const QList<CatalogueEntry> launchers = appImageLaunchers.value(path);
            if (!launchers.isEmpty()) {
                // The first launcher gives the name, id and icon, while all of them add aliases
                // and are listed in the record.
                const CatalogueEntry& first = launchers.first();
                record.displayName = chooseDisplayName(first.names, chinese, record.fileName);
                record.appId = first.id;
                record.iconPath = findIcon(first.icon);
                for (const CatalogueEntry& launcher : launchers) {
                    record.aliases += aliasesOf(launcher, record.displayName, record.fileName);
                    record.launchers.append(launcher.path);
                }
                record.aliases.removeDuplicates();
            } else {
                record.displayName = record.fileName;
                record.aliases = {record.fileName};
            }
            records.append(record);
        }
    }

    // One record per installation: an application installed for both the user and the system
    // appears twice, told apart by systemInstallation and path. Both share one launcher, as the
    // lookup goes by id alone.
    for (const auto& app : flatpaks) {
        Record record;
        record.kind = Kind::flatpak;
        record.path = QDir::cleanPath(app.deployPath);
        record.fileName = app.id;
        record.appId = app.id;
        record.version = app.version;
        record.size = app.installedBytes;
        record.systemInstallation = app.systemInstallation;
        record.flatpakRef = app.ref;
        record.scanRoot = QFileInfo(record.path).path();
        const auto entry = flatpakEntries.constFind(app.id);
        if (entry != flatpakEntries.constEnd()) {
            QStringList candidates = entry->names;
            // The metadata name comes after the launcher's names, so it is used when those are
            // blank, or when Chinese is wanted and it alone has Han characters.
            candidates.append(app.name);
            record.displayName = chooseDisplayName(candidates, chinese, app.id);
            record.iconPath = findIcon(entry->icon);
            record.aliases = aliasesOf(*entry, record.displayName, app.id);
        } else {
            record.displayName = chooseDisplayName({app.name}, chinese, app.id);
            record.aliases = {record.displayName, app.id};
            record.aliases.removeDuplicates();
        }
        records.append(record);
    }
    return records;
}
