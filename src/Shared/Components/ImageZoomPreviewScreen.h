#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class ZoomableImageView;

// The image of a result over the whole window, on black, zoomable from its fitted size up
// to five times, with a close button at the top trailing corner. It is drawn as an overlay
// inside the window (covering and blocking everything under it) and decodes the file at
// screen size away from the GUI thread. A file that cannot be read shows a notice instead.
// Escape anywhere in the window closes it (and only it).
class ImageZoomPreviewScreen : public QWidget {
    Q_OBJECT
public:
    // Opens the screen over the window of `anchor`.
    static ImageZoomPreviewScreen* present(QWidget* anchor, const QString& path);

    ImageZoomPreviewScreen(const QString& path, QWidget* window);

    QString path() const { return m_path; }
    ZoomableImageView* imageView() const { return m_imageView; }
    bool isLoaded() const { return m_loaded; }
    bool isUnavailable() const { return m_unavailable; }

signals:
    void loaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChildren();

    QString m_path;
    ZoomableImageView* m_imageView;
    QWidget* m_unavailableNotice;
    QPushButton* m_closeButton;
    QPointer<QWidget> m_returnFocus;
    bool m_loaded = false;
    bool m_unavailable = false;
};
