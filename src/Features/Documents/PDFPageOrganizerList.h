#pragma once

#include "Features/Documents/OrganizerModel.h"

#include <QListView>
#include <QPointer>

class PDFPageRenderer;
class OrganizerPageListModel;
class QTimer;

// The organiser's pages in one lazy view: list rows (selection mark, thumbnail, position and
// notes, rotate, up, down and a drag handle; in edit mode a delete control and dragging) or grid
// cards (thumbnail with turned badge and selection mark, position, rotate, left, right). Page
// pictures are rendered once per source page at 120 × 160 off the GUI thread and turned when
// drawn, so duplicates and turns never render again. It only draws the organiser's state and
// calls its operations. Keys: Space selects, Return previews, R turns, Alt+Up/Down moves,
// Delete deletes in edit mode.
class PDFPageOrganizerList : public QListView {
    Q_OBJECT
public:
    explicit PDFPageOrganizerList(OrganizerModel* organizer, QWidget* parent = nullptr);
    ~PDFPageOrganizerList() override;

    // Follows the organiser: a new working copy restarts the pictures; the layout follows its
    // view mode.
    void sync();
    void setEditing(bool editing);
    bool isEditing() const { return m_editing; }
    PDFPageRenderer* renderer() const { return m_renderer; }

    // The parts of the page at `position`, in viewport coordinates (empty when not shown).
    enum class Part { SelectionMark, Thumbnail, Rotate, Earlier, Later, Delete, DragHandle };
    QRect partRect(int position, Part part) const;
    // The height that shows every page without scrolling.
    int preferredHeight() const;

    static constexpr int kThumbnailWidth = 120;
    static constexpr int kThumbnailHeight = 160;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void applyLayout();
    void fitHeight();
    int gridWidth() const;
    int gridColumns() const;
    void act(int position, Part part);
    int dropPosition(const QPoint& point) const;
    void autoScroll();

    OrganizerModel* m_organizer;
    PDFPageRenderer* m_renderer;
    OrganizerPageListModel* m_model;
    QString m_shownDocument;
    OrganizerViewMode m_shownMode = OrganizerViewMode::Grid;
    bool m_editing = false;
    int m_pressRow = -1;
    std::optional<Part> m_pressPart;
    QPoint m_pressPoint;
    bool m_dragging = false;
    int m_dropRow = -1;
    QPoint m_lastMouse;
    QTimer* m_autoScroll;
};
