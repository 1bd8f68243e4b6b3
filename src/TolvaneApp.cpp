#include "TolvaneApp.h"

#include "Core/Localization/AppLanguage.h"
#include "Core/Models/AppInterfaceTextSize.h"
#include "Platform/Settings/SettingsStore.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <cstdio>

TolvaneApp::TolvaneApp() : TolvaneApp(HistoryContainer::defaultDatabasePath()) {}

TolvaneApp::TolvaneApp(const QString& databasePath)
    : m_history(std::make_unique<HistoryContainer>(databasePath))
{
    buildWindow();
    connect(&SettingsStore::shared(), &SettingsStore::valueChanged, this, [this](const QString& key) {
        if (key == AppLanguages::settingsKey || key == AppInterfaceTextSizes::settingsKey)
            rebuildContent();
    });
}

TolvaneApp::~TolvaneApp()
{
    delete m_window;
}

QString TolvaneApp::identity()
{
    return AppLanguages::storedRawValue() + u'_' + AppInterfaceTextSizes::storedRawValue();
}

int TolvaneApp::run(QApplication& app)
{
    std::unique_ptr<TolvaneApp> tolvane;
    try {
        tolvane = std::make_unique<TolvaneApp>();
    } catch (const HistoryStoreError& error) {
        std::fprintf(stderr, "Unable to create local history store: %s\n", qPrintable(error.message()));
        return 1;
    }
    tolvane->show();
    return app.exec();
}

void TolvaneApp::show()
{
    if (m_window)
        m_window->show();
}

void TolvaneApp::buildWindow()
{
    m_window = new QMainWindow();
    m_window->setObjectName(QStringLiteral("tolvane-window"));
    m_window->setMinimumSize(960, 640);
    m_window->resize(1180, 760);
    rebuildContent();
}

void TolvaneApp::rebuildContent()
{
    const QString id = identity();
    if (id == m_builtIdentity && m_window->centralWidget())
        return;
    m_builtIdentity = id;
    auto* content = new QLabel(QStringLiteral("Tolvane"));
    content->setAlignment(Qt::AlignCenter);
    m_window->setCentralWidget(content);
}
