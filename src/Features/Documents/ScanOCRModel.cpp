/*
 * Keeps the state of a scanning screen with two modes: a list of pages that is read for text and
 * written as one PDF, and two card sides that are exported together. Methods change m_state and
 * announce it with changed(); slow work runs through ToolRun on copies of the pictures, and its
 * finish handler writes the outcome back. Generation counters, one for recognition and one per
 * card side, tell a late outcome from the current one. Recognised text is cached by picture cache
 * key, so reordering pages needs no new reading. Output and card jobs sit between beginBusy() and
 * endBusy().
 */
#include "Features/Documents/ScanOCRModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/ImagePDFLayout.h"
#include "Core/Services/ToolRun.h"
#include "Core/Services/RunNotices.h"
#include "Core/Services/SettingsStore.h"
#include "Core/Services/WorkingCopyFolder.h"
#include "Features/Documents/IDDocumentScanService.h"
#include "Features/Documents/PDFService.h"
#include "Features/Documents/ScanImportLoader.h"
#include "Core/Models/StateField.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <utility>

namespace {

// Recognition keeps its threads, so each keeps its warm engine (loading the language models
// takes a second); two let a new run start while a cancelled one winds down.
QThreadPool& recognitionPool()
{
    // Made on the first call and shared by all models; its parent is the application, so closing
    // one screen does not end the warm threads.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool(qApp);
        p->setMaxThreadCount(2);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

struct RecognitionOutcome {
    // The text of each page recognised in this run, by its picture's cache key.
    QHash<qint64, QString> pageTexts;
    // Of those, the pages with text whose way up could not be found.
    QSet<qint64> unoriented;
    // Failure and cancellation are flags instead of exceptions leaving the job, so the texts read
    // before the stop still reach the finish handler.
    bool failed = false;
    bool cancelled = false;
};

// Reads the saved text size; `ok` is false when the stored value does not convert to a number.
double storedFontSize(SettingsStore& settings)
{
    bool ok = false;
    const double size = settings.value(ScanOCRModel::fontSizeKey, ScanOCRModel::defaultFontSize).toDouble(&ok);
    // A value edited outside the program that is no finite number reads as the default.
    return ok && std::isfinite(size) ? size : ScanOCRModel::defaultFontSize;
}

} // namespace

// What a card job hands back: `otherCard` is filled by a scan with a second page, `error` by a
// photo picked for one side.
struct ScanOCRModel::SideOutcome {
    std::optional<IDCardDetectionService::ProcessResult> card;
    std::optional<IDCardDetectionService::ProcessResult> otherCard;
    std::optional<ProcessingError> error;
};

// `requested` is kept beside the pages so that the finish handler can tell how many photos gave
// none.
struct ScanOCRModel::LoadOutcome {
    QList<ScannedDocumentPage> pages;
    int requested = 0;
};

// Gives the corner editor the least processed picture there is: a page's raw one, else the side's
// original, else the picture on show.
QImage ScanOCRModel::InspectingItem::editImage() const
{
    if (page)
        return page->rawImage;
    if (!fallbackOriginalImage.isNull())
        return fallbackOriginalImage;
    return fallbackImage;
}

// Unlike editImage(), prefers the processed picture, which is what the page looks like in the
// list.
QImage ScanOCRModel::InspectingItem::shownImage() const
{
    return page ? page->processedImage : fallbackImage;
}

// Assigns just the ToolEnvironment part; the fields this model adds stay unset and the constructor
// fills them.
ScanOCRModel::Environment ScanOCRModel::Environment::live()
{
    Environment environment;
    static_cast<ToolEnvironment&>(environment) = ToolEnvironment::live();
    return environment;
}

ScanOCRModel::ScanOCRModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent)
    : ToolStateModel(parent), m_environment(std::move(environment)), m_picker(std::move(picker))
{
    // Each field the caller left empty gets its live default here, so the methods below use the
    // environment without checking it again.
    if (!m_environment.exporter)
        m_environment.exporter = &FileExportService::live;
    // The default recogniser belongs to OCRService; the empty deleter keeps this shared pointer
    // from destroying it.
    if (!m_environment.recognizer)
        m_environment.recognizer =
            std::shared_ptr<const TextRecognizer>(&OCRService::defaultRecognizer(), [](const TextRecognizer*) {});
    if (!m_environment.settings)
        m_environment.settings = &SettingsStore::shared();
    if (!m_environment.schedule)
        m_environment.schedule = [this](int milliseconds, std::function<void()> job) {
            // With the model as context object, the timer drops the job if the model is destroyed
            // first.
            QTimer::singleShot(milliseconds, this, std::move(job));
        };
    if (!m_environment.copyToClipboard)
        m_environment.copyToClipboard = [](const QString& text) {
            if (QClipboard* clipboard = QGuiApplication::clipboard())
                clipboard->setText(text);
        };
    if (!m_environment.detectCard)
        m_environment.detectCard = [](const QImage& photo) {
            return IDCardDetectionService::processImportedCard(photo);
        };
    // Zero or less means "not set", so a budget of no bytes cannot be asked for.
    if (m_environment.pageByteLimit <= 0)
        m_environment.pageByteLimit = ScanImportLoader::defaultByteLimit;
    // One thread, so two photo loads do not decode side by side and hold two large pictures at
    // once.
    m_photoPool.setMaxThreadCount(1);
    m_state.ocrTextFontSize = storedFontSize(*m_environment.settings);
}

ScanOCRModel::~ScanOCRModel()
{
    // The tokens are cancelled before the wait: the photo loop looks at its token between items,
    // so the wait lasts no longer than the photo in hand. Recognition runs in the shared pool and
    // is not waited for.
    m_recognitionCancel.cancel();
    m_lifetime.cancel();
    m_photoPool.waitForDone();
}

// The processed pictures in page order. QImage copies share their pixels and cache key, which
// recognize() relies on to find known texts.
QList<QImage> ScanOCRModel::images() const
{
    QList<QImage> images;
    images.reserve(m_state.pages.size());
    for (const ScannedDocumentPage& page : m_state.pages)
        images << page.processedImage;
    return images;
}

qint64 ScanOCRModel::pageBytes() const
{
    qint64 bytes = 0;
    for (const ScannedDocumentPage& page : m_state.pages) {
        bytes += page.rawImage.sizeInBytes();
        // An unprocessed page shares one pixel buffer between both images, so it is counted once.
        // A 4000 × 3000 page at 4 bytes per pixel counts 48,000,000 bytes, and twice that once a
        // filter has made a second picture of the same size.
        if (page.processedImage.cacheKey() != page.rawImage.cacheKey())
            bytes += page.processedImage.sizeInBytes();
    }
    return bytes;
}

// Every change to the page list or a corrected card side goes through here, because an output made
// from the earlier pictures no longer matches the screen.
void ScanOCRModel::pagesChanged()
{
    m_state.resultURL.reset();
    changed();
}

// For edits of existing pages. The text is joined in page order, so even a plain move has to
// rebuild it; cached pages make that cheap.
void ScanOCRModel::pagesEdited()
{
    pagesChanged();
    if (!m_state.text.isEmpty())
        recognize();
}

// MARK: Import

void ScanOCRModel::pickPhotos()
{
    // The two callbacks are the picked photos and a refusal; a refusal becomes a notice in the
    // state and starts no load.
    PhotoPicker::pickFor(m_picker.get(), this, maximumPhotoCount,
                         {[this](const QList<PhotoPickerItemPtr>& items) { loadPhotos(items); },
                          [this](const QString& refusal) {
                              m_state.pickerNotice = refusal;
                              changed();
                          }});
}

// Appends the picked photos to the pages, unlike handleScanPages(), which replaces them. The
// decoding runs in the photo pool and the pages arrive together at the end.
void ScanOCRModel::loadPhotos(const QList<PhotoPickerItemPtr>& items)
{
    if (items.isEmpty())
        return;
    std::shared_ptr<WorkingCopyFolder> folder;
    try {
        // Shared, because the job holds the folder too: it must exist until the last photo has
        // been copied and read.
        folder = std::make_shared<WorkingCopyFolder>(m_environment.workingRoot);
    } catch (const std::exception&) {
        m_state.error = ProcessingError::unableToWrite();
        changed();
        return;
    }
    // Counts loads under way, as a second pick may start before the first is done.
    ++m_photoLoads;
    m_state.isLoadingPhotos = true;
    m_state.importFeedback.reset();
    m_state.pickerNotice.reset();
    changed();
    // Photos are copied, decoded upright and dropped from the folder one at a time. The pages
    // already held count towards the budget, so many large photos cannot exhaust the memory.
    const qint64 budget = m_environment.pageByteLimit - pageBytes();
    ToolRun::Options options;
    options.pool = &m_photoPool;
    ToolRun::start(
        this, m_environment, std::move(options),
        [items, folder, budget, lifetime = m_lifetime](const ToolRun::Context&) {
            LoadOutcome outcome;
            outcome.requested = int(items.size());
            qint64 used = 0;
            for (const PhotoPickerItemPtr& item : items) {
                if (lifetime.isCancelled())
                    break;
                const QString copy = folder->newFilePath(QStringLiteral("picked-page"), QStringLiteral("img"));
                QImage image;
                if (item && item->copyTo(copy)) {
                    try {
                        image = ImageFileRenderer::normalizedImage(copy);
                    } catch (const std::exception&) {
                    }
                }
                // Removed right after decoding, whether or not that worked, so the folder holds
                // one photo at a time.
                QFile::remove(copy);
                // A photo that does not fit is passed over and the loop goes on, so a smaller one
                // may still get in. With 100 MB left, photos of 60, 50 and 30 MB give the first
                // and the third: 60 + 50 is too much, 60 + 30 is not.
                if (image.isNull() || used + image.sizeInBytes() > budget)
                    continue;
                used += image.sizeInBytes();
                outcome.pages << ScannedDocumentPage(image);
            }
            return outcome;
        },
        [this](const ToolRun::Outcome<LoadOutcome>& run) {
            // A run without a result counts as zero requested and zero loaded.
            const LoadOutcome outcome = run.result.value_or(LoadOutcome{});
            // The flag falls when the last of the overlapping loads has arrived: with two running
            // it goes 2, 1 (still loading), 0.
            m_state.isLoadingPhotos = --m_photoLoads > 0;
            m_state.pages << outcome.pages;
            const MediaImportFeedback feedback{outcome.requested, int(outcome.pages.size())};
            // The banner appears just when the two counts give it something to say.
            if (feedback.message())
                m_state.importFeedback = feedback;
            pagesChanged();
            recognize();
        });
}

void ScanOCRModel::handleScanPages(const QList<ScannedDocumentPage>& pages, qint64 pagesLeftOut)
{
    // In ID mode the scan belongs to a card side, so the document pages stay as they are.
    if (m_state.mode == Mode::idDocument) {
        handleIDScanPages(pages);
        return;
    }
    m_state.pages = pages;
    m_state.importFeedback.reset();
    // The feedback takes ints, so the sum is made in 64 bits and capped. With 10 pages read and 5
    // left out it reads 10 of 15.
    if (pagesLeftOut > 0)
        m_state.importFeedback =
            MediaImportFeedback{int(std::min<qint64>(pages.size() + pagesLeftOut, INT_MAX)), int(pages.size())};
    pagesChanged();
    recognize();
}

void ScanOCRModel::scanImportFailed()
{
    m_state.error = ProcessingError::unreadableFile(QStringLiteral("scan"));
    changed();
}

// MARK: Page actions

void ScanOCRModel::moveLeft(int index)
{
    // The first page has no left neighbour. The upper bound also catches moveRight() on the last
    // page.
    if (index < 1 || index >= m_state.pages.size())
        return;
    m_state.pages.swapItemsAt(index, index - 1);
    pagesEdited();
}

// Moving a page right is the same swap as moving its right neighbour left: moveRight(1) swaps
// pages 2 and 1, and with three pages moveRight(2) asks for index 3 and does nothing.
void ScanOCRModel::moveRight(int index)
{
    moveLeft(index + 1);
}

void ScanOCRModel::rotate(int index)
{
    if (index < 0 || index >= m_state.pages.size())
        return;
    m_state.pages[index] = m_state.pages[index].rotatedClockwise();
    pagesEdited();
}

void ScanOCRModel::remove(int index)
{
    if (index < 0 || index >= m_state.pages.size())
        return;
    m_state.pages.removeAt(index);
    if (m_state.pages.isEmpty()) {
        // Nothing is left to read: a run still going would bring back the text of gone pages.
        m_recognitionCancel.cancel();
        // A cancelled run still calls its finish handler; the new generation makes that handler
        // return before it touches the text.
        ++m_recognitionGeneration;
        m_state.ocrProgress.reset();
        m_state.text.clear();
    }
    pagesEdited();
}

// MARK: Preview and corner editor

void ScanOCRModel::inspect(int index)
{
    if (index < 0 || index >= m_state.pages.size())
        return;
    InspectingItem item;
    // The preview holds its own copy of the page and its index, so a later change to the list does
    // not alter what is shown.
    item.page = m_state.pages[index];
    item.pageIndex = index;
    m_state.inspectingItem = item;
    changed();
}

void ScanOCRModel::closeInspection()
{
    if (StateField::reset(m_state.inspectingItem))
        changed();
}

// Moves the item from preview to editor in one change, so the view does not see both open or
// neither.
void ScanOCRModel::editInspectedPage()
{
    if (!m_state.inspectingItem)
        return;
    m_state.croppingItem = m_state.inspectingItem;
    m_state.inspectingItem.reset();
    changed();
}

void ScanOCRModel::confirmCrop(const ScannedDocumentPage& page)
{
    if (!m_state.croppingItem)
        return;
    // Taking the item out first closes the editor on every path below, including the one that
    // changes nothing.
    const InspectingItem item = *std::exchange(m_state.croppingItem, std::nullopt);
    // The page is found by the place it had when it was opened; a list that lost that place
    // keeps what it has.
    if (!item.page && m_state.mode == Mode::idDocument) {
        // editSide() stored the side's number as the page index: 0 is the front, anything else the
        // back.
        const IDDocumentSide side = item.pageIndex == 0 ? IDDocumentSide::front : IDDocumentSide::back;
        // Keeps the raw picture beside the corrected one, so the corners can be set again from the
        // original; the last argument marks the side as cropped.
        m_state.idSelection.assign(side, page.processedImage, page.rawImage, true);
        pagesChanged();
        return;
    }
    // The mode and the bounds are checked again because both may have changed while the editor was
    // open.
    if (item.page && m_state.mode == Mode::document && item.pageIndex >= 0 && item.pageIndex < m_state.pages.size()) {
        m_state.pages[item.pageIndex] = page;
        pagesChanged();
        recognize();
        return;
    }
    changed();
}

void ScanOCRModel::cancelCrop()
{
    if (StateField::reset(m_state.croppingItem))
        changed();
}

// MARK: Recognition

std::optional<QString> ScanOCRModel::orientationNotice(const QList<QImage>& pictures, const QSet<qint64>& unoriented)
{
    // Page numbers are shown from 1: if the first and third of four pictures are marked, the
    // notice lists "1, 3".
    QStringList numbers;
    for (qsizetype i = 0; i < pictures.size(); ++i)
        if (unoriented.contains(pictures[i].cacheKey()))
            numbers << QString::number(i + 1);
    if (numbers.isEmpty())
        return std::nullopt;
    return AppLocalization::format(QStringLiteral("scan.ocr.orientation-unknown.format"),
                                   {numbers.join(QStringLiteral(", "))});
}

// Reads the text of the pages that have none cached, then joins all texts in page order. Each call
// replaces the run before it, so callers may call it after any change without checking for one
// under way.
void ScanOCRModel::recognize()
{
    const QList<QImage> pictures = images();
    // Without pages the cache is emptied as well, since no picture is left that its keys could
    // match.
    if (pictures.isEmpty()) {
        m_pageTexts.clear();
        m_unorientedPages.clear();
        StateField::reset(m_state.orientationNotice);
        return;
    }
    m_recognitionCancel.cancel();
    // A cancelled token cannot serve the new run; the old run keeps its own copy of the old one.
    m_recognitionCancel = CancellationToken();
    const quint64 generation = ++m_recognitionGeneration;
    const int total = int(pictures.size());
    m_state.ocrProgress = OCRProgress{0, total};
    changed();

    // A page whose picture was read before keeps its text: moving or deleting pages reads none
    // again, and a turned or refiltered page is a new picture. Texts of pages gone are dropped.
    QHash<qint64, QString> known;
    for (const QImage& picture : pictures)
        if (const auto found = m_pageTexts.constFind(picture.cacheKey()); found != m_pageTexts.constEnd())
            known.insert(found.key(), *found);
    m_pageTexts = known;
    // The orientation marks follow the cache: a mark outliving its text would belong to a picture
    // that is gone.
    m_unorientedPages.intersect(QSet<qint64>(known.keyBegin(), known.keyEnd()));

    ToolRun::Options options;
    options.pool = &recognitionPool();
    // Each page read moves the counter.
    options.progressInterval = 0;
    options.onProgress = [this, generation, total](qint64 done, qint64) {
        // Progress of a replaced or stopped run may still be on its way; it must not move the new
        // run's counter or bring back a cleared one.
        if (generation != m_recognitionGeneration || !m_state.ocrProgress)
            return;
        m_state.ocrProgress = OCRProgress{int(done), total};
        changed();
    };
    // A stopped run still hands back the pages it read; it is not the run's cancel.
    ToolRun::start(
        this, m_environment, std::move(options),
        [pictures, known, recognizer = m_environment.recognizer,
         cancel = m_recognitionCancel](const ToolRun::Context& context) {
            RecognitionOutcome outcome;
            const OCRService service(*recognizer);
            try {
                for (qsizetype i = 0; i < pictures.size(); ++i) {
                    const qint64 key = pictures[i].cacheKey();
                    // The second test covers one picture standing in the list twice: it is read
                    // once and both places use the text.
                    if (known.contains(key) || outcome.pageTexts.contains(key))
                        continue;
                    // Reports the pages before this one, cached ones included: with the first
                    // three of five known, the first report is 3 of 5. Zero is already on screen.
                    if (i > 0)
                        context.progress(i, pictures.size());
                    const OCRPageText page = service.readPage(pictures[i], cancel);
                    outcome.pageTexts.insert(key, page.text);
                    // A page without text gets no mark, as there is nothing on it that could be
                    // the wrong way up.
                    if (!page.orientationFound && !page.text.isEmpty())
                        outcome.unoriented.insert(key);
                }
            } catch (const OperationCancelled&) {
                // Not a failure: the finish handler leaves the shown text alone and reports no
                // error.
                outcome.cancelled = true;
            } catch (...) {
                outcome.failed = true;
            }
            return outcome;
        },
        [this, generation, pictures](const ToolRun::Outcome<RecognitionOutcome>& run) {
            // The cache is filled before the generation check below, so the reading done by a
            // replaced run is not lost.
            const RecognitionOutcome outcome = run.result.value_or(RecognitionOutcome{});
            // Pages read by any run keep their text for the next one.
            m_pageTexts.insert(outcome.pageTexts);
            m_unorientedPages.unite(outcome.unoriented);
            // Only the newest run speaks; an older one that ends late is dropped.
            if (generation != m_recognitionGeneration)
                return;
            m_state.ocrProgress.reset();
            if (outcome.failed) {
                m_state.error = ProcessingError::unreadableFile(QStringLiteral("scan"));
            } else if (!outcome.cancelled) {
                // Goes through this run's pictures, not the hash, because a hash has no order.
                // Pages without text are left out, so they make no empty paragraph.
                QStringList texts;
                for (const QImage& picture : pictures)
                    if (const QString text = m_pageTexts.value(picture.cacheKey()); !text.isEmpty())
                        texts << text;
                m_state.text = texts.join(QStringLiteral("\n\n"));
                m_state.orientationNotice = orientationNotice(pictures, m_unorientedPages);
            }
            changed();
        });
}

// Ends the run at the user's wish: the text shown so far stays, and the raised generation keeps
// the late outcome from replacing it.
void ScanOCRModel::stopRecognition()
{
    if (!m_state.ocrProgress)
        return;
    m_recognitionCancel.cancel();
    ++m_recognitionGeneration;
    m_state.ocrProgress.reset();
    changed();
}

// MARK: Text card

void ScanOCRModel::setText(const QString& text)
{
    if (StateField::assign(m_state.text, text))
        changed();
}

void ScanOCRModel::toggleEditing()
{
    m_state.isEditingOCRText = !m_state.isEditingOCRText;
    changed();
}

void ScanOCRModel::toggleExpanded()
{
    m_state.isOCRExpanded = !m_state.isOCRExpanded;
    changed();
}

// Raises the "copied" confirmation and has the scheduler take it down again after
// copyConfirmationMilliseconds.
void ScanOCRModel::copyText()
{
    m_environment.copyToClipboard(m_state.text);
    m_state.hasCopiedText = true;
    changed();
    // Every copy schedules its own reset; the first to fire ends the confirmation.
    QPointer<ScanOCRModel> self(this);
    // The scheduler can be supplied from outside and may fire after the model is gone, so the job
    // holds a guarded pointer.
    m_environment.schedule(copyConfirmationMilliseconds, [self] {
        if (!self || !self->m_state.hasCopiedText)
            return;
        self->m_state.hasCopiedText = false;
        self->changed();
    });
}

void ScanOCRModel::exportText()
{
    if (m_state.text.isEmpty())
        return;
    QString path;
    try {
        const FileExportService exporter = m_environment.exporter();
        // The file name is the same in every language.
        path = exporter.uniqueFilePath(L10N_VERBATIM("OCR 识别文字"), QStringLiteral("txt"));
        // Written aside and moved into place, so a full disk leaves no partial file.
        ImageFileWriter::writeBytes(path, m_state.text.toUtf8());
    } catch (const std::exception&) {
        // Choosing the name and writing the file end in the same error, and nothing is recorded
        // then.
        m_state.error = ProcessingError::unableToWrite();
        changed();
        return;
    }
    // A text export is recorded (off the GUI thread) but does not count towards the review
    // request. Its card shows once it is recorded; a refusal says the file was saved but not added
    // to Recent Items, by the window once the screen has gone.
    QPointer<ScanOCRModel> self(this);
    // The file exists by now; this step just adds it to the history, so a refusal here does not
    // remove it.
    ToolRun::recordOutputs(
        {path}, m_environment.history, toolID, ToolRun::RecordFailure::Shown,
        [self, path](const std::optional<ProcessingError>& refused) {
            if (!self) {
                if (refused)
                    RunNotices::shared().postRecordNotSaved(refused->errorDescription());
                return;
            }
            if (refused)
                self->m_state.error = *refused;
            else
                self->m_state.resultURL = path;
            self->changed();
        },
        false);
}

void ScanOCRModel::decreaseFontSize()
{
    if (canDecreaseFontSize())
        setFontSize(m_state.ocrTextFontSize - fontSizeStep);
}

void ScanOCRModel::increaseFontSize()
{
    if (canIncreaseFontSize())
        setFontSize(m_state.ocrTextFontSize + fontSizeStep);
}

// Stores the size and shows it at once. It checks no range; the two step methods ask their can…
// tests first.
void ScanOCRModel::setFontSize(double size)
{
    // Infinity or NaN would be saved and then read back as the default by storedFontSize().
    if (!std::isfinite(size))
        return;
    m_state.ocrTextFontSize = size;
    m_environment.settings->setValue(fontSizeKey, size);
    changed();
}

// The sizes offered in the menu; each needs its own label in fontSizeChoiceKey().
const QList<double>& ScanOCRModel::fontSizeChoices()
{
    static const QList<double> sizes{14, 16, 18, 20, 24};
    return sizes;
}

QString ScanOCRModel::fontSizeChoiceKey(double size)
{
    // The size is cut to a whole number, and whatever is not listed gets the 24 pt label, so a new
    // choice needs a case here.
    switch (int(size)) {
    case 14:
        return L10N_KEY("14 pt");
    case 16:
        return L10N_KEY("16 pt (标准)");
    case 18:
        return L10N_KEY("18 pt (大号)");
    case 20:
        return L10N_KEY("20 pt (较大)");
    default:
        return L10N_KEY("24 pt (超大)");
    }
}

QString ScanOCRModel::fontSizeLabel() const
{
    // Clamped because converting a double beyond the integer's range is undefined. The fraction is
    // cut, not rounded: 17.9 shows as 17 pt.
    const double size = std::clamp(m_state.ocrTextFontSize, -1e9, 1e9);
    return AppLocalization::format(QStringLiteral("%lld pt"), {qlonglong(std::trunc(size))});
}

// Text counts as long when it passes the character limit or has a line break, however short its
// lines are.
bool ScanOCRModel::isFoldable(const QString& text)
{
    return text.size() > foldedCharacterLimit || text.contains(QLatin1Char('\n'));
}

// MARK: PDF

QString ScanOCRModel::writePDF(const QList<QImage>& images, const FileExportService& exporter,
                               const QString& workingRoot, const CancellationToken& cancellation)
{
    // The page files are the user's documents: they live in a private folder that goes with
    // this call, however it ends.
    const WorkingCopyFolder folder(workingRoot);
    QStringList paths;
    for (qsizetype index = 0; index < images.size(); ++index) {
        // Checked before each page, so a cancelled call stops after the page being written.
        cancellation.throwIfCancelled();
        const QString path = folder.newFilePath(QStringLiteral("scanned-page-%1").arg(index), QStringLiteral("jpg"));
        // The pages pass through JPEG files because makePDF() takes paths; quality 100 keeps this
        // extra step from costing much detail.
        ImageFileWriter::write(images[index], StillImageFormat::Jpeg, 100, path);
        paths << path;
    }
    const ImagePDFLayout layout{ImagePDFLayout::Paper::Original, 0, ImagePDFLayout::Quality::SuitableForSharing};
    try {
        return PDFService(exporter).makePDF(paths, layout, {cancellation, {}, {}});
    } catch (const ProcessingError& error) {
        // A page file is no name of the user's: the refusal speaks of the scan.
        if (error.errorCase() == ProcessingError::Case::UnreadableFile)
            throw ProcessingError::unreadableFile(QStringLiteral("scan"));
        // Other refusals go on unchanged, as they do not speak of a page file.
        throw;
    }
}

void ScanOCRModel::generatePDF()
{
    // Refuses a second start while any job is busy.
    if (m_state.pages.isEmpty() || m_state.isProcessing)
        return;
    beginBusy();
    // The pictures are copied into the job, so pages may be moved or removed while the PDF is
    // written.
    startOutput([pictures = images(), root = m_environment.workingRoot](const FileExportService& exporter) {
        return writePDF(pictures, exporter, root);
    });
}

// Shared end of both outputs: runs `make` off to the side and shows its file. The caller must have
// called beginBusy(), as the finish handler calls endBusy().
void ScanOCRModel::startOutput(std::function<QString(const FileExportService&)> make)
{
    ToolRun::Options options;
    options.toolID = toolID;
    ToolRun::start(
        this, m_environment, std::move(options),
        [make = std::move(make)](const ToolRun::Context& context) {
            const QString output = make(context.exporter());
            // Hands the file to the run for recording; the result card below depends on that
            // having worked.
            context.addOutput(output);
            return output;
        },
        [this](const ToolRun::Outcome<QString>& outcome) {
            if (outcome.error)
                m_state.error = outcome.error;
            // The file becomes the shown result once it is recorded, the same rule exportText()
            // follows.
            if (outcome.recorded)
                m_state.resultURL = outcome.result;
            endBusy();
        });
}

// Starts again from the current state, not from the inputs of the failed run; the mode decides
// which output that is.
void ScanOCRModel::retryOutput()
{
    if (m_state.mode == Mode::idDocument)
        generateIDOutput();
    else
        generatePDF();
}

// Pairs with one endBusy() per job. A missing partner would leave the screen busy for good.
void ScanOCRModel::beginBusy()
{
    ++m_busyJobs;
    m_state.isProcessing = true;
    changed();
}

void ScanOCRModel::endBusy()
{
    // Two sides may load at once: the flag stays until the last job is done.
    m_state.isProcessing = --m_busyJobs > 0;
    changed();
}

// MARK: ID mode

void ScanOCRModel::setMode(Mode mode)
{
    // Pages and card sides are both kept across a switch, so going back finds them as they were.
    if (StateField::assign(m_state.mode, mode))
        changed();
}

void ScanOCRModel::pickSide(IDDocumentSide side)
{
    // One photo at most, and an empty choice leaves the side as it is.
    PhotoPicker::pickFor(m_picker.get(), this, 1,
                         {[this, side](const QList<PhotoPickerItemPtr>& items) {
                              if (!items.isEmpty())
                                  loadSelectedImage(items.first(), side);
                          },
                          [this](const QString& refusal) {
                              m_state.pickerNotice = refusal;
                              changed();
                          }});
}

// Copies and decodes a picked photo, looks for the card in it and puts the outcome on `side`. The
// side keeps its old picture until then, and also when the photo fails.
void ScanOCRModel::loadSelectedImage(const PhotoPickerItemPtr& item, IDDocumentSide side)
{
    if (!item)
        return;
    const int index = int(side);
    // Raised at the start, so an earlier load for this side that ends later is recognised as
    // outdated.
    const quint64 generation = ++m_sideGeneration[index];
    beginBusy();
    ToolRun::start(
        this, m_environment, {},
        [item, detect = m_environment.detectCard, root = m_environment.workingRoot](const ToolRun::Context&) {
            SideOutcome outcome;
            try {
                // The photo is copied aside so a file that changes meanwhile is read whole.
                const WorkingCopyFolder folder(root);
                const QString copy = folder.newFilePath(QStringLiteral("id-side"), QStringLiteral("img"));
                QImage image;
                if (item->copyTo(copy)) {
                    try {
                        image = ImageFileRenderer::normalizedImage(copy);
                    } catch (const std::exception&) {
                        // The refusal would name the working copy: the photo is what
                        // is not available.
                    }
                }
                QFile::remove(copy);
                // Thrown to the handler just below, so a failed copy and a failed decoding give
                // the same message.
                if (image.isNull())
                    throw ProcessingError::mediaNotAvailable();
                outcome.card = detect(image);
            } catch (const ProcessingError& error) {
                outcome.error = error;
            } catch (const std::exception&) {
                outcome.error = ProcessingError::mediaNotAvailable();
            }
            return outcome;
        },
        [this, side, index, generation](const ToolRun::Outcome<SideOutcome>& run) {
            const SideOutcome outcome = run.result.value_or(SideOutcome{});
            // A newer pick for the same side has the last word.
            if (generation == m_sideGeneration[index]) {
                if (outcome.error) {
                    m_state.error = outcome.error;
                } else if (outcome.card) {
                    m_state.idSelection.assign(side, outcome.card->cardImage, outcome.card->originalImage,
                                               outcome.card->isCropped);
                    // An export made with the earlier picture no longer fits.
                    m_state.resultURL.reset();
                }
            }
            // Called for outdated loads too, since each of them raised the counter.
            endBusy();
        });
}

// Puts scanned pages on the card sides: the first on the side the scan was started for, the second
// perhaps on the other, those from the third on among the candidates.
void ScanOCRModel::handleIDScanPages(const QList<ScannedDocumentPage>& pages)
{
    // The side is taken and cleared in one step, so the next scan does not land on it by accident.
    const std::optional<IDDocumentSide> side = std::exchange(m_state.activeScanningSide, std::nullopt);
    // Without a chosen side the pages are kept as candidates, and no card is looked for in them.
    if (!side || pages.isEmpty()) {
        for (const ScannedDocumentPage& page : pages)
            m_state.idSelection.candidateImages << page.processedImage;
        changed();
        return;
    }
    const IDDocumentSide other = *side == IDDocumentSide::front ? IDDocumentSide::back : IDDocumentSide::front;
    const quint64 generation = ++m_sideGeneration[int(*side)];
    // The second page fills the other side only while that side is empty.
    const bool fillOther = pages.size() >= 2 && m_state.idSelection.selectedImages[int(other)].isNull();
    // Raised just when the other side will be filled; otherwise a photo still loading for that
    // side would be discarded for nothing.
    const quint64 otherGeneration = fillOther ? ++m_sideGeneration[int(other)] : 0;
    beginBusy();
    ToolRun::start(
        this, m_environment, {},
        [detect = m_environment.detectCard, first = pages[0].rawImage,
         second = fillOther ? pages[1].rawImage : QImage()](const ToolRun::Context&) {
            SideOutcome outcome;
            outcome.card = detect(first);
            // A null second picture stands for "leave the other side alone".
            if (!second.isNull())
                outcome.otherCard = detect(second);
            return outcome;
        },
        [this, side = *side, other, generation, otherGeneration, pages](const ToolRun::Outcome<SideOutcome>& run) {
            const SideOutcome outcome = run.result.value_or(SideOutcome{});
            if (outcome.card && generation == m_sideGeneration[int(side)]) {
                m_state.idSelection.assign(side, outcome.card->cardImage, outcome.card->originalImage,
                                           outcome.card->isCropped);
                m_state.resultURL.reset();
            }
            // The side has to be still empty as well as unclaimed by a newer load, so a picture
            // that got there first is kept.
            if (outcome.otherCard && otherGeneration == m_sideGeneration[int(other)]
                && m_state.idSelection.selectedImages[int(other)].isNull())
                m_state.idSelection.assign(other, outcome.otherCard->cardImage, outcome.otherCard->originalImage,
                                           outcome.otherCard->isCropped);
            for (qsizetype index = 2; index < pages.size(); ++index)
                m_state.idSelection.candidateImages << pages[index].processedImage;
            endBusy();
        });
}

void ScanOCRModel::setActiveScanningSide(std::optional<IDDocumentSide> side)
{
    if (StateField::assign(m_state.activeScanningSide, side))
        changed();
}

// Opens the corner editor on a card side. The item has no page, which is how confirmCrop() tells a
// side from a document page.
void ScanOCRModel::editSide(IDDocumentSide side)
{
    const int index = int(side);
    if (m_state.idSelection.selectedImages[index].isNull())
        return;
    InspectingItem item;
    item.fallbackImage = m_state.idSelection.selectedImages[index];
    item.fallbackOriginalImage = m_state.idSelection.originalImages[index];
    item.pageIndex = index;
    m_state.croppingItem = item;
    changed();
}

void ScanOCRModel::setCardScale(double scale)
{
    // NaN is unequal even to itself, so without the first test it would pass as a new value on
    // every call.
    if (!std::isfinite(scale) || m_state.cardScale == scale)
        return;
    m_state.cardScale = scale;
    changed();
}

void ScanOCRModel::setOutput(IDScanOutput output)
{
    if (StateField::assign(m_state.output, output))
        changed();
}

void ScanOCRModel::setWatermark(const QString& watermark)
{
    if (StateField::assign(m_state.watermark, watermark))
        changed();
}

// Index 0 is the front and 1 the back; a null picture means the side is still missing.
bool ScanOCRModel::hasBothSides() const
{
    return !m_state.idSelection.selectedImages[0].isNull() && !m_state.idSelection.selectedImages[1].isNull();
}

void ScanOCRModel::generateIDOutput()
{
    if (!hasBothSides() || m_state.isProcessing)
        return;
    beginBusy();
    // The reference is read just while the job is put together; the job holds copies, so later
    // changes to the sides do not reach it.
    const IDDocumentScanSelection& selection = m_state.idSelection;
    startOutput([front = selection.selectedImages[0], back = selection.selectedImages[1], output = m_state.output,
                 watermark = m_state.watermark, scale = m_state.cardScale](const FileExportService& exporter) {
        return IDDocumentScanService(exporter).exportDocument(front, back, output, watermark, scale);
    });
}

// One call clears the error and the picker's refusal together, and stays silent when neither is
// there.
void ScanOCRModel::dismissError()
{
    if (!m_state.error && !m_state.pickerNotice)
        return;
    m_state.error.reset();
    m_state.pickerNotice.reset();
    changed();
}

void ScanOCRModel::dismissImportFeedback()
{
    if (StateField::reset(m_state.importFeedback))
        changed();
}

// MARK: Texts

QString ScanOCRModel::photoPickerTitleKey() const
{
    // The wording follows loadPhotos(), which adds to pages already present.
    return m_state.pages.isEmpty() ? L10N_KEY("相册选文档") : L10N_KEY("追加相册文档");
}

QString ScanOCRModel::pdfButtonTitleKey() const
{
    return m_state.isProcessing ? L10N_KEY("正在生成 PDF...") : L10N_KEY("scan.create-pdf");
}

QString ScanOCRModel::pageCountText() const
{
    return AppLocalization::format(QStringLiteral("result.page-count.format"), {int(m_state.pages.size())});
}

QString ScanOCRModel::pageNumberText(int index)
{
    // Widened before adding 1, so that even the largest int index does not overflow; index 0 is
    // shown as page 1.
    return AppLocalization::format(QStringLiteral("image-to-pdf.page-number.format"), {qlonglong(index) + 1});
}
