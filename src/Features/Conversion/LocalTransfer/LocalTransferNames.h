#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

class DirectoryHandle;

// Names that reach the share box from a browser or a pick, and the free names new files get.
namespace LocalTransferNames {
// Whether a client-given name may stand for an entry of the share box: not empty nor white
// space alone, not "." or "..", not hidden (leading full stop), no "/" or backslash, no
// control or format character.
bool isAcceptable(const QString& name);
// `name` for n = 0; else its stem, " (n)" and its extension: "photo (1).jpg", "README (2)",
// "archive.tar (1).gz". A leading or trailing full stop does not start an extension.
QString numberedName(const QString& name, int n);
// The name as text inside HTML: & < > " ' as character references.
QString htmlEscaped(const QString& name);
// The name inside a link's query: letters, marks and digits of every script as they are,
// everything else as percent-encoded UTF-8.
QString linkEncoded(const QString& name);
// The name in a Content-Disposition header: every UTF-8 byte but ASCII letters and digits
// percent-encoded.
QByteArray headerEncoded(const QString& name);
// The value of the first "name" item of a download target ("/download?name=a.txt"), percent-
// decoded ("+" stays); none when the path is not "/download", an escape is broken, the
// decoded bytes are not UTF-8 or no such item with a value exists.
std::optional<QString> downloadName(QByteArrayView target);

// Where a move into a free name ended: the name taken, or the errno of the failure.
struct Placed {
    QString name;
    int error = 0;
};
// Moves the entry `stagingName` of `folder` to `wished`, or to the first free numbered form of
// it, never replacing anything.
Placed moveToFreeName(const DirectoryHandle& folder, const QString& stagingName, const QString& wished);
} // namespace LocalTransferNames
