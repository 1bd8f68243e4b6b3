#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/WorkingCopyImport.h"
#include "Features/Enhancement/Background/BackgroundStyle.h"
#include "Features/Enhancement/Background/BackgroundToolEnvironment.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The background-replacement screen without its widgets: the subject photo and its cut-out (or
// a cut-out handed over), the style and the background photo, the two runs and their records.
// Newer picks win over older ones; a cut-out or an export that ends after its subject changed is
// not shown against the new one (an export is still recorded). Runs go on when the screen closes.
// Lives on the GUI thread; every change ends with stateChanged().
class BackgroundReplacementModel : public ToolStateModel {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("background-replacement");
    // The longest side the preview pictures are decoded at.
    static constexpr int previewSide = 1600;

    struct State {
        std::optional<QString> inputPath; // the subject photo's working copy
        QString inputName;
        std::optional<QString> cutoutPath;
        QImage cutoutPreview;                  // null until decoded, or when the cut-out cannot be read
        std::optional<QString> backgroundPath; // the background photo's working copy
        QImage backgroundPreview;              // null when the background photo cannot be read
        BackgroundStyle style = BackgroundStyle::White;
        std::optional<QString> resultPath;
        std::optional<ProcessingError> error;
        bool isProcessing = false;
        bool isLoading = false;
    };
    using Environment = BackgroundToolEnvironment;

    BackgroundReplacementModel(std::shared_ptr<PhotoPicker> picker, Environment environment,
                               std::optional<QString> preloadedCutout = std::nullopt, QObject* parent = nullptr);
    ~BackgroundReplacementModel() override;

    const State& state() const { return m_state; }

    void pickPhoto();
    void pickBackground();
    // A subject photo clears the cut-out and the result and keeps style and background photo;
    // one that cannot be had keeps everything.
    void loadInput(const PhotoPickerItemPtr& item);
    // A background photo replaces the earlier one; the result stays until the next export.
    void loadBackground(const PhotoPickerItemPtr& item);
    // Cuts the subject out; ignored while a run goes or without a photo.
    void removeBackground();
    void setStyle(BackgroundStyle style);
    // Drops the cut-out and the result: back to the photo (or to nothing, for a handed-over cut-out).
    void reselectSubject();
    // Exports with the current style; ignored while a run goes (the result card's retry
    // included) or without a cut-out. The transparent style records the cut-out itself.
    void exportResult();
    void dismissError();

    QString pickerTitle() const;
    QString cutoutActionTitle() const;
    QString exportTitle() const;
    bool isExportDisabled() const;
    QString backgroundPickerTitle() const;
    QString styleNote() const;
    QString resultTitle() const;

private:
    // Decodes a preview of `path` on a worker; it lands only while `path` is still the cut-out's
    // (`cutout`) or the background photo's file.
    void decodePreview(const QString& path, bool cutout);
    void pickInto(void (BackgroundReplacementModel::*load)(const PhotoPickerItemPtr&));

    std::shared_ptr<PhotoPicker> m_picker;
    Environment m_environment;
    // Subject photos and background photos are picked apart: a pick of one never overtakes the other.
    WorkingCopyImport m_subjects;
    WorkingCopyImport m_backgrounds;
    bool m_subjectLoading = false;
    bool m_backgroundLoading = false;
    State m_state;
};
