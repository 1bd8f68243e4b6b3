/*
 * Shows one PDF page enlarged inside a modal dialog, or a message in its place when the page
 * cannot be had. The constructor builds the picture area and the message area, of which at most
 * one is visible, then asks its own renderer for the page. That request returns at once; the
 * renderer's `ready` signal later leads to `showResult`, which asks again for the same page and
 * turns and this time finds either a cached image or a recorded failure. Both query methods read
 * their answer from the widgets' state.
 */
#include "Features/Documents/PDFPagePreviewDialog.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/PDFPageRenderer.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>

#include <cmath>

namespace {

// Logical pixels, not device pixels: the constructor multiplies them by the screen's ratio for
// rendering, and `showResult` sets that ratio on the pixmap to get back to this size.
constexpr int kPreviewWidth = 600;
constexpr int kPreviewHeight = 800;
constexpr int kPreviewInset = 16;

} // namespace

PDFPagePreviewDialog::PDFPagePreviewDialog(const QString& documentPath, qint64 pageIndex, int extraQuarterTurns,
                                           QWidget* parent)
    : QDialog(parent), m_pageIndex(pageIndex), m_turns(extraQuarterTurns), m_renderer(nullptr)
{
    setObjectName(QStringLiteral("pdf-page-preview"));
    // `pageIndex` counts from 0 and the title from 1, so index 0 is shown as page 1.
    const QString title = AppLocalization::format(QStringLiteral("第 %lld 页详情"), {qlonglong(pageIndex + 1)});
    setWindowTitle(title);
    setAccessibleName(title);
    setModal(true);
    // The whole page where the screen has room; it scrolls where it has not.
    QSize wanted(kPreviewWidth + 2 * kPreviewInset + 24, kPreviewHeight + 2 * kPreviewInset + 72);
    // The wish is 656 × 904 (600 + 32 + 24 by 800 + 32 + 72), cut in each direction to 90% of the
    // usable screen. With no screen found it stays uncut.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        wanted = wanted.boundedTo(screen->availableGeometry().size() * 0.9);
    resize(wanted);

    auto* layout = WidgetStyle::columnLayout(this, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 10, 16, 10);
    auto* heading =
        WidgetStyle::textLabel(title, AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(), this);
    heading->setObjectName(QStringLiteral("pdf-page-preview-title"));
    bar->addWidget(heading, 1);
    auto* done = new QPushButton(AppLocalization::string(QStringLiteral("完成")), this);
    done->setObjectName(QStringLiteral("pdf-page-preview-done"));
    done->setAccessibleName(AppLocalization::string(QStringLiteral("完成")));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    bar->addWidget(done);
    layout->addLayout(bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pdf-page-preview-scroll"));
    // The label keeps its own size, so a window smaller than the page gets scroll bars instead of
    // a squeezed label. `showResult` must therefore size the label itself.
    m_scroll->setWidgetResizable(false);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Made without a parent because `setWidget` below hands it to the scroll area, which then owns
    // it.
    m_picture = new QLabel;
    m_picture->setObjectName(QStringLiteral("pdf-page-preview-image"));
    m_picture->setAccessibleName(title);
    m_picture->setContentsMargins(kPreviewInset, kPreviewInset, kPreviewInset, kPreviewInset);
    m_scroll->setWidget(m_picture);
    layout->addWidget(m_scroll, 1);

    m_unavailable = new QWidget(this);
    m_unavailable->setObjectName(QStringLiteral("pdf-page-preview-unavailable"));
    auto* empty = new QVBoxLayout(m_unavailable);
    empty->addStretch(1);
    auto* symbol =
        WidgetStyle::symbolLabel(QStringLiteral("doc.badge.exclamationmark"), 44, AppTheme::mutedInk(), m_unavailable);
    symbol->setAlignment(Qt::AlignCenter);
    empty->addWidget(symbol);
    auto* message =
        WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("无法加载页面")),
                               AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(), m_unavailable);
    message->setAlignment(Qt::AlignCenter);
    empty->addWidget(message);
    empty->addStretch(1);
    m_unavailable->hide();
    layout->addWidget(m_unavailable, 1);

    // Rendered at the screen's pixel density so the page stays sharp.
    const qreal ratio = std::max<qreal>(1.0, devicePixelRatioF());
    // A ratio of 2 gives a box of 1200 × 1600 pixels, a ratio of 1.25 one of 750 × 1000.
    m_renderer = new PDFPageRenderer(
        QSize(int(std::lround(kPreviewWidth * ratio)), int(std::lround(kPreviewHeight * ratio))), this);
    m_renderer->setDocument(documentPath);
    connect(m_renderer, &PDFPageRenderer::ready, this, &PDFPagePreviewDialog::showResult);
    // For these two inputs `page` queues nothing, so `ready` would not come and the dialog would
    // stay blank; the message is put up directly.
    if (documentPath.isEmpty() || pageIndex < 0) {
        showResult();
        return;
    }
    (void)m_renderer->page(pageIndex, m_turns);
}

// Runs on `ready`, or straight from the constructor when there is nothing to render. It can be
// repeated, since it derives what to show from the renderer each time.
void PDFPagePreviewDialog::showResult()
{
    const std::optional<QImage> image = m_pageIndex >= 0 ? m_renderer->page(m_pageIndex, m_turns) : std::nullopt;
    if (!image) {
        // No image alone does not mean failure, as the render may still be pending. The message
        // appears just when no result can come or this page with these turns has been recorded as
        // failed.
        if (m_pageIndex < 0 || m_renderer->documentPath().isEmpty() || m_renderer->hasFailed(m_pageIndex, m_turns)) {
            m_scroll->hide();
            m_unavailable->show();
        }
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(*image);
    // Without this a 1200 × 1600 image on a screen of ratio 2 would be laid out at twice the
    // intended size.
    pixmap.setDevicePixelRatio(std::max<qreal>(1.0, devicePixelRatioF()));
    m_picture->setPixmap(pixmap);
    m_picture->adjustSize();
    m_unavailable->hide();
    m_scroll->show();
}

bool PDFPagePreviewDialog::showsPage() const
{
    // `isVisibleTo(this)` ignores whether the dialog itself is on screen, so the answer also holds
    // before it is opened.
    return m_picture->pixmap().isNull() == false && !m_unavailable->isVisibleTo(this);
}

bool PDFPagePreviewDialog::showsUnavailable() const
{
    return m_unavailable->isVisibleTo(this);
}
