#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// The "photos-redirect://" address: where the photo screens send the user to see and restore
// deleted photos. Installed as a QDesktopServices URL handler, it shows the program's own
// Recently Deleted page (the presenter) when the shared library keeps that album itself;
// otherwise it opens the library's Recently Deleted folder in the file manager, creating the
// folder first when the library has not deleted anything yet.
class PhotosRedirect : public QObject {
    Q_OBJECT
public:
    // A handler that goes while registered (the application deletes it on exit) leaves the
    // registry first, so nothing is left pointing at it.
    ~PhotosRedirect() override;

    // Shows the Recently Deleted page; false when there is nothing to show it for.
    using Presenter = std::function<bool()>;

    static QString scheme();
    // Installs the page the address opens (the window layer supplies it); empty removes it.
    static void setPresenter(Presenter presenter);

    // Registers the handler for the rest of the run (again: nothing changes). Needs the
    // application object, which owns the handler.
    static void install();
    // Removes the handler (tests).
    static void uninstall();

public slots:
    // The handler: shows the library's Recently Deleted items, whatever the rest of the URL
    // says; nothing happens when the library has no such place.
    void open(const QUrl& url);

private:
    explicit PhotosRedirect(QObject* parent);
};
