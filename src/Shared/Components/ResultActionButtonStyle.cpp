/*
 * Turns a prominence flag and a tint into a style sheet for one button, covering its normal,
 * pressed and disabled states. The flag is also stored on the button as a dynamic property, which
 * isProminent() reads back, so the class itself holds no state.
 */
#include "Shared/Components/ResultActionButtonStyle.h"

#include "Shared/Components/WidgetStyle.h"

#include <QPushButton>
#include <QVariant>

namespace {
const char* const kProminentProperty = "resultActionProminent";

using WidgetStyle::rgba;
} // namespace

void ResultActionButtonStyle::apply(QPushButton* button, bool prominent, const QColor& tint)
{
    if (!button)
        return;
    button->setProperty(kProminentProperty, prominent);
    const QColor text = labelColor(prominent, tint);
    QString sheet;
    if (prominent) {
        // All four colours go into one arg() call, which fills %1 to %4 in a single pass. Here the
        // disabled state changes the background, with the pressed one a darker tint.
        sheet = QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                               " padding: 0 10px; }"
                               "QPushButton:pressed { background: %3; }"
                               "QPushButton:disabled { background: %4; }")
                    .arg(rgba(tint), rgba(text), rgba(tint.darker(115)), rgba(tint, 0.5));
    } else {
        // Pressing raises the wash from 0.14 to 0.24, and disabling changes the text instead of
        // the background.
        sheet = QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                               " padding: 0 10px; }"
                               "QPushButton:pressed { background: %3; }"
                               "QPushButton:disabled { color: %4; }")
                    .arg(rgba(tint, 0.14), rgba(text), rgba(tint, 0.24), rgba(text, 0.5));
    }
    button->setStyleSheet(sheet);
}

bool ResultActionButtonStyle::isProminent(const QPushButton* button)
{
    return button && button->property(kProminentProperty).toBool();
}

QColor ResultActionButtonStyle::labelColor(bool prominent, const QColor& tint)
{
    return prominent ? QColor(Qt::white) : tint;
}
