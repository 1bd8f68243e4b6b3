#include "Shared/Components/ResultActionButtonStyle.h"

#include <QPushButton>
#include <QVariant>

namespace {
const char* const kProminentProperty = "resultActionProminent";

QString rgba(const QColor& c, double alphaFactor = 1.0)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF() * alphaFactor, 'f', 3));
}
} // namespace

void ResultActionButtonStyle::apply(QPushButton* button, bool prominent, const QColor& tint)
{
    if (!button)
        return;
    button->setProperty(kProminentProperty, prominent);
    const QColor text = labelColor(prominent, tint);
    QString sheet;
    if (prominent) {
        sheet = QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                               " padding: 0 10px; }"
                               "QPushButton:pressed { background: %3; }"
                               "QPushButton:disabled { background: %4; }")
                    .arg(rgba(tint), rgba(text), rgba(tint.darker(115)), rgba(tint, 0.5));
    } else {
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
