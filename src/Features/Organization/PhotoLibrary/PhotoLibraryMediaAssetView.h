#pragma once

#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetPreviewState.h"
#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QWidget>

#include <optional>

// One page of the preview: looks its asset up in the library (away from the GUI thread, the
// first time it is shown) and shows it with the page for its kind: the video page, the Live
// Photo page, or the zoomable photo page for any other photo, a missing asset and while the
// kind is not known yet. The page keeps its content, and the content its state, for as long
// as the page exists.
class PhotoLibraryMediaAssetView : public QWidget {
    Q_OBJECT
public:
    PhotoLibraryMediaAssetView(QString identifier, bool isActive, QWidget* parent = nullptr);
    ~PhotoLibraryMediaAssetView() override;

    QString identifier() const { return m_identifier; }
    bool isActive() const { return m_isActive; }
    // Whether this page is the pager's current one (only the current page plays).
    void setActive(bool active);

    // The asset found; none while looking and when there is none.
    const std::optional<PhotoAsset>& asset() const { return m_asset; }
    bool isAssetResolved() const { return m_resolved; }
    PhotoLibraryPreviewPageKind pageKind() const { return m_kind; }
    QWidget* content() const { return m_content; }

signals:
    // The lookup ended, with an asset or without one.
    void assetResolved();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void lookUpAsset();
    void applyAsset(const std::optional<PhotoAsset>& asset);
    void showContent(PhotoLibraryPreviewPageKind kind);

    QString m_identifier;
    bool m_isActive;
    std::optional<PhotoAsset> m_asset;
    bool m_resolved = false;
    bool m_lookingUp = false;
    PhotoLibraryPreviewPageKind m_kind = PhotoLibraryPreviewPageKind::photo;
    QWidget* m_content = nullptr;
};
