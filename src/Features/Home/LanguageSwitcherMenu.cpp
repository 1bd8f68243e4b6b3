/*
 * Draws a flat tool button with the current language as its badge and a drop-down of checkable
 * languages. A choice only writes the setting; the badge, tooltip and check marks change once
 * SettingsStore reports the new value and rebuild() makes them afresh from it. A choice made here
 * and a change made elsewhere therefore take the same path.
 */
#include "Features/Home/LanguageSwitcherMenu.h"

#include "Core/Localization/AppLanguage.h"
#include "Core/Localization/AppLocalization.h"
#include "Core/Services/SettingsStore.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"

#include <QMenu>

LanguageSwitcherMenu::LanguageSwitcherMenu(QWidget* parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("language-switcher-menu"));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly); // the badge text carries the globe
    setFont(AppFont::font(12, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QToolButton { color: %1; background: rgba(5,171,161,0.10); border: none;"
                                 " border-radius: 7px; padding: 4px 10px; }"
                                 "QToolButton:hover { background: rgba(5,171,161,0.18); }"
                                 "QToolButton::menu-indicator { image: none; width: 0; }")
                      .arg(AppTheme::teal().name()));
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("language-switcher-items"));
    setMenu(menu);
    // Opened from the keyboard (Space), the menu starts on the current language, so arrow
    // keys move from there and a screen reader announces it.
    connect(menu, &QMenu::aboutToShow, this, [menu] {
        for (QAction* action : menu->actions())
            if (action->isChecked())
                menu->setActiveAction(action);
    });
    // rebuild() fills the menu returned by menu(), so it has to come after setMenu() above.
    rebuild();
    // Follows the setting whoever writes it (menu bar, settings screen).
    connect(&SettingsStore::shared(), &SettingsStore::valueChanged, this, [this](const QString& key) {
        if (key == AppLanguages::settingsKey)
            rebuild();
    });
}

void LanguageSwitcherMenu::rebuild()
{
    // Both forms are needed: the parsed language picks the badge and the check mark, the raw text
    // tells the click handler whether there is anything to write.
    const QString stored = AppLanguages::storedRawValue();
    const AppLanguage current = AppLanguages::stored();
    const QString title = AppLocalization::string(QStringLiteral("settings.language.title"));
    // Qt reads an ampersand in button text as a mnemonic mark, hence the escaped text here and the
    // plain text in the accessible description.
    setText(ButtonText::escaped(AppLanguages::toolbarBadgeTitle(current)));
    setToolTip(title);
    setAccessibleName(title);
    setAccessibleDescription(AppLanguages::toolbarBadgeTitle(current));

    QMenu* items = menu();
    // clear() deletes the actions the menu owns and their connections with them, so no entry keeps
    // a stored value captured by an earlier rebuild.
    items->clear();
    items->setAccessibleName(title);
    items->addSection(ButtonText::escaped(title));
    for (AppLanguage language : AppLanguages::allCases()) {
        QAction* action = items->addAction(ButtonText::escaped(AppLanguages::displayName(language)));
        const QString raw = AppLanguages::rawValue(language);
        action->setObjectName(QStringLiteral("language-item-") + raw);
        action->setCheckable(true);
        action->setChecked(language == current);
        connect(action, &QAction::triggered, this, [raw, stored] {
            // Choosing the current language writes nothing.
            if (raw != stored)
                SettingsStore::shared().setString(AppLanguages::settingsKey, raw);
        });
    }
}
