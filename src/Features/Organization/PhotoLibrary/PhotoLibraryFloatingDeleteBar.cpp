/*
 * Builds a card with two lines of text on the left, the selected count above the size to be freed,
 * and a red delete button on the right. The constructor creates the widgets once and finishes with
 * render(), which fills in the texts from the stored count, byte total and measuring flag. A click
 * on the button runs the stored delete action, if there is one.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryFloatingDeleteBar.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/SurfaceDecoration.h"
#include "Shared/Components/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kOuterHorizontal = 16;
constexpr int kOuterBottom = 6;
constexpr int kCardHorizontal = 16;
constexpr int kCardVertical = 12;
constexpr int kRowSpacing = 12;
constexpr qreal kCardCorner = 16;
constexpr int kButtonCorner = 12;
constexpr int kLabelSpacing = 6;

using WidgetStyle::rgba;
} // namespace

PhotoLibraryFloatingDeleteBar::PhotoLibraryFloatingDeleteBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("photo-delete-bar"));
    // Takes the full width offered but stays at the height its content asks for, so a surrounding
    // layout cannot stretch the card.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* outer = new QVBoxLayout(this);
    // These margins lie outside the card and hold it off the sides and the bottom edge; there is
    // none at the top.
    outer->setContentsMargins(kOuterHorizontal, 0, kOuterHorizontal, kOuterBottom);

    // A light frosted card: without a blur behind it, a nearly opaque white keeps the text
    // readable over any photo.
    auto* card = WidgetStyle::namedWidget(QStringLiteral("delete-bar-card"), this);
    SurfaceDecoration::Style style;
    style.cornerRadius = kCardCorner;
    style.fill = AppTheme::srgb(1, 1, 1, 0.94);
    style.outline = AppTheme::srgb(0, 0, 0, 0.05);
    style.shadow = AppTheme::srgb(0, 0, 0, 0.12);
    style.shadowRadius = 12;
    style.shadowOffset = QPointF(0, 4);
    SurfaceDecoration::apply(card, style);
    outer->addWidget(card);

    auto* row =
        WidgetStyle::rowLayout(card, kRowSpacing, {kCardHorizontal, kCardVertical, kCardHorizontal, kCardVertical});
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_countLabel = new QLabel(card);
    m_countLabel->setObjectName(QStringLiteral("delete-bar-count"));
    m_countLabel->setFont(AppFont::font(AppFont::kSubheadline, QFont::DemiBold));
    WidgetStyle::setTextColor(m_countLabel, AppTheme::ink());
    m_sizeLabel = new QLabel(card);
    m_sizeLabel->setObjectName(QStringLiteral("delete-bar-size"));
    m_sizeLabel->setFont(AppFont::font(AppFont::kCaption));
    WidgetStyle::setTextColor(m_sizeLabel, AppTheme::mutedInk());
    lines->addWidget(m_countLabel);
    lines->addWidget(m_sizeLabel);
    row->addLayout(lines);
    // Takes up the spare width, so the labels stay at the leading side and the button at the
    // trailing one.
    row->addStretch(1);

    m_deleteButton = new QPushButton(card);
    m_deleteButton->setObjectName(QStringLiteral("delete-bar-button"));
    m_deleteButton->setCursor(Qt::PointingHandCursor);
    const QFont buttonFont = AppFont::font(AppFont::kSubheadline, QFont::DemiBold);
    m_deleteButton->setFont(buttonFont);
    // The symbol is sized from the button's own font, so it follows the text: a font height of 18
    // gives a side of 16.
    const int side = QFontMetrics(buttonFont).height() - 2;
    m_deleteButton->setIcon(
        WidgetStyle::symbolWithGap(QStringLiteral("trash.fill"), side, kLabelSpacing, Qt::white, devicePixelRatioF()));
    // The width includes the gap drawn into the pixmap, 16 + 6 = 22 for a side of 16; with the
    // bare side the symbol would shrink.
    m_deleteButton->setIconSize(QSize(side + kLabelSpacing, side));
    const QColor red = AppTheme::systemRed();
    // Each arg() fills the lowest numbered marker still left, so the calls must stay in the order
    // fill, corner, pressed fill. A factor of 115 divides the colour's brightness by 1.15, for
    // example from 230 to 200, which gives a visible but mild pressed state.
    m_deleteButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: %2px;"
                       " padding: 10px 16px; }"
                       "QPushButton:pressed { background: %3; }")
            .arg(rgba(red))
            .arg(kButtonCorner)
            .arg(rgba(red.darker(115))));
    // The action is tested at click time, so the bar can exist before one is set; until then a
    // click does nothing.
    connect(m_deleteButton, &QPushButton::clicked, this, [this] {
        if (m_deleteAction)
            m_deleteAction();
    });
    // Centred vertically, the button keeps its own height instead of being stretched to that of
    // the row.
    row->addWidget(m_deleteButton, 0, Qt::AlignVCenter);
    // Comes after both labels and the button have been created, because render() writes to all
    // three.
    render();
}

void PhotoLibraryFloatingDeleteBar::render()
{
    m_countLabel->setText(AppLocalization::format(QStringLiteral("photo.selected-count.format"), {m_selectedCount}));
    // While measuring, the byte total is not shown at all, so an unfinished figure cannot be taken
    // for the result.
    m_sizeLabel->setText(m_isMeasuring ? AppLocalization::string(QStringLiteral("正在计算释放空间…"))
                                       : AppLocalization::format(QStringLiteral("photo.estimated-free.format"),
                                                                 {ByteCountFormatter::fileString(m_selectedBytes)}));
    // The same count goes into the label and the button, so the two agree after every render.
    m_deleteButton->setText(ButtonText::escaped(
        AppLocalization::format(QStringLiteral("photo.delete-selected.format"), {m_selectedCount})));
}
