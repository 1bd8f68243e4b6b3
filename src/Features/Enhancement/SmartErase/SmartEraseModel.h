#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Core/Services/ToolEnvironment.h"
#include "Core/Services/WorkingCopyImport.h"
#include "Features/Enhancement/SmartErase/SmartEraseMask.h"
#include "Features/Enhancement/SmartErase/SmartEraseModelManager.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The erase screen without its widgets: one photo (a picked photo's private working copy, or a
// result continued on), the painted mask and brush width, runs of the erase service with their
// history records, the before/after comparison and the save to the photo library. The newest
// pick wins; a run that ends after the photo changed still records its file but does not show
// it against the new photo. Lives on the GUI thread; every change ends with stateChanged().
class SmartEraseModel : public ToolStateModel {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("smart-erase");
    static constexpr double defaultBrushWidth = 0.06;

    enum class Comparison { original, result };

    struct State {
        QString inputPath;
        QString inputName;   // the user's own name for the photo
        QImage inputImage;   // upright; the editor shows only while it is set
        quint64 photoID = 0; // a new photo, a new canvas
        QString resultPath;
        QImage resultImage; // the result as decoded when it arrived
        SmartEraseMask mask;
        double brushWidth = defaultBrushWidth;
        Comparison comparison = Comparison::original;
        bool isLoading = false;
        bool isProcessing = false;
        bool isExporting = false;
        bool showsOriginal = false;
        std::optional<QString> errorMessage;
        std::optional<QString> exportMessage;
    };

    // Where runs write and record, the erase model and the photo library's saver.
    struct Environment : ToolEnvironment {
        std::function<std::shared_ptr<SmartEraseModelManager>()> modelManager;
        // Saves one file into the photo library; the message of a failure, or none.
        std::function<std::optional<QString>(const QString&)> saveToLibrary;
        static Environment live();
    };

    SmartEraseModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent = nullptr);
    ~SmartEraseModel() override;

    const State& state() const { return m_state; }
    QString workingFolderPath() const { return m_import.folderPath(); }

    // With the launch argument "-ui-testing-smart-erase-ready" and no photo yet: a prepared
    // 120 × 80 picture with one brush dot in its middle, ready to erase without a pick.
    void prepareTestingPreset();

    void pickPhoto();
    void dropFiles(const QStringList& paths);
    void load(const PhotoPickerItemPtr& item);

    void setMask(const SmartEraseMask& mask);
    void setBrushWidth(double width);
    bool canStart() const;
    void beginProcessing();
    void continueOnResult();
    void setComparison(Comparison comparison);
    void setShowsOriginal(bool shows);
    // The picture the comparison card shows now: the photo while "原图" is chosen or the hold
    // control is down, else the result (none once its file is gone).
    QImage comparisonImage() const;
    void exportResult();
    void dismissError();
    void dismissExportMessage();

    // Texts, already looked up.
    QString pickerTitle() const;
    QString startTitle() const;
    QString exportTitle() const;

private:
    struct LoadOutcome;
    void showPhoto(const QString& path, const QString& name, QImage image);

    std::shared_ptr<PhotoPicker> m_picker;
    Environment m_environment;
    WorkingCopyImport m_import;
    State m_state;
    quint64 m_continueGeneration = 0;
};
