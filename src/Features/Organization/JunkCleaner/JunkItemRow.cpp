/*
 * Lays out one item as a pressable row and shows whether it is selected. The texts are fixed at
 * construction; afterwards only setMarked() changes the row, setting the drawn mark and the check
 * state for assistive technology together. A click does not mark the row by itself, so whoever
 * receives the click has to call setMarked().
 */
#include "Features/Organization/JunkCleaner/JunkItemRow.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/JunkCleaner/JunkSelectionMark.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/JunkCleanerStyle.h"
#include "Shared/Components/LineLimitedLabel.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QLabel>

JunkItemRow::JunkItemRow(const JunkItem& item, QWidget* parent)
    : JunkPressableArea(parent), m_itemId(item.id), m_mark(new JunkSelectionMark(24, 18, 9, 0.3, this))
{
    setObjectName(QStringLiteral("junk-item-row"));
    setToolTip(item.path());
    // Makes the row a check box for assistive technology from the start, before the first
    // setMarked().
    setCheckState(Qt::Unchecked);
    auto* row = WidgetStyle::rowLayout(this, 12, {16, 8, 16, 8});
    row->addWidget(m_mark);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new LineLimitedLabel(item.name, 1, this);
    name->setFont(AppFont::font(AppFont::kCaption, QFont::Medium));
    name->setColor(AppTheme::ink());
    // Lets a press on the text reach the row, which is the actual button.
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(name);
    QString detail = item.detail.value_or(QString());
    // Listed so the user sees it, but left unselected: it may still be in use.
    if (item.recentlyModified) {
        const QString recent = AppLocalization::string(QStringLiteral("junk.item.recent"));
        // The separator appears only between two texts: a detail "Logs" becomes "Logs · " plus the
        // recent note, while an empty detail leaves the note alone.
        detail = detail.isEmpty() ? recent : detail + QStringLiteral(" · ") + recent;
    }
    if (!detail.isEmpty()) {
        auto* detailLabel = new LineLimitedLabel(detail, 1, this);
        detailLabel->setObjectName(QStringLiteral("junk-item-detail"));
        detailLabel->setFont(AppFont::font(10));
        detailLabel->setColor(item.recentlyModified ? JunkCleanerStyle::orange() : AppTheme::mutedInk());
        detailLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(detailLabel);
    }
    row->addLayout(texts, 1);
    row->addWidget(JunkCleanerStyle::label(ByteCountFormatter::fileString(item.size), AppFont::font(AppFont::kCaption2),
                                           AppTheme::mutedInk(), this));
}

bool JunkItemRow::isMarked() const
{
    // Read back from the mark itself, so there is no second flag to keep in step.
    return m_mark->mark() == JunkSelectionMark::Mark::all;
}

void JunkItemRow::setMarked(bool selected)
{
    m_mark->setMark(selected ? JunkSelectionMark::Mark::all : JunkSelectionMark::Mark::none);
    setCheckState(selected ? Qt::Checked : Qt::Unchecked);
}
