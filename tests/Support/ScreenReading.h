#pragma once

#include <QList>
#include <QString>

class QWidget;

// What a person sees or hears of a widget tree: every text it holds (labels, buttons, tabs,
// group boxes, menus and their entries, combo box items, placeholders, tool tips, accessible
// names and descriptions, window titles, list rows, and the "text" property of custom
// widgets), where each was found, and the controls a person acts on with the names a screen
// reader speaks for them.
namespace ScreenReading {

struct Text {
    QString shown;  // as it appears or is spoken
    QString source; // what the code handed over where Qt reads "&" as a mnemonic marker; else empty
    QString where;  // widget and property, for messages
};

struct Control {
    QString where;
    QString accessibleName; // QAccessible's name of the control
};

struct Reading {
    QList<Text> texts;
    QList<Control> controls;
};

// Reads `root` and everything below it. Texts come from hidden widgets too (they are the
// screen's words all the same); controls are listed when visible, and menu entries always.
Reading read(QWidget* root);

// Qt's reading of mnemonic markers: "&&" shows "&", a lone "&" disappears.
QString withoutMnemonics(const QString& text);
// Whether Qt would take an "&" in `text` as a mnemonic marker and not show it.
bool hasMnemonicMarker(const QString& text);
// Whether `text` holds a Han character.
bool hasHan(const QString& text);

} // namespace ScreenReading
