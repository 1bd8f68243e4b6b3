#include "Features/Enhancement/Background/BackgroundReplacementModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FutureDelivery.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/OutputRun.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

BackgroundReplacementModel::BackgroundReplacementModel(std::shared_ptr<PhotoPicker> picker, Environment environment,
                                                       std::optional<QString> preloadedCutout, QObject* parent)
    : QObject(parent), m_picker(std::move(picker)), m_environment(std::move(environment)),
      m_subjects(m_environment.workingRoot), m_backgrounds(m_environment.workingRoot)
{
    if (!m_environment.exporter)
        m_environment.exporter = &FileExportService::live;
    if (!m_environment.maskModel)
        m_environment.maskModel = SubjectMaskModel::standard();
    if (preloadedCutout && !preloadedCutout->isEmpty()) {
        m_state.cutoutPath = preloadedCutout;
        decodePreview(*preloadedCutout, true);
    }
}

BackgroundReplacementModel::~BackgroundReplacementModel() = default;

void BackgroundReplacementModel::pickPhoto() { pickInto(&BackgroundReplacementModel::loadInput); }

void BackgroundReplacementModel::pickBackground() { pickInto(&BackgroundReplacementModel::loadBackground); }

void BackgroundReplacementModel::pickInto(void (BackgroundReplacementModel::*load)(const PhotoPickerItemPtr&))
{
    PhotoPicker::pickOneFor(m_picker.get(), this, [this, load](const PhotoPickerItemPtr& item) { (this->*load)(item); },
                            [this](const ProcessingError& error) {
                                m_state.error = error;
                                changed();
                            });
}

void BackgroundReplacementModel::loadCopy(const PhotoPickerItemPtr& item, PickedPhotoCopies& copies, const QString& word,
                                          std::optional<QString>& current, std::function<void()> landed)
{
    if (!item)
        return;
    m_state.error.reset();
    const bool started = copies.start(this, {item}, word, {}, [this, &copies, &current, landed](const PickedPhotoCopies::Outcome& outcome) {
        m_state.isLoading = m_subjects.isLoading() || m_backgrounds.isLoading();
        if (outcome.copies.isEmpty()) {
            // What was loaded before stays.
            m_state.error = ProcessingError::mediaNotAvailable();
            changed();
            return;
        }
        if (current && !m_state.isProcessing)
            copies.remove({*current});
        current = outcome.copies.first().path;
        landed();
        changed();
    });
    if (!started) {
        m_state.error = ProcessingError::unableToWrite();
        changed();
        return;
    }
    m_state.isLoading = true;
    changed();
}

void BackgroundReplacementModel::loadInput(const PhotoPickerItemPtr& item)
{
    loadCopy(item, m_subjects, QStringLiteral("background-replacement-input"), m_state.inputPath, [this, item] {
        m_state.inputName = item->displayName();
        m_state.cutoutPath.reset();
        m_state.cutoutPreview = QImage();
        m_state.resultPath.reset();
    });
}

void BackgroundReplacementModel::loadBackground(const PhotoPickerItemPtr& item)
{
    loadCopy(item, m_backgrounds, QStringLiteral("background-replacement-photo"), m_state.backgroundPath, [this] {
        m_state.backgroundPreview = QImage();
        decodePreview(*m_state.backgroundPath, false);
    });
}

void BackgroundReplacementModel::decodePreview(const QString& path, bool cutout)
{
    deliverResult(QtConcurrent::run([path] {
                      return SharedImageProcessingContext::downsampledImage(path, previewSide).value_or(QImage());
                  }),
                  this, [this, path, cutout](const QImage& preview) {
                      std::optional<QString>& current = cutout ? m_state.cutoutPath : m_state.backgroundPath;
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
    const QString path = *m_state.inputPath;
    const QString name = m_state.inputName;
    m_state.isProcessing = true;
    changed();
    Environment::runOutlivingScreen(
        m_environment.cutout(path), m_subjects.folder(),
        [self = QPointer<BackgroundReplacementModel>(this), path, name](const OutputRun::Outcome& outcome) {
            // The cut-out is a step on the way, recorded by nobody: one that no screen will use
            // is removed.
            if (!self || self->m_state.inputPath != path || self->m_state.cutoutPath) {
                if (!outcome.output.isEmpty())
                    QFile::remove(outcome.output);
                if (self) {
                    self->m_state.isProcessing = false;
                    self->changed();
                }
                return;
            }
            State& s = self->m_state;
            s.isProcessing = false;
            if (outcome.error) {
                s.error = outcome.error;
                s.error->setShownFileName(name);
            } else {
                s.cutoutPath = outcome.output;
                s.cutoutPreview = QImage();
                self->decodePreview(outcome.output, true);
            }
            self->changed();
        });
}

void BackgroundReplacementModel::setStyle(BackgroundStyle style)
{
    if (m_state.style == style)
        return;
    m_state.style = style;
    changed();
}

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
        OutputRun::recordOutputs({cutout}, m_environment.history, toolID);
        m_state.resultPath = cutout;
        changed();
        return;
    }
    const BackgroundReplacement background = m_state.style == BackgroundStyle::Photo && m_state.backgroundPath
                                                 ? BackgroundReplacement::image(*m_state.backgroundPath)
                                                 : BackgroundStyles::replacementModel(m_state.style);
    m_state.isProcessing = true;
    changed();
    Environment::runOutlivingScreen(
        [cutout, background, exporter = m_environment.exporter] {
            return BackgroundReplacementService(exporter()).compose(cutout, background);
        },
        m_backgrounds.folder(),
        [self = QPointer<BackgroundReplacementModel>(this), history = m_environment.history, cutout](OutputRun::Outcome outcome) {
            if (!outcome.error)
                OutputRun::record(outcome, history, toolID);
            if (!self)
                return;
            State& s = self->m_state;
            s.isProcessing = false;
            if (outcome.error && outcome.output.isEmpty())
                s.error = outcome.error;
            else if (s.cutoutPath == cutout)
                s.resultPath = outcome.output;
            self->changed();
        });
}

void BackgroundReplacementModel::dismissError()
{
    if (!m_state.error)
        return;
    m_state.error.reset();
    changed();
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
    return AppLocalization::string(m_state.isProcessing ? QStringLiteral("正在生成...") : QStringLiteral("smart-erase.export"));
}

bool BackgroundReplacementModel::isExportDisabled() const
{
    return m_state.isProcessing || (m_state.style == BackgroundStyle::Photo && !m_state.backgroundPath);
}

QString BackgroundReplacementModel::backgroundPickerTitle() const
{
    return AppLocalization::string(m_state.backgroundPath ? QStringLiteral("更换背景照片") : QStringLiteral("选择背景照片"));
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
