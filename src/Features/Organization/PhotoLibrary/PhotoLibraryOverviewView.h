#pragma once

#include "Features/Organization/PhotoLibrary/PhotoLibraryOverviewCounts.h"
#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QPointer>
#include <QWidget>

#include <map>

class PrimaryToolActionButton;
class QLabel;
class QStackedWidget;

// The photo library overview: asks for access to the library, then shows how many photos,
// videos and items of the last 30 days it holds and the six cleanup scenes with the size of
// each scene's source, each row leading to that scene's cleanup screen inside this page. It
// reads counts and dates only and changes nothing.
//
// The counts are read off the GUI thread each time the screen is shown (also when the user
// comes back from a scene) and after an access request; a newer reading replaces an older one.
class PhotoLibraryOverviewView : public QWidget {
    Q_OBJECT
public:
    struct State {
        PhotoAuthorizationStatus authorization = PhotoAuthorizationStatus::notDetermined;
        PhotoLibraryOverviewCounts counts;

        bool showsOverview() const { return PhotoAuthorizationStatuses::grantsAccess(authorization); }
    };

    explicit PhotoLibraryOverviewView(QWidget* parent = nullptr);

    const State& state() const { return m_state; }
    // Whether the newest reading of the counts is still running.
    bool isRefreshing() const { return m_refreshing; }
    // The scene cleanup screen open inside this page, or none.
    QWidget* openedScene() const { return m_scenePage; }

    void openScene(AlbumSceneFilter scene);
    void closeScene();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct SceneRow {
        QWidget* badge = nullptr;
        QLabel* badgeText = nullptr;
    };

    void build();
    QWidget* buildRequestSection(QWidget* parent);
    QWidget* buildOverviewSection(QWidget* parent);
    QWidget* buildStatsCard(QWidget* parent);
    QWidget* metric(const QString& name, const QString& title, const QString& icon, QLabel** value, QWidget* parent);
    QWidget* cleanupLink(AlbumSceneFilter scene, const QString& title, const QString& subtitle, const QString& icon,
                         QWidget* parent);
    QWidget* buildInfoCard(QWidget* parent);

    void refreshCounts();
    void requestAccess();
    void applyAuthorization(PhotoAuthorizationStatus status);
    void render();

    State m_state;
    quint64 m_generation = 0;
    bool m_refreshing = false;

    QStackedWidget* m_pages = nullptr;
    QWidget* m_requestSection = nullptr;
    QWidget* m_overviewSection = nullptr;
    PrimaryToolActionButton* m_accessButton = nullptr;
    QLabel* m_photoValue = nullptr;
    QLabel* m_videoValue = nullptr;
    QLabel* m_recentValue = nullptr;
    std::map<AlbumSceneFilter, SceneRow> m_sceneRows;
    QPointer<QWidget> m_scenePage;
};
