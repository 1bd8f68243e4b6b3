#pragma once

#include "Core/Services/HistoryContainer.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QApplication;
#include <QMainWindow>

// The application: binds the interface settings, opens the history store and shows the
// one window, whose content is rebuilt whenever the language or the text size changes.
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

    QMainWindow* window() const { return m_window; }
    HistoryContainer& history() { return *m_history; }
    void show();

private:
    void buildWindow();
    void rebuildContent();

    std::unique_ptr<HistoryContainer> m_history;
    QPointer<QMainWindow> m_window;
    QString m_builtIdentity;
};
