#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The page a browser opens: an upload card and the list of the share box's files.
namespace LocalTransferPage {
struct Item {
    QString name;     // the file's own name
    QString sizeText; // as the byte-count formatter writes it
};
// The whole document as UTF-8. `base` is the path every link and the upload start with
// ("/<token>/"); names are escaped and links encoded here.
QByteArray html(const QList<Item>& items, const QString& base);
} // namespace LocalTransferPage
