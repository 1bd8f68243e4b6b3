#pragma once

#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetPreviewState.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryPreviewItem.h"

#include <QDialog>
#include <QVector>

#include <optional>

class PhotoLibraryMediaAssetView;
class QLabel;
class QPushButton;
class QVariantAnimation;

// The full-size preview of library photos and videos, a dark modal dialog: one page per
// identifier (video, Live Photo or zoomable photo), paged with the Left/Right keys, a
// horizontal drag or scroll, or the page dots (no wrap at the ends). The title counts the pages
// ("3 / 5"), or names the kind of a single item. With a selection, the button at the top
// leading corner marks or unmarks the item on screen for cleanup, writing straight into the
// caller's selection; nothing is deleted here. Pages are made when they come near the screen
// and keep their state while the dialog lives; only the current page plays.
class PhotoLibraryAssetPreview : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPageAnimationMs = 260;
    // A drag must move this far sideways before it pages.
    static constexpr int kSwipeStartDistance = 12;

    PhotoLibraryAssetPreview(const PhotoLibraryPreviewItem& item,
                             std::optional<PhotoLibrarySelectionBinding> selection = std::nullopt,
                             QWidget* parent = nullptr);
    ~PhotoLibraryAssetPreview() override;

    // Opens the preview window-modal over the window of `parent`; it deletes itself once closed.
    static PhotoLibraryAssetPreview* present(const PhotoLibraryPreviewItem& item,
                                             std::optional<PhotoLibrarySelectionBinding> selection, QWidget* parent);

    const PhotoLibraryAssetPreviewState& state() const { return m_state; }
    int currentIndex() const { return m_state.currentIndex(); }
    // Moves to a page of the list; false outside it.
    bool setCurrentIndex(int index);
    void showNext();
    void showPrevious();
    // The page at a position, once it has been made.
    PhotoLibraryMediaAssetView* pageAt(int index) const;
    QString title() const;

signals:
    void currentIndexChanged(int index);
    // The marking button changed the caller's selection.
    void selectionChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class PageDots;

    void buildTopBar();
    void render();
    void ensurePagesAround(int index);
    void layoutPages();
    void animateTo(int index);
    bool claimsDrag(QWidget* widget) const;
    bool handleMouse(QWidget* widget, QMouseEvent* event);
    bool handleWheel(QWheelEvent* event);
    void toggleMark();

    PhotoLibraryAssetPreviewState m_state;
    QWidget* m_topBar;
    QPushButton* m_markButton;
    QLabel* m_titleLabel;
    QPushButton* m_closeButton;
    QWidget* m_viewport;
    PageDots* m_dots;
    QVector<PhotoLibraryMediaAssetView*> m_pages;
    // The page position shown at the left edge of the viewport, in pages (fractional while moving).
    double m_position = 0;
    QVariantAnimation* m_pageAnimation;

    struct Swipe {
        bool tracking = false;
        bool active = false;
        QPointF start;
        ulong pressTimestamp = 0;
        int startIndex = 0;
    } m_swipe;
    ulong m_lastPressTimestamp = 0;
    double m_wheelAccumulated = 0;
    ulong m_lastWheelPage = 0;
};
