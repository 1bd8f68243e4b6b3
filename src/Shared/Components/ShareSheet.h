#pragma once

#include <QString>
#include <QStringList>

class QMenu;
class QWidget;

// The share menu for result files: copy, open with the default application, mail draft.
class ShareSheet {
public:
    // Pops up the menu below the anchor; with no paths its actions are disabled.
    static void present(QWidget* anchor, const QStringList& paths);
    // The menu `present` shows ("share-menu"), parented to `parent`, not yet shown. The
    // mail item is left out when no mail composer is installed.
    static QMenu* createMenu(QWidget* parent, const QStringList& paths);
    // The menu for one piece of text ("share-text-menu"): copy it, or start a mail with it.
    static QMenu* createTextMenu(QWidget* parent, const QString& text);
    static void presentText(QWidget* anchor, const QString& text);
};
