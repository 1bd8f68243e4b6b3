#pragma once

#include "Features/Documents/Scanner/CornerEditorModel.h"

#include <QPointer>
#include <QWidget>

class CornerEditorCanvas;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;

// The corner editor over the whole window: a top bar (cancel, title, done), the canvas, a bar of
// filter chips and actions (detect, whole picture, turn, and retake when the caller offers it),
// and a busy layer that takes every press while detection or the done action runs. A thin view
// over CornerEditorModel; Escape cancels it before anything under it. It never closes itself:
// the caller removes it from its callbacks.
class PerspectiveCropView : public QWidget {
    Q_OBJECT
public:
    // Opens the editor over the window of `anchor`; the model's callbacks must be set first (the
    // retake button exists only when onRetake is).
    static PerspectiveCropView* present(QWidget* anchor, CornerEditorModel* model);

    // The view takes ownership of `model`.
    PerspectiveCropView(CornerEditorModel* model, QWidget* window);
    // Focus goes back to where it was when the editor opened.
    ~PerspectiveCropView() override;

    CornerEditorModel* model() const { return m_model; }
    CornerEditorCanvas* canvas() const { return m_canvas; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildTopBar();
    QWidget* buildBottomBar();
    QWidget* buildBusyLayer();
    QAbstractButton* actionButton(const QString& symbol, const QString& key, const QString& name, double opacity);
    void render();

    CornerEditorModel* m_model;
    CornerEditorCanvas* m_canvas = nullptr;
    QButtonGroup* m_filters = nullptr;
    QWidget* m_busy = nullptr;
    QLabel* m_busyText = nullptr;
    QPointer<QWidget> m_returnFocus;
};
