/*
 * Draws one photo of a review list as a row of real buttons with passive children on top, and
 * keeps a list of such rows in step with a list of ids. A press only emits a signal with the row's
 * identifier; the tag and the mark change when setSelected is called, normally through the next
 * PhotoReviewItemList::show. The list matches rows by id, reuses those it has, makes the others
 * and drops the rest. Selection is applied on every show, the texts only when the ids changed.
 */
#include "Features/Organization/PhotoLibrary/PhotoReviewItemRow.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryThumbnail.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

namespace {

// The size asked of the thumbnail, separate from the side it is shown at: a side of 58 covers 116
// pixels on a 2x display.
constexpr int kReviewRowThumbnailPixels = 160;
constexpr int kReviewRowMarkPoints = 22;

// A flat button that draws nothing itself: its children are its look.
QPushButton* reviewRowPlainButton(const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // Without border and padding the children can fill the button right to its edge.
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; }"
                                         "QPushButton:focus { outline: none; }"));
    return button;
}

QPixmap reviewRowSymbol(const QString& name, int side, const QColor& color, qreal ratio)
{
    return QPixmap::fromImage(SymbolImage::image(name, QSize(side, side), color, ratio));
}

} // namespace

// Builds the row from left to right: the preview button, if the look wants one, then the selection
// button, which holds the lines and the mark and takes the remaining width.
PhotoReviewItemRow::PhotoReviewItemRow(const QString& identifier, const Look& look, QWidget* parent)
    : QWidget(parent), m_identifier(identifier)
{
    setObjectName(QStringLiteral("photo-review-row"));
    auto* row = WidgetStyle::rowLayout(this, 12);

    m_select = reviewRowPlainButton(QStringLiteral("photo-review-row-select"), this);
    m_select->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* label = WidgetStyle::rowLayout(m_select, 12);

    // Made without a parent, because the look decides below which of the two buttons holds it.
    m_thumbnail = new PhotoLibraryThumbnail(identifier, QSize(kReviewRowThumbnailPixels, kReviewRowThumbnailPixels),
                                            PhotoImageContentMode::aspectFill, look.showLivePhotoBadge);
    m_thumbnail->setFixedSize(look.thumbnailSide, look.thumbnailSide);
    // Rounded like the cards around it.
    QPainterPath corners;
    corners.addRoundedRect(QRectF(0, 0, look.thumbnailSide, look.thumbnailSide), 14, 14);
    m_thumbnail->setMask(QRegion(corners.toFillPolygon().toPolygon()));
    // Lets presses through to the button that holds the thumbnail.
    m_thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (look.separatePreview) {
        m_preview = reviewRowPlainButton(QStringLiteral("photo-review-row-preview"), this);
        m_preview->setFixedSize(look.thumbnailSide, look.thumbnailSide);
        m_preview->setAccessibleName(AppLocalization::string(QStringLiteral("查看照片或视频")));
        // The thumbnail lies at the button's origin and has the same size, so no layout is needed.
        // The badge is created after this and therefore stacks above it.
        m_thumbnail->setParent(m_preview);
        // The magnifier in the bottom-trailing corner says the thumbnail opens the preview.
        auto* badge = new QLabel(m_preview);
        const int side = int(AppFont::scaled(AppFont::kCaption2));
        badge->setPixmap(reviewRowSymbol(QStringLiteral("magnifyingglass"), side, Qt::white, devicePixelRatioF()));
        badge->setAlignment(Qt::AlignCenter);
        // Leaves 4 around the symbol. With a side of 11 the circle is 19, and in a thumbnail of 58
        // it is placed at 58 - 19 - 3 = 36, so it ends 3 short of both edges.
        const int circle = side + 8;
        badge->setFixedSize(circle, circle);
        badge->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.55); border-radius: %1px;").arg(circle / 2));
        badge->move(look.thumbnailSide - circle - 3, look.thumbnailSide - circle - 3);
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(m_preview, &QPushButton::clicked, this, [this] { emit previewRequested(m_identifier); });
        row->addWidget(m_preview);
    } else {
        m_thumbnail->setParent(m_select);
        label->addWidget(m_thumbnail);
    }

    // These two layouts have no widget of their own; addLayout below gives them their place, while
    // the labels are already children of the selection button.
    auto* lines = WidgetStyle::columnLayout(nullptr, 4);
    auto* first = WidgetStyle::rowLayout(nullptr, 6);
    m_tag = WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("photo-review.status.delete")),
                                   AppFont::font(AppFont::kCaption2, QFont::DemiBold), AppTheme::systemRed(), m_select);
    m_tag->setObjectName(QStringLiteral("photo-review-row-tag"));
    m_tag->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 2px 6px;")
                             .arg(WidgetStyle::rgba(AppTheme::systemRed(), 0.12)));
    first->addWidget(m_tag);
    m_primary = WidgetStyle::textLabel(QString(), AppFont::font(AppFont::kSubheadline, QFont::DemiBold),
                                       AppTheme::ink(), m_select);
    m_primary->setObjectName(QStringLiteral("photo-review-row-primary"));
    first->addWidget(m_primary);
    first->addStretch(1);
    lines->addLayout(first);
    m_secondary = WidgetStyle::textLabel(QString(), AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), m_select);
    m_secondary->setObjectName(QStringLiteral("photo-review-row-secondary"));
    lines->addWidget(m_secondary);
    label->addLayout(lines, 1);

    m_mark = new QLabel(m_select);
    m_mark->setObjectName(QStringLiteral("photo-review-row-mark"));
    const int markSide = int(AppFont::scaled(kReviewRowMarkPoints));
    m_mark->setFixedSize(markSide, markSide);
    label->addWidget(m_mark);
    // The labels cover most of the button, so they must not take the mouse from it.
    for (QWidget* child : {static_cast<QWidget*>(m_tag), static_cast<QWidget*>(m_primary),
                           static_cast<QWidget*>(m_secondary), static_cast<QWidget*>(m_mark)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A QPushButton takes its size hint from its own text and icon, not from a layout inside it,
    // and this one has neither. The minimum keeps the row as tall as the thumbnail.
    m_select->setMinimumHeight(look.thumbnailSide);
    connect(m_select, &QPushButton::clicked, this, [this] { emit toggleRequested(m_identifier); });
    row->addWidget(m_select, 1);
    // Gives the mark its first picture and hides the tag, so it must follow the creation of both.
    setSelected(false);
}

void PhotoReviewItemRow::setLines(const QString& primary, const QString& secondary)
{
    m_primary->setText(primary);
    m_secondary->setText(secondary);
    // A hidden label takes no space in the layout, so a single line stays centred.
    m_secondary->setVisible(!secondary.isEmpty());
    // The button has no text of its own, so both lines become its name: "A" and "B" are read as
    // "A, B".
    m_select->setAccessibleName(secondary.isEmpty() ? primary : primary + QStringLiteral(", ") + secondary);
}

void PhotoReviewItemRow::setSelected(bool selected)
{
    m_selected = selected;
    m_tag->setVisible(selected);
    // The width fixed in the constructor, so the symbol fills the mark at any font scale.
    const int side = m_mark->width();
    m_mark->setPixmap(
        selected
            ? reviewRowSymbol(QStringLiteral("trash.circle.fill"), side, AppTheme::systemRed(), devicePixelRatioF())
            : reviewRowSymbol(QStringLiteral("circle"), side, AppTheme::mutedInk(), devicePixelRatioF()));
    m_mark->setProperty("selected", selected);
}

PhotoReviewItemList::PhotoReviewItemList(QVBoxLayout* rows, QWidget* owner, PhotoReviewItemRow::Look look)
    : m_rows(rows), m_owner(owner), m_look(look)
{
}

// Going from A, B, C to C, A, D takes C and A out of the old rows, makes D and leaves B behind to
// be deleted.
void PhotoReviewItemList::show(const QStringList& ids,
                               const std::function<std::pair<QString, QString>(qsizetype)>& lines,
                               const std::function<void(PhotoReviewItemRow*)>& made, const QSet<QString>& selected)
{
    // The comparison includes the order, so a mere reordering also comes through here. With equal
    // ids `lines` and `made` are not called.
    if (ids != m_ids) {
        QHash<QString, PhotoReviewItemRow*> kept;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const QString& id = ids[i];
            // Taking the row out means that what is left in m_byID after the loop is exactly the
            // rows no longer listed.
            PhotoReviewItemRow* row = m_byID.take(id);
            if (!row) {
                row = new PhotoReviewItemRow(id, m_look, m_owner);
                made(row);
            }
            const auto [primary, secondary] = lines(i);
            row->setLines(primary, secondary);
            kept.insert(id, row);
            // Removing and adding again moves a kept row to the end, so after the loop the rows
            // stand in the order of `ids`.
            m_rows->removeWidget(row);
            m_rows->addWidget(row);
        }
        // Deleted later, not at once, since this may run inside a signal of one of these rows.
        for (PhotoReviewItemRow* gone : std::as_const(m_byID))
            gone->deleteLater();
        m_byID = kept;
        m_ids = ids;
    }
    for (auto it = m_byID.cbegin(); it != m_byID.cend(); ++it)
        it.value()->setSelected(selected.contains(it.key()));
}
