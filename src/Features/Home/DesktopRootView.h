#pragma once

#include "Features/Home/SidebarDestination.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <optional>

class QShortcut;
class QSplitter;
class QVBoxLayout;
class SidebarView;
class ToolGalleryView;

// The whole content of the window: the sidebar and the detail column. Owns the navigation
// state (selected destination, open tool, search text) and keeps the selection stored.
class DesktopRootView : public QWidget {
    Q_OBJECT
public:
    explicit DesktopRootView(QWidget* parent = nullptr);

    const SidebarDestination& selectedDestination() const { return m_selected; }
    const std::optional<QString>& activeToolID() const { return m_activeToolID; }
    const QString& searchText() const { return m_searchText; }
    // The page the detail column shows now.
    QWidget* currentPage() const { return m_page; }
    SidebarView* sidebar() const { return m_sidebar; }

    // The tools the window lists: the desktop catalogue, then the older-only tools whose screens
    // are built (ToolDefinition::windowCatalogue).
    static QList<ToolDefinition> allTools();
    // The ids that carry the new-tool badge.
    static const QSet<QString>& newToolIDs();
    // The size the window opens at: the sidebar at its ideal width beside a gallery of two
    // columns at their widest, so that a card's one-line title has room to show whole.
    static QSize defaultWindowSize();

public Q_SLOTS:
    // Selects a destination, stores it and closes any open tool.
    void selectDestination(const SidebarDestination& destination);
    // The rule for the dashboard and the notification: "mac-system-monitor" selects the
    // monitor page, any other id opens that tool.
    void openToolByRule(const QString& toolID);
    // Opens a tool in place of the page (gallery cards).
    void openTool(const QString& toolID);
    void closeTool();
    // Escape: the screen pushed last goes, else the tool closes.
    void goBack();
    void setSearchText(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Closes the open tool; `restoreFocus` gives the keyboard back to where the tool was opened.
    void leaveTool(bool restoreFocus);
    // The tools the search text finds, in the order the page shows them.
    QList<ToolDefinition> searchMatches() const;
    // Opens the first tool the search text finds (Return in the search field).
    void openFirstMatch();
    // Moves the keyboard from the search field to the first tool it found (Down).
    void focusFirstMatch();
    void handleNotification(const QString& name, const QVariant& object);
    // A run whose outputs were saved but not recorded: the user is told where and why.
    void showRecordNotSaved(const QString& message);
    void showPage();
    // Shows, and paints at once, what is opening when the page about to be built needs the
    // tools' library and it is not loaded yet; returns the sign to remove once the page is
    // there, nullptr when no sign is needed.
    QWidget* showOpeningSign();
    QWidget* makeDestinationPage();
    QString pageObjectName() const;

    SidebarDestination m_selected;
    std::optional<QString> m_activeToolID;
    QString m_searchText;

    SidebarView* m_sidebar = nullptr;
    QVBoxLayout* m_pageHost = nullptr;
    QPointer<QWidget> m_page;
    QPointer<ToolGalleryView> m_gallery;
    QShortcut* m_escape = nullptr;
    bool m_focusPlaced = false;
    // Where the keyboard was when the open tool was opened: a widget that outlives the page
    // (the sidebar's), or the object name of a control of the page, which is built anew.
    QPointer<QWidget> m_openedFrom;
    QString m_openedFromName;
};
