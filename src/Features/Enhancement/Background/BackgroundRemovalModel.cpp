#include "Features/Enhancement/Background/BackgroundRemovalModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/OutputRun.h"

#include <QPointer>

BackgroundRemovalModel::BackgroundRemovalModel(std::shared_ptr<PhotoPicker> picker, Environment environment,
                                               QObject* parent)
    : QObject(parent), m_picker(std::move(picker)), m_environment(std::move(environment)),
      m_import(m_environment.workingRoot)
{
    if (!m_environment.exporter)
        m_environment.exporter = &FileExportService::live;
    if (!m_environment.maskModel)
        m_environment.maskModel = SubjectMaskModel::standard();
}

BackgroundRemovalModel::~BackgroundRemovalModel() = default;

void BackgroundRemovalModel::pickPhoto()
{
    PhotoPicker::pickOneFor(m_picker.get(), this, [this](const PhotoPickerItemPtr& item) { load(item); },
                            [this](const ProcessingError& error) {
                                m_state.error = error;
                                changed();
                            });
}

void BackgroundRemovalModel::load(const PhotoPickerItemPtr& item)
{
    if (!item)
        return;
    m_state.error.reset();
    // The bytes are copied as they are; whether they are a picture shows in the preview and the run.
    const bool started =
        m_import.start(this, {item}, QStringLiteral("background-input"), {}, [this](const PickedPhotoCopies::Outcome& outcome) {
            m_state.isLoading = false;
            if (outcome.copies.isEmpty()) {
                m_state.error = ProcessingError::mediaNotAvailable();
                changed();
                return;
            }
            if (m_state.inputPath && !m_state.isProcessing)
                m_import.remove({*m_state.inputPath});
            m_state.inputPath = outcome.copies.first().path;
            m_state.inputName = outcome.copies.first().name;
            m_state.resultPath.reset();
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

void BackgroundRemovalModel::process()
{
    if (!m_state.inputPath || m_state.isProcessing)
        return;
    const QString path = *m_state.inputPath;
    const QString name = m_state.inputName;
    m_state.isProcessing = true;
    changed();
    // The run outlives the screen: its outcome goes to the application, which records it, and
    // reaches this model only while it exists.
    Environment::runOutlivingScreen(
        m_environment.cutout(path), m_import.folder(),
        [self = QPointer<BackgroundRemovalModel>(this), history = m_environment.history, path, name](OutputRun::Outcome outcome) {
            if (!outcome.error)
                OutputRun::record(outcome, history, toolID);
            if (!self)
                return;
            State& s = self->m_state;
            s.isProcessing = false;
            if (outcome.error && outcome.output.isEmpty()) {
                s.error = outcome.error;
                s.error->setShownFileName(name);
            } else if (s.inputPath == path) {
                // A history that refused the record leaves the cut-out shown, uncounted.
                s.resultPath = outcome.output;
            }
            self->changed();
        });
}

void BackgroundRemovalModel::dismissError()
{
    if (!m_state.error)
        return;
    m_state.error.reset();
    changed();
}

QString BackgroundRemovalModel::pickerTitle() const
{
    return PhotoPicker::singlePhotoTitle(m_state.inputPath.has_value());
}

QString BackgroundRemovalModel::actionTitle() const
{
    return AppLocalization::string(m_state.isProcessing ? QStringLiteral("background-removal.processing")
                                                        : QStringLiteral("background-removal.action"));
}
