#pragma once

#include "Platform/PhotoLibrary/PhotoLibraryRecentlyDeletedAlbum.h"

#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QPixmap>
#include <QPointer>

#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The sheet that "photos-redirect://" opens: the library's Recently Deleted items, each with
// its thumbnail, the day it was deleted and the days left before it goes for good, and two
// actions: Restore (back to where it was) and Delete Now (after a confirmation). A button
// shows the folder in the file manager. Escape closes the sheet.
class PhotoLibraryRecentlyDeletedView : public QDialog {
    Q_OBJECT
public:
    using Item = PhotoLibraryRecentlyDeletedAlbum::Item;

    PhotoLibraryRecentlyDeletedView(std::shared_ptr<PhotoLibraryRecentlyDeletedAlbum> album, QWidget* parent = nullptr);

    // The presenter installed with PhotosRedirect: opens the sheet over the active window for
    // the shared library's album (one sheet at a time); false when the library keeps none.
    static bool present();

    // Reads the album again and redraws.
    void reload();
    // "Now" for the days left (tests).
    void setNow(const QDateTime& now);

    const QList<Item>& items() const { return m_state.items; }
    // Thumbnails still being made.
    int pendingThumbnails() const { return m_pendingThumbnails; }

    void restore(const QString& itemId);
    // Asks first; removes the item for good only when the user confirms.
    void deleteNow(const QString& itemId);
    void showInFileManager();

private:
    struct State {
        QList<Item> items;
        QString message; // the outcome of the last action, or why the list is unreadable
        bool messageIsError = false;
    };

    void build();
    void readItems();
    // Shows the outcome of an action over the list read again.
    void finishAction(const QString& itemId, const QString& message, bool isError);
    void render();
    QWidget* makeRow(const Item& item);
    void requestThumbnail(const Item& item);
    const Item* find(const QString& itemId) const;
    QDateTime now() const;

    std::shared_ptr<PhotoLibraryRecentlyDeletedAlbum> m_album;
    State m_state;
    QDateTime m_now;
    QHash<QString, QPixmap> m_thumbnails;
    QHash<QString, QPointer<QLabel>> m_thumbnailLabels;
    int m_pendingThumbnails = 0;

    QLabel* m_message = nullptr;
    QLabel* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_rows = nullptr;
};
