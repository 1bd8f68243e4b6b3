#include "Features/Documents/PDFPageStrip.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/PDFPageRenderer.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

constexpr int kThumbWidth = 64;
constexpr int kThumbHeight = 86;
constexpr int kCellPadding = 6;
constexpr int kStripSpacing = 10;
constexpr int kPreviewSide = 16;
constexpr int kSelectedRole = Qt::UserRole + 1;

QRect stripThumbRect(const QRect& cell)
{
    return {cell.left() + (cell.width() - kThumbWidth) / 2, cell.top() + kCellPadding, kThumbWidth, kThumbHeight};
}

QRect stripPreviewRect(const QRect& cell)
{
    const QRect thumb = stripThumbRect(cell);
    return {thumb.right() - kPreviewSide - 2, thumb.bottom() - kPreviewSide - 2, kPreviewSide, kPreviewSide};
}

} // namespace

class PDFPageStripModel : public QAbstractListModel {
public:
    PDFPageStripModel(PDFPageRenderer* renderer, QObject* parent) : QAbstractListModel(parent), m_renderer(renderer) {}

    void reset(qint64 pageCount)
    {
        beginResetModel();
        m_pageCount = pageCount;
        m_selected.clear();
        endResetModel();
    }
    void setSelected(const QSet<qint64>& pages)
    {
        if (pages == m_selected)
            return;
        m_selected = pages;
        if (m_pageCount > 0)
            emit dataChanged(index(0), index(rowCount() - 1), {kSelectedRole, Qt::AccessibleTextRole});
    }
    qint64 pageCount() const { return m_pageCount; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(std::min<qint64>(m_pageCount, std::numeric_limits<int>::max()));
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const qint64 page = index.row() + 1;
        switch (role) {
        case Qt::DisplayRole:
            return AppLocalization::format(QStringLiteral("第 %lld 页"), {page});
        case Qt::AccessibleTextRole:
            return AppLocalization::format(QStringLiteral("第 %lld 页"), {page})
                   + (m_selected.contains(page) ? QStringLiteral(" ✓") : QString());
        case Qt::DecorationRole:
            // Asking paints lazily: only cells on screen render their page.
            if (const std::optional<QImage> image = m_renderer->page(index.row()))
                return *image;
            return {};
        case kSelectedRole:
            return m_selected.contains(page);
        default:
            return {};
        }
    }

private:
    PDFPageRenderer* m_renderer;
    qint64 m_pageCount = 0;
    QSet<qint64> m_selected;
};

namespace {

class PDFPageStripDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {PDFPageStrip::kCellWidth, PDFPageStrip::kCellHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = index.data(kSelectedRole).toBool();
        const QRect cell = option.rect;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (selected) {
            QColor fill = AppTheme::teal();
            fill.setAlphaF(0.08);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(cell, 10, 10);
        }
        if (option.state & QStyle::State_HasFocus) {
            QColor focus = AppTheme::teal();
            focus.setAlphaF(0.5);
            painter->setPen(QPen(focus, 1, Qt::DashLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(cell).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        }

        const QRect thumb = stripThumbRect(cell);
        // Shadow under the picture, stronger when selected.
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, selected ? 40 : 15));
        painter->drawRoundedRect(QRectF(thumb).translated(0, 1).adjusted(-1, -1, 1, 1), 6, 6);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(thumb), 6, 6);
        painter->setClipPath(clip);
        painter->fillRect(thumb, Qt::white);
        const QImage image = qvariant_cast<QImage>(index.data(Qt::DecorationRole));
        if (!image.isNull()) {
            const QSize fitted = image.size().scaled(thumb.size(), Qt::KeepAspectRatio);
            const QRect target(thumb.left() + (thumb.width() - fitted.width()) / 2,
                               thumb.top() + (thumb.height() - fitted.height()) / 2, fitted.width(), fitted.height());
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(target, image);
        }
        painter->setClipping(false);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(selected ? QPen(AppTheme::teal(), 2) : QPen(QColor(0, 0, 0, 26), 0.5));
        painter->drawRoundedRect(QRectF(thumb), 6, 6);

        // Selection mark, top trailing.
        const int markSide = 14;
        const QRect mark(thumb.right() - markSide - 3, thumb.top() + 4, markSide, markSide);
        QColor muted = AppTheme::mutedInk();
        muted.setAlphaF(0.6);
        painter->drawImage(
            mark, SymbolImage::image(selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                                     mark.size(), selected ? AppTheme::teal() : muted,
                                     painter->device()->devicePixelRatioF()));
        // Preview button, bottom trailing.
        const QRect preview = stripPreviewRect(cell);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 140));
        painter->drawEllipse(preview);
        painter->drawImage(preview.adjusted(4, 4, -4, -4),
                           SymbolImage::image(QStringLiteral("arrow.up.left.and.arrow.down.right"), QSize(8, 8),
                                              Qt::white, painter->device()->devicePixelRatioF()));

        // Page label.
        QFont font = AppFont::font(AppFont::kCaption2, selected ? QFont::Bold : QFont::Normal);
        painter->setFont(font);
        painter->setPen(selected ? AppTheme::teal() : AppTheme::ink());
        const QRect label(cell.left(), thumb.bottom() + 6, cell.width(), cell.bottom() - thumb.bottom() - 6);
        painter->drawText(label, Qt::AlignHCenter | Qt::AlignTop, index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
};

} // namespace

PDFPageStrip::PDFPageStrip(QWidget* parent)
    : QListView(parent), m_renderer(new PDFPageRenderer(QSize(2 * kThumbWidth, 2 * kThumbHeight), this)),
      m_model(new PDFPageStripModel(m_renderer, this))
{
    setModel(m_model);
    setItemDelegate(new PDFPageStripDelegate(this));
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setUniformItemSizes(true);
    setSpacing(kStripSpacing / 2);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setFixedHeight(kCellHeight + kStripSpacing + 8 + horizontalScrollBar()->sizeHint().height());
    setAccessibleName(AppLocalization::string(QStringLiteral("可视化选页拆分")));
    connect(m_renderer, &PDFPageRenderer::ready, this, [this](qint64 index) {
        if (index >= 0 && index < m_model->rowCount())
            m_model->dataChanged(m_model->index(int(index)), m_model->index(int(index)), {Qt::DecorationRole});
    });
}

PDFPageStrip::~PDFPageStrip() = default;

void PDFPageStrip::setDocument(const QString& path, qint64 pageCount)
{
    m_renderer->setDocument(path);
    m_model->reset(pageCount);
}

void PDFPageStrip::setSelectedPages(const QSet<qint64>& pages)
{
    m_model->setSelected(pages);
}

qint64 PDFPageStrip::pageCount() const
{
    return m_model->pageCount();
}

QRect PDFPageStrip::cellRect(qint64 page) const
{
    return visualRect(m_model->index(int(page - 1)));
}

QRect PDFPageStrip::previewButtonRect(qint64 page) const
{
    return stripPreviewRect(cellRect(page));
}

void PDFPageStrip::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        setCurrentIndex(index);
    event->accept();
}

void PDFPageStrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QListView::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    const qint64 page = index.row() + 1;
    if (stripPreviewRect(visualRect(index)).contains(event->position().toPoint()))
        emit previewRequested(page);
    else
        emit pageToggled(page);
    event->accept();
}

void PDFPageStrip::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex index = currentIndex();
    if (index.isValid()
        && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (event->modifiers() & Qt::ShiftModifier)
            emit previewRequested(index.row() + 1);
        else
            emit pageToggled(index.row() + 1);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}
