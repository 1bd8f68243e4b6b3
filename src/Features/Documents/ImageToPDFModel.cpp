/*
 * Keeps the list of images chosen for a PDF, copies new ones into a working folder in background
 * jobs and runs the PDF generation. State changes are announced through changed(); edits to the
 * list or options go through listEdited, which also withdraws the PDF on show. Two counters guard
 * against late answers: the photo generation discards a replaced photo load, and the edit
 * generation keeps a PDF of an older list from being shown. Jobs hold the folder they use, so
 * their files outlast the model if need be.
 */
#include "Features/Documents/ImageToPDFModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"
#include "Core/Services/ToolRun.h"
#include "Core/Services/WorkingCopyFolder.h"
#include "Features/Documents/PDFService.h"
#include "Core/Models/StateField.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <utility>

// What a copying job brings back. Fewer copies than requested means that some pictures could not
// be read or came out empty.
struct ImageToPDFModel::CopyOutcome {
    QList<PickedFile> copies;
    int requested = 0;
};

// The folder root is read from m_environment, as the parameter has been moved from by then;
// m_environment must therefore be initialised before m_copies.
ImageToPDFModel::ImageToPDFModel(QList<PickedFile> initialImages, std::shared_ptr<PhotoPicker> picker,
                                 Environment environment, std::shared_ptr<void> handedFilesOwner, QObject* parent)
    : ToolStateModel(parent), m_environment(std::move(environment)), m_picker(std::move(picker)),
      m_handedFilesOwner(std::move(handedFilesOwner)), m_copies(m_environment.workingRoot)
{
    if (!m_environment.exporter)
        m_environment.exporter = &FileExportService::live;
    PickedFiles::append(m_state.images, initialImages);
}

ImageToPDFModel::~ImageToPDFModel()
{
    // A photo load still going stops; a run goes on to its end and records its PDF. The working
    // copies go when the last job lets go of the folder.
    m_photoCancel.cancel();
}

QString ImageToPDFModel::workingFolderPath() const
{
    return m_copies.folderPath();
}

// Creates the folder when it is first needed. On failure the error is already set and announced,
// so callers just return on null.
std::shared_ptr<WorkingCopyFolder> ImageToPDFModel::workingFolder()
{
    if (m_copies.ensureFolder())
        return m_copies.folder();
    m_state.error = ProcessingError::unableToWrite();
    changed();
    return nullptr;
}

// Raising the generation makes a PDF run already under way miss its comparison at the end, so its
// result is not shown beside a list it does not match.
void ImageToPDFModel::listEdited()
{
    ++m_editGeneration;
    m_state.resultURL.reset();
    changed();
}

void ImageToPDFModel::pickPhotos()
{
    // An empty answer is a picker closed without a choice: the selection does not change.
    PhotoPicker::pickFor(m_picker.get(), this, maximumPhotoCount,
                         {[this](const QList<PhotoPickerItemPtr>& items) { loadPhotos(items); },
                          [this](const QString& refusal) {
                              // A refusal is kept apart from m_state.error and leaves the chosen
                              // images alone.
                              m_state.pickerNotice = refusal;
                              changed();
                          }});
}

// A new selection replaces the list instead of adding to it, and the list is emptied before
// copying starts. An empty selection stops after the clearing, which is what clearAll relies on.
void ImageToPDFModel::loadPhotos(const QList<PhotoPickerItemPtr>& items)
{
    m_photoCancel.cancel();
    // The old job keeps its own, now cancelled, token; the new load needs a fresh one or it would
    // stop at its first item.
    m_photoCancel = CancellationToken();
    // Raised even for an empty selection, so a load still finishing finds its number outdated and
    // cannot refill the list.
    const quint64 generation = ++m_photoGeneration;
    m_state.images.clear();
    m_state.error.reset();
    m_state.importFeedback.reset();
    m_state.pickerNotice.reset();
    // A replaced load returns early at its end without touching this flag, so it has to be lowered
    // here.
    m_state.isLoadingPhotos = false;
    if (items.isEmpty()) {
        listEdited();
        return;
    }
    const std::shared_ptr<WorkingCopyFolder> folder = workingFolder();
    if (!folder)
        return;
    m_state.isLoadingPhotos = true;
    listEdited();
    // The job holds the folder, so a screen closed meanwhile removes it only after the job. A
    // load a newer selection stopped still ends here, so that its copies go.
    ToolRun::start(
        this, m_environment, {},
        [items, cancel = m_photoCancel, folder](const ToolRun::Context&) {
            CopyOutcome outcome;
            outcome.requested = int(items.size());
            for (const PhotoPickerItemPtr& item : items) {
                // Looked at between items only: a copy already going on is finished, and the
                // completion below deals with it.
                if (cancel.isCancelled())
                    break;
                const QString copy = folder->newFilePath(QStringLiteral("selected-image"), QStringLiteral("jpg"));
                const std::optional<qint64> bytes = item ? item->copyTo(copy) : std::nullopt;
                // A missing item, a failed copy and an empty file are treated alike: whatever was
                // left on disk is removed and the item counts as requested but not copied.
                if (!bytes || *bytes <= 0) {
                    QFile::remove(copy);
                    continue;
                }
                outcome.copies << PickedFile{copy, item->displayName()};
            }
            return outcome;
        },
        [this, generation](const ToolRun::Outcome<CopyOutcome>& run) {
            // A run without a result stands as zero requested and zero copied.
            const CopyOutcome outcome = run.result.value_or(CopyOutcome{});
            if (generation != m_photoGeneration) {
                // A newer selection replaced this one: its copies are nobody's.
                for (const PickedFile& copy : outcome.copies)
                    QFile::remove(copy.path);
                return;
            }
            m_state.isLoadingPhotos = false;
            // Files imported while the photos loaded follow them.
            QList<PickedFile> images;
            PickedFiles::append(images, outcome.copies);
            PickedFiles::append(images, m_state.images);
            m_state.images = images;
            // With five requested and three copied, the feedback carries 5 and 3; whether that
            // deserves a banner is decided by message().
            const MediaImportFeedback feedback{outcome.requested, int(outcome.copies.size())};
            if (feedback.message())
                m_state.importFeedback = feedback;
            // The error is kept for a selection from which nothing arrived; a partial loss is left
            // to the feedback.
            if (outcome.requested > 0 && outcome.copies.isEmpty())
                m_state.error = ProcessingError::mediaNotAvailable();
            listEdited();
        });
}

// Adds to the list, unlike a photo selection, and does not stop imports or loads already running.
// An empty choice still clears the error and counts as an edit.
void ImageToPDFModel::importFiles(const QStringList& paths)
{
    m_state.error.reset();
    if (paths.isEmpty()) {
        listEdited();
        return;
    }
    const std::shared_ptr<WorkingCopyFolder> folder = workingFolder();
    if (!folder)
        return;
    // Several imports may overlap, so they are counted: when the first of two ends, the count
    // falls from 2 to 1 and the flag stays up until the second ends.
    ++m_fileImports;
    m_state.isImportingFiles = true;
    listEdited();
    ToolRun::start(
        this, m_environment, {},
        [paths, folder](const ToolRun::Context&) {
            CopyOutcome outcome;
            outcome.requested = int(paths.size());
            for (const QString& path : paths) {
                const QString copy = folder->copyIn(path, QStringLiteral("file-image"), QStringLiteral("jpg"));
                // An empty path means that nothing was copied, so there is no file to remove; a
                // copy without content has to be deleted.
                if (copy.isEmpty())
                    continue;
                if (QFileInfo(copy).size() <= 0) {
                    QFile::remove(copy);
                    continue;
                }
                // The name comes from the source path, as the copy is named after "file-image".
                outcome.copies << PickedFile{copy, QFileInfo(path).fileName()};
            }
            return outcome;
        },
        [this](const ToolRun::Outcome<CopyOutcome>& outcome) {
            m_state.isImportingFiles = --m_fileImports > 0;
            // Appended to the list as it stands now, so sorting, moving or removing done during
            // the import is kept.
            if (outcome.result)
                PickedFiles::append(m_state.images, outcome.result->copies);
            listEdited();
        });
}

// Announces a change only if there was an error to clear; the list and the PDF on show stay.
void ImageToPDFModel::importCancelled()
{
    if (StateField::reset(m_state.error))
        changed();
}

void ImageToPDFModel::sortByName()
{
    PickedFiles::sortByName(m_state.images);
    listEdited();
}

void ImageToPDFModel::reverse()
{
    std::reverse(m_state.images.begin(), m_state.images.end());
    listEdited();
}

// Going through loadPhotos also cancels a photo load still running and makes its answer outdated.
void ImageToPDFModel::clearAll()
{
    // As an emptied photo selection: the list, the banner and the alert go.
    loadPhotos({});
}

void ImageToPDFModel::moveUp(int index)
{
    // Index 0 has nothing above it, so it is refused together with indexes outside the list.
    if (index < 1 || index >= m_state.images.size())
        return;
    m_state.images.swapItemsAt(index, index - 1);
    listEdited();
}

void ImageToPDFModel::moveDown(int index)
{
    // Moving a row down is moving the next one up, and moveUp's check covers the ends: with three
    // images, moveDown(2) asks for row 3 and moveDown(-1) for row 0, and both are refused.
    moveUp(index + 1);
}

// Takes the entry off the list but leaves its file on disk, so a run that has already taken the
// path can still read it.
void ImageToPDFModel::remove(int index)
{
    if (index < 0 || index >= m_state.images.size())
        return;
    m_state.images.removeAt(index);
    listEdited();
}

void ImageToPDFModel::setQuality(ImagePDFLayout::Quality quality)
{
    // Choosing the value already set is no edit: the PDF on show stays. The paper and margin
    // setters work the same way.
    if (StateField::assign(m_state.quality, quality))
        listEdited();
}

void ImageToPDFModel::setPaper(ImagePDFLayout::Paper paper)
{
    if (StateField::assign(m_state.paper, paper))
        listEdited();
}

void ImageToPDFModel::setMargin(double margin)
{
    if (StateField::assign(m_state.margin, margin))
        listEdited();
}

// The position in this list is the segment number that marginTitleKey names, so the two must keep
// the same order.
const QList<double>& ImageToPDFModel::marginValues()
{
    static const QList<double> values = {0, 18, 36};
    return values;
}

QString ImageToPDFModel::marginTitleKey(int segment)
{
    switch (segment) {
    case 0:
        return QStringLiteral("无边距");
    case 1:
        return QStringLiteral("窄边距");
    default:
        return QStringLiteral("标准边距");
    }
}

std::optional<int> ImageToPDFModel::selectedMarginSegment() const
{
    // Compared by exact value: a margin set to, say, 20 is not in the list and leaves no segment
    // selected.
    const qsizetype index = marginValues().indexOf(m_state.margin);
    return index < 0 ? std::nullopt : std::optional<int>(int(index));
}

// One run at a time, and none for an empty list. The list stays editable meanwhile, because the
// job works on the paths and layout copied here.
void ImageToPDFModel::generatePDF()
{
    if (m_state.images.isEmpty() || m_state.isProcessing)
        return;
    const QStringList images = PickedFiles::paths(m_state.images);
    const ImagePDFLayout layout{m_state.paper, m_state.margin, m_state.quality};
    // If this is 4 at the start and a page is removed during the run, the counter reaches 5 and
    // the finished PDF is not put on show.
    const quint64 generation = m_editGeneration;
    m_state.isProcessing = true;
    m_state.progress = 0;
    changed();

    ToolRun::Options options = ToolRun::freshOptions(toolID, m_runCancel);
    options.onProgress = ToolRun::shareProgress(m_state.progress, m_state.isProcessing, [this] { changed(); });
    // The run holds the image files (working copies or handed ones); a cancel that comes once
    // the PDF is written keeps it.
    options.hold = std::make_shared<std::pair<std::shared_ptr<WorkingCopyFolder>, std::shared_ptr<void>>>(
        m_copies.folder(), m_handedFilesOwner);
    options.cancelAfterWorkDiscards = false;
    ToolRun::start(
        this, m_environment, std::move(options),
        [images, layout](const ToolRun::Context& context) {
            const QString output =
                PDFService(context.exporter())
                    .makePDF(images, layout,
                             {context.cancel(),
                              [&context](qint64 done, qint64 total) { context.progress(done, total); },
                              {}});
            context.addOutput(output);
            return output;
        },
        [this, generation](const ToolRun::Outcome<QString>& outcome) {
            // Lowered whatever the outcome, or a failed or cancelled run would block the next one
            // at the check in generatePDF.
            m_state.isProcessing = false;
            m_state.progress = 0;
            if (outcome.error)
                m_state.error = outcome.error;
            // A PDF of a list or options changed since is in the history, not shown against the
            // new ones.
            if (outcome.recorded && outcome.result && generation == m_editGeneration)
                m_state.resultURL = outcome.result;
            changed();
        });
}

// Only asks the run to stop; isProcessing stays up until the completion comes in.
void ImageToPDFModel::cancel()
{
    if (m_state.isProcessing)
        m_runCancel.cancel();
}

// The error and the picker's notice go together; the import feedback is left in place.
void ImageToPDFModel::dismissError()
{
    if (!m_state.error && !m_state.pickerNotice)
        return;
    m_state.error.reset();
    m_state.pickerNotice.reset();
    changed();
}

QString ImageToPDFModel::pickerTitle() const
{
    return AppLocalization::string(pickerTitleKey());
}

QString ImageToPDFModel::pickerTitleKey() const
{
    return m_state.images.isEmpty() ? QStringLiteral("image-to-pdf.select-images")
                                    : QStringLiteral("image-to-pdf.add-images");
}

QString ImageToPDFModel::generateTitle() const
{
    return AppLocalization::string(m_state.isProcessing ? QStringLiteral("image-to-pdf.generating")
                                                        : QStringLiteral("image-to-pdf.generate"));
}

QString ImageToPDFModel::pageCountText() const
{
    // The count is passed twice: first to choose between the singular and the general text, then
    // as the number to print in it.
    return AppLocalization::formatCount(qlonglong(m_state.images.size()),
                                        L10N_KEY("image-to-pdf.page-count.one.format"),
                                        L10N_KEY("image-to-pdf.page-count.format"), {qlonglong(m_state.images.size())});
}

QString ImageToPDFModel::pageNumberText(int index)
{
    // Pages are shown from 1, so index 0 reads as page 1; widening before the addition keeps the
    // largest int from overflowing.
    return AppLocalization::format(QStringLiteral("image-to-pdf.page-number.format"), {qlonglong(index) + 1});
}

QString ImageToPDFModel::qualityHint(ImagePDFLayout::Quality quality)
{
    static constexpr EnumText<ImagePDFLayout::Quality> hints[] = {
        {ImagePDFLayout::Quality::SuitableForSharing, u"推荐。自动优化体积（2~5 MB），适合微信与邮件秒发"},
        {ImagePDFLayout::Quality::Balanced, u"适度压缩，保留高清细节，适合归档与打印"},
        {ImagePDFLayout::Quality::Original, u"保留原始高分辨率，文件体积较大"},
    };
    // The hint text itself is the key handed to the localisation lookup, so rewording it here also
    // changes the key.
    return AppLocalization::string(EnumTexts::text(hints, quality));
}

QString ImageToPDFModel::paperDescription() const
{
    // Original has no fixed paper size to name, so it gets a sentence of its own; the other papers
    // put their title into a shared format.
    if (m_state.paper == ImagePDFLayout::Paper::Original)
        return AppLocalization::string(QStringLiteral("保留每张原图的尺寸与比例。"));
    return AppLocalization::format(QStringLiteral("image-to-pdf.paper-description.format"),
                                   {ImagePDFLayout::title(m_state.paper)});
}
