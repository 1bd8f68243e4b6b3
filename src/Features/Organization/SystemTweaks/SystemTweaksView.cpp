/*
 * Builds the system tweaks screen and keeps it in step with SystemTweaksService. The constructor
 * creates the widget tree once, and the build functions store pointers to the widgets that change
 * later. render() then copies the service's cached state into those widgets, first from the
 * constructor and again on stateChanged or a change of tab. Control flows the other way through
 * clicks, which call the service; switches and picker segments wait for its answer before they
 * move. As render() follows the stored pointers without checking most of them, build() has to
 * finish before the first render.
 */
#include "Features/Organization/SystemTweaks/SystemTweaksView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/JunkCleaner/JunkFeedbackCard.h"
#include "Features/Organization/JunkCleaner/JunkPressableArea.h"
#include "Features/Organization/SystemTweaks/SystemTweaksService.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ChoiceGroup.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>

namespace {
QPixmap tweaksSymbol(const QString& name, int side, const QColor& color, qreal devicePixelRatio)
{
    QPixmap pixmap = QPixmap::fromImage(SymbolImage::image(name, QSize(side, side), color, devicePixelRatio));
    // Qt divides a pixmap's pixel size by this ratio when laying it out, so a 52-pixel image at
    // ratio 2 takes up 26 units. Without the ratio the symbol would show at its full pixel size on
    // a scaled display.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}
} // namespace

// The keep-awake ring: a full orange circle while active, an empty track otherwise, the cup
// in the middle.
class TweakKeepAwakeRing : public QWidget {
public:
    explicit TweakKeepAwakeRing(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(76, 76);
        // The centring below uses the label's size at this moment, and setActive() later swaps the
        // pixmap without moving the label. Both places therefore ask for a side of 26; a different
        // side in one of them would put the cup off centre.
        m_icon = WidgetStyle::symbolLabel(QStringLiteral("cup.and.saucer"), 26, AppTheme::mutedInk(), this);
        m_icon->move((width() - m_icon->width()) / 2, (height() - m_icon->height()) / 2);
    }
    void setActive(bool active)
    {
        // Drawing the symbol again is skipped when the state is unchanged, since render() calls
        // this on each pass. m_painted lets the first call through even when it passes false,
        // which equals the initial m_active, so the pixmap is drawn once at the widget's own pixel
        // ratio.
        if (active == m_active && m_painted)
            return;
        m_active = active;
        m_painted = true;
        m_icon->setPixmap(
            tweaksSymbol(active ? QStringLiteral("cup.and.saucer.fill") : QStringLiteral("cup.and.saucer"), 26,
                         active ? AppTheme::systemOrange() : AppTheme::mutedInk(), devicePixelRatioF()));
        // The label repaints itself when its pixmap changes, but the circle is drawn from m_active
        // in paintEvent() and needs its own repaint.
        update();
    }
    bool isActive() const { return m_active; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen 6 wide is centred on the outline and spills 3 to either side. Insetting by 3 makes
        // the ellipse 70 across, so the stroke's outer edge lands on the 76-unit border and is not
        // clipped.
        const QRectF circle = QRectF(rect()).adjusted(3, 3, -3, -3);
        painter.setPen(QPen(QColor(118, 118, 128, 31), 6));
        painter.drawEllipse(circle);
        if (m_active) {
            painter.setPen(QPen(AppTheme::systemOrange(), 6, Qt::SolidLine, Qt::RoundCap));
            painter.drawEllipse(circle);
        }
    }

private:
    QLabel* m_icon;
    bool m_active = false;
    bool m_painted = false;
};

namespace {
const QColor tweaksAccent = AppTheme::srgb(0.18, 0.66, 0.57);

// Shorthand for keys written as literals in this code. They are plain ASCII, so the Latin-1
// conversion loses nothing; keys that are already a QString go to AppLocalization directly.
QString tweaksKey(const char* key)
{
    return AppLocalization::string(QString::fromLatin1(key));
}

// Wraps by default, so a long translation grows downwards instead of widening the page. Headings
// meant to stay on one line switch wrapping off again after the call.
QLabel* tweaksText(const QString& text, double size, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    QLabel* label = WidgetStyle::textLabel(text, AppFont::font(size, weight), color, parent);
    label->setWordWrap(true);
    return label;
}

// The object name doubles as the style selector, so it has to be usable after a # in a style
// sheet, and renaming a card later would strip its background and corners.
QWidget* tweaksCard(const QString& name, int radius, const QColor& background, QWidget* parent)
{
    auto* card = WidgetStyle::namedWidget(name, parent);
    // A plain QWidget ignores the background of its style sheet unless this attribute is set.
    card->setAttribute(Qt::WA_StyledBackground, true);
    // The rule is tied to the card's own name because a bare declaration would be inherited by the
    // labels and buttons inside, giving them the card's background and radius too.
    card->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: %3px; }")
                            .arg(name, WidgetStyle::rgba(background), QString::number(radius)));
    return card;
}

// Makes a filled push button. Qt reads an ampersand in button text as the mark of a keyboard
// mnemonic, so the visible label goes through ButtonText::escaped, while the accessible name takes
// the text unchanged.
QPushButton* tweaksButton(const QString& text, const QString& name, const QColor& foreground, const QColor& background,
                          QWidget* parent)
{
    auto* button = new QPushButton(ButtonText::escaped(text), parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    // The disabled rule is needed because the first rule matches a button in any state. Without it
    // the compact, dock and restart buttons, which are switched off when built, would keep the
    // colours of a live button.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 6px; "
                                         "padding: 6px 12px; font-weight: 600; }"
                                         "QPushButton:disabled { color: %3; background: %4; }")
                              .arg(WidgetStyle::rgba(foreground), WidgetStyle::rgba(background),
                                   WidgetStyle::rgba(AppTheme::mutedInk()),
                                   WidgetStyle::rgba(QColor(118, 118, 128), 0.12)));
    return button;
}

QFrame* tweaksDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    // A plain horizontal line frame is drawn in the foreground colour, which is why the style sets
    // color and not background.
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(WidgetStyle::rgba(QColor(Qt::black), 0.08)));
    return line;
}

// A segment of a picker: checkable, accent when chosen.
QPushButton* tweaksSegment(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(ButtonText::escaped(text), parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    // Being checkable does not make segments exclusive. The tabs get that from an exclusive button
    // group, the pickers from render(), which compares the tag of each segment with the stored
    // setting.
    button->setCheckable(true);
    // Semibold in both states, so a chosen segment never outgrows the width it was laid out for.
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-radius: 6px; padding: 5px 12px; background: %1; "
                       "font-weight: 600; }"
                       "QPushButton:checked { background: %2; color: white; }"
                       "QPushButton:disabled { color: %3; }")
            .arg(WidgetStyle::rgba(QColor(118, 118, 128), 0.12), WidgetStyle::rgba(tweaksAccent),
                 WidgetStyle::rgba(AppTheme::mutedInk())));
    return button;
}
} // namespace

// Binds the screen to the process-wide service. The other constructor accepts a service of the
// caller's choosing and does the actual work.
SystemTweaksView::SystemTweaksView(QWidget* parent) : SystemTweaksView(&SystemTweaksService::shared(), parent) {}

// The service is held as a plain pointer and is not owned here, so it has to outlive the view.
SystemTweaksView::SystemTweaksView(SystemTweaksService* service, QWidget* parent) : QWidget(parent), m_service(service)
{
    setObjectName(QStringLiteral("mac-system-tweaks-view"));
    setWindowTitle(tweaksKey("system-tweaks.title"));
    // build() comes first because render() follows the widget pointers it fills in. The connection
    // is made before the closing render(), which is called directly because no signal announces
    // the state that the service already holds. On a service that has not probed yet, that first
    // pass leaves the settings controls disabled.
    build();
    connect(m_service, &SystemTweaksService::stateChanged, this, &SystemTweaksView::render);
    render();
}

// A spontaneous show event comes from the window system, for example when a minimised window is
// restored, and starts no refresh. A show caused by the program, such as switching to this screen,
// does. The current widgets stay as they are until the service reports what it read.
void SystemTweaksView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Settings may have changed elsewhere since the screen was last shown.
    if (!event->spontaneous())
        m_service->refreshAllStates();
}

// Both a click on a tab and a call from code end up here, so the checked tab and the visible page
// are set in one place, render().
void SystemTweaksView::setSelectedTab(int index)
{
    // The bound has to equal the number of tabs and of pages in m_sections. An index outside it,
    // such as -1 or 5, selects the first tab.
    m_selectedTab = (index >= 0 && index < 5) ? index : 0;
    render();
}

// Assembles the page from top to bottom: hero, pills, banner, tabs, then the stacked sections. It
// must run just once, since the pill and button lists are appended to and never cleared.
void SystemTweaksView::build()
{
    QWidget* content = WidgetStyle::canvasScrollPage(this, QStringLiteral("system-tweaks-scroll"));
    // Kept as a member because render() needs this layout again when it swaps the banner for one
    // of another kind.
    m_column = WidgetStyle::columnLayout(content, 18, {20, 20, 20, 80});
    m_column->addWidget(new ToolScreenHero(QStringLiteral("system-tweaks.title"),
                                           QStringLiteral("system-tweaks.subtitle"),
                                           QStringLiteral("slider.horizontal.3"), ToolCategory::Organization,
                                           std::nullopt, QStringLiteral("mac-system-tweaks"), content));
    m_column->addWidget(buildPills(content));
    // Starts out as a success card. render() hides it while the service has no feedback and puts a
    // new card in its place when the kind has to change.
    m_banner = new JunkFeedbackCard(JunkFeedbackCard::Kind::success, content);
    m_banner->setObjectName(QStringLiteral("system-tweaks-banner"));
    connect(m_banner, &JunkFeedbackCard::closeRequested, m_service, &SystemTweaksService::clearFeedback);
    m_column->addWidget(m_banner);
    m_column->addWidget(buildTabs(content));
    // The stack has to exist before the section builders run, because sectionPage() uses it as the
    // parent of the page it creates.
    m_sections = new QStackedWidget(content);
    m_sections->setObjectName(QStringLiteral("system-tweaks-sections"));
    // The order of these pages is tied to the tabs: a tab's id is used directly as the page index
    // in render(). Moving a page here means moving its entry in buildTabs() as well.
    m_sections->addWidget(buildMenuBarSection());
    m_sections->addWidget(buildCaffeineSection());
    m_sections->addWidget(buildFinderSection());
    m_sections->addWidget(buildScreenshotSection());
    m_sections->addWidget(buildRescueSection());
    m_column->addWidget(m_sections);
    // Takes up the spare height, so that short content stays at the top instead of being spread
    // over the page.
    m_column->addStretch(1);
}

// Lays out the four status pills with empty values. The dots and value labels go into two parallel
// lists, and render() writes to them by position, so an entry added or moved here needs the same
// change in the list there.
QWidget* SystemTweaksView::buildPills(QWidget* parent)
{
    auto* row = WidgetStyle::namedWidget(QStringLiteral("system-tweaks-pills"), parent);
    auto* layout = WidgetStyle::rowLayout(row, 12);
    const QList<std::pair<QString, QString>> pills = {
        {QStringLiteral("system-tweaks.pill-caffeine"), QStringLiteral("cup.and.saucer.fill")},
        {QStringLiteral("system-tweaks.pill-menubar"), QStringLiteral("menubar.rectangle")},
        {QStringLiteral("system-tweaks.pill-hidden-files"), QStringLiteral("eye.fill")},
        {QStringLiteral("system-tweaks.pill-screenshot-shadow"), QStringLiteral("camera.viewfinder")},
    };
    int index = 0;
    for (const auto& [titleKey, symbol] : pills) {
        QWidget* pill = tweaksCard(QStringLiteral("system-tweaks-pill-%1").arg(index++), 10, QColor(Qt::white), row);
        auto* pillRow = WidgetStyle::rowLayout(pill, 8, {10, 8, 10, 8});
        auto* dot = new QLabel(pill);
        // Eight units square, to match the 4px corner radius that render() sets: half the side,
        // which turns the square into a circle.
        dot->setFixedSize(8, 8);
        pillRow->addWidget(dot);
        pillRow->addWidget(WidgetStyle::symbolLabel(symbol, 12, AppTheme::mutedInk(), pill));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(tweaksText(AppLocalization::string(titleKey), 10, QFont::Normal, AppTheme::mutedInk(), pill));
        QLabel* value = tweaksText({}, 12, QFont::DemiBold, AppTheme::ink(), pill);
        value->setObjectName(QStringLiteral("system-tweaks-pill-value"));
        texts->addWidget(value);
        // The texts take the spare width, so the dot and the symbol keep to the left edge however
        // wide the pill grows.
        pillRow->addLayout(texts, 1);
        m_pillDots << dot;
        m_pillValues << value;
        layout->addWidget(pill, 1);
    }
    return row;
}

// Builds the row of section tabs, with a stretch on both sides to keep it centred.
QWidget* SystemTweaksView::buildTabs(QWidget* parent)
{
    auto* row = WidgetStyle::namedWidget(QStringLiteral("system-tweaks-tabs"), parent);
    auto* layout = WidgetStyle::rowLayout(row, 8);
    layout->addStretch(1);
    m_tabs = new QButtonGroup(row);
    // Exclusive, so checking the selected tab in render() also unchecks the previous one; render()
    // itself touches a single button.
    m_tabs->setExclusive(true);
    const QList<std::pair<QString, QString>> tabs = {
        {QStringLiteral("system-tweaks.tab-menubar"), QStringLiteral("menubar.rectangle")},
        {QStringLiteral("system-tweaks.tab-caffeine"), QStringLiteral("cup.and.saucer.fill")},
        {QStringLiteral("system-tweaks.tab-finder"), QStringLiteral("folder.fill")},
        {QStringLiteral("system-tweaks.tab-screenshot"), QStringLiteral("camera.viewfinder")},
        {QStringLiteral("system-tweaks.tab-rescue"), QStringLiteral("cross.case.fill")},
    };
    for (int i = 0; i < tabs.size(); ++i) {
        const QString title = AppLocalization::string(tabs[i].first);
        QPushButton* tab = tweaksSegment(title, QStringLiteral("system-tweaks-tab-%1").arg(i), row);
        tab->setIcon(WidgetStyle::symbolWithGap(tabs[i].second, 11, 5, AppTheme::ink(), devicePixelRatioF()));
        // The id is the position in the list above, and it serves as m_selectedTab and as the
        // index into m_sections. With the third tab, id 2 opens the page that buildFinderSection()
        // made.
        m_tabs->addButton(tab, i);
        layout->addWidget(tab);
    }
    layout->addStretch(1);
    ChoiceGroup::present(m_tabs, AppLocalization::string(QStringLiteral("system-tweaks.sections")));
    // idClicked comes from a user's click and not from setChecked(). That is what lets
    // setSelectedTab() call render(), which checks the tab, without starting over again.
    connect(m_tabs, &QButtonGroup::idClicked, this, &SystemTweaksView::setSelectedTab);
    return row;
}

// Creates a section page with its heading and returns it, passing its layout back through column
// so the caller can add cards below. column is written unconditionally and must not be null. The
// caller does not add the page to the stack; build() does that with the returned widget.
QWidget* SystemTweaksView::sectionPage(const QString& titleKey, const QString& subtitleKey, QVBoxLayout** column)
{
    auto* page = new QWidget(m_sections);
    auto* layout = WidgetStyle::columnLayout(page, 14);
    auto* header = new QVBoxLayout;
    header->setSpacing(2);
    QLabel* title = tweaksText(AppLocalization::string(titleKey), 15, QFont::Bold, AppTheme::ink(), page);
    title->setWordWrap(false);
    header->addWidget(title);
    header->addWidget(tweaksText(AppLocalization::string(subtitleKey), 12, QFont::Normal, AppTheme::mutedInk(), page));
    layout->addLayout(header);
    *column = layout;
    return page;
}

// Makes the orange line that says why a control cannot be used. Callers keep the pointer when
// availability decides whether the note shows; notes on controls that are permanently off are
// added and left visible.
QLabel* SystemTweaksView::noteLabel(const QString& key, QWidget* parent)
{
    QLabel* note = tweaksText(AppLocalization::string(key), 11, QFont::Normal, AppTheme::systemOrange(), parent);
    note->setObjectName(QStringLiteral("system-tweaks-note"));
    return note;
}

// Adds one line with icon, texts and switch to the layout, and returns the parts that
// renderSwitch() updates later. The widgets belong to parent, so a caller may drop the returned
// row. With a null action the switch is left unconnected, and the caller is expected to disable
// it, as the extensions and shadow rows do.
SystemTweaksView::SwitchRow SystemTweaksView::tweakRow(QWidget* parent, QVBoxLayout* layout, const QString& titleKey,
                                                       const QString& subtitleKey, const QString& symbol,
                                                       const QString& name, void (SystemTweaksService::*action)())
{
    SwitchRow row;
    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    // The name is kept because a pixmap cannot be recoloured in place: renderSwitch() draws the
    // symbol again from it in the accent or the muted colour.
    row.symbol = symbol;
    row.icon = WidgetStyle::symbolLabel(symbol, 15, AppTheme::mutedInk(), parent);
    // Symbols differ in width, so a fixed icon column keeps the titles of successive rows aligned.
    row.icon->setFixedWidth(24);
    row.icon->setAlignment(Qt::AlignCenter);
    line->addWidget(row.icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    const QString title = AppLocalization::string(titleKey);
    texts->addWidget(tweaksText(title, 13, QFont::DemiBold, AppTheme::ink(), parent));
    texts->addWidget(tweaksText(AppLocalization::string(subtitleKey), 11, QFont::Normal, AppTheme::mutedInk(), parent));
    line->addLayout(texts, 1);
    row.toggle = new QCheckBox(parent);
    row.toggle->setObjectName(name);
    // The check box has no text of its own, the title being a separate label, so a screen reader
    // needs the name set here.
    row.toggle->setAccessibleName(title);
    line->addWidget(row.toggle);
    layout->addLayout(line);
    if (action) {
        // The switch shows only what the service reports: a flip asks, the answer moves it.
        QCheckBox* toggle = row.toggle;
        // By the time clicked arrives the box has already flipped, so the handler flips it back
        // before asking the service. A switch that is off goes on, off again, and on for good once
        // render() reads the new state; if the change fails it simply stays off. The setChecked()
        // call raises no clicked signal, so the handler does not call itself.
        connect(toggle, &QCheckBox::clicked, this, [service = m_service, toggle, action](bool) {
            toggle->setChecked(!toggle->isChecked());
            (service->*action)();
        });
    }
    return row;
}

// Holds two cards: one for the compact menu bar, which stays disabled, and one with a link to the
// desktop's settings application.
QWidget* SystemTweaksView::buildMenuBarSection()
{
    QVBoxLayout* column = nullptr;
    QWidget* page = sectionPage(QStringLiteral("system-tweaks.menubar-title"),
                                QStringLiteral("system-tweaks.menubar-subtitle"), &column);

    QWidget* compact = tweaksCard(QStringLiteral("system-tweaks-compact-card"), 12, QColor(Qt::white), page);
    auto* compactColumn = WidgetStyle::columnLayout(compact, 8, {16, 16, 16, 16});
    auto* compactRow = new QHBoxLayout;
    auto* compactTexts = new QVBoxLayout;
    compactTexts->setSpacing(4);
    compactTexts->addWidget(
        tweaksText(tweaksKey("system-tweaks.menubar-compact-card-title"), 14, QFont::Bold, AppTheme::ink(), compact));
    compactTexts->addWidget(
        tweaksText(tweaksKey("system-tweaks.menubar-compact-desc"), 12, QFont::Normal, AppTheme::mutedInk(), compact));
    compactRow->addLayout(compactTexts, 1);
    QPushButton* compactButton =
        tweaksButton(tweaksKey("system-tweaks.menubar-action-compact"), QStringLiteral("system-tweaks-compact-button"),
                     Qt::white, tweaksAccent, compact);
    // This desktop's top bar has no spacing setting to change.
    compactButton->setEnabled(false);
    compactRow->addWidget(compactButton, 0, Qt::AlignTop);
    compactColumn->addLayout(compactRow);
    // This note needs no member, because the button above is disabled for good and the explanation
    // is therefore permanent.
    compactColumn->addWidget(noteLabel(QStringLiteral("system-tweaks.unavailable-menubar"), compact));
    column->addWidget(compact);

    QWidget* settings = tweaksCard(QStringLiteral("system-tweaks-settings-card"), 12, QColor(Qt::white), page);
    auto* settingsColumn = WidgetStyle::columnLayout(settings, 10, {16, 16, 16, 16});
    auto* settingsRow = new QHBoxLayout;
    settingsRow->addWidget(WidgetStyle::symbolLabel(QStringLiteral("switch.2"), 16, AppTheme::systemBlue(), settings));
    settingsRow->addWidget(
        tweaksText(tweaksKey("system-tweaks.control-center-title"), 13, QFont::Bold, AppTheme::ink(), settings), 1);
    // Built in both cases; render() shows the link once a settings entry has been found and
    // otherwise keeps it hidden.
    m_settingsLink = new QPushButton(ButtonText::escaped(tweaksKey("system-tweaks.control-center-action")), settings);
    m_settingsLink->setObjectName(QStringLiteral("system-tweaks-settings-link"));
    m_settingsLink->setAccessibleName(tweaksKey("system-tweaks.control-center-action"));
    m_settingsLink->setFlat(true);
    m_settingsLink->setCursor(Qt::PointingHandCursor);
    // Qt puts a button's icon before its text in reading order, so a right-to-left direction moves
    // the arrow to the right of the label.
    m_settingsLink->setLayoutDirection(Qt::RightToLeft);
    m_settingsLink->setIcon(WidgetStyle::symbolWithGap(QStringLiteral("arrow.up.right.square"), 12, 4,
                                                       AppTheme::systemBlue(), devicePixelRatioF()));
    m_settingsLink->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-weight: 500; }")
                                      .arg(WidgetStyle::rgba(AppTheme::systemBlue())));
    connect(m_settingsLink, &QPushButton::clicked, m_service, &SystemTweaksService::openControlCenterSettings);
    settingsRow->addWidget(m_settingsLink);
    settingsColumn->addLayout(settingsRow);
    settingsColumn->addWidget(
        tweaksText(tweaksKey("system-tweaks.control-center-desc"), 12, QFont::Normal, AppTheme::mutedInk(), settings));
    m_settingsMissing = noteLabel(QStringLiteral("system-tweaks.unavailable-settings-app"), settings);
    settingsColumn->addWidget(m_settingsMissing);
    column->addWidget(settings);
    return page;
}

// Builds the status card and the duration tiles. The title, the line below it and the stop button
// depend on the running state, so they are filled in or shown by render().
QWidget* SystemTweaksView::buildCaffeineSection()
{
    QVBoxLayout* column = nullptr;
    QWidget* page = sectionPage(QStringLiteral("system-tweaks.caffeine-title"),
                                QStringLiteral("system-tweaks.caffeine-subtitle"), &column);
    QWidget* status = tweaksCard(QStringLiteral("system-tweaks-caffeine-card"), 12, QColor(Qt::white), page);
    auto* statusRow = WidgetStyle::rowLayout(status, 20, {16, 16, 16, 16});
    m_ring = new TweakKeepAwakeRing(status);
    statusRow->addWidget(m_ring);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_caffeineTitle = tweaksText({}, 16, QFont::Bold, AppTheme::ink(), status);
    m_caffeineTitle->setObjectName(QStringLiteral("system-tweaks-caffeine-title"));
    m_caffeineLine = tweaksText({}, 12, QFont::Normal, AppTheme::mutedInk(), status);
    m_caffeineLine->setObjectName(QStringLiteral("system-tweaks-caffeine-line"));
    texts->addWidget(m_caffeineTitle);
    texts->addWidget(m_caffeineLine);
    statusRow->addLayout(texts, 1);
    m_caffeineStop =
        tweaksButton(tweaksKey("system-tweaks.caffeine-stop"), QStringLiteral("system-tweaks-caffeine-stop"), Qt::white,
                     AppTheme::systemRed(), status);
    // The button is visible only while keep-awake is active, so stopping is not offered when there
    // is nothing to stop.
    connect(m_caffeineStop, &QPushButton::clicked, m_service, &SystemTweaksService::stopCaffeine);
    statusRow->addWidget(m_caffeineStop);
    column->addWidget(status);

    QLabel* durationTitle =
        tweaksText(tweaksKey("system-tweaks.caffeine-duration-title"), 12, QFont::DemiBold, AppTheme::mutedInk(), page);
    durationTitle->setWordWrap(false);
    column->addWidget(durationTitle);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    // The tiles are appended in the order of CaffeineDurations::all(), and render() walks the same
    // list again to pair tile i with duration i. Sorting or filtering here would light the wrong
    // tile.
    for (const CaffeineDuration duration : CaffeineDurations::all()) {
        const QString title = AppLocalization::string(CaffeineDurations::titleKey(duration));
        auto* tile = new QPushButton(ButtonText::escaped(title), page);
        // The enum value is the length in seconds, so the quarter-hour tile is named
        // system-tweaks-duration-900 and the open-ended one system-tweaks-duration-0.
        tile->setObjectName(QStringLiteral("system-tweaks-duration-%1").arg(int(duration)));
        tile->setAccessibleName(title);
        // The tiles are not in a button group. A click flips the tile by itself, and the next
        // render() sets the check on all of them from the service's state, so one tile at most
        // stays lit.
        tile->setCheckable(true);
        tile->setMinimumHeight(52);
        tile->setIcon(WidgetStyle::symbolWithGap(QStringLiteral("timer"), 14, 4, AppTheme::ink(), devicePixelRatioF()));
        tile->setStyleSheet(
            QStringLiteral("QPushButton { border: none; border-radius: 8px; background: white; font-weight: 600; }"
                           "QPushButton:checked { background: %1; color: white; }")
                .arg(WidgetStyle::rgba(AppTheme::systemOrange())));
        // Choosing a duration starts (or restarts) keep-awake.
        connect(tile, &QPushButton::clicked, this, [this, duration] { m_service->startCaffeine(duration); });
        // Equal stretch factors share the width evenly, whatever the length of the titles.
        tiles->addWidget(tile, 1);
        m_durationTiles << tile;
    }
    column->addLayout(tiles);
    auto* tip = new QHBoxLayout;
    tip->setSpacing(8);
    tip->addWidget(WidgetStyle::symbolLabel(QStringLiteral("battery.75percent"), 13, AppTheme::mutedInk(), page), 0,
                   Qt::AlignTop);
    tip->addWidget(tweaksText(tweaksKey("system-tweaks.caffeine-tip"), 11, QFont::Normal, AppTheme::mutedInk(), page),
                   1, Qt::AlignTop);
    column->addLayout(tip);
    return page;
}

// Builds the file-manager rows. Three of them are stored as members and follow the service; the
// extensions row is a fixed, disabled one.
QWidget* SystemTweaksView::buildFinderSection()
{
    QVBoxLayout* column = nullptr;
    QWidget* page = sectionPage(QStringLiteral("system-tweaks.finder-title"),
                                QStringLiteral("system-tweaks.finder-subtitle"), &column);
    QWidget* card = tweaksCard(QStringLiteral("system-tweaks-finder-card"), 12, QColor(Qt::white), page);
    auto* rows = WidgetStyle::columnLayout(card, 10, {16, 16, 16, 16});
    m_hiddenRow = tweakRow(card, rows, QStringLiteral("system-tweaks.finder-hidden-title"),
                           QStringLiteral("system-tweaks.finder-hidden-sub"), QStringLiteral("eye.fill"),
                           QStringLiteral("system-tweaks-hidden-switch"), &SystemTweaksService::toggleHiddenFiles);
    rows->addWidget(tweaksDivider(card));
    // A local is enough, since render() never touches this row: no action is connected, and the
    // switch stays off and disabled.
    SwitchRow extensions = tweakRow(
        card, rows, QStringLiteral("system-tweaks.finder-ext-title"), QStringLiteral("system-tweaks.finder-ext-sub"),
        QStringLiteral("doc.plaintext.fill"), QStringLiteral("system-tweaks-extensions-switch"), nullptr);
    extensions.toggle->setEnabled(false);
    rows->addWidget(noteLabel(QStringLiteral("system-tweaks.unavailable-extensions"), card));
    rows->addWidget(tweaksDivider(card));
    m_pathRow = tweakRow(card, rows, QStringLiteral("system-tweaks.finder-path-title"),
                         QStringLiteral("system-tweaks.finder-path-sub"), QStringLiteral("folder.badge.gearshape"),
                         QStringLiteral("system-tweaks-path-switch"), &SystemTweaksService::togglePathInTitle);
    rows->addWidget(tweaksDivider(card));
    m_foldersRow = tweakRow(card, rows, QStringLiteral("system-tweaks.finder-folders-top-title"),
                            QStringLiteral("system-tweaks.finder-folders-top-sub"),
                            QStringLiteral("arrow.up.and.down.text.horizontal"),
                            QStringLiteral("system-tweaks-folders-switch"), &SystemTweaksService::toggleFoldersOnTop);
    column->addWidget(card);
    // One note serves the whole card. render() shows it when the file-chooser settings or the path
    // setting are missing, so it can appear while some of the rows still work.
    m_fileManagerNote = noteLabel(QStringLiteral("system-tweaks.unavailable-schema"), page);
    column->addWidget(m_fileManagerNote);

    auto* actions = new QHBoxLayout;
    actions->addWidget(
        tweaksText(tweaksKey("system-tweaks.finder-restart-warning"), 11, QFont::Normal, AppTheme::mutedInk(), page),
        1);
    m_fileManagerReset =
        tweaksButton(tweaksKey("system-tweaks.reset-default"), QStringLiteral("system-tweaks-finder-reset"),
                     AppTheme::mutedInk(), QColor(118, 118, 128, 31), page);
    connect(m_fileManagerReset, &QPushButton::clicked, m_service, &SystemTweaksService::resetFileManagerDefaults);
    actions->addWidget(m_fileManagerReset);
    QPushButton* restart =
        tweaksButton(tweaksKey("system-tweaks.finder-restart-action"), QStringLiteral("system-tweaks-finder-restart"),
                     tweaksAccent, QColor(118, 118, 128, 31), page);
    // Settings apply live here: there is nothing to restart.
    restart->setEnabled(false);
    // The reason is given as a tooltip because this button has no note label beside it.
    restart->setToolTip(tweaksKey("system-tweaks.unavailable-finder-restart"));
    actions->addWidget(restart);
    column->addLayout(actions);
    return page;
}

// Builds the capture settings, the two pickers and the shortcuts card. The pickers store their
// segments in m_formatButtons and m_locationButtons, and the shortcut badges are left to render(),
// as they are known only after a probe.
QWidget* SystemTweaksView::buildScreenshotSection()
{
    QVBoxLayout* column = nullptr;
    QWidget* page = sectionPage(QStringLiteral("system-tweaks.screenshot-title"),
                                QStringLiteral("system-tweaks.screenshot-subtitle"), &column);
    QWidget* card = tweaksCard(QStringLiteral("system-tweaks-screenshot-card"), 12, QColor(Qt::white), page);
    auto* rows = WidgetStyle::columnLayout(card, 12, {16, 16, 16, 16});
    SwitchRow shadow = tweakRow(card, rows, QStringLiteral("system-tweaks.screenshot-shadow-title"),
                                QStringLiteral("system-tweaks.screenshot-shadow-sub"), QStringLiteral("shadow"),
                                QStringLiteral("system-tweaks-shadow-switch"), nullptr);
    shadow.toggle->setEnabled(false);
    rows->addWidget(noteLabel(QStringLiteral("system-tweaks.unavailable-shadow"), card));
    rows->addWidget(tweaksDivider(card));

    // Adds a titled line with one segment per option. choose is a pointer to the service method
    // that receives the tag, which lets the format and the location share this code. Capturing by
    // reference is fine for the helper, because it is called only while this function runs.
    const auto pickerRow = [&](const char* titleKey, const char* subKey,
                               const QList<std::pair<QString, QString>>& options, const QString& prefix,
                               QList<QPushButton*>& buttons, auto choose) {
        auto* line = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(tweaksText(tweaksKey(titleKey), 13, QFont::DemiBold, AppTheme::ink(), card));
        texts->addWidget(tweaksText(tweaksKey(subKey), 11, QFont::Normal, AppTheme::mutedInk(), card));
        line->addLayout(texts, 1);
        for (const auto& [tag, labelKey] : options) {
            QPushButton* segment = tweaksSegment(AppLocalization::string(labelKey), prefix + tag, card);
            // render() reads this property back and compares it with the stored setting, so the
            // tag has to be spelled exactly as the service reports it.
            segment->setProperty("tag", tag);
            // The click happens long after this function has returned, so the handler copies the
            // tag and the method pointer instead of referring to locals. As with the switches, the
            // segment's own flip is undone first; clicking the chosen segment again therefore
            // leaves it chosen and still passes its tag to the service.
            connect(segment, &QPushButton::clicked, this, [this, segment, tag, choose] {
                // The segment moves when the service has stored the choice.
                segment->setChecked(!segment->isChecked());
                (m_service->*choose)(tag);
            });
            line->addWidget(segment);
            buttons << segment;
        }
        rows->addLayout(line);
    };
    pickerRow("system-tweaks.screenshot-format-title", "system-tweaks.screenshot-format-sub",
              {{QStringLiteral("png"), QStringLiteral("system-tweaks.screenshot-format-png")},
               {QStringLiteral("jpg"), QStringLiteral("system-tweaks.screenshot-format-jpg")}},
              QStringLiteral("system-tweaks-format-"), m_formatButtons, &SystemTweaksService::setScreenshotFormat);
    rows->addWidget(tweaksDivider(card));
    // These tags are the ones ScreenshotTweaksState uses for its location. If the state holds a
    // value that matches none of them, no segment is checked.
    pickerRow("system-tweaks.screenshot-location-title", "system-tweaks.screenshot-location-sub",
              {{QStringLiteral("desktop"), QStringLiteral("system-tweaks.screenshot-loc-desktop")},
               {QStringLiteral("downloads"), QStringLiteral("system-tweaks.screenshot-loc-downloads")},
               {QStringLiteral("pictures"), QStringLiteral("system-tweaks.screenshot-loc-pictures")}},
              QStringLiteral("system-tweaks-location-"), m_locationButtons,
              &SystemTweaksService::setScreenshotLocation);
    column->addWidget(card);
    m_screenshotNote = noteLabel(QStringLiteral("system-tweaks.unavailable-screenshot"), page);
    column->addWidget(m_screenshotNote);
    column->addWidget(
        tweaksText(tweaksKey("system-tweaks.screenshot-desktop-note"), 11, QFont::Normal, AppTheme::mutedInk(), page));

    auto* resetRow = new QHBoxLayout;
    resetRow->addStretch(1);
    m_screenshotReset =
        tweaksButton(tweaksKey("system-tweaks.screenshot-reset-btn"), QStringLiteral("system-tweaks-screenshot-reset"),
                     AppTheme::mutedInk(), QColor(118, 118, 128, 31), page);
    connect(m_screenshotReset, &QPushButton::clicked, m_service, &SystemTweaksService::resetScreenshotDefaults);
    resetRow->addWidget(m_screenshotReset);
    column->addLayout(resetRow);

    m_shortcutsCard = tweaksCard(QStringLiteral("system-tweaks-shortcuts-card"), 10, QColor(Qt::white), page);
    auto* shortcuts = WidgetStyle::columnLayout(m_shortcutsCard, 8, {14, 14, 14, 14});
    shortcuts->addWidget(tweaksText(tweaksKey("system-tweaks.screenshot-shortcuts-title"), 12, QFont::Bold,
                                    AppTheme::ink(), m_shortcutsCard));
    // An empty container whose row layout render() clears and fills with badges on each pass. It
    // is separate from the card's column so that clearing it leaves the card's title alone.
    m_shortcutsRow = new QWidget(m_shortcutsCard);
    WidgetStyle::rowLayout(m_shortcutsRow, 12);
    shortcuts->addWidget(m_shortcutsRow);
    column->addWidget(m_shortcutsCard);
    return page;
}

// Builds the rescue cards from a table in a two-column grid, then connects the three buttons that
// have an action.
QWidget* SystemTweaksView::buildRescueSection()
{
    QVBoxLayout* column = nullptr;
    QWidget* page = sectionPage(QStringLiteral("system-tweaks.rescue-title"),
                                QStringLiteral("system-tweaks.rescue-subtitle"), &column);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    // button and note point at the variables that receive the new widgets, so one loop can fill
    // members and locals alike. note may be null for a card without an explanation, and noteKey is
    // read only when it is not; button is always written through and must be set.
    struct RescueCard {
        const char* prefix;
        QString symbol;
        QPushButton** button;
        QLabel** note;
        const char* noteKey;
    };
    // Locals, because the dock card does not depend on the service: its button is disabled below
    // and its note stays visible.
    QLabel* dockNote = nullptr;
    QPushButton* dockButton = nullptr;
    const QList<RescueCard> cards = {
        {"dns", QStringLiteral("network.badge.shield.half.filled"), &m_dnsButton, &m_dnsNote,
         "system-tweaks.unavailable-resolver"},
        {"audio", QStringLiteral("speaker.wave.3.fill"), &m_audioButton, nullptr, nullptr},
        {"dock", QStringLiteral("dock.rectangle"), &dockButton, &dockNote, "system-tweaks.unavailable-dock"},
        {"clipboard", QStringLiteral("scissors"), &m_clipboardButton, nullptr, nullptr},
    };
    for (int i = 0; i < cards.size(); ++i) {
        const RescueCard& rescue = cards[i];
        // The prefix yields the text keys of a card: dns gives system-tweaks.rescue-dns, to which
        // -title, -sub and -btn are added. A new card needs those three strings.
        const QString prefix = QStringLiteral("system-tweaks.rescue-%1").arg(QLatin1String(rescue.prefix));
        QWidget* card = tweaksCard(QStringLiteral("system-tweaks-rescue-%1").arg(QLatin1String(rescue.prefix)), 12,
                                   QColor(Qt::white), page);
        // A fixed height keeps the cards of a row level, whether or not a note is showing in one
        // of them.
        card->setFixedHeight(140);
        auto* layout = WidgetStyle::columnLayout(card, 6, {14, 14, 14, 14});
        auto* header = new QHBoxLayout;
        header->setSpacing(8);
        header->addWidget(WidgetStyle::symbolLabel(rescue.symbol, 15, tweaksAccent, card));
        header->addWidget(tweaksText(AppLocalization::string(prefix + QStringLiteral("-title")), 13, QFont::Bold,
                                     AppTheme::ink(), card),
                          1);
        layout->addLayout(header);
        layout->addWidget(tweaksText(AppLocalization::string(prefix + QStringLiteral("-sub")), 11, QFont::Normal,
                                     AppTheme::mutedInk(), card));
        if (rescue.note) {
            *rescue.note = noteLabel(QString::fromLatin1(rescue.noteKey), card);
            layout->addWidget(*rescue.note);
        }
        // Pushes the button to the bottom edge, so the buttons line up across cards with texts of
        // different length.
        layout->addStretch(1);
        *rescue.button =
            tweaksButton(AppLocalization::string(prefix + QStringLiteral("-btn")),
                         QStringLiteral("system-tweaks-rescue-%1-button").arg(QLatin1String(rescue.prefix)), Qt::white,
                         tweaksAccent, card);
        layout->addWidget(*rescue.button);
        // Fills the grid row by row: cards 0 and 1 go to the first row, and card 3 lands in row 1,
        // column 1.
        grid->addWidget(card, i / 2, i % 2);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // The desktop's dock is part of its shell, which this tool never restarts.
    dockButton->setEnabled(false);
    // These connections have to follow the loop, which is what gives the three button members
    // their values.
    connect(m_dnsButton, &QPushButton::clicked, m_service, &SystemTweaksService::flushDNSCache);
    connect(m_audioButton, &QPushButton::clicked, m_service, &SystemTweaksService::restartCoreAudio);
    connect(m_clipboardButton, &QPushButton::clicked, m_service, &SystemTweaksService::clearClipboard);
    column->addLayout(grid);
    return page;
}

// Shows a reported setting on its row. setChecked() does not emit clicked, the signal the rows
// listen to, so drawing the state never sends a toggle back to the service.
void SystemTweaksView::renderSwitch(const SwitchRow& row, bool on, bool available)
{
    row.toggle->setChecked(on);
    row.toggle->setEnabled(available);
    row.icon->setPixmap(tweaksSymbol(row.symbol, 15, on ? tweaksAccent : AppTheme::mutedInk(), devicePixelRatioF()));
}

// Copies the service's cached state into the widgets. It starts no probe and changes no setting,
// so it can run as often as needed. Until the first probe has landed, controls that depend on
// availability are disabled, while the notes about missing features stay hidden, because nothing
// is known to be missing yet.
void SystemTweaksView::render()
{
    const SystemTweaksService& s = *m_service;
    const TweakAvailability& available = s.availability();

    // Pills.
    const bool active = s.isCaffeineActive();
    // Says something only together with active: the service's selected duration starts out as
    // indefinite even though keep-awake is off. The uses below therefore test active first.
    const bool indefinite = s.caffeineSelectedDuration() == CaffeineDuration::indefinite;
    const QString caffeineValue = !active      ? tweaksKey("system-tweaks.pill-inactive")
                                  : indefinite ? tweaksKey("system-tweaks.caffeine-indefinite")
                                               : formattedSeconds(s.caffeineRemainingSeconds());
    // Entries are in the order of buildPills(): keep-awake, menu bar, hidden files, screenshot
    // shadow. The second and fourth are fixed, as no setting stands behind them. Hidden files also
    // reads as unavailable before the first probe, since its default of false would otherwise pass
    // for a setting that was read.
    const QList<std::pair<QString, QColor>> pills = {
        {caffeineValue, active ? AppTheme::systemOrange() : AppTheme::mutedInk()},
        {tweaksKey("system-tweaks.status-unavailable"), AppTheme::mutedInk()},
        {s.hasProbed() && available.fileChooser() ? tweaksKey(
             s.fileManagerState().showHiddenFiles ? "system-tweaks.status-shown" : "system-tweaks.status-hidden")
                                                  : tweaksKey("system-tweaks.status-unavailable"),
         s.fileManagerState().showHiddenFiles ? AppTheme::systemBlue() : AppTheme::mutedInk()},
        {tweaksKey("system-tweaks.status-unavailable"), AppTheme::mutedInk()},
    };
    for (int i = 0; i < pills.size(); ++i) {
        m_pillValues[i]->setText(pills[i].first);
        m_pillDots[i]->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 4px;").arg(WidgetStyle::rgba(pills[i].second)));
    }

    // Banner.
    const auto& feedback = s.actionFeedback();
    m_banner->setVisible(feedback.has_value());
    if (feedback) {
        const auto kind = feedback->failure ? JunkFeedbackCard::Kind::error : JunkFeedbackCard::Kind::success;
        if (m_banner->kind() != kind) {
            // An error card keeps its look, so a change of tone gets a fresh card.
            auto* card = new JunkFeedbackCard(kind, m_banner->parentWidget());
            // The new card takes over the name, so a lookup by object name finds whichever banner
            // is current.
            card->setObjectName(m_banner->objectName());
            connect(card, &JunkFeedbackCard::closeRequested, m_service, &SystemTweaksService::clearFeedback);
            m_column->replaceWidget(m_banner, card);
            // replaceWidget() takes the old card out of the layout but leaves it a child of the
            // page, where it would remain on screen without a position of its own. m_banner must
            // be pointed at the new card right after, since the lines below write to it.
            delete m_banner;
            m_banner = card;
        }
        m_banner->setMessage(feedback->text);
        // The setVisible() call further up may have gone to a card that has just been replaced, so
        // the current one is shown here.
        m_banner->setVisible(true);
    }

    // Tabs.
    if (QAbstractButton* tab = m_tabs->button(m_selectedTab))
        tab->setChecked(true);
    m_sections->setCurrentIndex(m_selectedTab);

    // Only the rescue buttons heed this. Switches and pickers stay usable while an action runs,
    // because the service queues their changes and applies them in turn.
    const bool busy = s.isExecutingAction();
    // Menu bar.
    m_settingsLink->setVisible(!available.settingsEntry.isEmpty());
    // Before the first probe an empty entry means not looked up yet, so neither the link nor this
    // note is shown; afterwards exactly one of them is.
    m_settingsMissing->setVisible(s.hasProbed() && available.settingsEntry.isEmpty());

    // Keep-awake.
    m_ring->setActive(active);
    m_caffeineTitle->setText(
        tweaksKey(active ? "system-tweaks.caffeine-active-status" : "system-tweaks.caffeine-inactive-status"));
    WidgetStyle::setTextColor(m_caffeineTitle, active ? AppTheme::systemOrange() : AppTheme::ink());
    if (!active) {
        m_caffeineLine->setText(tweaksKey("system-tweaks.caffeine-inactive-desc"));
        // The countdown branch leaves a larger monospace font on this same label, so the text
        // branches have to set the normal one again.
        m_caffeineLine->setFont(AppFont::font(12, QFont::Normal));
    } else if (indefinite) {
        m_caffeineLine->setText(tweaksKey("system-tweaks.caffeine-indefinite-desc"));
        m_caffeineLine->setFont(AppFont::font(12, QFont::Normal));
    } else {
        m_caffeineLine->setText(AppLocalization::format(QStringLiteral("system-tweaks.caffeine-remaining-prefix"),
                                                        {formattedSeconds(s.caffeineRemainingSeconds())}));
        // Digits of equal width keep the line from shifting sideways as the remaining time counts
        // down.
        QFont mono = AppFont::font(14, QFont::DemiBold);
        mono.setStyleHint(QFont::Monospace);
        mono.setFamily(QStringLiteral("monospace"));
        m_caffeineLine->setFont(mono);
    }
    // The ink colour is kept for a running countdown; the two explanatory texts stay muted.
    WidgetStyle::setTextColor(m_caffeineLine, active && !indefinite ? AppTheme::ink() : AppTheme::mutedInk());
    m_caffeineStop->setVisible(active);
    const QList<CaffeineDuration> durations = CaffeineDurations::all();
    // The test for active matters because the service holds a selected duration even when idle.
    // Without it the open-ended tile would look chosen on a fresh start, before keep-awake had
    // ever run.
    for (int i = 0; i < m_durationTiles.size(); ++i)
        m_durationTiles[i]->setChecked(active && s.caffeineSelectedDuration() == durations[i]);

    // File manager.
    const FileManagerTweaksState& finder = s.fileManagerState();
    // Hidden files and folders first both depend on the file-chooser settings, the path row on the
    // file manager's own, so one kind can be missing while the other works.
    renderSwitch(m_hiddenRow, finder.showHiddenFiles, available.fileChooser());
    renderSwitch(m_pathRow, finder.showPathInTitle, available.fileManagerPath);
    renderSwitch(m_foldersRow, finder.foldersOnTop, available.fileChooser());
    // Reset needs just one of the two kinds, while the note below appears as soon as one is
    // missing. With file-chooser settings but no path setting, the button is enabled and the note
    // shows as well.
    m_fileManagerReset->setEnabled(available.fileChooser() || available.fileManagerPath);
    m_fileManagerNote->setVisible(s.hasProbed() && (!available.fileChooser() || !available.fileManagerPath));

    // Screenshots.
    const ScreenshotTweaksState& shot = s.screenshotState();
    // Availability is part of the check because the state defaults to png and desktop. Without it
    // those segments would look chosen on a machine where no setting had been read.
    for (QPushButton* button : m_formatButtons) {
        button->setChecked(available.screenshot && button->property("tag").toString() == shot.format);
        button->setEnabled(available.screenshot);
    }
    for (QPushButton* button : m_locationButtons) {
        button->setChecked(available.screenshot && button->property("tag").toString() == shot.location);
        button->setEnabled(available.screenshot);
    }
    m_screenshotReset->setEnabled(available.screenshot);
    m_screenshotNote->setVisible(s.hasProbed() && !available.screenshot);
    // The cast relies on buildScreenshotSection() having given this widget a row layout; another
    // kind of layout there would make it invalid.
    auto* badges = static_cast<QHBoxLayout*>(m_shortcutsRow->layout());
    // The badges are made anew on each pass. Without clearing the row first, every state change
    // would add another set next to the old one.
    WidgetStyle::clearLayout(badges);
    for (const TweakAvailability::Shortcut& shortcut : available.shortcuts) {
        // The badges share one object name on purpose: each carries its own style sheet, whose
        // selector matches that name.
        QWidget* badge =
            tweaksCard(QStringLiteral("system-tweaks-shortcut"), 6, QColor(118, 118, 128, 31), m_shortcutsRow);
        auto* badgeColumn = WidgetStyle::columnLayout(badge, 2, {8, 4, 8, 4});
        QFont mono = AppFont::font(11, QFont::Bold);
        mono.setStyleHint(QFont::Monospace);
        mono.setFamily(QStringLiteral("monospace"));
        badgeColumn->addWidget(WidgetStyle::textLabel(shortcut.combination, mono, AppTheme::ink(), badge), 0,
                               Qt::AlignHCenter);
        badgeColumn->addWidget(WidgetStyle::textLabel(AppLocalization::string(shortcut.meaningKey),
                                                      AppFont::font(10, QFont::Normal), AppTheme::mutedInk(), badge),
                               0, Qt::AlignHCenter);
        badges->addWidget(badge);
    }
    // Keeps the badges to the left. It is added after them on each pass, because the row has just
    // been emptied and refilled.
    badges->addStretch(1);
    // Hides the title along with the row, so an empty shortcuts card never shows.
    m_shortcutsCard->setVisible(!available.shortcuts.isEmpty());

    // Rescue: one longer action at a time.
    m_dnsButton->setEnabled(!busy && available.resolver);
    m_dnsNote->setVisible(s.hasProbed() && !available.resolver);
    // Audio and clipboard have no availability flag, so these two can be pressed before the first
    // probe has landed, and a failure is reported through the banner.
    m_audioButton->setEnabled(!busy);
    m_clipboardButton->setEnabled(!busy);
}
