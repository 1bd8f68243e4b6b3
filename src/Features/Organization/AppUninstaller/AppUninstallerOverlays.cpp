/*
 * Builds the two layers that cover the uninstaller screen, one while a removal runs and one for
 * its result. Both start hidden, paint a dark veil over the parent's area and hold one centred
 * white card. The progress layer creates its labels once and then only swaps icon and texts, while
 * the result layer empties its column and fills it anew from the given presentation on each
 * present(). Neither touches an application itself: the result layer reports closing, revealing
 * and stronger removal through signals, and does not hide itself when it emits them.
 */
#include "Features/Organization/AppUninstaller/AppUninstallerOverlays.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/AppUninstaller/AppUninstallerCard.h"
#include "Shared/Components/JunkActivitySpinner.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/OverlayEscape.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {
// The stylesheet addresses the card by its object name, so the border and rounded corners stay on
// the card and are not inherited by the labels and buttons inside it. The same `name` must
// therefore reach both the widget and the selector.
QWidget* uninstallerOverlayCard(const QString& name, QWidget* parent)
{
    auto* card = WidgetStyle::namedWidget(name, parent);
    // Tells Qt to draw the background that the stylesheet sets on this otherwise plain widget.
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(QStringLiteral("#%1 { background: white; border-radius: 16px; border: 1px solid %2; }")
                            .arg(name, WidgetStyle::rgba(QColor(Qt::black), 0.12)));
    return card;
}

// Called from a paintEvent, since a QPainter on a widget works only there. Alpha 89 of 255 darkens
// what lies beneath by about 35 percent.
void uninstallerDim(QWidget* widget)
{
    QPainter painter(widget);
    painter.fillRect(widget->rect(), QColor(0, 0, 0, 89));
}

// Puts `card` in the middle of `overlay`, which covers the screen.
void centreCard(QWidget* overlay, QWidget* card)
{
    // The equal stretches above and below share the spare height, which keeps the card in the
    // middle whatever height its content needs.
    auto* outer = new QVBoxLayout(overlay);
    outer->addStretch(1);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}
} // namespace

// The card is created in the initialiser list, after the QWidget base exists, so `this` can
// already serve as its parent. Title and step start empty and get their texts from show().
AppUninstallProgressOverlay::AppUninstallProgressOverlay(QWidget* parent)
    : QWidget(parent), m_card(uninstallerOverlayCard(QStringLiteral("app-uninstall-progress-card"), this))
{
    setObjectName(QStringLiteral("app-uninstall-progress"));
    centreCard(this, m_card);
    m_card->setMinimumWidth(280);
    m_card->setMaximumWidth(360);
    auto* column = WidgetStyle::columnLayout(m_card, 16, {28, 28, 28, 28});
    // A fixed slot of 52 pixels with margins of 4 leaves 44 by 44 for the icon. It keeps its size
    // while the icon is swapped, so the rest of the card does not jump.
    auto* slot = new QWidget(m_card);
    slot->setFixedSize(52, 52);
    m_iconSlot = new QVBoxLayout(slot);
    m_iconSlot->setContentsMargins(4, 4, 4, 4);
    column->addWidget(slot, 0, Qt::AlignHCenter);
    column->addWidget(new JunkActivitySpinner(24, AppTheme::accent(ToolCategory::Organization), m_card), 0,
                      Qt::AlignHCenter);
    m_title = WidgetStyle::textLabel({}, AppFont::font(15, QFont::Bold), AppTheme::ink(), m_card);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_step = WidgetStyle::textLabel({}, AppFont::font(12), AppTheme::mutedInk(), m_card);
    m_step->setObjectName(QStringLiteral("app-uninstall-step"));
    m_step->setAlignment(Qt::AlignCenter);
    m_step->setWordWrap(true);
    column->addWidget(m_step);
    // A child that is not hidden explicitly would appear together with its parent, before any
    // removal has started.
    hide();
}

// Hides the QWidget function of the same name rather than overriding it, as that one is not
// virtual. A call through a QWidget pointer would show the layer with the old icon, texts and
// size.
void AppUninstallProgressOverlay::show(const InstalledAppItem& target, const QString& step)
{
    // Each call adds a new thumbnail, so the one from the last run has to leave the slot first.
    WidgetStyle::clearLayout(m_iconSlot);
    m_iconSlot->addWidget(
        new AppIconThumbnailView(target.iconPath, AppIconThumbnailView::firstCharacter(target.name), m_card));
    m_title->setText(AppLocalization::format(QStringLiteral("app-uninstaller.uninstalling-target"), {target.name}));
    setStep(step);
    // Takes the parent's area as it is at this moment, and raise() then lifts the layer above its
    // siblings so that the veil covers them.
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    raise();
    // The qualified name is needed: a plain show() would look for the two-argument version of this
    // class.
    QWidget::show();
}

// An empty step falls back to the general processing text, so stepText() returns that text and not
// the empty string that was passed in.
void AppUninstallProgressOverlay::setStep(const QString& step)
{
    m_step->setText(step.isEmpty() ? AppLocalization::string(QStringLiteral("app-uninstaller.processing")) : step);
}

QString AppUninstallProgressOverlay::stepText() const
{
    return m_step->text();
}

// Paints only the veil. The card is a child widget, which Qt paints after its parent and therefore
// on top.
void AppUninstallProgressOverlay::paintEvent(QPaintEvent*)
{
    uninstallerDim(this);
}

// Sets up just the frame. The content depends on the outcome, so present() creates it.
AppUninstallResultModal::AppUninstallResultModal(QWidget* parent)
    : QWidget(parent), m_card(uninstallerOverlayCard(QStringLiteral("app-uninstall-result-card"), this))
{
    setObjectName(QStringLiteral("app-uninstall-result"));
    centreCard(this, m_card);
    m_card->setFixedWidth(360);
    m_column = WidgetStyle::columnLayout(m_card, 10, {24, 24, 24, 24});
    // Escape sends the same signal as Done and a click on the veil, so the receiver has one way of
    // closing to handle.
    OverlayEscape::install(this, [this] { emit closeRequested(); });
    hide();
}

// Rebuilds the card from top to bottom in the order of the calls below, then shows it. Optional
// lines and buttons appear only when the presentation fills their field, so no empty labels take
// up space.
void AppUninstallResultModal::present(const AppUninstallerScreenModel::ResultPresentation& view)
{
    // Has to come first: everything below is appended, and a second result would otherwise land
    // under the first one.
    WidgetStyle::clearLayout(m_column);
    const QColor tone = view.success ? AppTheme::systemGreen() : AppTheme::systemOrange();
    QLabel* symbol = WidgetStyle::symbolLabel(view.success ? QStringLiteral("checkmark.circle.fill")
                                                           : QStringLiteral("exclamationmark.triangle.fill"),
                                              48, tone, m_card);
    symbol->setObjectName(view.success ? QStringLiteral("app-result-success") : QStringLiteral("app-result-partial"));
    m_column->addWidget(symbol, 0, Qt::AlignHCenter);
    // Adds one centred, wrapping line and returns its label, so that a caller can still change it,
    // as the list of failures does.
    auto addText = [this](const QString& text, const QFont& font, const QColor& color, const QString& name) {
        QLabel* label = WidgetStyle::textLabel(text, font, color, m_card);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        m_column->addWidget(label);
        return label;
    };
    addText(AppLocalization::string(view.titleKey), AppFont::font(17, QFont::Bold), AppTheme::ink(),
            QStringLiteral("app-result-title"));
    addText(view.firstLine, AppFont::font(13), AppTheme::mutedInk(), QStringLiteral("app-result-first-line"));
    QFont mono = AppFont::font(14, QFont::DemiBold);
    // The style hint steers Qt's choice of a substitute if no font of the family named next is
    // found.
    mono.setStyleHint(QFont::Monospace);
    mono.setFamily(QStringLiteral("monospace"));
    QLabel* freed =
        WidgetStyle::textLabel(view.freedLine, mono, view.success ? AppTheme::systemGreen() : AppTheme::ink(), m_card);
    freed->setObjectName(QStringLiteral("app-result-freed"));
    freed->setStyleSheet(QStringLiteral("padding: 4px 10px; border-radius: 12px; background: %1;")
                             .arg(WidgetStyle::rgba(AppTheme::systemGreen(), 0.10)));
    m_column->addWidget(freed, 0, Qt::AlignHCenter);
    if (!view.clearedLine.isEmpty())
        addText(view.clearedLine, AppFont::font(11), AppTheme::mutedInk(), QStringLiteral("app-result-cleared"));
    if (!view.failedLine.isEmpty())
        addText(view.failedLine, AppFont::font(11), AppTheme::systemOrange(), QStringLiteral("app-result-failed"));
    if (!view.errorLine.isEmpty())
        addText(view.errorLine, AppFont::font(11), AppTheme::systemRed(), QStringLiteral("app-result-error"));
    if (!view.failureLines.isEmpty()) {
        addText(AppLocalization::string(QStringLiteral("app-uninstaller.failures-header")),
                AppFont::font(11, QFont::DemiBold), AppTheme::ink(), QStringLiteral("app-result-failures-header"));
        QLabel* lines = addText(view.failureLines.join(QLatin1Char('\n')), AppFont::font(10), AppTheme::mutedInk(),
                                QStringLiteral("app-result-failures"));
        // Undoes the centring from addText, since a list of paths reads better from a common left
        // edge. Selectable text lets the user copy a path.
        lines->setAlignment(Qt::AlignLeft);
        lines->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    // Makes a link-like button and leaves the click to the caller. The accessible name takes the
    // text unescaped, while the visible text is escaped because Qt reads an ampersand in a
    // button's text as a shortcut mark.
    auto linkButton = [this](const QString& text, const QString& symbolName, const QString& name) {
        auto* button = new QPushButton(ButtonText::escaped(text), m_card);
        button->setObjectName(name);
        button->setAccessibleName(text);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setIcon(SymbolImage::icon(symbolName, AppTheme::systemBlue()));
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: none; font-size: 12px; font-weight: 500; }")
                .arg(WidgetStyle::rgba(AppTheme::systemBlue())));
        m_column->addWidget(button, 0, Qt::AlignHCenter);
        return button;
    };
    if (!view.revealPath.isEmpty()) {
        // The ending of the key picks the symbol: "app-uninstaller.locate-app" gets the folder
        // with the gear, "app-uninstaller.locate-residual" the plain folder. Renaming the first
        // key would silently change the icon.
        QPushButton* reveal =
            linkButton(AppLocalization::string(view.revealKey),
                       view.revealKey.endsWith(QLatin1String("locate-app")) ? QStringLiteral("folder.badge.gearshape")
                                                                            : QStringLiteral("folder"),
                       QStringLiteral("app-result-reveal"));
        // The click comes long after this call, when `view` may be gone, so the lambda keeps its
        // own copy of the path.
        const QString path = view.revealPath;
        connect(reveal, &QPushButton::clicked, this, [this, path] { emit revealRequested(path); });
    }
    // An offer of a stronger removal: a link that asks for `escalation`.
    auto escalationButton = [this, &linkButton](const QString& key, const QString& symbolName, const QString& name,
                                                AppUninstallEngine::Escalation escalation) {
        // `linkButton` may be captured by reference because this lambda runs only inside
        // present(). The click handler outlives the call and so holds `escalation` by value.
        QPushButton* button = linkButton(AppLocalization::string(key), symbolName, name);
        connect(button, &QPushButton::clicked, this, [this, escalation] { emit escalationRequested(escalation); });
    };
    // The two offers are independent, and one result can show both buttons.
    if (view.offersDelete)
        escalationButton(QStringLiteral("app-uninstaller.delete-permanently-action"), QStringLiteral("trash"),
                         QStringLiteral("app-result-delete"), AppUninstallEngine::Escalation::deletePermanently);
    if (view.offersAdministrator)
        escalationButton(QStringLiteral("app-uninstaller.administrator-action"), QStringLiteral("lock.shield.fill"),
                         QStringLiteral("app-result-administrator"), AppUninstallEngine::Escalation::administrator);
    auto* done = new QPushButton(
        ButtonText::escaped(AppLocalization::string(QStringLiteral("app-uninstaller.done-action"))), m_card);
    done->setObjectName(QStringLiteral("app-result-done"));
    done->setAccessibleName(AppLocalization::string(QStringLiteral("app-uninstaller.done-action")));
    done->setCursor(Qt::PointingHandCursor);
    done->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 8px; "
                                       "padding: 8px; font-weight: 600; font-size: 13px; }")
                            .arg(WidgetStyle::rgba(AppTheme::systemBlue())));
    connect(done, &QPushButton::clicked, this, &AppUninstallResultModal::closeRequested);
    m_column->addSpacing(8);
    m_column->addWidget(done);
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    raise();
    show();
}

void AppUninstallResultModal::paintEvent(QPaintEvent*)
{
    uninstallerDim(this);
}

// Presses on the card that its children leave unhandled travel up to here, hence the test against
// its rectangle. In a layer 1000 pixels wide the 360 pixel card spans x 320 to 679, so a press at
// x 300 closes, and one at x 400 level with the card does not.
void AppUninstallResultModal::mousePressEvent(QMouseEvent* event)
{
    if (!m_card->geometry().contains(event->position().toPoint()))
        emit closeRequested();
    // Accepting the press stops it from travelling on to the parent beneath the veil.
    event->accept();
}
