#pragma once

#include "Core/Services/ProcessingError.h"

#include <QString>
#include <QStringList>

// Refusals of the media tools that name their real cause and the file.
namespace MediaRefusal {

// Whether the file name's extension is one of `extensions` (lower case; the name in any case).
bool takes(const QString& path, const QStringList& extensions);
// A file of a container the tool does not take, with the kinds it takes ("MP4, MOV, M4V…"):
// unreadableFile(path) with that message. `names` are the refused files' names when several.
ProcessingError containerNotTaken(const QString& path, const QStringList& extensions, const QStringList& names = {});
// A file that holds sound but no pictures (an audio-only MP4) where a tool needs pictures:
// unreadableFile(path), told as such.
ProcessingError noVideo(const QString& path);
// A movie without sound where a tool needs its sound: invalidVideoRange, told as such.
ProcessingError noSound(const QString& path);

} // namespace MediaRefusal
