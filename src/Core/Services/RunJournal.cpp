/*
 * Keeps a text note of a run's finished outputs and, at a later start, turns the notes of dead
 * processes into history entries. note() creates the file on first use and appends one line per
 * output; finish(), which the destructor also calls, deletes it. settleAbandoned() parses what is
 * left, drops outputs that no longer match, saves the rest and then deletes the note. Writer and
 * reader share two formats that must change together: the file name, which carries the process id,
 * and the lines.
 */
#include "Core/Services/RunJournal.h"

#include "Core/Models/ProcessedItem.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/OutputLeftovers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

// A note larger than this is no note a run wrote.
constexpr qint64 kLargestRunNote = 64 << 20;

// Base64 has no space or newline, the two characters the note is split at, so any text stays one
// field.
QByteArray runNoteField(const QString& text)
{
    return text.toUtf8().toBase64();
}

struct NotedOutput {
    QString path;
    mode_t type = 0;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 seconds = 0;
    qint64 nanoseconds = 0;

    // A folder's size is not compared, but its type, device, inode and time must agree. A file
    // edited since then shows by its time or size, one replaced under the same name usually by its
    // inode.
    bool isStill(const struct stat& now) const
    {
        return (now.st_mode & S_IFMT) == type && quint64(now.st_dev) == device && quint64(now.st_ino) == inode
               && (S_ISDIR(type) || qint64(now.st_size) == size) && qint64(now.st_mtim.tv_sec) == seconds
               && qint64(now.st_mtim.tv_nsec) == nanoseconds;
    }
};

struct RunNote {
    QString toolID;
    QList<NotedOutput> outputs;
};

// The whole lines of a note; a line cut short by the end of its run is left out.
std::optional<RunNote> parseRunNote(const QByteArray& bytes)
{
    RunNote note;
    bool headed = false;
    for (const QByteArray& line : bytes.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        // The tool line has to come first: output lines before it are skipped, and a second tool
        // line changes nothing.
        if (parts.value(0) == "tool" && parts.size() == 2 && !headed) {
            note.toolID = QString::fromUtf8(QByteArray::fromBase64(parts[1]));
            headed = !note.toolID.isEmpty();
        } else if (parts.value(0) == "output" && parts.size() == 8 && headed) {
            // One flag for each of the six numbers, fields 1 to 6; a single bad one drops this
            // line and leaves the others.
            bool ok[6] = {};
            NotedOutput noted;
            noted.type = mode_t(parts[1].toUInt(&ok[0]));
            noted.device = parts[2].toULongLong(&ok[1]);
            noted.inode = parts[3].toULongLong(&ok[2]);
            noted.size = parts[4].toLongLong(&ok[3]);
            noted.seconds = parts[5].toLongLong(&ok[4]);
            noted.nanoseconds = parts[6].toLongLong(&ok[5]);
            noted.path = QFile::decodeName(QByteArray::fromBase64(parts[7]));
            if (std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }) && !noted.path.isEmpty())
                note.outputs.append(noted);
        }
    }
    if (!headed)
        return std::nullopt;
    return note;
}

} // namespace

RunJournal::RunJournal(QString folder, QString toolID) : m_folder(std::move(folder)), m_toolID(std::move(toolID)) {}

RunJournal::~RunJournal()
{
    finish();
}

QString RunJournal::folderFor(const QString& databasePath)
{
    return databasePath + QStringLiteral(".runs");
}

void RunJournal::note(const QString& path, const struct stat& identity)
{
    const std::lock_guard lock(m_mutex);
    // One failure ends the noting for good, so no line is appended to a half-written one.
    if (m_failed)
        return;
    if (!m_file.isOpen()) {
        if (!QDir().mkpath(m_folder)) {
            m_failed = true;
            return;
        }
        // Process id and eight hex digits, zero-padded: process 4321 with the random value
        // 0xab12cd gives "4321-00ab12cd.run". settleAbandoned() matches this form and reads the id
        // back from it.
        m_path = QDir(m_folder).filePath(QStringLiteral("%1-%2.run")
                                             .arg(::getpid())
                                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        m_file = FileDescriptor(::open(QFile::encodeName(m_path).constData(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
        const QByteArray head = "tool " + runNoteField(m_toolID) + '\n';
        if (!m_file.isOpen() || ::write(m_file.get(), head.constData(), size_t(head.size())) != head.size()) {
            m_failed = true;
            return;
        }
    }
    // One write a line: a program killed between two leaves whole lines. Not synced: the note
    // is for a program that ends without ending its run; the system keeps what it wrote.
    const QByteArray line =
        "output " + QByteArray::number(quint32(identity.st_mode & S_IFMT)) + ' '
        + QByteArray::number(quint64(identity.st_dev)) + ' ' + QByteArray::number(quint64(identity.st_ino)) + ' '
        + QByteArray::number(qint64(identity.st_size)) + ' ' + QByteArray::number(qint64(identity.st_mtim.tv_sec)) + ' '
        + QByteArray::number(qint64(identity.st_mtim.tv_nsec)) + ' ' + QFile::encodeName(path).toBase64() + '\n';
    if (::write(m_file.get(), line.constData(), size_t(line.size())) != line.size())
        m_failed = true;
}

void RunJournal::finish()
{
    const std::lock_guard lock(m_mutex);
    if (m_path.isEmpty())
        return;
    // Closed before it is unlinked. With m_path cleared below, a second call, such as the
    // destructor's, returns early.
    m_file = FileDescriptor();
    ::unlink(QFile::encodeName(m_path).constData());
    m_path.clear();
    m_failed = true; // nothing more is noted once the run has dealt with its outputs
}

int RunJournal::settleAbandoned(const QString& databasePath)
{
    static const QRegularExpression name(QStringLiteral("^(\\d{1,10})-[0-9a-f]{8}\\.run$"));
    const QDir folder(folderFor(databasePath));
    int recorded = 0;
    for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = name.match(entry);
        // A running process may still be writing its note, this one included, so such a note is
        // left for a later start.
        if (!match.hasMatch() || OutputLeftovers::processIsRunning(match.captured(1).toLongLong()))
            continue;
        const QString notePath = folder.filePath(entry);
        QFile file(notePath);
        std::optional<RunNote> note;
        // A note that is too large, unreadable or without a tool line yields no outputs, but still
        // goes through the steps below.
        if (file.size() <= kLargestRunNote && file.open(QIODevice::ReadOnly))
            note = parseRunNote(file.readAll());
        file.close();
        QList<ProcessedItemPtr> items;
        QSet<QString> seen;
        QStringList folders;
        for (const NotedOutput& noted : note ? note->outputs : QList<NotedOutput>{}) {
            const QString parent = QFileInfo(noted.path).path();
            // Collected before the identity check, so the folder of a changed or missing output is
            // cleared of leftovers too.
            if (!folders.contains(parent))
                folders.append(parent);
            struct stat now {};
            // lstat looks at a link itself, as the noted identity did. A path counts as seen once
            // it has matched, so an outdated line does not block a later, valid one for the same
            // path.
            if (seen.contains(noted.path) || ::lstat(QFile::encodeName(noted.path).constData(), &now) != 0
                || !noted.isStill(now))
                continue;
            seen.insert(noted.path);
            // The output's modification time in milliseconds: 5 s and 250000000 ns give 5250.
            const QDateTime made = QDateTime::fromMSecsSinceEpoch(noted.seconds * 1000 + noted.nanoseconds / 1000000);
            items.append(std::make_shared<ProcessedItem>(noted.path, note->toolID, made,
                                                         S_ISDIR(noted.type) ? std::nullopt
                                                                             : std::optional<qint64>(noted.size)));
        }
        // The outputs the run was still writing beside them, under their hidden names.
        OutputLeftovers::removeAbandoned(folders);
        try {
            // Saved before the note is removed, so a program that ends between the two loses no
            // output.
            HistoryContext::saveNewItems(databasePath, items);
        } catch (const HistoryStoreError&) {
            continue; // kept for the next start
        }
        recorded += int(items.size());
        QFile::remove(notePath);
    }
    return recorded;
}
