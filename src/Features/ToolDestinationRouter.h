#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Builds the screen of a tool (or of the "settings" and "recent" pages) from its id. Each
// call builds a new screen in its initial state. Unknown ids, the empty id and ids that
// differ only in letter case get the "coming soon" placeholder.
class ToolDestinationRouter {
public:
    static QWidget* destination(const QString& id, QWidget* parent = nullptr);
    // The screen of a tool that takes a file another screen hands it (the new long image to
    // the annotation, redaction and images-to-PDF tools); other tools open empty.
    static QWidget* destinationWithFile(const QString& id, const QString& path, QWidget* parent = nullptr);
    // The ids of the router's table, in table order (48 tools, then "settings" and "recent").
    static const QStringList& knownIds();
    // Whether a real screen (not the placeholder) is built for the id.
    static bool hasScreen(const QString& id);
    // The placeholder shown for ids without a screen.
    static QWidget* placeholder(QWidget* parent = nullptr);

    // The builders of the screens, which live in the tools' library (ToolScreens) and are
    // registered when it loads; until then the first call above loads it (ToolLibrary).
    using ScreenFactory = QWidget* (*)(const QString& id, QWidget* parent);
    using ScreenWithFileFactory = QWidget* (*)(const QString& id, const QString& path, QWidget* parent);
    static void setScreenFactories(ScreenFactory make, ScreenWithFileFactory makeWithFile);
};
