#include "TolvaneApp.h"

#include "Core/Localization/AppLanguage.h"
#include "Core/Localization/AppLocalization.h"
#include "Core/Localization/QtTranslations.h"
#include "Core/Models/AppInterfaceTextSize.h"
#include "Features/Home/DesktopRootView.h"
#include "Features/Organization/SystemTweaks/SystemTweaksService.h"
#include "Platform/Modules/ToolLibrary.h"
#include "Platform/PhotoLibrary/PhotoLibrarySaver.h"
#include "Platform/PhotoLibrary/PhotoLibraryRecentlyDeleted.h"
#include "Core/Services/SettingsStore.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/KeyboardAccess.h"

#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QTimer>
#include <QStyleFactory>
#include <QThreadPool>

#include <cstdio>

TolvaneApp::TolvaneApp() : TolvaneApp(HistoryContainer::defaultDatabasePath()) {}

TolvaneApp::TolvaneApp(const QString& databasePath) : m_history(std::make_unique<HistoryContainer>(databasePath))
{
    HistoryContainer::setShared(m_history.get());
    // Qt's own texts (context menus, dialog buttons, file dialogs) speak the chosen language.
    QtTranslations::apply();
    buildWindow();
    connect(&SettingsStore::shared(), &SettingsStore::valueChanged, this, [this](const QString& key) {
        if (key == AppLanguages::settingsKey)
            QtTranslations::apply();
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

void TolvaneApp::applyLightAppearance(QApplication& app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette pal;
    pal.setColor(QPalette::Window, AppTheme::canvas());
    pal.setColor(QPalette::WindowText, AppTheme::ink());
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::AlternateBase, QColor(246, 246, 248));
    pal.setColor(QPalette::Text, AppTheme::ink());
    pal.setColor(QPalette::PlaceholderText, QColor(60, 60, 67, 110));
    pal.setColor(QPalette::Button, Qt::white);
    pal.setColor(QPalette::ButtonText, AppTheme::ink());
    pal.setColor(QPalette::Highlight, AppTheme::teal());
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::ToolTipBase, Qt::white);
    pal.setColor(QPalette::ToolTipText, AppTheme::ink());
    pal.setColor(QPalette::Link, AppTheme::teal());
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(60, 60, 67, 90));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(60, 60, 67, 90));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(60, 60, 67, 90));
    app.setPalette(pal);
}

int TolvaneApp::run(QApplication& app)
{
    applyLightAppearance(app);
    // The tools' libraries, once loaded, set up the photo library's dialogs, the PDF maker of
    // image conversion and (the media family's) the Recently Deleted expiry (now, then once a
    // day). Only the tools put photos into Recently Deleted, so that library is loaded at start
    // only when items are waiting there, and then after the window is shown.
    ToolLibrary::setProgramSetUp(true);
    if (!QDir(PhotoLibrarySaver::libraryFolder() + u'/' + PhotoLibraryRecentlyDeleted::folderName())
             .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        QTimer::singleShot(0, &app, [] { ToolLibrary::ensureLoaded(ToolLibrary::Family::Media); });
    std::unique_ptr<TolvaneApp> tolvane;
    try {
        tolvane = std::make_unique<TolvaneApp>();
    } catch (const HistoryStoreError& error) {
        std::fprintf(stderr, "Unable to create local history store: %s\n", qPrintable(error.message()));
        return 1;
    }
    tolvane->show();
    const int result = app.exec();
    // Background work ends before the window and the process's statics go away.
    QThreadPool::globalInstance()->waitForDone();
    SystemTweaksService::finishSharedWork();
    return result;
}

void TolvaneApp::show()
{
    if (m_window)
        m_window->show();
}

void TolvaneApp::buildWindow()
{
    KeyboardAccess::install();
    m_window = new QMainWindow();
    m_window->setObjectName(QStringLiteral("tolvane-window"));
    m_window->setWindowTitle(QStringLiteral("Tolvane"));
    m_window->setMinimumSize(960, 640);
    m_window->resize(DesktopRootView::defaultWindowSize());
    rebuildContent();
}

void TolvaneApp::rebuildContent()
{
    const QString id = identity();
    if (id == m_builtIdentity && m_root)
        return;
    m_builtIdentity = id;
    // A new root view: open tools and the search text go, the stored destination stays.
    auto* root = new DesktopRootView();
    QWidget* old = m_window->takeCentralWidget();
    m_window->setCentralWidget(root);
    m_root = root;
    // Released later, not now: the change may come from the old root's own language menu,
    // which is still handling the choice.
    if (old) {
        old->hide();
        old->deleteLater();
    }
    rebuildMenus();
}

void TolvaneApp::rebuildMenus()
{
    // A fresh bar: the old one may be running the action that changed the setting, so it
    // is released by the window (deleted later) rather than cleared in place.
    auto* bar = new QMenuBar(m_window);
    m_window->setMenuBar(bar);

    QMenu* file = bar->addMenu(ButtonText::escaped(AppLocalization::string(QStringLiteral("window.menu.file"))));
    file->setObjectName(QStringLiteral("menu-file"));
    QAction* quit = file->addAction(ButtonText::escaped(AppLocalization::string(QStringLiteral("window.menu.quit"))));
    quit->setObjectName(QStringLiteral("menu-file-quit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    // Closing the one window ends the program the way the window's own close button does.
    connect(quit, &QAction::triggered, m_window, &QWidget::close);

    QMenu* language =
        bar->addMenu(ButtonText::escaped(AppLocalization::string(QStringLiteral("settings.language.title"))));
    language->setObjectName(QStringLiteral("menu-language"));
    const QString stored = AppLanguages::storedRawValue();
    for (AppLanguage l : AppLanguages::allCases()) {
        const QString raw = AppLanguages::rawValue(l);
        const QString prefix = raw == stored ? QStringLiteral("✓  ") : QStringLiteral("    ");
        QAction* item = language->addAction(prefix + ButtonText::escaped(AppLanguages::displayName(l)));
        item->setObjectName(QStringLiteral("menu-language-") + raw);
        connect(item, &QAction::triggered, this,
                [raw] { SettingsStore::shared().setString(AppLanguages::settingsKey, raw); });
    }

    QMenu* size =
        bar->addMenu(ButtonText::escaped(AppLocalization::string(QStringLiteral("settings.text-size.title"))));
    size->setObjectName(QStringLiteral("menu-text-size"));
    auto store = [](const QString& raw) { SettingsStore::shared().setString(AppInterfaceTextSizes::settingsKey, raw); };
    QAction* larger =
        size->addAction(ButtonText::escaped(AppLocalization::string(QStringLiteral("ocr.font-size.larger"))));
    larger->setObjectName(QStringLiteral("menu-text-size-larger"));
    larger->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    connect(larger, &QAction::triggered, this,
            [store] { store(AppInterfaceTextSizes::steppedUp(AppInterfaceTextSizes::storedRawValue())); });
    QAction* smaller =
        size->addAction(ButtonText::escaped(AppLocalization::string(QStringLiteral("ocr.font-size.smaller"))));
    smaller->setObjectName(QStringLiteral("menu-text-size-smaller"));
    smaller->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    connect(smaller, &QAction::triggered, this,
            [store] { store(AppInterfaceTextSizes::steppedDown(AppInterfaceTextSizes::storedRawValue())); });
    size->addSeparator();
    for (AppInterfaceTextSize s : AppInterfaceTextSizes::allCases()) {
        const QString raw = AppInterfaceTextSizes::rawValue(s);
        QAction* item = size->addAction(ButtonText::escaped(AppInterfaceTextSizes::title(s)));
        item->setObjectName(QStringLiteral("menu-text-size-") + raw);
        connect(item, &QAction::triggered, this, [store, raw] { store(raw); });
    }
    size->addSeparator();
    QAction* standard =
        size->addAction(ButtonText::escaped(AppLocalization::string(QStringLiteral("settings.text-size.standard"))));
    standard->setObjectName(QStringLiteral("menu-text-size-reset"));
    standard->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(standard, &QAction::triggered, this, [store] { store(QStringLiteral("standard")); });
}
