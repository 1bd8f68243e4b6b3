/*
 * Hosts one child widget that fills the page and swaps it once the asset's kind is known. It
 * starts with the photo content, and the first show begins a lookup whose answer goes through
 * applyAsset to showContent. The active flag is kept here, so content made after the lookup starts
 * with the current value and later changes are forwarded to it.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryMediaAssetView.h"

#include "Features/Organization/PhotoLibrary/PhotoLibraryLivePhotoPreviewView.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryLookups.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryVideoPreviewView.h"
#include "Features/Organization/PhotoLibrary/ZoomablePhotoLibraryAsset.h"

#include <QShowEvent>

PhotoLibraryMediaAssetView::PhotoLibraryMediaAssetView(QString identifier, bool isActive, QWidget* parent)
    : QWidget(parent), m_identifier(std::move(identifier)), m_isActive(isActive)
{
    setObjectName(QStringLiteral("photo-preview-page"));
    showContent(PhotoLibraryPreviewPageKind::photo);
}

PhotoLibraryMediaAssetView::~PhotoLibraryMediaAssetView() = default;

void PhotoLibraryMediaAssetView::setActive(bool active)
{
    if (active == m_isActive)
        return;
    m_isActive = active;
    // The zoomable photo page matches neither cast and needs no active state.
    if (auto* video = qobject_cast<PhotoLibraryVideoPreviewView*>(m_content))
        video->setActive(active);
    else if (auto* live = qobject_cast<PhotoLibraryLivePhotoPreviewView*>(m_content))
        live->setActive(active);
}

void PhotoLibraryMediaAssetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A page hidden and shown again during the lookup does not start a second one, and a finished
    // lookup is not repeated even if it found nothing.
    if (!event->spontaneous() && !m_resolved && !m_lookingUp)
        lookUpAsset();
}

void PhotoLibraryMediaAssetView::lookUpAsset()
{
    // The library reads its index to answer: not on the GUI thread.
    m_lookingUp = true;
    // Passing this as the receiver keeps the callback from running once the page is destroyed,
    // which makes the captured pointer valid.
    PhotoLibraryLookups::asset(this, m_identifier, [this](const std::optional<PhotoAsset>& asset) {
        m_lookingUp = false;
        applyAsset(asset);
    });
}

void PhotoLibraryMediaAssetView::applyAsset(const std::optional<PhotoAsset>& asset)
{
    // Stored before showContent runs, which dereferences m_asset for the video and Live Photo
    // kinds.
    m_asset = asset;
    m_resolved = true;
    const PhotoLibraryPreviewPageKind kind = PhotoLibraryPreviewPages::kind(asset);
    // For an ordinary photo or a missing asset the existing content stays, so a zoom made during
    // the lookup is not lost.
    if (kind != m_kind)
        showContent(kind);
    emit assetResolved();
}

void PhotoLibraryMediaAssetView::showContent(PhotoLibraryPreviewPageKind kind)
{
    delete m_content;
    m_kind = kind;
    switch (kind) {
    case PhotoLibraryPreviewPageKind::video:
        m_content = new PhotoLibraryVideoPreviewView(*m_asset, m_identifier, m_isActive, this);
        break;
    case PhotoLibraryPreviewPageKind::livePhoto:
        m_content = new PhotoLibraryLivePhotoPreviewView(*m_asset, m_identifier, m_isActive, this);
        break;
    case PhotoLibraryPreviewPageKind::photo:
        m_content = new ZoomablePhotoLibraryAsset(m_identifier, this);
        break;
    }
    m_content->setGeometry(rect());
    // Qt does not show a child added to a visible parent by itself. On a hidden page the child
    // appears together with the page.
    if (isVisible())
        m_content->show();
}

void PhotoLibraryMediaAssetView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(rect());
}
