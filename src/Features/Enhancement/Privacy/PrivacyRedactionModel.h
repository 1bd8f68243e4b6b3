#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolEnvironment.h"
#include "Features/Enhancement/CoalescedRender.h"
#include "Features/Enhancement/SinglePictureEdit.h"
#include "Features/Enhancement/Privacy/PrivacyRedactionService.h"
#include "Features/Enhancement/Privacy/RedactionCandidate.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

// The redaction screen without its widgets: one picture (a picked photo copied into a private
// working folder that goes with the screen, or a file handed in), the boxes that detection found
// or the user added, their covering style, a live covered preview, and the export with its
// history record. Loads, detection, previews and the export run off the GUI thread; the newest
// pick wins and a detection of an earlier picture never lands. Lives on the GUI thread; every
// change ends with stateChanged().
class PrivacyRedactionModel : public ToolStateModel {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("privacy-redaction");
    // The longest side of the picture the canvas shows, in pixels.
    static constexpr int previewMaxSide = 1400;
    // The manual box's place, and the smallest side a resize leaves.
    static constexpr QRectF manualArea{0.25, 0.25, 0.5, 0.16};
    static constexpr double minimumSide = 0.05;

    // A picture as read: upright at full size, and a copy of at most previewMaxSide for the canvas.
    struct Pictures {
        QImage picture;
        QImage display;
    };

    // The status names what detection and export read, and the user's own name for it.
    struct State : SinglePictureStatus {
        QImage picture; // upright, full size: what the coverings are made from
        QImage display; // the same, at most previewMaxSide: what the canvas shows
        QImage covered; // `display` with the confirmed boxes covered (null: none confirmed)
        quint64 pictureID = 0;
        QList<RedactionCandidate> candidates;
        RedactionStyle style = RedactionStyle::mosaic;
        bool isDetecting = false;
        bool textSearched = true; // false when the last detection could not read text
    };

    // Where exports write and record, where working copies go and what detects; the defaults are
    // the live output folder, the window's history, the private temporary root and the standard
    // detectors.
    struct Environment : ToolEnvironment {
        RedactionDetectors detectors;
        static Environment live();
    };

    // With `inputPath`, the file is read off the GUI thread and detected in when the screen first
    // shows (appear()); a file that is no picture shows no canvas and detects nothing.
    PrivacyRedactionModel(std::shared_ptr<PhotoPicker> picker, Environment environment, const QString& inputPath = {},
                          QObject* parent = nullptr);
    ~PrivacyRedactionModel() override;

    const State& state() const { return m_state; }
    QString workingFolderPath() const { return m_edit.workingFolderPath(); }
    int confirmedCount() const;
    bool hasPicture() const { return !m_state.picture.isNull(); }
    // Whether the covered preview shows the current boxes (no render is running or waiting).
    bool isPreviewCurrent() const { return m_preview.isCurrent(); }

    // The screen came into view: detects in a handed-in picture while it has no boxes.
    void appear();
    // Picking: ignored while an export runs; the newest pick wins; a refused one keeps the
    // earlier picture and boxes.
    void pickPhoto() { m_edit.pickPhoto(); }
    void dropFiles(const QStringList& paths) { m_edit.dropFiles(paths); }
    void load(const PhotoPickerItemPtr& item) { m_edit.load(item); }

    void setStyle(RedactionStyle style);
    void setConfirmed(const QUuid& id, bool confirmed);
    void addManualArea();
    void confirmAll();
    void clearSelection();
    // The box editor: the pointer in canvas points on a canvas of `canvasSize` points. A box
    // keeps its id, place, kind and confirmation; an unknown id changes nothing.
    void move(const QUuid& id, const QPointF& pointer, const QSizeF& canvasSize);
    void resize(const QUuid& id, const QPointF& pointer, const QSizeF& canvasSize);

    // Exports the confirmed boxes; ignored without an input and while an export runs (the result
    // card's run-again included).
    void exportImage();
    void dismissError() { m_edit.dismissError(); }

    // The box arithmetic, in normalised coordinates.
    // Centres the box on the pointer, kept inside the picture, sides at most 1.
    static QRectF movedRect(const QRectF& rect, const QPointF& pointer);
    // The bottom-right corner follows the pointer; sides at least minimumSide, never past the
    // picture's edge (which wins over the minimum).
    static QRectF resizedRect(const QRectF& rect, const QPointF& pointer);

    // Texts, already looked up.
    QString pickerTitle() const;
    QString listTitle() const;
    QString selectedCountText() const;
    QString exportTitle() const;

private:
    void showPicture(QImage picture, QImage display);
    void startDetection();
    void boxesChanged();
    void startPreview();
    void replaceRect(const QUuid& id, const std::function<QRectF(const QRectF&)>& change);

    RedactionDetectors m_detectors;
    State m_state;
    SinglePictureEdit<Pictures> m_edit;
    quint64 m_detectGeneration = 0; // of the picture detected in
    CoalescedRender m_preview;
    bool m_appeared = false;
};
