#pragma once

#include <QString>

class QWidget;

// Renders a widget (laid out at its current size) to "<build>/screenshots/<name>.png" so a
// person can look at a screen. Returns the file path, or an empty string on failure.
QString saveScreenshot(QWidget* widget, const QString& name);
