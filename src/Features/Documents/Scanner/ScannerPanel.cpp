/*
 * Makes a named widget and paints it through a style-sheet rule bound to that name.
 */
#include "Features/Documents/Scanner/ScannerPanel.h"

#include "Shared/Components/WidgetStyle.h"

#include <QWidget>

QWidget* ScannerPanel::styled(const QString& objectName, const QString& declarations, QWidget* parent)
{
    QWidget* panel = WidgetStyle::namedWidget(objectName, parent);
    // A plain QWidget draws no style-sheet background without this.
    panel->setAttribute(Qt::WA_StyledBackground);
    // The "#name" selector keeps the declarations off the panel's children, which would otherwise
    // take them over.
    panel->setStyleSheet(QStringLiteral("#%1 { %2 }").arg(objectName, declarations));
    return panel;
}
