#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

// The "photos-redirect://" address: where the photo screens send the user to see and restore
// deleted photos. Installed as a QDesktopServices URL handler, it opens the shared photo
// library's Recently Deleted folder in the file manager, creating the folder first when the
// library has not deleted anything yet.
class PhotosRedirect : public QObject {
    Q_OBJECT
public:
    static QString scheme();

    // Registers the handler for the rest of the run (again: nothing changes). Needs the
    // application object, which owns the handler.
    static void install();
    // Removes the handler (tests).
    static void uninstall();

public slots:
    // The handler: opens the library's Recently Deleted place, whatever the rest of the URL
    // says; nothing happens when the library has no such place.
    void open(const QUrl& url);

private:
    explicit PhotosRedirect(QObject* parent);
};
