#include "Features/Organization/PhotoLibrary/PhotoReviewButtons.h"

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
    return QFontMetrics(font).height() + 12;
}

} // namespace PhotoReviewButtons
