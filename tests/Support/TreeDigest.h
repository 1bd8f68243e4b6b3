#pragma once

#include <QByteArray>
#include <QString>

// A digest of everything below `root` as it is on disk: every entry's relative path, type,
// bytes, modification time and, for links, target. Links are recorded, never followed. Two
// equal digests mean the tree was left byte for byte as it was.
QByteArray treeDigest(const QString& root);

// SHA-256 of one file's bytes; empty when it cannot be read.
QByteArray fileDigest(const QString& path);
