#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// File paths as the system holds them: bytes, which need not be valid UTF-8. Decoding such a
// name into a QString turns each bad byte into U+FFFD, and encoding that back names another
// file ("caf\xE9" comes back as "caf\xEF\xBF\xBD"), so a path is turned into bytes once, where
// it enters, and kept as bytes from there on.
namespace NativePath {
// The bytes of a local file URL's path: drops and the desktop's file dialogs hand names over
// percent-encoded, bytes intact; a URL made from a path text that lost bytes is resolved as
// fromText does. Empty for a URL that is not a local file.
QByteArray fromUrl(const QUrl& url);
// The bytes of a path that only came as text (Qt's own file dialog): the encoded text when that
// names something; else, where a component lost bytes in decoding, the one entry of its folder
// that decodes to it. The encoded text when nothing better is found.
QByteArray fromText(const QString& path);
// The path as text to show (bad bytes as U+FFFD).
QString display(const QByteArray& nativePath);
// The last component of the path, as text to show.
QString displayName(const QByteArray& nativePath);
} // namespace NativePath
