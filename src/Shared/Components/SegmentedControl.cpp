/*
 * Builds a row of checkable push buttons whose ids in one exclusive button group equal their
 * positions in the title list. The group itself holds the selection, so the current index is read
 * from and written to it and no separate copy can drift. Clicks are forwarded from the group as
 * the control's own signal, while a change made in code stays silent.
 */
#include "Shared/Components/SegmentedControl.h"

#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/WidgetStyle.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>

namespace {
constexpr int kSegmentPadding = 10; // each side of a segment's title
} // namespace

SegmentedControl::SegmentedControl(const QString& name, const QString& label, const QStringList& titles,
                                   QWidget* parent, const QStringList& segmentNames)
    : QWidget(parent), m_group(new QButtonGroup(this))
{
    setObjectName(name);
    setAccessibleName(label);
    // A plain QWidget subclass paints no style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#%1 { background: rgba(118,118,128,0.12); border-radius: 8px; }").arg(name));
    auto* row = WidgetStyle::rowLayout(this, 2, {2, 2, 2, 2});
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new QPushButton(ButtonText::escaped(titles[i]), this);
        button->setObjectName(segmentNames.value(i, QStringLiteral("%1-%2").arg(name).arg(i)));
        button->setAccessibleName(titles[i]);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(AppFont::font(AppFont::kFootnote));
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: transparent; border: none; padding: 5px %2px; color: %1; }"
                           "QPushButton:checked { background: white; font-weight: 600; border-radius: 6px; }"
                           "QPushButton:disabled { color: rgba(60,60,67,0.4); }")
                .arg(WidgetStyle::rgba(AppTheme::ink()))
                .arg(kSegmentPadding));
        // Room for the title in the chosen segment's bolder weight, so choosing never clips it.
        QFont chosen = button->font();
        chosen.setWeight(QFont::Bold);
        // A title 40 pixels wide in bold gets 40 + 2 * 10 + 4 = 64 pixels.
        button->setMinimumWidth(QFontMetrics(chosen).horizontalAdvance(titles[i]) + 2 * kSegmentPadding + 4);
        m_group->addButton(button, i);
        row->addWidget(button, 1);
    }
    // With no titles the group has no button 0, and the lookup would give null.
    if (!titles.isEmpty())
        m_group->button(0)->setChecked(true);
    connect(m_group, &QButtonGroup::idClicked, this, &SegmentedControl::activated);
}

int SegmentedControl::currentIndex() const
{
    // Gives -1 when nothing is checked, as in a row without segments.
    return m_group->checkedId();
}

void SegmentedControl::setCurrentIndex(int index)
{
    // An index without a segment leaves the choice as it was.
    if (QAbstractButton* button = m_group->button(index))
        button->setChecked(true);
}

QPushButton* SegmentedControl::segment(int index) const
{
    return qobject_cast<QPushButton*>(m_group->button(index));
}

int SegmentedControl::count() const
{
    return int(m_group->buttons().size());
}
