/*
 * Makes the small buttons of a bar and keeps a group's delete button in step with its count; the
 * height comes from the label font in one place, so buttons in the same font line up.
 */
#include "Features/Organization/PhotoLibrary/PhotoReviewButtons.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/Components/ResultActionButtonStyle.h"

#include <QFontMetrics>
#include <QPushButton>

namespace PhotoReviewButtons {

QPushButton* makeSmallButton(const QString& name, bool prominent, const QColor& tint, const QFont& font,
                             QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(font);
    ResultActionButtonStyle::apply(button, prominent, tint);
    button->setFixedHeight(smallButtonHeight(font));
    return button;
}

int smallButtonHeight(const QFont& font)
{
    // The 12 is shared by the space above and below the text: a font 16 high gives a button 28
    // high.
    return QFontMetrics(font).height() + 12;
}

void showGroupDeleteCount(QPushButton* button, qsizetype count)
{
    button->setVisible(count > 0);
    // The label is the bare number; the accessible name below carries the full phrase.
    button->setText(AppLocalization::format(QStringLiteral("%lld"), {qlonglong(count)}));
    button->setAccessibleName(
        AppLocalization::formatCount(qlonglong(count), L10N_KEY("photo-review.delete-group-count.one.format"),
                                     L10N_KEY("photo-review.delete-group-count.format"), {qlonglong(count)}));
}

} // namespace PhotoReviewButtons
