/*
 * Holds the state of the background replacement screen and starts its slow work: copying picked
 * photos, decoding previews, cutting out the subject and exporting. The presence of cutoutPath
 * decides the stage, since removeBackground() leads up to it and exportResult() needs it. Both of
 * these refuse to start while isProcessing is set. Work that ends later compares the path it
 * started from with the one now in m_state, so a late answer cannot land on a newer photo or
 * cut-out.
 */
#include "Features/Enhancement/Background/BackgroundReplacementModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FutureDelivery.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ToolRun.h"
#include "Features/Enhancement/Composition/PhotoToolSteps.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

BackgroundReplacementModel::BackgroundReplacementModel(std::shared_ptr<PhotoPicker> picker, Environment environment,
                                                       std::optional<QString> preloadedCutout, QObject* parent)
    : ToolStateModel(parent), m_picker(std::move(picker)), m_environment(std::move(environment)),
      m_subjects(m_environment.workingRoot), m_backgrounds(m_environment.workingRoot)
{
    // An environment that brings no mask model gets the standard one here, before any cut-out can
    // be started with it.
    if (!m_environment.maskModel)
        m_environment.maskModel = SubjectMaskModel::standard();
    // An empty path counts as no cut-out, and the screen then begins at the photo step.
    if (preloadedCutout && !preloadedCutout->isEmpty()) {
        // Set before decodePreview(), whose answer is dropped unless it finds this same path in
        // the state.
        m_state.cutoutPath = preloadedCutout;
        decodePreview(*preloadedCutout, true);
    }
}

BackgroundReplacementModel::~BackgroundReplacementModel() = default;

void BackgroundReplacementModel::pickPhoto()
{
    pickInto(&BackgroundReplacementModel::loadInput);
}

void BackgroundReplacementModel::pickBackground()
{
    pickInto(&BackgroundReplacementModel::loadBackground);
}

// The member pointer says where the picked item goes, so both pickers share one route and differ
// only in the loader.
void BackgroundReplacementModel::pickInto(void (BackgroundReplacementModel::*load)(const PhotoPickerItemPtr&))
{
    PhotoToolSteps::pickOne(
        m_picker.get(), this, m_state, [this, load](const PhotoPickerItemPtr& item) { (this->*load)(item); },
        [this] { changed(); });
}

// Hands over its own loading flag first and the other picker's second; loadBackground() passes the
// same two the other way round.
void BackgroundReplacementModel::loadInput(const PhotoPickerItemPtr& item)
{
    PhotoToolSteps::loadOne(
        this, m_subjects, m_subjectLoading, m_backgroundLoading, m_state, m_state.inputPath, item,
        QStringLiteral("background-replacement-input"), {},
        [this](const PhotoToolSteps::PickedCopy& copy) {
            // The old cut-out and result show the previous subject, so they go together once the
            // new copy exists. Clearing cutoutPath also makes a preview still being decoded for
            // it, or an export still running from it, fail its path check on return.
            m_state.inputName = copy.name;
            m_state.cutoutPath.reset();
            m_state.cutoutPreview = QImage();
            m_state.resultPath.reset();
        },
        [this] { changed(); });
}

void BackgroundReplacementModel::loadBackground(const PhotoPickerItemPtr& item)
{
    PhotoToolSteps::loadOne(
        this, m_backgrounds, m_backgroundLoading, m_subjectLoading, m_state, m_state.backgroundPath, item,
        QStringLiteral("background-replacement-photo"), {},
        [this](const PhotoToolSteps::PickedCopy& copy) {
            // Dropped at once, so the earlier photo is not shown as the new one while that is
            // still being decoded. The live preview draws its prompt in the meantime.
            m_state.backgroundPreview = QImage();
            decodePreview(copy.copy, false);
        },
        [this] { changed(); });
}

void BackgroundReplacementModel::decodePreview(const QString& path, bool cutout)
{
    // The worker captures only the path and touches no member. A file that cannot be decoded comes
    // back as a null image, which looks the same to the view as one not decoded yet.
    deliverResult(QtConcurrent::run([path] {
                      return SharedImageProcessingContext::downsampledImage(path, previewSide).value_or(QImage());
                  }),
                  this, [this, path, cutout](const QImage& preview) {
                      std::optional<QString>& current = cutout ? m_state.cutoutPath : m_state.backgroundPath;
                      // If photo A is followed by photo B before A's preview is ready, the current
                      // path is B and A's picture is dropped. An empty optional also differs from
                      // the path, so a preview arriving after reselectSubject() is dropped too.
                      if (current != path)
                          return;
                      (cutout ? m_state.cutoutPreview : m_state.backgroundPreview) = preview;
                      changed();
                  });
}

void BackgroundReplacementModel::removeBackground()
{
    if (!m_state.inputPath || m_state.isProcessing)
        return;
    // Copied because m_state may hold another photo by the time the run ends; the path recognises
    // that case and the name goes into the error.
    const QString path = *m_state.inputPath;
    const QString name = m_state.inputName;
    m_state.isProcessing = true;
    changed();
    ToolRun::Options options;
    // The run reads its input from this folder and may outlast the model, so it is given the
    // folder to hold.
    options.hold = m_subjects.folder();
    // Handled on the application, not this screen: the cut-out is a step on the way, recorded
    // by nobody, and one that no screen will use is removed even after the screen has closed.
    ToolRun::start(
        qApp, m_environment, std::move(options), m_environment.cutout(path),
        [self = QPointer<BackgroundReplacementModel>(this), path, name](const ToolRun::Outcome<QString>& outcome) {
            // The outcome is unwanted if the screen has closed, another photo was loaded or a
            // cut-out is already there. No state refers to the new file then, so it is deleted,
            // and an error of such a run is dropped.
            if (!self || self->m_state.inputPath != path || self->m_state.cutoutPath) {
                if (outcome.result)
                    QFile::remove(*outcome.result);
                if (self) {
                    // The flag is cleared even for an unwanted outcome; otherwise both the cut-out
                    // and the export would stay blocked.
                    self->m_state.isProcessing = false;
                    self->changed();
                }
                return;
            }
            State& s = self->m_state;
            s.isProcessing = false;
            // The error shows the name of the picked photo instead of that of its working copy. An
            // outcome with neither error nor result only ends the processing state.
            if (outcome.error) {
                s.error = outcome.error;
                s.error->setShownFileName(name);
            } else if (outcome.result) {
                s.cutoutPath = *outcome.result;
                s.cutoutPreview = QImage();
                self->decodePreview(*outcome.result, true);
            }
            self->changed();
        });
}

void BackgroundReplacementModel::setStyle(BackgroundStyle style)
{
    assign(m_state.style, style);
}

// Keeps inputPath, style and background photo, so the same photo can be cut out again. The cut-out
// file is not deleted: after a transparent export it is also the recorded output.
void BackgroundReplacementModel::reselectSubject()
{
    m_state.cutoutPath.reset();
    m_state.cutoutPreview = QImage();
    m_state.resultPath.reset();
    changed();
}

void BackgroundReplacementModel::exportResult()
{
    if (!m_state.cutoutPath || m_state.isProcessing)
        return;
    const QString cutout = *m_state.cutoutPath;
    if (m_state.style == BackgroundStyle::Transparent) {
        // The cut-out itself is the result: one more record for the same file, nothing written.
        // A cut-out that has gone is refused, not recorded.
        if (!QFileInfo(cutout).isFile()) {
            m_state.error = ProcessingError::unreadableFile(cutout);
            changed();
            return;
        }
        // Recorded off the GUI thread; a refusal is told by the window, the result stands.
        ToolRun::recordOutputs({cutout}, m_environment.history, toolID, ToolRun::RecordFailure::Ignored, {});
        m_state.resultPath = cutout;
        changed();
        return;
    }
    // The photo is used only if one has been picked, so an unset backgroundPath is never
    // dereferenced; otherwise the style supplies its own replacement.
    const BackgroundReplacement background = m_state.style == BackgroundStyle::Photo && m_state.backgroundPath
                                                 ? BackgroundReplacement::image(*m_state.backgroundPath)
                                                 : BackgroundStyles::replacementModel(m_state.style);
    // The run is given the backgrounds' folder because compose() reads the photo from there.
    // Cut-out and background are captured by value, so a style chosen meanwhile does not alter an
    // export under way.
    PhotoToolSteps::run(
        this, m_environment, m_state, toolID, m_backgrounds.folder(), {}, {},
        PhotoToolSteps::writingOne([cutout, background](const FileExportService& exporter) {
            return BackgroundReplacementService(exporter).compose(cutout, background);
        }),
        [this, cutout](const QString& output) {
            // Only a changed cut-out keeps the output off the screen; a changed style does not.
            if (m_state.cutoutPath == cutout)
                m_state.resultPath = output;
        },
        [this] { changed(); });
}

void BackgroundReplacementModel::dismissError()
{
    clear(m_state.error);
}

QString BackgroundReplacementModel::pickerTitle() const
{
    return PhotoPicker::singlePhotoTitle(m_state.inputPath.has_value());
}

QString BackgroundReplacementModel::cutoutActionTitle() const
{
    return AppLocalization::string(m_state.isProcessing ? QStringLiteral("background-removal.processing")
                                                        : QStringLiteral("background-replacement.start-cutout"));
}

QString BackgroundReplacementModel::exportTitle() const
{
    return AppLocalization::string(m_state.isProcessing ? QStringLiteral("正在生成...")
                                                        : QStringLiteral("smart-erase.export"));
}

// Does not look at cutoutPath or isLoading: exportResult() checks the first itself, and the view
// adds the second.
bool BackgroundReplacementModel::isExportDisabled() const
{
    return m_state.isProcessing || (m_state.style == BackgroundStyle::Photo && !m_state.backgroundPath);
}

QString BackgroundReplacementModel::backgroundPickerTitle() const
{
    return AppLocalization::string(m_state.backgroundPath ? QStringLiteral("更换背景照片")
                                                          : QStringLiteral("选择背景照片"));
}

QString BackgroundReplacementModel::styleNote() const
{
    return AppLocalization::string(m_state.style == BackgroundStyle::Transparent
                                       ? QStringLiteral("将导出透明 PNG，适合导入设计软件继续编辑。")
                                       : QStringLiteral("将合成导出高清 JPG 副本，适合社交分享或日常图片使用。"));
}

QString BackgroundReplacementModel::resultTitle() const
{
    return AppLocalization::string(m_state.style == BackgroundStyle::Transparent
                                       ? QStringLiteral("background-replacement.transparent-result")
                                       : QStringLiteral("background-replacement.result-title"));
}
