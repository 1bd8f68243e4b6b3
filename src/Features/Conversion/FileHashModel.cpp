/*
 * Keeps the state of the hashing screen and carries it through pick, digest, compare and export. A
 * pick resets the result fields, raises a generation counter and starts a ToolRun whose worker
 * calls computeHashes; its progress and result callbacks write m_state only while their generation
 * is still the current one. The text and match getters derive their answers from m_state on
 * demand, so without a result they yield empty digests or no verdict. Methods that write m_state
 * here follow the write with changed().
 */
#include "Features/Conversion/FileHashModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/DirectoryHandle.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/NativePath.h"
#include "Core/Services/RegularFileInput.h"
#include "Core/Services/ToolRun.h"
#include "Core/Services/WorkingCopyFolder.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/ProgressPercent.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cmath>

FileHashModel::FileHashModel(const QString& workingRoot, QObject* parent)
    : ToolStateModel(parent), m_workingRoot(workingRoot)
{
}

FileHashModel::~FileHashModel()
{
    // Nobody reads the digest of a closed screen.
    m_cancel.cancel();
}

void FileHashModel::selectFile(const QString& path)
{
    selectNativeFile(NativePath::fromText(path));
}

void FileHashModel::selectNativeFile(const QByteArray& nativePath)
{
    // Both display forms are made before the run starts, so the worker can name the file in an
    // error without touching the model.
    const QString path = NativePath::display(nativePath);
    const QString shownName = NativePath::displayName(nativePath);
    // The old token must be cancelled before it is replaced, since afterwards nothing here could
    // reach the earlier run. The new run gets a token of its own, so that cancellation does not
    // stop it too.
    m_cancel.cancel();
    m_cancel = CancellationToken();
    const quint64 generation = ++m_generation;
    m_state.selectedFile = path;
    m_state.selectedNativePath = nativePath;
    // Result, report path and error belong to the previous file and go at once. compareText stays,
    // so a digest pasted before the pick is checked against the new file.
    m_state.hashResult.reset();
    m_state.reportPath.reset();
    m_state.error.reset();
    m_state.isComputing = true;
    m_state.progressValue = 0;
    m_state.readBytes = 0;
    m_state.totalBytes = 0;
    changed();

    ToolRun::Options options;
    options.cancel = m_cancel;
    options.onProgress = [this, generation](qint64 read, qint64 total) {
        // A report of an earlier pick must not move the bar of a later one.
        if (m_generation != generation || !m_state.isComputing)
            return;
        // computeHashes reports only totals of at least 1, so the division never meets zero. With
        // 1 MiB read of 4 MiB the value is 0.25; qMin caps it at 1.
        m_state.progressValue = qMin(double(read) / double(total), 1.0);
        m_state.readBytes = read;
        m_state.totalBytes = total;
        changed();
    };
    options.cancelAfterWorkDiscards = false;
    ToolRun::start(
        this, {}, std::move(options),
        [nativePath, path, shownName](const ToolRun::Context& context) {
            // The fraction is dropped here because onProgress works it out again from the two byte
            // counts.
            const auto progress = [&context](double, qint64 read, qint64 total) { context.progress(read, total); };
            try {
                // This lambda captures copies and not `this`, so the worker never reads m_state
                // while the GUI thread changes it.
                return FileHashService::computeHashes(nativePath, shownName, progress, context.cancel());
            } catch (const ProcessingError&) {
                // Handlers are tried in order: these two come before the std::exception one so
                // that a precise refusal or a cancellation is not turned into a plain
                // unreadableFile.
                throw;
            } catch (const OperationCancelled&) {
                throw;
            } catch (const FileSystemError& e) {
                // The system's error number goes along, so the refusal can depend on why the read
                // failed.
                throw RegularFileInput::refusal(path, shownName, e.errorNumber());
            } catch (const std::exception&) {
                throw ProcessingError::unreadableFile(path);
            }
        },
        [this, generation](ToolRun::Outcome<FileHashResult> outcome) {
            // A late outcome of an earlier pick must not clear isComputing or overwrite the
            // result, which by then belong to the newer run.
            if (generation != m_generation || outcome.cancelled)
                return;
            m_state.isComputing = false;
            m_state.hashResult = outcome.result;
            m_state.error = outcome.error;
            changed();
        });
}

void FileHashModel::pickFailed()
{
    // Only the error is set: an earlier file and its digests stay as they were. There is no path
    // to name, hence the empty one.
    m_state.error = ProcessingError::unreadableFile(QString());
    changed();
}

void FileHashModel::paste(const QString& text)
{
    if (text.isEmpty())
        return;
    setCompareText(text.trimmed());
}

QString FileHashModel::copyDigest(HashAlgorithm algorithm)
{
    m_state.copiedAlgorithm = algorithm;
    // The mark shows before the timer starts. The timer is bound to `this`, so it does not fire on
    // a destroyed model.
    changed();
    // Only this row's own mark goes: a later tap on another row keeps its full time.
    QTimer::singleShot(m_copiedMarkMs, this, [this, algorithm] {
        if (m_state.copiedAlgorithm == algorithm) {
            m_state.copiedAlgorithm.reset();
            changed();
        }
    });
    return digest(algorithm);
}

QString FileHashModel::copyAllText() const
{
    // Without a result the default value fills the placeholders with empty digests instead of
    // dereferencing an empty optional.
    const FileHashResult result = m_state.hashResult.value_or(FileHashResult{});
    return AppLocalization::format(QStringLiteral("file-tools.hash.copy-report"),
                                   {fileName(), result.md5, result.sha1, result.sha256, result.sha512});
}

QString FileHashModel::reportText(const QDateTime& now) const
{
    // fileSize is the count of bytes that were digested, not a fresh look at the disk. The time
    // comes in as a parameter, so the text depends on the state, the locale and that argument.
    const FileHashResult result = m_state.hashResult.value_or(FileHashResult{});
    const QString date = AppLocalization::selectedLocale().toString(now, QLocale::ShortFormat);
    return AppLocalization::format(QStringLiteral("file-tools.hash.report"),
                                   {fileName(), ByteCountFormatter::fileString(result.fileSize), date, result.md5,
                                    result.sha1, result.sha256, result.sha512});
}

QString FileHashModel::reportFileName() const
{
    return AppLocalization::format(QStringLiteral("file-tools.hash.filename"), {fileName()});
}

void FileHashModel::exportReport()
{
    if (!m_state.hashResult)
        return;
    // Cleared before the attempt, so that a failed second export does not leave the path of the
    // first one on offer.
    m_state.reportPath.reset();
    try {
        // The folder is made at the first export and reused by later ones. Creating it inside the
        // try lets a failure there end as unableToWrite as well.
        if (!m_workingFolder)
            m_workingFolder = std::make_shared<WorkingCopyFolder>(m_workingRoot);
        // Written beside its name and renamed into place, so a report is whole or absent.
        const DirectoryHandle folder = DirectoryHandle::open(m_workingFolder->path());
        // Mode 0600 lets only the owner read and write the report. A result other than zero counts
        // as a failed write, so reportPath is set only after success.
        if (folder.writeFile(reportFileName(), reportText(QDateTime::currentDateTime()).toUtf8(), 0600) != 0)
            throw ProcessingError::unableToWrite();
        m_state.reportPath = QDir(m_workingFolder->path()).filePath(reportFileName());
    } catch (const std::exception&) {
        // An unwritten report must not be offered for sharing.
        m_state.error = ProcessingError::unableToWrite();
    }
    changed();
}

QString FileHashModel::fileName() const
{
    if (m_state.selectedFile)
        return NativePath::displayName(m_state.selectedNativePath);
    return AppLocalization::string(QStringLiteral("file-tools.文件"));
}

QString FileHashModel::digest(HashAlgorithm algorithm) const
{
    if (!m_state.hashResult)
        return {};
    const FileHashResult& r = *m_state.hashResult;
    // Without a default label the compiler can warn when a new HashAlgorithm value has no case
    // here; the return after the switch covers values outside the enumeration.
    switch (algorithm) {
    case HashAlgorithm::MD5:
        return r.md5;
    case HashAlgorithm::SHA1:
        return r.sha1;
    case HashAlgorithm::SHA256:
        return r.sha256;
    case HashAlgorithm::SHA512:
        return r.sha512;
    }
    return {};
}

bool FileHashModel::isRowMatched(HashAlgorithm algorithm) const
{
    // Trimming is repeated because typed text, unlike pasted text, is stored as entered. Both
    // sides are lowered, so " AB12 " matches the digest "ab12".
    return !m_state.compareText.isEmpty() && m_state.hashResult
           && m_state.compareText.trimmed().toLower() == digest(algorithm).toLower();
}

std::optional<HashComparisonResult> FileHashModel::verdict() const
{
    if (m_state.compareText.isEmpty() || !m_state.hashResult)
        return std::nullopt;
    return FileHashService::compare(m_state.compareText, *m_state.hashResult);
}

QString FileHashModel::pickTitle() const
{
    return AppLocalization::string(m_state.selectedFile ? QStringLiteral("file-tools.重新选择文件")
                                                        : QStringLiteral("file-tools.选择文件"));
}

QString FileHashModel::percentText() const
{
    return ProgressPercent::text(m_state.progressValue);
}

QString FileHashModel::bytesText() const
{
    // The total stays 0 from the pick until the first progress report, and for an empty file
    // throughout, since that one sends no reports.
    if (m_state.totalBytes < 1)
        return {};
    return AppLocalization::format(
        QStringLiteral("file-tools.hash.read"),
        {ByteCountFormatter::fileString(m_state.readBytes), ByteCountFormatter::fileString(m_state.totalBytes)});
}
