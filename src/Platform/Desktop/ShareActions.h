#pragma once

#include <QList>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

// What the share menu does with a list of files, apart from the menu itself.
namespace ShareActions {
// The files as absolute file URLs, in order.
QList<QUrl> fileUrls(const QStringList& paths);
// The clipboard contents that let file managers paste the files (text/uri-list and the GNOME
// copied-files list) and text editors paste their paths (text/plain, one a line).
std::unique_ptr<QMimeData> clipboardData(const QStringList& paths);
// The mail composer program (xdg-email), or an empty text when it is not installed.
QString mailProgram();
// The arguments of the mail composer for a draft with the files attached: one "--attach"
// per file, absolute paths so no file name can pass for an option.
QStringList mailDraftArguments(const QStringList& paths);
// The arguments of the mail composer for a draft whose body is `text` (one argument, so the
// text is never read as an option or an address).
QStringList mailTextDraftArguments(const QString& text);
} // namespace ShareActions
