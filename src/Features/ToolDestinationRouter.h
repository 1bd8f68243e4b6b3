#pragma once

#include "Core/Services/PickedFile.h"
#include "Platform/Modules/ToolLibrary.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

// What one screen hands another: files in order and, when they are the handing screen's own
// working copies, what keeps them while the receiving screen needs them.
struct HandedFiles {
    QList<PickedFile> files;
    std::shared_ptr<void> owner;
};

// Builds the screen of a tool (or of the "settings" and "recent" pages) from its id. Each
// call builds a new screen in its initial state. Unknown ids, the empty id and ids that
// differ only in letter case get the "coming soon" placeholder. The ids, and which files each
// takes, are the tools' table's (ToolDescriptors).
class ToolDestinationRouter {
public:
    static QWidget* destination(const QString& id, QWidget* parent = nullptr);
    // The screen of a tool that takes a file another screen hands it (the new long image to
    // the annotation, redaction and images-to-PDF tools); other tools open empty.
    static QWidget* destinationWithFile(const QString& id, const QString& path, QWidget* parent = nullptr);
    // The same with several files (the converted photos to the images-to-PDF tool): a tool that
    // takes one file gets the first, a tool that takes none opens empty. `owner` is kept by
    // the screen that uses the files.
    static QWidget* destinationWithFiles(const QString& id, const QList<PickedFile>& files, QWidget* parent = nullptr,
                                         std::shared_ptr<void> owner = {});
    // The ids of the router's table, in table order (the tools, then "settings" and "recent").
    static const QStringList& knownIds();
    // Whether a real screen (not the placeholder) is built for the id.
    static bool hasScreen(const QString& id);
    // The placeholder shown for ids without a screen.
    static QWidget* placeholder(QWidget* parent = nullptr);

    // The builders of the screens, one per id, which live in the tools' libraries by family
    // (ToolScreens) and are registered when one loads; until then the first call above for one of
    // its ids loads it (ToolLibrary). A builder gets what its tool takes of a hand-off, or nothing.
    using ScreenFactory = QWidget* (*)(const HandedFiles& handed, QWidget* parent);
    struct Screen {
        QString id;
        ScreenFactory make;
    };
    // The library that builds the id's screen.
    static ToolLibrary::Family family(const QString& id);
    // Whether that library is loaded (the screen opens without a wait).
    static bool screenLoaded(const QString& id);
    // Registers a family's builders and checks them against the table: returns, and keeps for
    // registrationProblems, each builder without a row, built twice or by another family.
    static QStringList registerScreens(ToolLibrary::Family family, const QList<Screen>& screens);
    // What registration found, and each row of a loaded family without a builder.
    static QStringList registrationProblems();
};
