#pragma once

#include "Core/Services/DirectoryHandle.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class PhotoPickerItem;
class QTemporaryDir;
class TrashMover;

// The share box: the private folder the transfer page lists, serves and receives into, and
// that the screen fills and empties. New files arrive under a hidden staging name and enter
// by a move to a free name, so nothing is ever replaced; removals go to the Trash. Any thread.
class LocalTransferShareBox {
public:
    struct Entry {
        QString name;
        QString path;
        qint64 size = 0;
        bool folder = false;
        qint64 modifiedMs = 0;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // Uses the folder at `path` as it is (tests, or the folder made by create()).
    explicit LocalTransferShareBox(QString path) : m_path(std::move(path)) {}

    // "LAN Share" in the application's data folder, made with mode 0700; where that cannot be
    // made, a new private temporary folder that is removed when the returned holder goes.
    struct Made {
        QString path;
        std::shared_ptr<QTemporaryDir> temporary;
    };
    static Made create(const QString& appDataFolder);

    const QString& path() const { return m_path; }

    // The visible entries (folders too), newest first; entries of equal time keep the
    // folder's order. Empty when the folder cannot be read.
    QList<Entry> list() const;
    // The first of `name`, "name (1)", "name (2)"… that nothing in the folder has yet.
    QString uniqueTargetPath(const QString& name) const;

    // Where an add ended: the new file's path, or a message naming the file and the cause.
    struct Added {
        QString path;
        QString error;
    };
    // Copies the regular file `source` in under its own name (a FIFO or device is refused
    // before it is read).
    Added addFile(const QString& source) const;
    // Copies a picked photo or video in as "IMG_" + 8 hexadecimal digits + its extension
    // ("jpg" when it has none).
    Added importItem(const PhotoPickerItem& item) const;
    // Moves the entry to the Trash; an empty string, or why it stayed.
    QString moveToTrash(const QString& name, const TrashMover& trash) const;

    // The symbol of a row's icon, by the extension in any letter case.
    static QString iconName(const QString& fileName);

private:
    // Moves the staging entry to a free form of `wished`.
    Added place(const DirectoryHandle& folder, const QString& stagingName, const QString& wished,
                const QString& shownName) const;

    QString m_path;
};
