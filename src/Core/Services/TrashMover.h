#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>
#include <unistd.h>

#include <functional>

// Moves files into the freedesktop Trash of their own volume: the home Trash for a file on
// the home Trash's volume; otherwise "$topdir/.Trash/$uid" when "$topdir/.Trash" is a real
// folder (not a link) with the sticky bit, else "$topdir/.Trash-$uid" (made 0700). The
// user's Trash folder and its "files" and "info" are opened without following links and
// must belong to the user: a link, a file or someone else's folder in their place is refused
// before anything is made in it. Each move writes the info file first (made exclusively, it
// reserves the name) and then renames, so nothing is ever copied.
class TrashMover {
public:
    // The top folder (mount point) of the volume that holds an existing folder; empty when
    // it cannot be told. The system's answer by default; tests lay out volumes of their own.
    using TopdirOf = std::function<QString(const QString& folder)>;

    struct Outcome {
        int error = 0;  // errno of the failed step; 0 when moved
        QString reason; // why it was refused, ready to show; empty when moved
    };

    // `homeTrash` is "$XDG_DATA_HOME/Trash".
    explicit TrashMover(QString homeTrash, TopdirOf topdirOf = {}, uid_t uid = ::getuid());

    static TopdirOf systemTopdirs();

    // Moves the entry `name` of the open folder `parentFd` (whose real path is `parentPath`).
    // The name in the Trash and its info file's Path= keep the entry's bytes, so a name that
    // is not UTF-8 is restored as it was.
    Outcome moveIntoTrash(int parentFd, const QString& parentPath, const QByteArray& name) const;
    // The same with the folder's path as the system's bytes.
    Outcome moveIntoTrash(int parentFd, const QByteArray& nativeParentPath, const QByteArray& name) const;

private:
    QString m_homeTrash;
    TopdirOf m_topdirOf;
    uid_t m_uid;
};
