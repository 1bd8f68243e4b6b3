/*
 * Holds the erase screen's state and moves it from a loaded photo through painting and a service
 * run to a result that can be compared, exported or erased again. A load and a continued result
 * both enter through showPhoto(), which drops what belonged to the previous photo. Slow work
 * answers through callbacks, which check what may have changed meanwhile: whether the model still
 * exists, the photo number, or the continue counter. The flags isLoading, isProcessing and
 * isExporting decide which calls are accepted, so each ending has to reset its own flag before
 * changed() tells the view.
 */
#include "Features/Enhancement/SmartErase/SmartEraseModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/RunNotices.h"
#include "Core/Services/RegularFileInput.h"
#include "Core/Services/ToolRun.h"
#include "Features/Enhancement/SinglePictureEdit.h"
#include "Features/Enhancement/SmartErase/SmartEraseService.h"
#include "Platform/PhotoLibrary/PhotoLibrarySaver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <cerrno>

namespace {

// Gives a null image for any decoding failure, so that callers test isNull() and need no handler
// of their own.
QImage decodeErasePhoto(const QString& path)
{
    try {
        return ImageFileRenderer::normalizedImage(path);
    } catch (const std::exception&) {
        return {};
    }
}

// A file that cannot be read, named as the user knows it; a file gone away says so.
QString unreadableMessage(const ProcessingError& error, const QString& shownName)
{
    if (!QFileInfo::exists(error.filePath()))
        return RegularFileInput::refusal(error.filePath(), shownName, ENOENT).errorDescription();
    // The error arrives as const, so the shown name is set on a copy.
    ProcessingError named = error;
    named.setShownFileName(shownName);
    return named.errorDescription();
}

} // namespace

// Adds the decoded picture to the import's outcome, so the copy, its name and its image reach the
// delivery step together.
struct SmartEraseModel::LoadOutcome : WorkingCopyImport::Outcome {
    QImage image;
};

SmartEraseModel::Environment SmartEraseModel::Environment::live()
{
    Environment environment;
    // Assigns the base part only; the two members added by this Environment stay empty until they
    // are set below.
    static_cast<ToolEnvironment&>(environment) = ToolEnvironment::live();
    environment.modelManager = [] {
        return std::make_shared<SmartEraseModelManager>(SmartEraseModelManager::Configuration::standard());
    };
    environment.saveToLibrary = [](const QString& path) -> std::optional<QString> {
        const PhotoLibrarySaveResult result = PhotoLibrarySaver::save({path});
        if (result.success)
            return std::nullopt;
        return result.errorMessage;
    };
    return environment;
}

// The import reads workingRoot from m_environment because the parameter has already been moved
// from. This relies on m_environment being declared before m_import, since members are initialised
// in the order of their declaration.
SmartEraseModel::SmartEraseModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent)
    : ToolStateModel(parent), m_picker(std::move(picker)), m_environment(std::move(environment)),
      m_import(m_environment.workingRoot)
{
    // Hooks the caller left empty are filled one by one, so an environment may replace just the
    // ones it cares about. Later code calls them without testing for an empty function.
    const Environment live = Environment::live();
    if (!m_environment.exporter)
        m_environment.exporter = live.exporter;
    if (!m_environment.modelManager)
        m_environment.modelManager = live.modelManager;
    if (!m_environment.saveToLibrary)
        m_environment.saveToLibrary = live.saveToLibrary;
}

// Running jobs hold the working folder; it goes with the last of them.
SmartEraseModel::~SmartEraseModel() = default;

void SmartEraseModel::prepareTestingPreset()
{
    // The order matters: ensureFolder() is reached only when no photo is set and the launch
    // argument is present, so an ordinary start does not touch the folder here.
    if (!m_state.inputImage.isNull()
        || !QCoreApplication::arguments().contains(QStringLiteral("-ui-testing-smart-erase-ready"))
        || !m_import.ensureFolder())
        return;
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(QColor(48, 176, 199)); // the system teal
    const QString path = QDir(m_import.folderPath()).filePath(QStringLiteral("smart-erase-ui-test.jpg"));
    try {
        ImageFileWriter::write(picture, StillImageFormat::Jpeg, 100, path);
    } catch (const std::exception&) {
        return;
    }
    showPhoto(path, QFileInfo(path).fileName(), picture);
    // Has to follow showPhoto(), which empties the mask. The point 0.5, 0.5 falls at 60, 40 in the
    // 120 × 80 picture, and the width 0.06 of the longer side makes a dot of 7.2 pixels.
    m_state.mask.commit({{{0.5, 0.5}}, defaultBrushWidth, false});
    changed();
}

void SmartEraseModel::pickPhoto()
{
    if (!m_state.isProcessing)
        SinglePictureEditBase::pickOne(m_picker.get(), this, [this](const PhotoPickerItemPtr& item) { load(item); });
}

void SmartEraseModel::dropFiles(const QStringList& paths)
{
    if (m_state.isProcessing)
        return;
    // An accepted drop takes the same way through load() as a picked photo; a refused one only
    // sets the message and leaves the current photo and painting alone.
    SinglePictureEditBase::dropOne(
        paths, [this](const PhotoPickerItemPtr& item) { load(item); },
        [this](const QString& refusal) {
            m_state.errorMessage = refusal;
            changed();
        });
}

void SmartEraseModel::load(const PhotoPickerItemPtr& item)
{
    // Tested again although the callers have done so, because a picker may answer after a run has
    // begun.
    if (!item || m_state.isProcessing)
        return;
    // The photo's bytes as they are, in the screen's private folder; the name ends in ".jpg".
    const bool started = m_import.startPhoto<LoadOutcome>(
        this, item, QStringLiteral("smart-erase-input"), QStringLiteral("jpg"),
        [](const QString& copy, LoadOutcome& outcome) {
            try {
                // Decoding is part of the import, so a file that cannot be shown is found out
                // before the current photo is replaced.
                outcome.image = ImageFileRenderer::normalizedImage(copy);
            } catch (const ProcessingError& e) {
                // A picture over the pixel limit says so; anything else is no usable photo.
                if (e.refusedPixelSize().isValid()) {
                    // The error is kept under the photo's own name, since the one caught here
                    // refers to the working copy.
                    outcome.error = e;
                    outcome.error->setShownFileName(outcome.name);
                }
            } catch (const std::exception&) {
            }
            if (outcome.image.isNull() && !outcome.error)
                outcome.error = ProcessingError::mediaNotAvailable();
        },
        [this](const LoadOutcome& outcome) {
            m_state.isLoading = false;
            // On failure the previous photo, its mask and its result all stay; only the message is
            // new.
            if (outcome.error) {
                m_state.errorMessage = outcome.error->errorDescription();
                changed();
                return;
            }
            // Read before showPhoto() overwrites inputPath, as it is needed afterwards to remove
            // the old copy.
            const QString previous = m_state.inputPath;
            showPhoto(outcome.copy, outcome.name, outcome.image);
            // The earlier copy is nobody's now (a result continued on is the output folder's).
            if (!previous.isEmpty() && QFileInfo(previous).absolutePath() == m_import.folderPath())
                QFile::remove(previous);
            changed();
        });
    // When the import cannot start, isLoading is never set, so the screen stays usable with its
    // present photo.
    if (!started) {
        m_state.errorMessage = ProcessingError::unableToWrite().errorDescription();
        changed();
        return;
    }
    ++m_continueGeneration; // a continue still decoding no longer lands
    m_state.errorMessage.reset();
    m_state.isLoading = true;
    changed();
}

// Replaces the photo together with everything tied to the old one: mask, result and comparison.
// The brush width is kept. The raised photoID tells the canvas to begin afresh and lets a finished
// run see that its photo is no longer shown. It does not announce the change; callers do that with
// changed() after their own last edits.
void SmartEraseModel::showPhoto(const QString& path, const QString& name, QImage image)
{
    m_state.inputPath = path;
    m_state.inputName = name;
    m_state.inputImage = std::move(image);
    ++m_state.photoID;
    m_state.mask = {};
    m_state.resultPath.clear();
    m_state.resultImage = {};
    m_state.comparison = Comparison::original;
    m_state.showsOriginal = false;
}

void SmartEraseModel::setMask(const SmartEraseMask& mask)
{
    // Edits are ignored during a run, so the painting on screen remains the one that was handed to
    // the service.
    if (!m_state.isProcessing)
        assign(m_state.mask, mask);
}

void SmartEraseModel::setBrushWidth(double width)
{
    assign(m_state.brushWidth, width);
}

// Looks only at the stroke list and the flags, without drawing a raster, so it is cheap enough for
// a view to ask on each update. Undone strokes do not count: after undoing the only stroke, a run
// cannot start.
bool SmartEraseModel::canStart() const
{
    return !m_state.inputPath.isEmpty() && !m_state.mask.strokes.isEmpty() && !m_state.isProcessing
           && !m_state.isLoading;
}

// Starts one run and finishes it in up to three steps: the service renders, the output is recorded
// in the history, and the result is shown. Setting isProcessing first blocks a second run, new
// photos and mask edits until one of the endings resets it.
void SmartEraseModel::beginProcessing()
{
    if (!canStart())
        return;
    m_state.isProcessing = true;
    m_state.errorMessage.reset();
    changed();
    // These values are copied into the callbacks, which may run after this object has been
    // destroyed and can then read no member of it.
    const quint64 photo = m_state.photoID;
    const QString inputName = m_state.inputName;
    const QString inputPath = m_state.inputPath;
    QPointer<SmartEraseModel> self(this);
    // The shared ending of a run that failed. It does nothing once the model is gone, so it may be
    // called without testing self first.
    auto fail = [self](const QString& message) {
        if (!self)
            return;
        self->m_state.isProcessing = false;
        self->m_state.errorMessage = message;
        self->changed();
    };
    // An optional lets the service be built inside the try block and used after it. Making the
    // exporter or the model manager may throw, and that is reported with the same texts as a
    // failure during the run.
    std::optional<SmartEraseService> service;
    try {
        service.emplace(m_environment.exporter(), m_environment.modelManager());
    } catch (...) {
        fail(SmartEraseService::describe(std::current_exception()));
        return;
    }
    // The run holds the working folder and answers on the application, so its file is recorded
    // even when the screen has gone meanwhile.
    service->render(inputPath, m_state.mask, false, {},
                    [self, fail, photo, inputName, inputPath, folder = m_import.folder(),
                     history = m_environment.history](const SmartEraseService::Outcome& outcome) {
                        // A cancelled run is no failure: it ends without a message and nothing is
                        // recorded.
                        if (outcome.cancelled) {
                            if (self) {
                                self->m_state.isProcessing = false;
                                self->changed();
                            }
                            return;
                        }
                        if (outcome.error) {
                            QString message = SmartEraseService::describe(outcome.error);
                            try {
                                // Rethrowing is how the type inside an exception_ptr is reached.
                                // Errors other than an unreadable input keep the text that
                                // describe() gave them.
                                std::rethrow_exception(outcome.error);
                            } catch (const ProcessingError& e) {
                                // Named by the photo the user chose, not its private copy.
                                if (e.errorCase() == ProcessingError::Case::UnreadableFile && e.filePath() == inputPath)
                                    message = unreadableMessage(e, inputName);
                            } catch (...) {
                            }
                            return fail(message);
                        }
                        // Recorded off the GUI thread; a refused record is told as the run's end ("saved
                        // to … but not added to Recent Items"), by the window once the screen has gone.
                        ToolRun::recordOutputs(
                            {outcome.output}, history, toolID, ToolRun::RecordFailure::Shown,
                            [self, fail, photo, outcome](const std::optional<ProcessingError>& refused) {
                                if (refused && !self)
                                    RunNotices::shared().postRecordNotSaved(refused->errorDescription());
                                // With the model gone and no refusal the text is empty, which does
                                // not matter because fail() then returns at once.
                                if (refused || !self)
                                    return fail(refused ? refused->errorDescription() : QString());
                                self->m_state.isProcessing = false;
                                // A photo picked meanwhile keeps its own, empty result area.
                                if (self->m_state.photoID == photo) {
                                    self->m_state.resultPath = outcome.output;
                                    self->m_state.resultImage = outcome.image;
                                    self->m_state.comparison = Comparison::result;
                                }
                                self->changed();
                            });
                    });
}

// Makes the finished result the next input, so that a further erase builds on it. The result file
// is used where it lies, without a working copy, which is why load() compares folders before it
// removes an earlier input.
void SmartEraseModel::continueOnResult()
{
    if (m_state.resultPath.isEmpty() || m_state.isProcessing)
        return;
    const QString result = m_state.resultPath;
    // Each call and each started load raises the counter, and a decoded picture lands only while
    // its number is the newest. With two quick calls numbered 1 and 2, the answer to 1 is dropped.
    const quint64 generation = ++m_continueGeneration;
    ToolRun::start(
        this, m_environment, {}, [result](const ToolRun::Context&) { return decodeErasePhoto(result); },
        [this, generation, result](const ToolRun::Outcome<QImage>& outcome) {
            // A result deleted outside the program: nothing happens.
            if (generation != m_continueGeneration || !outcome.result || outcome.result->isNull()
                || result != m_state.resultPath || m_state.isProcessing)
                return;
            // This also empties resultPath, so a further call does nothing until another run has
            // finished.
            showPhoto(result, QFileInfo(result).fileName(), *outcome.result);
            changed();
        });
}

void SmartEraseModel::setComparison(Comparison comparison)
{
    assign(m_state.comparison, comparison);
}

void SmartEraseModel::setShowsOriginal(bool shows)
{
    assign(m_state.showsOriginal, shows);
}

QImage SmartEraseModel::comparisonImage() const
{
    if ((m_state.comparison == Comparison::original || m_state.showsOriginal) && !m_state.inputImage.isNull())
        return m_state.inputImage;
    // The picture is already in memory; the disk is asked so that a result deleted elsewhere
    // vanishes from the comparison too.
    if (m_state.resultPath.isEmpty() || !QFileInfo::exists(m_state.resultPath))
        return {};
    return m_state.resultImage;
}

void SmartEraseModel::exportResult()
{
    if (m_state.resultPath.isEmpty() || m_state.isExporting)
        return;
    m_state.isExporting = true;
    changed();
    const QString result = m_state.resultPath;
    // Keeps two kinds of failure apart: readable is false when the result file itself cannot be
    // decoded, while failure holds the library's message and stays empty after a successful save.
    struct Saved {
        bool readable = true;
        std::optional<QString> failure;
    };
    // The path and the save function are captured by value, so the job does not depend on members
    // that may change while it runs.
    ToolRun::start(
        this, m_environment, {},
        [result, save = m_environment.saveToLibrary](const ToolRun::Context&) {
            Saved saved;
            // Decoded first, so a damaged or missing file is reported by name and never handed to
            // the library.
            saved.readable = !decodeErasePhoto(result).isNull();
            if (saved.readable)
                saved.failure = save(result);
            return saved;
        },
        [this, result](const ToolRun::Outcome<Saved>& outcome) {
            // Reset before the cases are told apart, so a failed export can be tried again. A job
            // without a result counts as a failed export, and the library's own message only
            // decides that it failed; the text shown is a general one.
            m_state.isExporting = false;
            if (outcome.result && !outcome.result->readable)
                m_state.errorMessage =
                    unreadableMessage(ProcessingError::unreadableFile(result), QFileInfo(result).fileName());
            else if (!outcome.result || outcome.result->failure)
                m_state.errorMessage = AppLocalization::string(QStringLiteral("smart-erase.export-failed"));
            else
                m_state.exportMessage = AppLocalization::string(QStringLiteral("smart-erase.export-success"));
            changed();
        });
}

void SmartEraseModel::dismissError()
{
    clear(m_state.errorMessage);
}

void SmartEraseModel::dismissExportMessage()
{
    clear(m_state.exportMessage);
}

QString SmartEraseModel::pickerTitle() const
{
    return PhotoPicker::singlePhotoTitle(!m_state.inputImage.isNull());
}

// Depends on isProcessing, so a view has to ask again after each change of state.
QString SmartEraseModel::startTitle() const
{
    return AppLocalization::string(m_state.isProcessing ? QStringLiteral("smart-erase.processing")
                                                        : QStringLiteral("smart-erase.start"));
}

QString SmartEraseModel::exportTitle() const
{
    return AppLocalization::string(m_state.isExporting ? QStringLiteral("smart-erase.exporting")
                                                       : QStringLiteral("smart-erase.export"));
}
