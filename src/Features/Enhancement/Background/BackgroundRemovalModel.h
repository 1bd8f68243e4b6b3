#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/WorkingCopyImport.h"
#include "Features/Enhancement/Background/BackgroundToolEnvironment.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// The background-removal screen without its widgets: one picked photo (a private working copy),
// the cut-out run and its record. A run goes on when the screen closes and is still recorded;
// its cut-out is shown only while the photo it was made from is the one loaded. Lives on the
// GUI thread; every change ends with stateChanged().
class BackgroundRemovalModel : public ToolStateModel {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("image-background-removal");

    struct State {
        std::optional<QString> inputPath; // the working copy
        QString inputName;
        std::optional<QString> resultPath;
        std::optional<ProcessingError> error;
        bool isProcessing = false;
        bool isLoading = false;
    };
    using Environment = BackgroundToolEnvironment;

    BackgroundRemovalModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent = nullptr);
    ~BackgroundRemovalModel() override;

    const State& state() const { return m_state; }
    QString workingFolderPath() const { return m_import.folderPath(); }

    void pickPhoto();
    // A photo replaces the loaded one and its cut-out; one that cannot be had keeps both.
    void load(const PhotoPickerItemPtr& item);
    // Starts a cut-out; ignored while one runs (the result card's retry included) or without a photo.
    void process();
    void dismissError();

    QString pickerTitle() const;
    QString actionTitle() const;

private:
    std::shared_ptr<PhotoPicker> m_picker;
    Environment m_environment;
    WorkingCopyImport m_import;
    bool m_importing = false;
    State m_state;
};
