#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Features/Documents/Scanner/DocumentFilterMode.h"
#include "Features/Documents/Scanner/DocumentQuad.h"
#include "Features/Documents/Scanner/ScannedDocumentPage.h"

#include <QFuture>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QUuid>

#include <functional>
#include <optional>

// The corner editor without its widgets: one page's picture, the outline dragged by its four
// corners over the picture fitted into a canvas, the loupe that follows the dragged corner, the
// filter preview, quarter turns, outline detection and the done action that straightens and
// filters the page off the GUI thread and hands it over once. Lives on the GUI thread; every change
// ends with stateChanged(). Canvas coordinates are device-independent pixels; the picture's
// pixels count as points.
class CornerEditorModel : public ToolStateModel {
    Q_OBJECT
public:
    enum class CornerPosition { topLeft, topRight, bottomRight, bottomLeft };
    // In stacking order, bottom first: where targets overlap, the later one takes the press.
    static const QList<CornerPosition>& allCorners();

    static constexpr double handleTargetRadius = 24;
    static constexpr double loupeRadius = 55;
    static constexpr double loupeOffset = 95;
    static constexpr double loupeMargin = 12;
    static constexpr double loupeTopLimit = 10;
    static constexpr double loupeZoom = 2.4;
    static constexpr double defaultInset = 0.06;

    // Where the loupe sits and what it shows, for the active corner.
    struct Loupe {
        CornerPosition corner;
        QPointF center; // in the canvas
        // Where the preview is drawn, in the loupe's own coordinates (its top left at 0, 0):
        // 2.4 times the image rectangle, placed so the corner's point lies at the loupe's centre.
        QRectF imageRect;
    };

    using Detector = std::function<QFuture<std::optional<DocumentQuad>>(const QImage&)>;
    using Filter = std::function<QImage(DocumentFilterMode, const QImage&)>;

    // A new picture (upright): `initialQuad`, or the picture inset by 0.06 with detection when the
    // editor appears.
    CornerEditorModel(const QImage& rawImage, const std::optional<DocumentQuad>& initialQuad,
                      DocumentFilterMode initialFilter, const QUuid& pageID, QObject* parent = nullptr);
    // An existing page: its raw picture, outline, filter and id; no detection. Its processed
    // picture plays no part.
    explicit CornerEditorModel(const ScannedDocumentPage& page, QObject* parent = nullptr);

    // Replace the outline finder and the filter (tests); the defaults are the document detector
    // and the page filters.
    void setDetector(Detector detector) { m_detector = std::move(detector); }
    void setFilter(Filter filter);

    // Callbacks, on the GUI thread. The retake action exists only while onRetake is set.
    std::function<void(const ScannedDocumentPage&)> onConfirmPage;
    std::function<void(const QImage&)> onConfirm;
    std::function<void()> onRetake;
    std::function<void()> onCancel;

    const QImage& rawImage() const { return m_rawImage; }
    const QImage& displayImage() const { return m_displayImage; }
    const DocumentQuad& quad() const { return m_quad; }
    DocumentFilterMode selectedFilter() const { return m_filter; }
    std::optional<CornerPosition> activeCorner() const { return m_activeCorner; }
    bool isDetecting() const { return m_detecting; }
    bool isApplyingCrop() const { return m_applying; }
    bool isBusy() const { return m_detecting || m_applying; }
    bool isPreviewPending() const { return m_previewPending; }
    bool shouldAutoDetectOnAppear() const { return m_autoDetectOnAppear; }
    const QUuid& pageID() const { return m_pageID; }
    QSizeF canvasSize() const { return m_canvas; }

    // The canvas the picture is fitted into.
    void setCanvasSize(const QSizeF& size);
    // The picture fitted whole and centred (enlarged when smaller); the whole canvas when the
    // picture or the canvas has no size.
    static QRectF imageRect(const QSizeF& image, const QSizeF& canvas);
    QRectF imageRect() const;
    static QPointF corner(const DocumentQuad& quad, CornerPosition position);
    // A corner's point on the canvas.
    QPointF canvasPoint(CornerPosition position) const;
    // The topmost handle whose 48-point target holds `point`.
    std::optional<CornerPosition> hitTest(const QPointF& point) const;

    // A drag of `position` reached `location` (canvas coordinates; the first report is the
    // press). The corner follows the pointer, kept on the picture; a position that would make
    // the outline non-convex is ignored and the drag goes on.
    void updateCorner(CornerPosition position, const QPointF& location);
    void endDrag();

    // The loupe centre for a corner at `point` on a canvas `canvas` wide and high: 95 above it,
    // or below when it would come within 10 of the top; kept 12 from the sides.
    static QPointF loupeCenter(const QPointF& point, const QSizeF& canvas);
    std::optional<Loupe> loupe() const;

    // The editor came on screen: the one detection a new picture without an outline asks for.
    void appear();
    // Finds the outline; nothing found leaves it as it is. Ignored while busy.
    void runAutoDetection();
    void setFullBounds();
    void rotateClockwise();
    void selectFilter(DocumentFilterMode mode);
    // Straightens and filters off the GUI thread, then onConfirmPage and onConfirm; a second
    // press while it runs does nothing.
    void applyCropAndFinish();
    void cancel();
    void retake();

signals:
    // The outline jumped (detection, full bounds, a turn): the view may animate the change.
    void quadReplaced(const DocumentQuad& from, const DocumentQuad& to);

private:
    void replaceQuad(const DocumentQuad& quad);
    void startPreview();

    QImage m_rawImage;
    QImage m_displayImage;
    DocumentQuad m_quad;
    std::optional<CornerPosition> m_activeCorner;
    bool m_detecting = false;
    bool m_applying = false;
    bool m_previewPending = false;
    DocumentFilterMode m_filter;
    QUuid m_pageID;
    bool m_autoDetectOnAppear;
    bool m_appeared = false;
    QSizeF m_canvas;
    // Bumped by every filter choice and turn: a preview or detection started before is stale.
    quint64 m_previewGeneration = 0;
    quint64 m_imageGeneration = 0;
    Detector m_detector;
    Filter m_filterFunction;
};
