#include "Features/ToolDestinationRouter.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/ComingSoonView.h"

#include <QAction>
#include <QApplication>
#include <QWidget>

#include <functional>

namespace {

using Factory = std::function<QWidget*(QWidget*)>;

struct Row {
    QString id;
    Factory make; // empty: no screen yet, the placeholder is shown
};

// One row per id, in the order ids are compared. Rows without a factory belong to screens
// that are not part of the program yet.
const QList<Row>& table()
{
    static const QList<Row> rows = [] {
        QList<Row> r;
        for (const char* id :
             {"image-to-pdf", "pdf-merge-split", "pdf-compress", "pdf-page-organizer", "pdf-signature-watermark",
              "pdf-password", "scan-ocr", "scan-correct", "image-enhance", "image-resize", "photo-library-overview",
              "similar-photos", "blur-photo-review", "burst-photo-review", "screenshot-review",
              "high-resolution-photos", "image-compress", "image-format", "long-image", "image-watermark-privacy",
              "qr-code", "batch-rename", "zip-tool", "large-file-discovery", "image-background-removal",
              "background-replacement", "grid-slice", "privacy-redaction", "image-annotation", "smart-erase",
              "collage", "video-slimming", "live-photo", "file-hash", "text-encoding", "video-to-audio",
              "barcode-generator", "file-splitter-merger", "local-transfer", "video-to-gif", "mac-junk-cleaner",
              "mac-system-monitor", "mac-app-uninstaller", "mac-startup-items", "mac-system-tweaks",
              "disk-duplicate-finder", "text-diff", "app-icon-generator", "settings", "recent"})
            r.append(Row{QString::fromUtf8(id), {}});
        return r;
    }();
    return rows;
}

const Row* find(const QString& id)
{
    for (const Row& row : table())
        if (row.id == id)
            return &row;
    return nullptr;
}

// Ends text editing wherever the focus is (the "Done" key above on-screen keyboards).
void attachKeyboardDismiss(QWidget* screen)
{
    auto* done = new QAction(AppLocalization::string(QStringLiteral("common.done")), screen);
    done->setObjectName(QStringLiteral("keyboard-dismiss"));
    QObject::connect(done, &QAction::triggered, [] {
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
    });
    screen->addAction(done);
}

} // namespace

QWidget* ToolDestinationRouter::placeholder(QWidget* parent)
{
    return new ComingSoonView(parent);
}

QWidget* ToolDestinationRouter::destination(const QString& id, QWidget* parent)
{
    const Row* row = find(id);
    QWidget* screen = (row && row->make) ? row->make(parent) : placeholder(parent);
    attachKeyboardDismiss(screen);
    return screen;
}

const QStringList& ToolDestinationRouter::knownIds()
{
    static const QStringList ids = [] {
        QStringList list;
        for (const Row& row : table())
            list << row.id;
        return list;
    }();
    return ids;
}

bool ToolDestinationRouter::hasScreen(const QString& id)
{
    const Row* row = find(id);
    return row && row->make;
}
