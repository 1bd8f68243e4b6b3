#pragma once

#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

// The image of one library asset by identifier, loaded from the shared photo library at the
// requested pixel size while the widget is shown. Until the image arrives it shows a green
// placeholder with a photo symbol; a Live Photo may carry a badge in its top-leading corner.
// The image keeps its aspect ratio, fitted or filling the widget (cropped by its bounds).
//
// One load runs at a time: hiding or destroying the widget, or giving it another identifier,
// cancels the running library request. The image of the previous identifier stays until the
// new one arrives; an identifier without an image shows the placeholder again.
class PhotoLibraryThumbnail : public QWidget {
    Q_OBJECT
public:
    PhotoLibraryThumbnail(QString identifier, QSize targetSize, PhotoImageContentMode contentMode,
                          bool showLivePhotoBadge, QWidget* parent = nullptr);
    ~PhotoLibraryThumbnail() override;

    QString identifier() const { return m_identifier; }
    // Cancels the running request and, once shown, loads the new asset.
    void setIdentifier(QString identifier);
    // The size asked of the library, in pixels; takes effect with the next load.
    QSize targetSize() const { return m_targetSize; }
    void setTargetSize(QSize targetSize) { m_targetSize = targetSize; }
    PhotoImageContentMode contentMode() const { return m_contentMode; }
    void setContentMode(PhotoImageContentMode contentMode);
    bool showsLivePhotoBadge() const { return m_showLivePhotoBadge; }
    void setShowLivePhotoBadge(bool show);

    bool hasImage() const { return !m_image.isNull(); }
    QImage image() const { return m_image; }
    bool isLivePhoto() const { return m_isLivePhoto; }
    bool isBadgeShown() const { return m_showLivePhotoBadge && m_isLivePhoto; }
    // A library request for the current identifier is running.
    bool isLoading() const { return m_request != nullptr; }

    QSize sizeHint() const override;

signals:
    // A load ended (with an image or without one).
    void loadFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Request;

    void startLoading();
    void cancelLoading();
    void finishLoading(quint64 generation, const QImage& image);
    void markLivePhoto(quint64 generation);

    QString m_identifier;
    QSize m_targetSize;
    PhotoImageContentMode m_contentMode;
    bool m_showLivePhotoBadge;
    QImage m_image;
    bool m_isLivePhoto = false;
    // The identifier whose load last ended; a show loads again only for a different one.
    std::optional<QString> m_loadedIdentifier;
    std::shared_ptr<Request> m_request;
    // Results of earlier loads carry an older generation and are dropped.
    quint64 m_generation = 0;
};
