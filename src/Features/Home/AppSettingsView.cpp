/*
 * Builds the settings page from small local helpers (card, title, text, link, divider, permission
 * row) and wires its controls to AppSettingsModel. The constructor settles who owns the model,
 * then build() stacks the cards in a scrolling column and lays the toast over it. What is stored
 * is read while the cards are built, and the choices go straight to the model's static setters.
 * Two things are drawn again during the page's life: the photo access row, after an answer to the
 * access question, and the toast, on the model's toastChanged.
 */
#include "Features/Home/AppSettingsView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Home/AppSettingsModel.h"
#include "Features/Home/HomeCardStyle.h"
#include "Features/Home/RecentToast.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/ToolSurfaceCard.h"
#include "Shared/Components/WidgetStyle.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QPointer>

#include <cmath>

namespace {

// Built on the first call and kept until the program ends, so the reference handed out stays
// valid. The two tints below work the same way.
const QColor& settingsGeneralTint()
{
    static const QColor tint = AppTheme::srgb(0.3, 0.46, 0.88);
    return tint;
}

// Shared by the permissions card and by the symbols permissionRow draws, so both change together.
const QColor& settingsPermissionsTint()
{
    static const QColor tint = AppTheme::srgb(0.18, 0.48, 0.96);
    return tint;
}

// Also colours the website link and the symbols for the program and the feedback mail, besides the
// card itself.
const QColor& settingsAboutTint()
{
    static const QColor tint = AppTheme::srgb(0.2, 0.57, 0.88);
    return tint;
}

// A card of the page: the shared surface with 18 points inside.
ToolSurfaceCard* settingsCard(const QString& name, const QColor& tint, int spacing, QWidget* parent)
{
    auto* card = new ToolSurfaceCard(tint, nullptr, parent);
    card->setObjectName(name);
    card->contentLayout()->setContentsMargins(18, 18, 18, 18);
    card->contentLayout()->setSpacing(spacing);
    return card;
}

// Takes a localization key and looks the text up itself, unlike settingsText, which expects text
// that is ready to show. The stretch at the end keeps symbol and title together at the left.
QWidget* settingsCardTitle(const QString& key, const QString& symbol, const QColor& color, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = WidgetStyle::rowLayout(row, 8);
    layout->addWidget(HomeCardStyle::symbolLabel(symbol, 17, color, row));
    layout->addWidget(WidgetStyle::textLabel(AppLocalization::string(key),
                                             AppFont::font(AppFont::kHeadline, QFont::DemiBold), color, row));
    layout->addStretch(1);
    return row;
}

// Wraps, so a long translation grows downwards instead of forcing the card wider. One-line texts
// that must keep their width, such as the current size title, use WidgetStyle::textLabel directly.
QLabel* settingsText(const QString& text, double size, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    QLabel* label = WidgetStyle::textLabel(text, AppFont::font(size, weight), color, parent);
    label->setWordWrap(true);
    return label;
}

// A link that hands its address to the desktop.
QLabel* settingsLink(const QString& name, const QString& text, const QUrl& url, const QColor& color, QWidget* parent)
{
    auto* link = new QLabel(parent);
    link->setObjectName(name);
    link->setTextFormat(Qt::RichText);
    // One arg() call fills all three places in a single pass. Chained calls would search the
    // inserted address again and take an encoded part such as %2F for the place marked %2. Address
    // and text are HTML-escaped, so a quote or an & in them cannot end the attribute or turn into
    // markup.
    link->setText(QStringLiteral("<a href=\"%1\" style=\"color: %2; text-decoration: none;\">%3</a>")
                      .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), color.name(), text.toHtmlEscaped()));
    link->setFont(AppFont::font(AppFont::kSubheadline, QFont::DemiBold));
    link->setOpenExternalLinks(true);
    // Makes the link reachable with the keyboard as well as the mouse, and its text selectable.
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    link->setCursor(Qt::PointingHandCursor);
    // The label's own text is markup, so the plain text is given to assistive tools separately.
    link->setAccessibleName(text);
    // Shows the whole address, which matters for the website link, whose text is the host alone.
    link->setToolTip(url.toString());
    return link;
}

QWidget* settingsDivider(QWidget* parent)
{
    return HomeCardStyle::hairline(0.08, parent);
}

// One row of what the program may read: a symbol, a title and what applies here.
QWidget* permissionRow(const QString& icon, const QString& title, QLabel* detail, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = WidgetStyle::rowLayout(row, 12);
    QLabel* symbol = HomeCardStyle::symbolLabel(icon, 17, settingsPermissionsTint(), row);
    auto* symbolBox = new QVBoxLayout;
    symbolBox->addWidget(symbol, 0, Qt::AlignHCenter | Qt::AlignTop);
    symbolBox->addStretch(1);
    auto* holder = new QWidget(row);
    // A fixed width for the symbol column makes the titles of all permission rows start at the
    // same place, however wide each symbol is.
    holder->setFixedWidth(28);
    holder->setLayout(symbolBox);
    symbolBox->setContentsMargins(0, 2, 0, 0);
    layout->addWidget(holder);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(settingsText(title, AppFont::kSubheadline, QFont::DemiBold, AppTheme::ink(), row));
    // The caller makes the label before the row exists, with the card as parent. From here it
    // belongs to the row and is hidden or deleted with it. The caller may keep its pointer to
    // change the text later, as buildPermissionsCard does.
    detail->setParent(row);
    texts->addWidget(detail);
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

// The new model has no parent, so the constructor below adopts it and it is deleted with the view.
AppSettingsView::AppSettingsView(QWidget* parent) : AppSettingsView(new AppSettingsModel, parent) {}

AppSettingsView::AppSettingsView(AppSettingsModel* model, QWidget* parent) : QWidget(parent), m_model(model)
{
    // A model without a parent becomes the view's child. One that already has a parent stays with
    // it, and that owner must keep it alive as long as the view uses it.
    if (!m_model->parent())
        m_model->setParent(this);
    build();
}

// Runs once, from the constructor, after m_model is set: the cards and the toast connect to it. A
// second call would create every card and connection again.
void AppSettingsView::build()
{
    setObjectName(QStringLiteral("app-settings"));
    QWidget* content = WidgetStyle::canvasScrollPage(this, QStringLiteral("settings-scroll"));
    // The larger 68 is the bottom margin. With the page scrolled to its end, the toast, which
    // stands 24 above the lower edge, clears the last card as long as it is no taller than 44.
    auto* column = WidgetStyle::columnLayout(content, 20, {20, 20, 20, 68});
    column->addWidget(new ToolScreenHero(QStringLiteral("settings.title"), QStringLiteral("settings.subtitle"),
                                         QStringLiteral("gearshape.fill"), ToolCategory::Conversion, std::nullopt,
                                         QStringLiteral("settings"), content));
    column->addWidget(buildGeneralCard());
    column->addWidget(buildPermissionsCard());
    column->addWidget(buildPrivacyCard());
    column->addWidget(buildAboutCard());
    // Takes up the spare height in a tall window, so the cards stay at the top instead of
    // spreading out.
    column->addStretch(1);

    // A child of the view, not of the scrolled content, so it keeps its place while the page
    // scrolls. No layout manages it; placeToast sets its geometry.
    m_toast = new RecentToast(this);
    m_toast->setObjectName(QStringLiteral("settings-toast"));
    m_toast->hide();
    // The signal carries no text; renderToast fetches the current message from the model.
    connect(m_model, &AppSettingsModel::toastChanged, this, &AppSettingsView::renderToast);
}

// Reads the stored language and size once. No handler here updates the current size title or the
// preview after a choice; they show the new value when the page is built again.
QWidget* AppSettingsView::buildGeneralCard()
{
    ToolSurfaceCard* card = settingsCard(QStringLiteral("settings-general"), settingsGeneralTint(), 14, this);
    QVBoxLayout* layout = card->contentLayout();
    layout->addWidget(settingsCardTitle(QStringLiteral("settings.general.title"), QStringLiteral("slider.horizontal.3"),
                                        settingsGeneralTint(), card));

    auto* language = new QVBoxLayout;
    language->setSpacing(8);
    const QString languageTitle = AppLocalization::string(QStringLiteral("settings.language.title"));
    language->addWidget(settingsText(languageTitle, AppFont::kSubheadline, QFont::DemiBold, AppTheme::ink(), card));
    language->addWidget(settingsText(AppLocalization::string(QStringLiteral("settings.language.detail")),
                                     AppFont::kFootnote, QFont::Normal, AppTheme::mutedInk(), card));
    m_language = new QComboBox(card);
    m_language->setObjectName(QStringLiteral("settings-language-picker"));
    m_language->setAccessibleName(languageTitle);
    // Items are added in the order of allCases(), so an item's index is also its position there.
    // Both the initial choice and the handler below rely on that: index 2 stands for
    // allCases().at(2). Adding an item outside this loop would shift them apart.
    for (AppLanguage option : AppLanguages::allCases())
        m_language->addItem(AppLanguages::displayName(option), AppLanguages::rawValue(option));
    const auto selected = AppSettingsModel::selectedLanguage();
    // A stored value that is none of the options chooses none; nothing is rewritten.
    m_language->setCurrentIndex(selected ? int(AppLanguages::allCases().indexOf(*selected)) : -1);
    // activated comes from the user's choice, not from setCurrentIndex, so building the page
    // stores nothing. It also comes when the current item is picked again, which stores the same
    // language once more.
    connect(m_language, &QComboBox::activated, this, [](int index) {
        // at() requires an index inside the list, so anything outside it is dropped first.
        if (index >= 0 && index < AppLanguages::allCases().size())
            AppSettingsModel::setLanguage(AppLanguages::allCases().at(index));
    });
    // The alignment keeps the picker at its own width; without it the box would stretch across the
    // card.
    language->addWidget(m_language, 0, Qt::AlignLeft);
    layout->addLayout(language);
    layout->addWidget(settingsDivider(card));

    auto* size = new QVBoxLayout;
    size->setSpacing(8);
    auto* sizeHeader = new QHBoxLayout;
    const QString sizeTitle = AppLocalization::string(QStringLiteral("settings.text-size.title"));
    sizeHeader->addWidget(settingsText(sizeTitle, AppFont::kSubheadline, QFont::DemiBold, AppTheme::ink(), card));
    sizeHeader->addStretch(1);
    // Blank when the stored size is unknown; in that case no segment below is checked either.
    QLabel* current = WidgetStyle::textLabel(AppSettingsModel::selectedTextSizeTitle(),
                                             AppFont::font(AppFont::kFootnote, QFont::Medium), AppTheme::teal(), card);
    current->setObjectName(QStringLiteral("settings-text-size-current"));
    sizeHeader->addWidget(current);
    size->addLayout(sizeHeader);
    size->addWidget(settingsText(AppLocalization::string(QStringLiteral("settings.text-size.detail")),
                                 AppFont::kFootnote, QFont::Normal, AppTheme::mutedInk(), card));
    auto* segments = WidgetStyle::namedWidget(QStringLiteral("settings-text-size-picker"), card);
    segments->setAccessibleName(sizeTitle);
    auto* segmentRow = WidgetStyle::rowLayout(segments, 2, {2, 2, 2, 2});
    segments->setAttribute(Qt::WA_StyledBackground);
    // The selector must match the object name given above, or the fill is lost. Naming the object
    // also keeps the fill off the buttons inside, which have a style sheet of their own.
    segments->setStyleSheet(QStringLiteral("#settings-text-size-picker { background: %1; border-radius: 8px; }")
                                .arg(WidgetStyle::rgba(AppTheme::ink(), 0.06)));
    m_sizes = new QButtonGroup(this);
    // Checking one segment unchecks the others. If none is checked at the start, that lasts until
    // the first click.
    m_sizes->setExclusive(true);
    const auto selectedSize = AppSettingsModel::selectedTextSize();
    for (AppInterfaceTextSize option : AppInterfaceTextSizes::allCases()) {
        const QString title = AppInterfaceTextSizes::title(option);
        // QPushButton reads an & in its text as the mark of a shortcut key, so the button gets the
        // escaped title, while the accessible name below takes the title as it is.
        auto* segment = new QPushButton(ButtonText::escaped(title), segments);
        segment->setObjectName(QStringLiteral("settings-text-size-") + AppInterfaceTextSizes::rawValue(option));
        segment->setAccessibleName(title);
        segment->setCheckable(true);
        // An empty optional equals no option, so an unknown stored size leaves every segment
        // unchecked.
        segment->setChecked(selectedSize == option);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setFont(AppFont::font(AppFont::kFootnote, QFont::Medium));
        segment->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 6px; padding: 5px 10px;"
                                              " background: transparent; color: %1; }"
                                              " QPushButton:checked { background: white; }")
                                   .arg(WidgetStyle::rgba(AppTheme::ink())));
        m_sizes->addButton(segment);
        segmentRow->addWidget(segment, 1);
        // clicked, unlike toggled, is not sent by setChecked, so restoring the choice above would
        // store nothing whatever the order of these lines. The option is captured by value because
        // the loop variable is gone when the click comes.
        connect(segment, &QPushButton::clicked, this, [option] { AppSettingsModel::setTextSize(option); });
    }
    size->addWidget(segments);
    auto* preview = WidgetStyle::namedWidget(QStringLiteral("settings-text-size-preview"), card);
    preview->setAttribute(Qt::WA_StyledBackground);
    preview->setStyleSheet(QStringLiteral("#settings-text-size-preview { background: %1; border-radius: 8px; }")
                               .arg(WidgetStyle::rgba(AppTheme::teal(), 0.06)));
    auto* previewRow = WidgetStyle::rowLayout(preview, 8, {10, 8, 10, 8});
    previewRow->addWidget(HomeCardStyle::symbolLabel(QStringLiteral("textformat.size"), 15, AppTheme::teal(), preview));
    // The 13 given here does not last, since setPixelSize replaces the size below. The four steps
    // round to whole pixels: 13 × 0.9 = 11.7 gives 12, 13 stays 13, 13 × 1.15 = 14.95 gives 15 and
    // 13 × 1.3 = 16.9 gives 17.
    QFont previewFont = AppFont::font(13);
    // The preview shows the chosen step at its own size, not scaled again by the window's.
    previewFont.setPixelSize(int(std::lround(AppSettingsModel::previewPointSize())));
    QLabel* previewText = WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("settings.text-size.preview")),
                                                 previewFont, AppTheme::ink(), preview);
    previewText->setObjectName(QStringLiteral("settings-text-size-preview-text"));
    previewRow->addWidget(previewText, 1);
    size->addWidget(preview);
    layout->addLayout(size);
    layout->addWidget(settingsDivider(card));

    auto* offline = new QHBoxLayout;
    offline->setSpacing(10);
    // Aligned to the top so the symbol stays beside the title when the detail wraps onto more
    // lines.
    offline->addWidget(HomeCardStyle::symbolLabel(QStringLiteral("bolt.shield.fill"), 17, AppTheme::teal(), card), 0,
                       Qt::AlignTop);
    auto* offlineTexts = new QVBoxLayout;
    offlineTexts->setSpacing(2);
    offlineTexts->addWidget(settingsText(AppLocalization::string(QStringLiteral("settings.offline.title")),
                                         AppFont::kSubheadline, QFont::DemiBold, AppTheme::ink(), card));
    offlineTexts->addWidget(settingsText(AppLocalization::string(QStringLiteral("settings.offline.detail")),
                                         AppFont::kFootnote, QFont::Normal, AppTheme::mutedInk(), card));
    offline->addLayout(offlineTexts, 1);
    layout->addLayout(offline);
    return card;
}

// Follows the order in which buildGeneralCard added the segments. The cast holds because that
// method puts nothing but QPushButtons in the group; another kind of button there would break it.
QList<QPushButton*> AppSettingsView::textSizeSegments() const
{
    QList<QPushButton*> segments;
    for (QAbstractButton* button : m_sizes->buttons())
        segments.append(static_cast<QPushButton*>(button));
    return segments;
}

// Creates the detail label and the allow button first and leaves the label empty;
// renderPhotoAccess fills in the text and decides whether the button shows.
QWidget* AppSettingsView::buildPermissionsCard()
{
    const QColor tint = settingsPermissionsTint();
    ToolSurfaceCard* card = settingsCard(QStringLiteral("settings-permissions"), tint, 14, this);
    QVBoxLayout* layout = card->contentLayout();
    layout->addWidget(settingsCardTitle(QStringLiteral("settings.permissions.title"),
                                        QStringLiteral("checkmark.shield.fill"), tint, card));
    // What applies on this system: the photo library is a folder the user confirms; other
    // files are read only when the user picks or drops them. There is no system-wide access
    // list to open, so no button pretends to open one.
    m_photoDetail = settingsText({}, AppFont::kFootnote, QFont::Normal, AppTheme::mutedInk(), card);
    m_photoDetail->setObjectName(QStringLiteral("settings-photo-library-detail"));
    // Lets the user select and copy the folder's path, which is part of this text.
    m_photoDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QWidget* photos =
        permissionRow(QStringLiteral("photo.on.rectangle.angled"),
                      AppLocalization::string(QStringLiteral("settings.permissions.photos")), m_photoDetail, card);
    m_photoChoose =
        HomeCardStyle::flatButton(QStringLiteral("settings-photo-library-allow"),
                                  AppLocalization::string(QStringLiteral("settings.permissions.photos.allow")),
                                  HomeCardStyle::buttonStyle(tint, WidgetStyle::rgba(tint, 0.10), 8, 5, 10), photos);
    m_photoChoose->setFont(AppFont::font(AppFont::kCaption, QFont::DemiBold));
    connect(m_photoChoose, &QPushButton::clicked, this, [this] {
        // The answer may arrive after this page has been deleted, for instance when the window was
        // rebuilt meanwhile. The QPointer is null by then and the answer is dropped. The status
        // passed in is ignored, because renderPhotoAccess asks the model for the current one.
        AppSettingsModel::requestPhotoLibraryAccess([self = QPointer<AppSettingsView>(this)](PhotoAuthorizationStatus) {
            if (self)
                self->renderPhotoAccess();
        });
    });
    // Relies on permissionRow giving its row a horizontal layout; change that and this cast must
    // change too. The texts in the row take the stretch, so the button ends up at the right edge,
    // level with the title.
    static_cast<QHBoxLayout*>(photos->layout())->addWidget(m_photoChoose, 0, Qt::AlignTop);
    layout->addWidget(photos);
    layout->addWidget(permissionRow(
        QStringLiteral("folder.fill"), AppLocalization::string(QStringLiteral("settings.permissions.files")),
        settingsText(AppLocalization::string(QStringLiteral("settings.permissions.files.detail")), AppFont::kFootnote,
                     QFont::Normal, AppTheme::mutedInk(), card),
        card));
    // Must come after both the label and the button exist, since it writes to each.
    renderPhotoAccess();
    return card;
}

// Runs while the card is built and again after each answer to the access question, so text and
// button always come from the same reading of the status.
void AppSettingsView::renderPhotoAccess()
{
    const PhotoAuthorizationStatus status = AppSettingsModel::photoLibraryStatus();
    m_photoDetail->setText(AppLocalization::format(
        QStringLiteral("settings.permissions.photos.detail.format"),
        {AppSettingsModel::photoLibraryFolder(), AppSettingsModel::photoLibraryStatusText(status)}));
    // The library asks only while no answer was given; afterwards the answer stands.
    m_photoChoose->setVisible(status == PhotoAuthorizationStatus::notDetermined);
}

QWidget* AppSettingsView::buildPrivacyCard()
{
    ToolSurfaceCard* card = settingsCard(QStringLiteral("settings-privacy"), AppTheme::teal(), 10, this);
    QVBoxLayout* layout = card->contentLayout();
    layout->addWidget(settingsCardTitle(QStringLiteral("settings.privacy.title"), QStringLiteral("lock.shield.fill"),
                                        AppTheme::teal(), card));
    layout->addWidget(settingsText(AppLocalization::string(QStringLiteral("settings.privacy.detail1")),
                                   AppFont::kSubheadline, QFont::Normal, AppTheme::mutedInk(), card));
    layout->addWidget(settingsText(AppLocalization::string(QStringLiteral("settings.privacy.detail2")),
                                   AppFont::kFootnote, QFont::Medium, AppTheme::ink(), card));
    // Made without a widget; addLayout below hands the row to the card's layout. Its top margin of
    // 4 adds to the card's spacing of 10, which puts the links 14 below the text.
    auto* links = WidgetStyle::rowLayout(nullptr, 18, {0, 4, 0, 0});
    links->addWidget(settingsLink(QStringLiteral("settings-privacy-link"),
                                  AppLocalization::string(QStringLiteral("settings.privacy.link")),
                                  AppSettingsModel::privacyURL(), AppTheme::teal(), card));
    links->addWidget(settingsLink(QStringLiteral("settings-terms-link"),
                                  AppLocalization::string(QStringLiteral("settings.terms.link")),
                                  AppSettingsModel::termsURL(), AppTheme::teal(), card));
    links->addStretch(1);
    layout->addLayout(links);
    return card;
}

QWidget* AppSettingsView::buildAboutCard()
{
    const QColor tint = settingsAboutTint();
    ToolSurfaceCard* card = settingsCard(QStringLiteral("settings-about"), tint, 14, this);
    QVBoxLayout* layout = card->contentLayout();
    auto* name = new QHBoxLayout;
    auto* nameTexts = new QVBoxLayout;
    nameTexts->setSpacing(4);
    nameTexts->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("Tolvane")),
                                                AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(),
                                                card));
    QLabel* version = WidgetStyle::textLabel(AppSettingsModel::versionString(), AppFont::font(AppFont::kFootnote),
                                             AppTheme::mutedInk(), card);
    version->setObjectName(QStringLiteral("settings-version"));
    nameTexts->addWidget(version);
    name->addLayout(nameTexts, 1);
    name->addWidget(HomeCardStyle::symbolLabel(QStringLiteral("shippingbox.fill"), 24, tint, card));
    layout->addLayout(name);
    layout->addWidget(settingsDivider(card));

    // There is no application store here, so no rating row offers to open one.
    auto* feedback = new QPushButton(card);
    feedback->setObjectName(QStringLiteral("settings-feedback"));
    const QString feedbackTitle = AppLocalization::string(QStringLiteral("settings.feedback.title"));
    // The button has no text of its own, only labels laid out inside it, so assistive tools need
    // the title from here.
    feedback->setAccessibleName(feedbackTitle);
    feedback->setCursor(Qt::PointingHandCursor);
    feedback->setFlat(true);
    feedback->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"));
    auto* feedbackRow = WidgetStyle::rowLayout(feedback, 10);
    feedbackRow->addWidget(HomeCardStyle::symbolLabel(QStringLiteral("envelope.fill"), 17, tint, feedback));
    auto* feedbackTexts = new QVBoxLayout;
    feedbackTexts->setSpacing(2);
    for (QLabel* label : {WidgetStyle::textLabel(feedbackTitle, AppFont::font(AppFont::kSubheadline, QFont::DemiBold),
                                                 AppTheme::ink(), feedback),
                          WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("settings.feedback.subtitle")),
                                                 AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), feedback)}) {
        // Presses on the text go to the button underneath, so the whole row acts as one control.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        feedbackTexts->addWidget(label);
    }
    feedbackRow->addLayout(feedbackTexts, 1);
    feedbackRow->addWidget(
        HomeCardStyle::symbolLabel(QStringLiteral("chevron.right"), 12, AppTheme::mutedInk(), feedback));
    // QPushButton works out its size from its own text and icon, both empty here, and not from a
    // layout inside it. Without this minimum the row could be squeezed and its labels cut off. It
    // has to follow the last addWidget, so that the hint covers the whole content.
    feedback->setMinimumHeight(feedbackRow->sizeHint().height());
    // The view does nothing itself on this click. The result comes back through the model's
    // toastChanged, which runs renderToast.
    connect(feedback, &QPushButton::clicked, m_model, &AppSettingsModel::sendFeedback);
    layout->addWidget(feedback);
    layout->addWidget(settingsDivider(card));

    auto* website = new QHBoxLayout;
    website->addWidget(HomeCardStyle::symbolLabel(QStringLiteral("globe"), 17, AppTheme::mutedInk(), card));
    website->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("settings.website.title")),
                                              AppFont::font(AppFont::kSubheadline), AppTheme::ink(), card));
    website->addStretch(1);
    // Shows the short host name but opens the full address.
    website->addWidget(settingsLink(QStringLiteral("settings-website-link"), AppSettingsModel::websiteHost(),
                                    AppSettingsModel::websiteURL(), tint, card));
    layout->addLayout(website);
    return card;
}

// With no message the toast is only hidden and keeps its old text. With one, the text is set
// before placing, because the size depends on it, and raise() puts the toast above the scrolling
// page, its sibling.
void AppSettingsView::renderToast()
{
    const auto message = m_model->toastMessage();
    m_toast->setVisible(message.has_value());
    if (message) {
        m_toast->setMessage(*message);
        placeToast();
        m_toast->raise();
    }
}

// Centres the toast and leaves 24 below it. In a view of 800 by 600, a toast of 200 by 40 goes to
// x = (800 - 200) / 2 = 300 and y = 600 - 40 - 24 = 536. One wider than the view gets a negative x
// and is cut equally on both sides.
void AppSettingsView::placeToast()
{
    m_toast->adjustSize();
    const QSize size = m_toast->sizeHint();
    m_toast->setGeometry((width() - size.width()) / 2, height() - size.height() - 24, size.width(), size.height());
}

// The toast is in no layout, so it has to be moved by hand when the view changes size.
void AppSettingsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // m_toast is null until build() has made it. A hidden toast needs no move, since renderToast
    // places it again whenever it shows a message.
    if (m_toast && m_toast->isVisible())
        placeToast();
}
