/*
 * Keeps a folder of files on disk: picks where it lives, lists it, copies files in and sends them
 * to the Trash. addFile() and importItem() write a whole copy to a dot-named staging entry inside
 * the folder and hand it to place(), which moves it to a free name; list() skips dot names, so a
 * copy still being written does not show. The object holds only the path and looks at the disk
 * afresh on each call, so nothing has to be refreshed between calls. A failed add or removal comes
 * back as text, not as an exception.
 */
#include "Features/Conversion/LocalTransfer/LocalTransferShareBox.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FileDescriptor.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/RegularFileInput.h"
#include "Core/Services/TrashMover.h"
#include "Features/Conversion/LocalTransfer/LocalTransferNames.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The leading dot is what hides the entry from list(), and the fresh UUID keeps two adds running
// at once from meeting on one name. For "add" the result is ".add-" and 36 upper-case characters.
QString stagingEntryName(const QString& kind)
{
    return u'.' + kind + u'-' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Both values go into one arg() call, which fills the places in a single pass, so a "%2" inside a
// file name stays as it is.
QString failureText(const QString& shownName, int error)
{
    return QStringLiteral("“%1”: %2").arg(shownName, FileSystemError::describe(error));
}

// Copies the open regular file `in` into `out`, 1 MiB at a time; 0 or the errno.
int copyShareBoxBytes(int in, int out)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
        // A signal cut the call short before any byte moved; that is no failure, so read again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        const char* data = buffer.constData();
        // write() may take fewer bytes than it was given. If it takes 1,000,000 of 1,048,576, the
        // next turn sends the remaining 48,576 from where it stopped.
        while (got > 0) {
            const ssize_t done = ::write(out, data, size_t(got));
            if (done < 0 && errno == EINTR)
                continue;
            if (done < 0)
                return errno;
            data += done;
            got -= done;
        }
    }
}

} // namespace

LocalTransferShareBox::Made LocalTransferShareBox::create(const QString& appDataFolder)
{
    // An empty or unusable data folder, a failed open and a failed mode change all fall through to
    // the temporary folder below.
    if (!appDataFolder.isEmpty() && QDir().mkpath(appDataFolder)) {
        const QString path = QDir(appDataFolder).filePath(QStringLiteral("LAN Share"));
        const DirectoryHandle folder = DirectoryHandle::openOrCreate(path, 0700);
        // Only its owner may look in: what is shared goes out through the page alone.
        if (folder.isOpen() && ::fchmod(folder.descriptor(), 0700) == 0)
            return {path, nullptr};
    }
    // QTemporaryDir deletes its folder when destroyed, so the caller has to keep this pointer for
    // as long as it uses the path.
    auto temporary =
        std::make_shared<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("tolvane-share-XXXXXX")));
    // An empty path tells the caller that neither place could be made.
    if (!temporary->isValid())
        return {};
    return {temporary->path(), temporary};
}

QList<LocalTransferShareBox::Entry> LocalTransferShareBox::list() const
{
    QList<Entry> result;
    const DirectoryHandle folder = DirectoryHandle::open(m_path);
    const auto entries = folder.entries();
    if (!entries)
        return result;
    for (const DirectoryHandle::Entry& entry : *entries) {
        if (entry.name.startsWith(u'.'))
            continue;
        result.append({entry.name, QDir(m_path).filePath(entry.name), entry.size,
                       entry.kind == DirectoryHandle::Kind::folder, entry.modifiedMs});
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const Entry& a, const Entry& b) { return a.modifiedMs > b.modifiedMs; });
    return result;
}

// Only looks the name up and does not reserve it: another writer may take it before the caller
// does. Adds therefore go through place() instead.
QString LocalTransferShareBox::uniqueTargetPath(const QString& name) const
{
    const QDir folder(m_path);
    for (int n = 0;; ++n) {
        const QString candidate = folder.filePath(LocalTransferNames::numberedName(name, n));
        struct stat info {};
        // lstat() looks at a link itself, so a symbolic link that leads nowhere still counts as
        // taken.
        if (::lstat(QFile::encodeName(candidate).constData(), &info) != 0 && errno == ENOENT)
            return candidate;
    }
}

LocalTransferShareBox::Added LocalTransferShareBox::addFile(const QString& source) const
{
    const QString shownName = QFileInfo(source).fileName();
    FileDescriptor in;
    // The source is opened before anything is created in the folder, so a refused source leaves
    // nothing to remove.
    try {
        in = RegularFileInput::open(QFile::encodeName(source), shownName);
    } catch (const ProcessingError& error) {
        return {{}, error.errorDescription()};
    }
    const DirectoryHandle folder = DirectoryHandle::open(m_path);
    if (!folder.isOpen())
        return {{}, failureText(shownName, folder.error())};
    const QString staging = stagingEntryName(QStringLiteral("add"));
    // O_EXCL makes the call fail if the name exists at all, and opening relative to the folder's
    // descriptor keeps it in the folder opened above, even if that is renamed meanwhile.
    FileDescriptor out(::openat(folder.descriptor(), QFile::encodeName(staging).constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.isOpen())
        return {{}, failureText(shownName, errno)};
    int error = copyShareBoxBytes(in.get(), out.get());
    // Some file systems report a failed write only at close, so its result counts as part of the
    // copy. release() takes the descriptor out of `out`, which would otherwise close it a second
    // time.
    if (error == 0 && ::close(out.release()) != 0)
        error = errno;
    if (error != 0) {
        // list() hides staging entries, so a partial copy left here would take up space unseen.
        folder.removeFile(staging);
        return {{}, failureText(shownName, error)};
    }
    return place(folder, staging, shownName, shownName);
}

LocalTransferShareBox::Added LocalTransferShareBox::importItem(const PhotoPickerItem& item) const
{
    const QString failed = AppLocalization::string(QStringLiteral("文件导入失败，请重试"));
    const DirectoryHandle folder = DirectoryHandle::open(m_path);
    if (!folder.isOpen())
        return {{}, failed};
    // "Clip.MOV" gives "mov".
    QString extension = QFileInfo(item.displayName()).suffix().toLower();
    if (extension.isEmpty())
        extension = QStringLiteral("jpg");
    // Eight of the 32 digits can repeat; place() then settles the clash by choosing another free
    // name.
    const QString name =
        QStringLiteral("IMG_") + QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper() + u'.' + extension;
    const QString staging = stagingEntryName(QStringLiteral("import"));
    if (!item.copyTo(QDir(m_path).filePath(staging)))
        return {{}, failed};
    Added added = place(folder, staging, name, item.displayName());
    // The cause that place() names gives way to the one general message used for each import
    // failure.
    if (!added.error.isEmpty())
        added.error = failed;
    return added;
}

// The staging entry is used up either way: moved on success, removed on failure. The returned path
// is built from the name really taken, which can differ from `wished`.
LocalTransferShareBox::Added LocalTransferShareBox::place(const DirectoryHandle& folder, const QString& stagingName,
                                                          const QString& wished, const QString& shownName) const
{
    const LocalTransferNames::Placed placed = LocalTransferNames::moveToFreeName(folder, stagingName, wished);
    if (placed.error != 0) {
        folder.removeFile(stagingName);
        return {{}, failureText(shownName, placed.error)};
    }
    return {QDir(m_path).filePath(placed.name), {}};
}

QString LocalTransferShareBox::moveToTrash(const QString& name, const TrashMover& trash) const
{
    const DirectoryHandle folder = DirectoryHandle::open(m_path);
    if (!folder.isOpen())
        return failureText(name, folder.error());
    const TrashMover::Outcome outcome =
        trash.moveIntoTrash(folder.descriptor(), folder.path(), QFile::encodeName(name));
    if (outcome.error == 0)
        return {};
    // The Trash's own reason wins where it gives one; otherwise the text is built from the error
    // number.
    return outcome.reason.isEmpty() ? failureText(name, outcome.error) : outcome.reason;
}

QString LocalTransferShareBox::iconName(const QString& fileName)
{
    // Only what follows the last dot counts: "a.tar.gz" is looked up as "gz" and gets
    // "doc.zipper".
    const QString extension = QFileInfo(fileName).suffix().toLower();
    static const QList<std::pair<QStringList, QString>> table{
        {{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("heic"),
          QStringLiteral("webp"), QStringLiteral("gif")},
         QStringLiteral("photo")},
        {{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"), QStringLiteral("avi")},
         QStringLiteral("film")},
        {{QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("wav"), QStringLiteral("flac"),
          QStringLiteral("aac")},
         QStringLiteral("waveform")},
        {{QStringLiteral("pdf")}, QStringLiteral("doc.richtext")},
        {{QStringLiteral("zip"), QStringLiteral("tar"), QStringLiteral("gz"), QStringLiteral("7z")},
         QStringLiteral("doc.zipper")},
    };
    for (const auto& [extensions, symbol] : table)
        if (extensions.contains(extension))
            return symbol;
    return QStringLiteral("doc");
}
