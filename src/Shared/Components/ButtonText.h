#pragma once

#include <QString>

// Buttons, menu items and tabs read "&" in their text as the mark of a keyboard mnemonic:
// "Cleanup & Maintenance" would show as "Cleanup  Maintenance", bind Alt+Space and lose the
// "&" in its accessible name. Every such text that comes from the string tables or from the
// user (tool titles, category names, file names) is escaped before it is set.
namespace ButtonText {
// The text with each "&" doubled, so that it shows exactly as given.
QString escaped(const QString& text);
// What a button shows for its text (the reverse of escaped(); a lone "&" is dropped as a
// mnemonic mark): for widgets that draw their own text.
QString shown(const QString& buttonText);
} // namespace ButtonText
