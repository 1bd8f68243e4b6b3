#pragma once

#include <QColor>

class QPushButton;

// The look of the result card's action buttons: "prominent" fills the button with its tint
// and writes white on it; otherwise the button is bordered, a light wash of the tint with
// tinted text. It changes nothing else (size, font and label stay the button's own).
class ResultActionButtonStyle {
public:
    static void apply(QPushButton* button, bool prominent, const QColor& tint);
    static bool isProminent(const QPushButton* button);
    // The colour the label (and its symbol) is drawn in for this look.
    static QColor labelColor(bool prominent, const QColor& tint);
};
