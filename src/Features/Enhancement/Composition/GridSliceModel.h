#pragma once

#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolEnvironment.h"
#include "Core/Services/WorkingCopyImport.h"
#include "Features/Enhancement/Composition/PhotoToolModel.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QImage>
#include <QLineF>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Where the preview draws the cut lines and the posting numbers over a photo's rectangle.
struct GridPreviewGeometry {
    QList<QLineF> cutLines;      // the vertical lines first, then the horizontal ones
    QList<QPointF> badgeCentres; // tile k's centre, in posting order
    double badgeFontSize = 0;
    static GridPreviewGeometry make(const QRectF& area, int columns, int rows);
};

// What the grid-slice screen draws from.
struct GridSliceState : PhotoToolState {
    std::optional<QString> inputPath; // the working copy
    QString inputName;
    QImage previewImage;
    QString gridName = QStringLiteral("9 格 (3×3)");
    bool cropToSquare = true;
    QStringList outputs;
};

// The grid-slice screen without its widgets: one picked photo (a private working copy and a
// preview), the preset and the square switch, the run with its tiles and records. Lives on
// the GUI thread; every change ends with stateChanged().
class GridSliceModel : public PhotoToolModel<GridSliceState> {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("grid-slice");
    static constexpr int previewSide = 1600;

    struct Preset {
        int columns;
        int rows;
        QString label; // "9 格 (3×3)": the preset's identity, shown as it is
    };
    static const QList<Preset>& grids();

    using State = GridSliceState;

    using Environment = ToolEnvironment;

    GridSliceModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent = nullptr);
    ~GridSliceModel() override;

    // The preset named by gridName, else 3 × 3.
    std::pair<int, int> currentGrid() const;

    void pickPhoto();
    // One photo replaces the loaded one; a photo that cannot be had or read keeps the old one.
    void load(const PhotoPickerItemPtr& item);
    void setGridName(const QString& label);
    void setCropToSquare(bool crop);
    // Starts a run; ignored while one runs (the result card's retry included) or without a photo.
    void process();

    QString pickerTitle() const;
    QString actionTitle() const;
    QString resultNote() const;
    QString resultTitle() const;

private:
    bool m_importing = false;
};
