#pragma once

#include <QListView>
#include <QSet>

class PDFPageRenderer;
class PDFPageStripModel;

// A horizontal strip of page thumbnails for choosing pages: one cell per page with its picture
// (64 × 86, rendered at twice that off the GUI thread), a selection mark, a preview button and
// the page label. Only the cells on screen are painted and rendered, so a document of ten
// thousand pages opens at once. A click on a cell toggles its page, a click on its preview
// button asks for the preview; Space does the first for the current cell.
class PDFPageStrip : public QListView {
    Q_OBJECT
public:
    explicit PDFPageStrip(QWidget* parent = nullptr);
    ~PDFPageStrip() override;

    // The document and its page count (1-based page numbers run 1…pageCount).
    void setDocument(const QString& path, qint64 pageCount);
    void setSelectedPages(const QSet<qint64>& pages);
    qint64 pageCount() const;
    PDFPageRenderer* renderer() const { return m_renderer; }
    // The rectangles of a page's cell and of its preview button, in viewport coordinates.
    QRect cellRect(qint64 page) const;
    QRect previewButtonRect(qint64 page) const;

    static constexpr int kCellWidth = 76;
    static constexpr int kCellHeight = 122;

signals:
    void pageToggled(qint64 page);
    void previewRequested(qint64 page);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    PDFPageRenderer* m_renderer;
    PDFPageStripModel* m_model;
};
