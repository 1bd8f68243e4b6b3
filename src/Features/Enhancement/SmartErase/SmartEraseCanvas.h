#pragma once

#include "Features/Enhancement/SmartErase/SmartEraseMask.h"
#include "Features/Enhancement/SmartErase/SmartEraseSurface.h"

#include <QImage>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

// The mask panel of the erase screen: the drawing surface, the tool picker (brush, eraser,
// move) with a hint for the chosen tool, the brush size, and undo, redo, reset view and clear.
// It edits a mask its host owns: every change goes out through maskChanged() and comes back
// through setState(), which the host calls on every update.
class SmartEraseCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr double minimumBrushWidth = 0.01;
    static constexpr double maximumBrushWidth = 0.18;
    static constexpr double brushWidthStep = 0.005;

    explicit SmartEraseCanvas(QWidget* parent = nullptr);

    // The photo (a new `photoID` starts the tool at brush and the view at a fresh fit), the
    // host's mask and brush width.
    void setState(const QImage& image, quint64 photoID, const SmartEraseMask& mask, double brushWidth);

    SmartEraseTool tool() const { return m_tool; }
    void setTool(SmartEraseTool tool);
    SmartEraseSurface* surface() const { return m_surface; }
    // The preview circle's diameter for a width.
    static double previewDiameter(double brushWidth);

signals:
    void maskChanged(const SmartEraseMask& mask);
    void brushWidthChanged(double width);

protected:
    void changeEvent(QEvent* event) override;

private:
    QToolButton* historyButton(const QString& titleKey, const QString& shownKey, const QString& symbol);
    void editMask(const std::function<void(SmartEraseMask&)>& edit);
    void render();

    SmartEraseSurface* m_surface;
    QButtonGroup* m_tools;
    QLabel* m_hint;
    QWidget* m_preview;
    QSlider* m_slider;
    QToolButton* m_undo;
    QToolButton* m_redo;
    QToolButton* m_reset;
    QToolButton* m_clear;
    QImage m_image;
    quint64 m_photoID = 0;
    SmartEraseMask m_mask;
    double m_brushWidth = 0.06;
    SmartEraseTool m_tool = SmartEraseTool::brush;
    int m_resetID = 0;
};
