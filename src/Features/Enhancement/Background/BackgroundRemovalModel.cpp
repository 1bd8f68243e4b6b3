#include "Features/Enhancement/Background/BackgroundRemovalModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/Composition/PhotoToolSteps.h"

BackgroundRemovalModel::BackgroundRemovalModel(std::shared_ptr<PhotoPicker> picker, Environment environment,
                                               QObject* parent)
    : ToolStateModel(parent), m_picker(std::move(picker)), m_environment(std::move(environment)),
      m_import(m_environment.workingRoot)
{
    if (!m_environment.maskModel)
        m_environment.maskModel = SubjectMaskModel::standard();
}

BackgroundRemovalModel::~BackgroundRemovalModel() = default;

void BackgroundRemovalModel::pickPhoto()
{
    PhotoToolSteps::pickOne(
        m_picker.get(), this, m_state, [this](const PhotoPickerItemPtr& item) { load(item); }, [this] { changed(); });
}

void BackgroundRemovalModel::load(const PhotoPickerItemPtr& item)
{
    // The bytes are copied as they are; whether they are a picture shows in the preview and the run.
    PhotoToolSteps::loadOne(
        this, m_import, m_importing, m_importing, m_state, m_state.inputPath, item, QStringLiteral("background-input"),
        {},
        [this](const PhotoToolSteps::PickedCopy& copy) {
            m_state.inputName = copy.name;
            m_state.resultPath.reset();
        },
        [this] { changed(); });
}

void BackgroundRemovalModel::process()
{
    if (!m_state.inputPath || m_state.isProcessing)
        return;
    // The run outlives the screen and is still recorded; its cut-out is shown only while the
    // photo it was made from is the one loaded.
    PhotoToolSteps::run(
        this, m_environment, m_state, toolID, m_import.folder(), {}, {m_state.inputName},
        m_environment.cutout(*m_state.inputPath),
        [this, path = *m_state.inputPath](const QString& output) {
            if (m_state.inputPath == path)
                m_state.resultPath = output;
        },
        [this] { changed(); });
}

void BackgroundRemovalModel::dismissError()
{
    clear(m_state.error);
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
