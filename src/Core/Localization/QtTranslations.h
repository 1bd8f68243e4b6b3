#pragma once

#include <QString>

// Qt's own texts (context menus of text fields, standard dialog buttons, file dialogs) in
// the interface language: installs Qt's translation catalogue for the language the string
// tables show and makes the chosen language's locale the default one. Called at start-up
// and whenever "app.language" changes, on the GUI thread, before the window is rebuilt.
class QtTranslations {
public:
    // Installs the catalogue of the current interface language in place of the one
    // installed before (none for English, Qt's own language) and sets the default locale.
    // Returns false, with a warning, when the language's catalogue cannot be read; Qt's
    // texts are then English.
    static bool apply();

    // The catalogue name ("zh_CN", "zh_TW") for a table code, empty for English.
    static QString catalogueName(const QString& languageCode);
    // The table code whose catalogue is installed now; empty when none is.
    static QString installedLanguage();

    // Where the catalogues are read from (Qt's translations folder by default).
    static QString directory();
    static void setDirectory(const QString& directory);
};
