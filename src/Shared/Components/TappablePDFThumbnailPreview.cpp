/*
 * Paints a PDF tile from state that two background jobs fill in: one renders the first page, the
 * other reads the page count, and either may finish first. Loading waits until the tile is shown;
 * load() then starts both jobs once per path. setPath resets the state and raises the generation
 * number, so answers for an earlier path are ignored. The spinner is started when a visible tile
 * has neither a page nor a failure symbol, and its steps trigger repaints. paintEvent draws what
 * is known at that moment, the frame first, then the badges and the caption row.
 */
#include "Shared/Components/TappablePDFThumbnailPreview.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FutureDelivery.h"
#include "Core/Services/PDFDocumentLoader.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/PDFPreview.h"
#include "Shared/Components/WidgetStyle.h"
#include "Core/Models/ProcessingResultKind.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPdfDocument>
#include <QVariantAnimation>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace {
constexpr int kThumbnailHeight = 136;
constexpr int kSpacing = 5;
constexpr qreal kCorner = 8;
constexpr QSizeF kRenderBox(180, 254);
} // namespace

TappablePDFThumbnailPreview::TappablePDFThumbnailPreview(const QString& path, int index, std::function<void()> onOpen,
                                                         QWidget* parent)
    : QAbstractButton(parent), m_path(path), m_index(index), m_onOpen(std::move(onOpen)),
      m_spinner(WidgetStyle::spinnerTurn(this))
{
    setObjectName(QStringLiteral("pdf-thumbnail-tile"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(AppLocalization::string(QStringLiteral("result.open-preview")));
    // Each animation step repaints the tile, since paintEvent reads the spinner's current value
    // for the arc's angle.
    connect(m_spinner, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The open action may be empty, and calling an empty std::function throws.
        if (m_onOpen)
            m_onOpen();
    });
}

void TappablePDFThumbnailPreview::setPath(const QString& path)
{
    if (path == m_path)
        return;
    // The previous page stays on the tile until the new one arrives.
    m_path = path;
    ++m_generation;
    m_pageCount.reset();
    m_unavailableSymbol.clear();
    m_summaryLoaded = false;
    m_loadStarted = false;
    // A hidden tile only resets its state here; with m_loadStarted false, the next showEvent loads
    // the new path.
    if (isVisible()) {
        load();
        // While the previous page still stands in, the arc is not drawn, so there is nothing to
        // animate.
        if (m_thumbnail.isNull())
            m_spinner->start();
    }
    update();
}

QString TappablePDFThumbnailPreview::positionText() const
{
    return AppLocalization::format(QStringLiteral("result.position.format"), {m_index + 1});
}

int TappablePDFThumbnailPreview::thumbnailHeight() const
{
    return kThumbnailHeight;
}

QSize TappablePDFThumbnailPreview::sizeHint() const
{
    const QFontMetrics fm(AppFont::font(11, QFont::Bold));
    // The page frame, the gap and one line of the bold 11-point caption. The vertical policy is
    // Fixed, so this height holds and only the width stretches.
    return QSize(96, thumbnailHeight() + kSpacing + fm.height());
}

QSize TappablePDFThumbnailPreview::minimumSizeHint() const
{
    return QSize(60, sizeHint().height());
}

QImage TappablePDFThumbnailPreview::renderFirstPage(const QString& path, qreal devicePixelRatio)
{
    // Each call has its own document, so renders on several threads do not share state.
    QPdfDocument document;
    // The load result is checked first, so the page count and page size are read only from an
    // opened document.
    if (PDFDocumentLoader::load(document, path) != QPdfDocument::Error::None || document.pageCount() < 1)
        return {};
    const QSizeF page = document.pagePointSize(0);
    if (page.width() <= 0 || page.height() <= 0)
        return {};
    // The smaller ratio fits the whole page in the box. A 595 × 842 page scales by 254 / 842,
    // about 0.302, to 179.5 × 254 points, which is 359 × 508 pixels at ratio 2.
    const double scale = std::min(kRenderBox.width() / page.width(), kRenderBox.height() / page.height());
    // A very narrow page could round to zero pixels on one side, hence the minimum of 1.
    const QSize pixels(std::max(1, int(std::lround(page.width() * scale * devicePixelRatio))),
                       std::max(1, int(std::lround(page.height() * scale * devicePixelRatio))));
    QImage rendered = document.render(0, pixels);
    if (rendered.isNull())
        return {};
    // The rendered page may have transparent areas, so it is painted over an opaque white image of
    // the same size.
    QImage image(rendered.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).drawImage(0, 0, rendered);
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

void TappablePDFThumbnailPreview::load()
{
    // showEvent comes every time the tile reappears; this flag keeps it from repeating the work
    // until setPath clears it.
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    // The values the jobs need are copied here, because the members may change on the tile while
    // the jobs run.
    const quint64 generation = m_generation;
    const QString path = m_path;
    const qreal dpr = devicePixelRatioF();
    struct Rendered {
        QImage image;
        QString unavailableSymbol;
    };
    deliverResult(QtConcurrent::run([path, dpr] {
                      Rendered rendered{renderFirstPage(path, dpr), {}};
                      if (rendered.image.isNull()) {
                          // The render returns only a null image, without a reason. Opening the
                          // file again gives a document whose state tells which symbol fits.
                          QPdfDocument document;
                          PDFDocumentLoader::load(document, path);
                          rendered.unavailableSymbol = PDFPreview::unavailableSymbolFor(document);
                      }
                      return rendered;
                  }),
                  this, [this, generation](const Rendered& rendered) {
                      if (generation != m_generation)
                          return;
                      // A page that cannot be drawn gets a symbol, not a spinner that never ends.
                      if (rendered.image.isNull()) {
                          // The picture may still be the page of the previous path; it must go,
                          // because paintEvent prefers a picture over the symbol.
                          m_thumbnail = {};
                          m_unavailableSymbol = rendered.unavailableSymbol;
                      } else {
                          m_thumbnail = rendered.image;
                      }
                      m_spinner->stop();
                      update();
                      emit thumbnailLoaded();
                  });
    deliverResult(QtConcurrent::run([path] { return PDFResultSummary::read(path); }), this,
                  [this, generation](const std::optional<PDFResultSummary>& summary) {
                      if (generation != m_generation)
                          return;
                      // A summary that could not be read leaves the count empty, so no capsule is
                      // drawn, but the tile still reports the summary as loaded.
                      if (summary)
                          m_pageCount = summary->pageCount;
                      m_summaryLoaded = true;
                      update();
                      emit summaryLoaded();
                  });
}

void TappablePDFThumbnailPreview::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    load();
    // A tile shown again after a failed render keeps its symbol and needs no spinner.
    if (m_thumbnail.isNull() && m_unavailableSymbol.isEmpty())
        m_spinner->start();
}

void TappablePDFThumbnailPreview::hideEvent(QHideEvent* event)
{
    QAbstractButton::hideEvent(event);
    // Without this the animation would keep ticking for a tile nobody sees; showEvent starts it
    // again if still needed.
    m_spinner->stop();
}

void TappablePDFThumbnailPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(0, 0, width(), thumbnailHeight());

    if (!m_thumbnail.isNull()) {
        // A soft shadow one point down, then the white page frame.
        for (int i = 3; i >= 1; --i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, int(255 * 0.12 / 3)));
            p.drawRoundedRect(frame.adjusted(-i / 2.0, 1 - i / 2.0, i / 2.0, 1 + i / 2.0), kCorner + i / 2.0,
                              kCorner + i / 2.0);
        }
    }
    QPainterPath clip;
    clip.addRoundedRect(frame, kCorner, kCorner);
    p.fillPath(clip, Qt::white);
    if (!m_thumbnail.isNull()) {
        p.save();
        p.setClipPath(clip);
        const QSizeF size = m_thumbnail.deviceIndependentSize();
        // The page is fitted whole and centred, leaving white strips if the shapes differ. In a 96
        // × 136 frame, a 179.5 × 254 picture scales by about 0.535 and fills the width.
        const double scale = std::min(frame.width() / size.width(), frame.height() / size.height());
        const QSizeF drawn = size * scale;
        p.drawImage(QRectF(frame.center().x() - drawn.width() / 2, frame.center().y() - drawn.height() / 2,
                           drawn.width(), drawn.height()),
                    m_thumbnail);
        p.restore();
    } else if (!m_unavailableSymbol.isEmpty()) {
        const int side = 36;
        p.drawImage(
            QRectF(frame.center().x() - side / 2.0, frame.center().y() - side / 2.0, side, side),
            SymbolImage::image(m_unavailableSymbol, QSize(side, side), AppTheme::mutedInk(), devicePixelRatioF()));
    } else {
        // A small indeterminate spinner.
        const qreal side = 16;
        const QRectF arc(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0, 0, 0, 40), 2));
        p.drawEllipse(arc);
        p.setPen(QPen(AppTheme::mutedInk(), 2, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree and runs counter-clockwise for positive values.
        // Negating the animation value turns the 100-degree arc clockwise as it grows.
        p.drawArc(arc, int(-m_spinner->currentValue().toDouble() * 16), 100 * 16);
    }

    // Expand badge at the bottom trailing corner.
    const qreal symbol = AppFont::scaled(9);
    // The circle leaves 4 px around the symbol, so a 9 px symbol gives a 17 px badge; the same 4
    // px is taken off again when the symbol is placed.
    const qreal badge = symbol + 8;
    const QRectF badgeRect(frame.right() - 4 - badge, frame.bottom() - 4 - badge, badge, badge);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, int(255 * 0.55)));
    p.drawEllipse(badgeRect);
    p.drawImage(badgeRect.adjusted(4, 4, -4, -4),
                SymbolImage::image(QStringLiteral("arrow.up.left.and.arrow.down.right"),
                                   QSize(int(std::ceil(symbol)), int(std::ceil(symbol))), Qt::white,
                                   devicePixelRatioF()));

    // Page-count capsule at the top trailing corner.
    if (m_pageCount) {
        const QFont font = AppFont::font(9, QFont::Bold);
        const QFontMetricsF fm(font);
        const QString text = AppLocalization::format(QStringLiteral("result.page-count.format"), {*m_pageCount});
        const QSizeF capsule(fm.horizontalAdvance(text) + 10, fm.height() + 4);
        const QRectF capsuleRect(frame.right() - 4 - capsule.width(), frame.top() + 4, capsule.width(),
                                 capsule.height());
        // The pen is still NoPen from the badge above, so the capsule gets no outline; it must be
        // set before the text is drawn.
        p.setBrush(AppTheme::teal());
        p.drawRoundedRect(capsuleRect, capsule.height() / 2, capsule.height() / 2);
        p.setPen(Qt::white);
        p.setFont(font);
        p.drawText(capsuleRect, Qt::AlignCenter, text);
    }

    // Position and file name.
    const QFont positionFont = AppFont::font(11, QFont::Bold);
    const QFont nameFont = AppFont::font(11);
    const QString position = positionText();
    const QFontMetricsF positionMetrics(positionFont);
    // The caption takes what is left below the frame: it starts at 136 + 5 = 141 and runs to the
    // widget's bottom edge.
    const qreal rowTop = frame.bottom() + kSpacing;
    const qreal rowHeight = height() - rowTop;
    p.setFont(positionFont);
    p.setPen(AppTheme::teal());
    const qreal positionWidth = positionMetrics.horizontalAdvance(position);
    p.drawText(QRectF(0, rowTop, positionWidth + 1, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, position);
    p.setFont(nameFont);
    p.setPen(AppTheme::ink());
    const qreal nameLeft = positionWidth + 3;
    // The name gets the width after the position label and is cut with an ellipsis at its end. The
    // maximum keeps that width from going negative on a very narrow tile.
    const QString name = QFontMetricsF(nameFont).elidedText(QFileInfo(m_path).fileName(), Qt::ElideRight,
                                                            std::max<qreal>(0, width() - nameLeft));
    p.drawText(QRectF(nameLeft, rowTop, width() - nameLeft, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, name);
}
