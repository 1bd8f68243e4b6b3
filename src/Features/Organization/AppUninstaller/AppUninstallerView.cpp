/*
 * Draws the uninstaller screen from its model and sends what the user does back to it. build()
 * makes the widgets once and connects their signals to the model's actions; render() reads the
 * model's state and sets texts, visibility, cards, overlay, result and dialogs from it.
 * renderList() and syncDialogs() compare that state with what they last showed, kept in
 * m_listSignature and m_confirmationKind, so that repeated renders during a run neither rebuild
 * the cards nor reopen a dialog. The first show starts the listing.
 */
#include "Features/Organization/AppUninstaller/AppUninstallerView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/AppUninstaller/AppUninstallerCard.h"
#include "Features/Organization/AppUninstaller/AppUninstallerOverlays.h"
#include "Features/Organization/AppUninstaller/AppUninstallerScreenModel.h"
#include "Shared/Components/HalvesWrap.h"
#include "Shared/Components/JunkCleanConfirmationDialog.h"
#include "Platform/Desktop/FileManagerReveal.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/WidgetStyle.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QToolButton>

// The factory gives the model it makes the screen as parent, which ties the model's lifetime to
// the screen's.
AppUninstallerView::AppUninstallerView(AppUninstallerScreenModel* model, QWidget* parent)
    : ToolScreenView(model, parent, [](QWidget* screen) { return new AppUninstallerScreenModel(screen); })
{
    present(QStringLiteral("mac-app-uninstaller-view"), QStringLiteral("app-uninstaller.title"));
}

// Loads on the first show only, so coming back to the screen keeps the list, the search and the
// ticks. After that a new listing from this view takes the refresh button.
void AppUninstallerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_loadedOnce) {
        m_loadedOnce = true;
        m_model->loadInstalledApps();
    }
}

// The overlay and the result modal lie over the page outside any layout, so they are fitted to the
// view by hand. Both are made in build(), which must have run before a resize event arrives.
void AppUninstallerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(rect());
    m_resultModal->setGeometry(rect());
}

// The loading card, the summary, the empty note and the list are all made here and stacked in one
// column; render() and renderList() only show or hide them.
void AppUninstallerView::build()
{
    QWidget* content = WidgetStyle::canvasScrollPage(this, QStringLiteral("app-uninstaller-scroll"));
    auto* column = WidgetStyle::columnLayout(content, 20, {20, 20, 20, 60});
    column->addWidget(new ToolScreenHero(QStringLiteral("app-uninstaller.title"),
                                         QStringLiteral("app-uninstaller.subtitle"),
                                         QStringLiteral("trash.square.fill"), ToolCategory::Organization, std::nullopt,
                                         QStringLiteral("mac-app-uninstaller"), content));

    m_loadingCard = WidgetStyle::namedWidget(QStringLiteral("app-uninstaller-loading"), content);
    m_loadingCard->setAttribute(Qt::WA_StyledBackground, true);
    // The selector by object name keeps the white rounded background on the card itself, away from
    // the widgets inside it.
    m_loadingCard->setStyleSheet(
        QStringLiteral("#app-uninstaller-loading { background: white; border-radius: 14px; }"));
    auto* loading = WidgetStyle::columnLayout(m_loadingCard, 16, {20, 50, 20, 50});
    m_progress = new QProgressBar(m_loadingCard);
    m_progress->setObjectName(QStringLiteral("app-uninstaller-progress"));
    m_progress->setAccessibleName(AppLocalization::string(QStringLiteral("app-uninstaller.scanning")));
    // A range of 1000 shows the model's 0 to 1 ratio in steps of a tenth of a percent; render()
    // multiplies by the same number, so change both together.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(320);
    m_progress->setFixedHeight(6);
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                             "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                                  .arg(WidgetStyle::rgba(AppTheme::ink(), 0.08),
                                       WidgetStyle::rgba(AppTheme::accent(ToolCategory::Organization))));
    loading->addWidget(m_progress, 0, Qt::AlignHCenter);
    m_progressText = WidgetStyle::textLabel({}, AppFont::font(13), AppTheme::mutedInk(), m_loadingCard);
    m_progressText->setObjectName(QStringLiteral("app-uninstaller-progress-text"));
    loading->addWidget(m_progressText, 0, Qt::AlignHCenter);
    column->addWidget(m_loadingCard);

    m_summary = buildSummary(content);
    column->addWidget(m_summary);

    m_empty = WidgetStyle::namedWidget(QStringLiteral("app-uninstaller-empty"), content);
    auto* empty = WidgetStyle::columnLayout(m_empty, 12, {0, 60, 0, 60});
    empty->addWidget(WidgetStyle::symbolLabel(QStringLiteral("app.dashed"), 36, AppTheme::mutedInk(), m_empty), 0,
                     Qt::AlignHCenter);
    empty->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("app-uninstaller.empty-title")),
                                            AppFont::font(14), AppTheme::mutedInk(), m_empty),
                     0, Qt::AlignHCenter);
    column->addWidget(m_empty);

    m_list = WidgetStyle::namedWidget(QStringLiteral("app-uninstaller-list"), content);
    m_listLayout = WidgetStyle::columnLayout(m_list, 12);
    column->addWidget(m_list);
    // Takes up the spare height, so that a short list stays at the top of the page.
    column->addStretch(1);

    // Children of the view instead of the scrolled content, so they do not scroll away. They are
    // made after the page because Qt stacks later siblings above earlier ones.
    m_overlay = new AppUninstallProgressOverlay(this);
    m_resultModal = new AppUninstallResultModal(this);
    connect(m_resultModal, &AppUninstallResultModal::closeRequested, m_model,
            &AppUninstallerScreenModel::dismissResult);
    // Revealing changes no state, so it goes straight to the file manager and not through the
    // model.
    connect(m_resultModal, &AppUninstallResultModal::revealRequested, this,
            [](const QString& path) { FileManagerReveal::reveal(path); });
    connect(m_resultModal, &AppUninstallResultModal::escalationRequested, m_model,
            &AppUninstallerScreenModel::requestEscalation);
}

// Builds the bar above the list. Texts that depend on the model stay blank here and are filled in
// by render().
QWidget* AppUninstallerView::buildSummary(QWidget* parent)
{
    auto* bar = WidgetStyle::namedWidget(QStringLiteral("app-uninstaller-summary"), parent);
    auto* outer = WidgetStyle::rowLayout(bar, 10);
    // The counts on one side, the search and sorting on the other: one above the other where
    // the page is too narrow for both.
    auto* lead = new QWidget(bar);
    auto* texts = WidgetStyle::columnLayout(lead, 2);
    auto* trail = new QWidget(bar);
    auto* row = WidgetStyle::rowLayout(trail, 10);
    outer->addWidget(lead, 1);
    outer->addWidget(trail);
    new HalvesWrap(bar, outer, lead, trail);
    // The labels and buttons start as children of the bar; adding them to a layout of `lead` or
    // `trail` moves them under that half.
    m_count = WidgetStyle::textLabel({}, AppFont::font(15, QFont::Bold), AppTheme::ink(), bar);
    m_count->setObjectName(QStringLiteral("app-uninstaller-count"));
    m_total = WidgetStyle::textLabel({}, AppFont::font(12), AppTheme::mutedInk(), bar);
    m_total->setObjectName(QStringLiteral("app-uninstaller-total"));
    m_flatpakNote = WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("app-uninstaller.flatpak-absent")),
                                           AppFont::font(11), AppTheme::mutedInk(), bar);
    m_flatpakNote->setObjectName(QStringLiteral("app-uninstaller-flatpak-absent"));
    texts->addWidget(m_count);
    texts->addWidget(m_total);
    // Wraps because the note is a whole sentence that would otherwise force the left half to its
    // full width.
    m_flatpakNote->setWordWrap(true);
    texts->addWidget(m_flatpakNote);
    m_search = new QLineEdit(bar);
    m_search->setObjectName(QStringLiteral("app-uninstaller-search"));
    m_search->setPlaceholderText(AppLocalization::string(QStringLiteral("app-uninstaller.search-placeholder")));
    m_search->setAccessibleName(AppLocalization::string(QStringLiteral("app-uninstaller.search-placeholder")));
    m_search->addAction(SymbolImage::icon(QStringLiteral("magnifyingglass"), AppTheme::mutedInk()),
                        QLineEdit::LeadingPosition);
    m_search->setMinimumWidth(120);
    m_search->setMaximumWidth(170);
    // Has to come before the loop below, as does the search mark: the loop can name only buttons
    // that already exist.
    m_search->setClearButtonEnabled(true);
    // The field's own buttons (the search mark, the clear button) carry names of their own.
    for (QToolButton* button : m_search->findChildren<QToolButton*>())
        button->setAccessibleName(AppLocalization::string(QStringLiteral("app-uninstaller.search-placeholder")));
    // Fires for typing, for the clear button and for setText() in render(), so the model hears of
    // each change of the text.
    connect(m_search, &QLineEdit::textChanged, m_model, &AppUninstallerScreenModel::setSearchText);
    row->addWidget(m_search);
    // Text, icon and spoken name depend on the order in force, so render() sets them.
    m_sort = new QPushButton(bar);
    m_sort->setObjectName(QStringLiteral("app-uninstaller-sort"));
    m_sort->setCursor(Qt::PointingHandCursor);
    connect(m_sort, &QPushButton::clicked, m_model, &AppUninstallerScreenModel::toggleSortOrder);
    row->addWidget(m_sort);
    m_refresh = new QPushButton(bar);
    m_refresh->setObjectName(QStringLiteral("app-uninstaller-refresh"));
    m_refresh->setAccessibleName(AppLocalization::string(QStringLiteral("app-uninstaller.refresh")));
    m_refresh->setToolTip(AppLocalization::string(QStringLiteral("app-uninstaller.refresh")));
    m_refresh->setIcon(SymbolImage::icon(QStringLiteral("arrow.clockwise"), AppTheme::mutedInk()));
    m_refresh->setCursor(Qt::PointingHandCursor);
    // The whole bar is hidden while a listing runs, so a second press cannot come from here before
    // the first has ended.
    connect(m_refresh, &QPushButton::clicked, m_model, &AppUninstallerScreenModel::loadInstalledApps);
    row->addWidget(m_refresh);
    return bar;
}

// Brings the widgets in line with the model. It may run many times for one state, for example at
// each progress step, so each part must give the same picture when repeated.
void AppUninstallerView::render()
{
    const bool loading = m_model->isLoading();
    m_loadingCard->setVisible(loading);
    m_summary->setVisible(!loading);
    // Adding 0.5 rounds to the nearest step, since int() cuts off: a ratio of 0.4567 gives 456.7,
    // then 457.2, then 457.
    m_progress->setValue(int(m_model->progressRatio() * 1000 + 0.5));
    m_progressText->setText(m_model->progressText());
    m_count->setText(
        AppLocalization::formatCount(m_model->apps().size(), L10N_KEY("app-uninstaller.discovered-count.one"),
                                     L10N_KEY("app-uninstaller.discovered-count"), {int(m_model->apps().size())}));
    // The total and the count above cover the whole listing, not just the applications the search
    // lets through.
    m_total->setText(AppLocalization::format(QStringLiteral("app-uninstaller.total-size"),
                                             {ByteCountFormatter::fileString(m_model->totalOccupiedBytes())}));
    m_flatpakNote->setVisible(m_model->flatpakAbsent());
    const QString sortKey = m_model->sortDescendingSize() ? QStringLiteral("app-uninstaller.sort-by-size")
                                                          : QStringLiteral("app-uninstaller.sort-by-name");
    m_sort->setText(ButtonText::escaped(AppLocalization::string(sortKey)));
    // Spoken as the order in force and what a press does, since the text alone changes meaning.
    m_sort->setAccessibleName(AppLocalization::string(m_model->sortDescendingSize()
                                                          ? QStringLiteral("app-uninstaller.sort-by-size.switch")
                                                          : QStringLiteral("app-uninstaller.sort-by-name.switch")));
    m_sort->setIcon(SymbolImage::icon(
        m_model->sortDescendingSize() ? QStringLiteral("arrow.down") : QStringLiteral("arrow.up"), AppTheme::ink()));
    // Written only when the texts differ. While the user types they agree already, and setText()
    // would move the cursor to the end at each render.
    if (m_search->text() != m_model->searchText())
        m_search->setText(m_model->searchText());
    renderList();

    if (m_model->isUninstalling() && m_model->uninstallingAppTarget()) {
        // isHidden() tells whether the overlay itself was hidden, whereas isVisible() would also
        // be false while the screen is off view. So the application is handed over once at the
        // start of a run, and later renders change only the step.
        if (m_overlay->isHidden())
            m_overlay->show(*m_model->uninstallingAppTarget(), m_model->uninstallProgressStep());
        else
            m_overlay->setStep(m_model->uninstallProgressStep());
    } else {
        m_overlay->hide();
    }
    if (m_model->uninstallResult()) {
        // Presents a result once, so renders that come while it is open leave the modal alone.
        // m_resultShown falls back only in a render without a result, so the next result needs
        // such a render before it is presented.
        if (!m_resultShown)
            m_resultModal->present(m_model->resultPresentation());
        m_resultShown = true;
    } else {
        m_resultShown = false;
        m_resultModal->hide();
    }
    // Comes last, so that a confirmation opens over a screen that already shows the current state.
    syncDialogs();
}

// Shows the filtered list, one card per application. The signature holds what the cards depend on;
// when it equals the last one, the existing cards stay with their focus. Anything new that a card
// shows from the model must enter the signature too, or the card goes stale.
void AppUninstallerView::renderList()
{
    const QList<InstalledAppItem> apps = m_model->filteredApps();
    // Cards are rebuilt only when what they show changed, not for every progress step.
    QString signature = QStringLiteral("%1|%2|%3|%4|")
                            .arg(m_model->generation())
                            .arg(m_model->searchText())
                            .arg(m_model->sortDescendingSize())
                            .arg(m_model->expandedAppID().value_or(QString()));
    for (const InstalledAppItem& app : apps) {
        signature += app.id + QLatin1Char('\n');
        // Ticks count only for the expanded application, so a tick changed elsewhere does not
        // rebuild the list.
        if (m_model->expandedAppID() == app.id) {
            QStringList ticked(m_model->effectiveSelection(app).cbegin(), m_model->effectiveSelection(app).cend());
            // A QSet has no fixed order; sorting makes equal ticks give an equal signature.
            ticked.sort();
            signature += ticked.join(QLatin1Char('\n'));
        }
    }
    const bool showList = !m_model->isLoading() && !apps.isEmpty();
    // Also shown when the search matches nothing, since it goes by the filtered list. Visibility
    // is set before the signature check because loading can begin or end while the cards stay as
    // they are.
    m_empty->setVisible(!m_model->isLoading() && apps.isEmpty());
    m_list->setVisible(showList);
    if (signature == m_listSignature)
        return;
    m_listSignature = signature;
    // The keyboard stays on the same control of the same app across the rebuild.
    QString focusApp;
    QString focusName;
    qsizetype focusIndex = -1;
    if (QWidget* focus = QApplication::focusWidget(); focus && m_list->isAncestorOf(focus)) {
        // Climbs from the focused widget to the card around it, because the focus is usually on a
        // control inside the card. The card is remembered by application id, since its widget is
        // about to be replaced.
        for (QWidget* w = focus; w && w != m_list; w = w->parentWidget()) {
            if (auto* card = qobject_cast<AppUninstallerCard*>(w)) {
                focusApp = card->appID();
                focusName = focus->objectName();
                // Controls in a card may share an object name, so the place among them is kept as
                // well: the third one has index 2, and same.at(2) gets the focus after the
                // rebuild.
                focusIndex = card->findChildren<QWidget*>(focusName).indexOf(focus);
                break;
            }
        }
    }
    WidgetStyle::clearLayout(m_listLayout);
    for (const InstalledAppItem& app : apps) {
        AppUninstallerCard::Display display;
        display.running = m_model->isAppRunning(app);
        display.showFileName = AppUninstallerScreenModel::shouldShowFileNameTag(app);
        display.expanded = m_model->expandedAppID() == app.id;
        display.ticked = m_model->effectiveSelection(app);
        auto* card = new AppUninstallerCard(app, display, m_list);
        // Cards only report; the model changes its state, and the next render shows the answer.
        connect(card, &AppUninstallerCard::uninstallRequested, m_model, &AppUninstallerScreenModel::requestUninstall);
        connect(card, &AppUninstallerCard::expandToggled, m_model, &AppUninstallerScreenModel::toggleExpanded);
        connect(card, &AppUninstallerCard::residualToggled, m_model,
                &AppUninstallerScreenModel::toggleResidualSelection);
        m_listLayout->addWidget(card);
        if (app.id == focusApp && !focusName.isEmpty()) {
            // A layout shows a newly added widget only later, from the event loop. Showing the
            // card now lets its control take the focus at once.
            card->show();
            const QList<QWidget*> same = card->findChildren<QWidget*>(focusName);
            // The new card may have fewer controls of that name, for example after a reload; then
            // no control is given the focus.
            if (focusIndex >= 0 && focusIndex < same.size())
                same.at(focusIndex)->setFocus(Qt::OtherFocusReason);
        }
    }
}

// Keeps at most one confirmation open, matching what the model waits for: 0 is none, 1 the
// uninstall, 2 the permanent deletion and 3 the removal as administrator. A pending uninstall goes
// before a pending escalation.
void AppUninstallerView::syncDialogs()
{
    int wanted = 0;
    if (m_model->appToUninstall())
        wanted = 1;
    else if (m_model->pendingEscalation())
        wanted = *m_model->pendingEscalation() == AppUninstallEngine::Escalation::administrator ? 3 : 2;
    // Only the kind is compared, so an open dialog keeps the texts and paths it was made with.
    if (wanted == m_confirmationKind)
        return;
    if (m_confirmation) {
        // Closing a dialog emits finished(), which would reach the handler below as a refusal and
        // cancel a request in the model. Cutting the connection first makes this a silent close.
        m_confirmation->disconnect(this);
        m_confirmation->close();
        // Deleted later and not at once, because this can run while the dialog is still delivering
        // a signal.
        m_confirmation->deleteLater();
    }
    m_confirmationKind = wanted;
    if (wanted == 0)
        return;
    if (wanted == 1) {
        // Only the label of the action depends on the source here; the message and the paths come
        // from the model.
        const bool flatpak = m_model->appToUninstall()->source == AppSourceKind::flatpak;
        m_confirmation = new JunkCleanConfirmationDialog(
            AppLocalization::string(QStringLiteral("app-uninstaller.confirm-dialog-title")),
            m_model->confirmationMessage(),
            AppLocalization::string(flatpak ? QStringLiteral("app-uninstaller.uninstall-flatpak-action")
                                            : QStringLiteral("app-uninstaller.move-to-trash-action")),
            m_model->confirmationPaths(), this);
    } else {
        const auto mode = *m_model->pendingEscalation();
        const bool administrator = mode == AppUninstallEngine::Escalation::administrator;
        // The paths are asked for by mode, so the dialog lists what this escalation would act on,
        // not everything the run left behind.
        m_confirmation = new JunkCleanConfirmationDialog(
            AppLocalization::string(administrator ? QStringLiteral("app-uninstaller.administrator-confirm-title")
                                                  : QStringLiteral("app-uninstaller.delete-confirm-title")),
            m_model->escalationMessage(),
            AppLocalization::string(administrator ? QStringLiteral("app-uninstaller.administrator-remove-action")
                                                  : QStringLiteral("app-uninstaller.delete-action")),
            m_model->escalationPaths(mode), this);
        // A second confirmation names every item it acts on.
        m_confirmation->setDetailsShown(true);
    }
    // The handler keeps the kind it was made for, since m_confirmationKind may have moved on by
    // the time the dialog finishes.
    const int kind = wanted;
    // `this` as context is what lets disconnect(this) above remove the lambda, and it ends the
    // connection when the view goes.
    connect(m_confirmation, &QDialog::finished, this, [this, kind](int code) {
        if (m_confirmationKind != kind)
            return;
        // Reset before the model is called: its change can lead back into syncDialogs(), which
        // must see no open confirmation to be able to open the next one, even of the same kind.
        m_confirmationKind = 0;
        if (kind == 1)
            code == QDialog::Accepted ? m_model->executeUninstall() : m_model->cancelUninstall();
        else
            code == QDialog::Accepted ? m_model->confirmEscalation() : m_model->cancelEscalation();
    });
    // open() returns at once and the answer comes through finished(). exec() would hold render()
    // in an event loop of its own until the user decides.
    m_confirmation->open();
}
