#pragma once

#include "Features/Home/SidebarDestination.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class HistoryContext;
class QHBoxLayout;
class QMenu;
class QPushButton;

// The last section of the home page: the three newest results of the history as cards that
// show their file in the file manager, with copy-path and share in their menu, or a quiet
// empty card; the header links to the full history. Follows the history as it changes.
class HomeRecentItemsSection : public QWidget {
    Q_OBJECT
public:
    // What the cards do; tests replace them so no file manager or menu is used.
    struct Services {
        std::function<void(const QString& path)> reveal;
        std::function<void(QWidget* anchor, const QStringList& paths)> share;
        static Services platform();
    };

    // `context` may be null (no history open): the empty card shows.
    explicit HomeRecentItemsSection(HistoryContext* context, QWidget* parent = nullptr);

    void setServices(Services services) { m_services = std::move(services); }
    // The menu of the card at `index` ("home-recent-reveal", "…-copy-path", "…-share"),
    // parented to `parent`, not shown.
    QMenu* createCardMenu(int index, QWidget* parent);
    QList<QPushButton*> cards() const { return m_cards; }

    void refresh();

Q_SIGNALS:
    void destinationRequested(const SidebarDestination& destination);

private:
    QPointer<HistoryContext> m_context;
    Services m_services;
    QHBoxLayout* m_body;
    QList<QPushButton*> m_cards;
    QStringList m_paths;
    bool m_refreshScheduled = false;
};
