#pragma once

#include "Shared/Components/ResultImagePreview.h"

#include <QAbstractButton>

class ImagePreviewBadge;

// An image file shown as a button with an expand badge; a press opens the zoom screen over
// the window. The file is decoded away from the GUI thread at the size the widget is shown
// at; until then a plain placeholder stands in. A file that is no readable image hides the
// widget (it takes no space) and reports unavailable().
class TappableImagePreview : public QAbstractButton {
    Q_OBJECT
public:
    using ContentMode = ResultImagePreview::ContentMode;

    TappableImagePreview(const QString& path, ContentMode contentMode, QWidget* parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString& path);
    ContentMode contentMode() const { return m_preview->contentMode(); }

    bool isLoaded() const { return m_loaded; }
    bool isUnavailable() const { return m_unavailable; }
    // The decoded picture (null until loaded).
    QImage image() const { return m_preview->image(); }
    ResultImagePreview* imagePreview() const { return m_preview; }

    // Rounded clip, background and outline of the picture.
    void setCornerRadius(qreal radius) { m_preview->setCornerRadius(radius); }
    void setBackground(const QColor& color) { m_preview->setBackground(color); }
    void setOutline(const QColor& color, qreal width) { m_preview->setOutline(color, width); }

    QSize sizeHint() const override;

signals:
    void loaded();
    void unavailable();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void requestDecode();
    void layoutChildren();

    QString m_path;
    ResultImagePreview* m_preview;
    QWidget* m_badge;
    quint64 m_generation = 0;
    int m_requestedDimension = 0; // longest side asked of the decoder for this path
    int m_appliedDimension = 0;   // longest side asked for the picture shown
    bool m_complete = false;      // the decoder gave the file's own size; larger asks are useless
    bool m_loaded = false;
    bool m_unavailable = false;
};
