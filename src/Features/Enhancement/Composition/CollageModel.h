#pragma once

#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolEnvironment.h"
#include "Core/Services/WorkingCopyImport.h"
#include "Features/Enhancement/Composition/PhotoToolModel.h"
#include "Features/Enhancement/Composition/CollageService.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// What the collage screen draws from.
struct CollageState : PhotoToolPicksState {
    QStringList inputPaths; // working copies, in collage order
    QStringList inputNames;
    QList<QImage> previews; // the photos scaled to the canvas, same order
    QImage liveCollage;     // the last preview drawn
    CollageTemplate canvas = CollageTemplate::Square;
    double spacing = 12;
    double cornerRadius = 14;
    std::optional<QString> resultPath;
};

// The collage screen without its widgets: up to nine picked photos (private working copies,
// with copies pre-scaled to the canvas for the preview), the template and the sliders, a live
// preview drawn on a worker, the export run and its result. Lives on the GUI thread; every
// change ends with stateChanged().
class CollageModel : public PhotoToolModel<CollageState> {
    Q_OBJECT
public:
    static constexpr int maximumPhotoCount = CollageService::maxPhotos;
    inline static const QString toolID = QStringLiteral("collage");

    using State = CollageState;

    using Environment = ToolEnvironment;

    CollageModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent = nullptr);
    ~CollageModel() override;

    // Whether a preview is being drawn (tests wait for it).
    bool isPreviewPending() const { return m_previewRunning || m_previewWanted; }

    void pickPhotos();
    void load(const QList<PhotoPickerItemPtr>& items);
    void setTemplate(CollageTemplate canvas);
    // Slider values, kept whole and even: spacing 0…40, corners 0…36.
    void setSpacing(double spacing);
    void setCornerRadius(double radius);
    void moveToFront(int index);
    void moveToBack(int index);
    // Starts an export; ignored while one runs (the result card's retry included) or without photos.
    void render();

    QString pickerTitle() const;
    QString pickerSubtitle() const;

private:
    // Asks for a new preview; drawings coalesce, so a slider drag draws the latest values only.
    void updateLivePreview();
    void drawPreview();

    bool m_previewRunning = false;
    bool m_previewWanted = false;
};
