/*
 * Shows the widget if needed and lets pending events run before grabbing it, so that outstanding
 * layout work is done when the pixels are taken.
 */
#include "Support/Screenshot.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

QString saveScreenshot(QWidget* widget, const QString& name)
{
    if (!widget)
        return {};
    QDir().mkpath(QStringLiteral(TOLVANE_SCREENSHOT_DIR));
    const QString path = QDir(QStringLiteral(TOLVANE_SCREENSHOT_DIR)).filePath(name + QStringLiteral(".png"));
    // A widget shown here stays visible afterwards.
    if (!widget->isVisible())
        widget->show();
    QApplication::processEvents();
    const QImage image = widget->grab().toImage();
    return image.save(path) ? path : QString();
}
