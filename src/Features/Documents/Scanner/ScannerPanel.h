#pragma once

#include <QString>

class QWidget;

// The dark panels the scanner's full-window screens lay over the picture.
namespace ScannerPanel {
// A widget named `objectName` whose own style-sheet rule, made of `declarations`, paints its
// background.
QWidget* styled(const QString& objectName, const QString& declarations, QWidget* parent);
} // namespace ScannerPanel
