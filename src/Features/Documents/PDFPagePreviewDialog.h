#pragma once

#include <QDialog>

class PDFPageRenderer;
class QLabel;
class QScrollArea;
class QWidget;

// One page of a PDF at a larger size (fitted into 600 × 800), in a sheet titled with its page
// number and closed with "完成" or Escape. The page is rendered off the GUI thread; a page that
// is not there shows "无法加载页面". `extraQuarterTurns` turns the page clockwise on top of its
// own rotation (the page organiser shows turned pages).
class PDFPagePreviewDialog : public QDialog {
    Q_OBJECT
public:
    PDFPagePreviewDialog(const QString& documentPath, qint64 pageIndex, int extraQuarterTurns = 0,
                         QWidget* parent = nullptr);

    qint64 pageIndex() const { return m_pageIndex; }
    // Whether the page picture is shown (false while rendering and when it failed).
    bool showsPage() const;
    bool showsUnavailable() const;
    PDFPageRenderer* renderer() const { return m_renderer; }

private:
    void showResult();

    qint64 m_pageIndex;
    int m_turns;
    PDFPageRenderer* m_renderer;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_picture = nullptr;
    QWidget* m_unavailable = nullptr;
};
