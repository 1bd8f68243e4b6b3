#pragma once

#include "Core/Services/HistoryContainer.h"

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QApplication;
class QMenuBar;
#include "Features/Home/DesktopRootView.h"

// The application: binds the interface settings, opens the history store and shows the
// one window, whose content and menus are rebuilt whenever the language or the text size
// changes.
class TolvaneApp : public QObject {
    Q_OBJECT
public:
    // Opens the history at its default place. Throws HistoryStoreError when it cannot.
    TolvaneApp();
    // Opens the history at `databasePath` (tests).
    explicit TolvaneApp(const QString& databasePath);
    ~TolvaneApp() override;

    // The process entry: builds the application and runs the event loop. When the history
    // cannot be opened it prints "Unable to create local history store: <error>" and
    // returns a failure code without showing a window.
    static int run(QApplication& app);

    // "<language>_<text size>", both exactly as stored.
    static QString identity();
    // The light look the window always uses, whatever the desktop theme.
    static void applyLightAppearance(QApplication& app);

    QMainWindow* window() const { return m_window; }
    DesktopRootView* rootView() const { return m_root; }
    HistoryContainer& history() { return *m_history; }
    void show();

private:
    void buildWindow();
    void rebuildContent();
    void rebuildMenus();

    std::unique_ptr<HistoryContainer> m_history;
    QPointer<QMainWindow> m_window;
    QPointer<DesktopRootView> m_root;
    QString m_builtIdentity;
};
