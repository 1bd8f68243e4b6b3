/*
 * Builds the card widget for one application from a snapshot of its record and a small set of
 * display flags. The card's constructor lays out a header that acts as one button (icon tile, name
 * line, size line, total, buttons) and, when the card is open, adds the leftover rows from
 * buildLeftovers below it. Clicks change no data here: they leave as signals carrying ids, and
 * since the card has no setters, a new state is shown by constructing another card. Decoded icons
 * are shared between cards through a static cache keyed by path.
 */
#include "Features/Organization/AppUninstaller/AppUninstallerCard.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/PngChunkGuard.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/WidgetStyle.h"
#include "Platform/Symbols/SymbolImage.h"

#include <QBoxLayout>
#include <QAbstractButton>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>
#include <QImageReader>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextBoundaryFinder>

namespace {
constexpr int uninstallerTileSide = 44;

// Icons are decoded once per path, at most 128 pixels on the longer side.
QImage uninstallerIcon(const QString& path)
{
    // The cache lives as long as the process and has no eviction, so an icon replaced on disk
    // under the same path keeps its earlier picture. There is no lock: callers must stay on the
    // GUI thread, which the widget constructor that calls this does anyway.
    static QHash<QString, QImage> cache;
    const auto found = cache.constFind(path);
    if (found != cache.constEnd())
        return *found;
    // The check runs before QImageReader opens the file. A path that fails it yields a null image
    // and is not stored, so the next card checks it again; a decode that fails further down is
    // stored as a null image and not retried.
    if (!PngChunkGuard::isSoundFile(path))
        return {};
    QImageReader reader(path);
    QSize size = reader.size();
    // The size comes from the image header, before any pixels are decoded. A 512x256 icon is
    // scaled to 128x64, and a 64x64 one keeps its size because nothing is enlarged. When the
    // reader cannot tell the size, 128x128 is requested instead.
    if (!size.isValid() || size.width() > 128 || size.height() > 128)
        size = size.isValid() ? size.scaled(128, 128, Qt::KeepAspectRatio) : QSize(128, 128);
    // This has to precede read(), which then delivers the picture already scaled down rather than
    // at full size.
    reader.setScaledSize(size);
    const QImage image = reader.read();
    cache.insert(path, image);
    return image;
}

// Used for sizes and file names. The family is set after AppFont has chosen its own, so it
// replaces that choice while size and weight stay; the style hint steers Qt's fallback if no such
// family is found.
QFont uninstallerMono(double size, QFont::Weight weight = QFont::Normal)
{
    QFont font = AppFont::font(size, weight);
    font.setStyleHint(QFont::Monospace);
    font.setFamily(QStringLiteral("monospace"));
    return font;
}

// The background is the text colour at 12 percent opacity, so one colour argument settles the
// whole look of the badge.
QLabel* uninstallerCapsule(const QString& text, const QColor& color, QWidget* parent)
{
    QLabel* label = WidgetStyle::textLabel(text, AppFont::font(10, QFont::Medium), color, parent);
    label->setStyleSheet(
        QStringLiteral("padding: 1px 6px; border-radius: 7px; background: %1;").arg(WidgetStyle::rgba(color, 0.12)));
    return label;
}
} // namespace

// A missing path, an empty path and an icon that could not be loaded all end the same way: m_image
// stays null, hasImage() is false, and paintEvent draws the fallback text.
AppIconThumbnailView::AppIconThumbnailView(const std::optional<QString>& iconPath, const QString& fallbackText,
                                           QWidget* parent)
    : QWidget(parent), m_fallback(fallbackText)
{
    setObjectName(QStringLiteral("app-icon-tile"));
    setFixedSize(uninstallerTileSide, uninstallerTileSide);
    if (iconPath && !iconPath->isEmpty())
        m_image = uninstallerIcon(*iconPath);
}

QString AppIconThumbnailView::firstCharacter(const QString& name)
{
    if (name.isEmpty())
        return {};
    // A QChar is only a UTF-16 unit, so name.left(1) could split a character. For "e" followed by
    // a combining accent the first grapheme boundary is at 2, and both units are kept.
    // toNextBoundary() returns -1 when it finds none, in which case the first unit is taken.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? name.left(end) : name.left(1);
}

void AppIconThumbnailView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 10, 10);
    // The clip applies to both branches below, giving icon and gradient the same rounded corners.
    painter.setClipPath(clip);
    if (!m_image.isNull()) {
        // Fits the icon inside the tile without distortion and centres it. A 128x64 image becomes
        // 44x22 in the 44x44 tile and is drawn at (0, 11); the strips above and below stay
        // unpainted, since the return skips the gradient.
        const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.drawImage(target, m_image);
        return;
    }
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, AppTheme::systemBlue());
    gradient.setColorAt(1, QColor(0xAF, 0x52, 0xDE));
    painter.fillPath(clip, gradient);
    painter.setPen(Qt::white);
    painter.setFont(AppFont::font(20, QFont::Bold));
    painter.drawText(rect(), Qt::AlignCenter, m_fallback);
}

namespace {
// A row that holds the card's header parts and acts as one button; the card paints the background.
class AppCardRow : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    // QAbstractButton leaves paintEvent pure virtual, so the class needs this override to be
    // instantiable at all. The empty body lets the card's background show through.
    void paintEvent(QPaintEvent*) override {}
};
} // namespace

// `app` and `display` are read only during construction; of the two, just the id is kept as a
// member. m_uninstall stays null for a system application and m_expand for one without leftovers,
// so callers of uninstallButton() and expandButton() must allow for null.
AppUninstallerCard::AppUninstallerCard(const InstalledAppItem& app, const Display& display, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("app-uninstaller-card"));
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the white card and its border would be missing. The id selector in the sheet keeps the rule
    // from spreading to the child widgets.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(
        QStringLiteral("#app-uninstaller-card { background: white; border-radius: 12px; border: 1px solid %1; }")
            .arg(WidgetStyle::rgba(QColor(Qt::black), 0.07)));
    auto* column = WidgetStyle::columnLayout(this, 0);

    m_appID = app.id;
    // The header is the app's row for the keyboard and screen readers: it reads as the app's
    // name, size and protection, and Space or Return opens its leftovers.
    auto* header = new AppCardRow(this);
    header->setObjectName(QStringLiteral("app-card-row"));
    QString rowName = app.name + QStringLiteral(", ") + ByteCountFormatter::fileString(app.totalSize());
    if (app.isSystemApp)
        rowName += QStringLiteral(", ") + AppLocalization::string(QStringLiteral("app-uninstaller.system-protected"));
    header->setAccessibleName(rowName);
    // Without leftovers there is nothing to open, so the header gets no description and no
    // connection, and clicking it has no effect.
    if (!app.residuals.isEmpty()) {
        const QString key = display.expanded ? QStringLiteral("app-uninstaller.collapse-details")
                                             : QStringLiteral("app-uninstaller.view-residuals");
        header->setAccessibleDescription(AppLocalization::string(key));
        // The lambda holds its own copy of the id, because `app` is a reference that may be gone
        // by the time of the click.
        const QString id = app.id;
        connect(header, &QAbstractButton::clicked, this, [this, id] { emit expandToggled(id); });
    }
    auto* row = WidgetStyle::rowLayout(header, 12, {14, 12, 14, 12});
    // The tile and the labels are children of the header. Plain labels ignore mouse presses, which
    // then pass up to the header, so a click on the name toggles the card; the push buttons take
    // their own clicks, so Uninstall does not toggle it as well.
    row->addWidget(new AppIconThumbnailView(app.iconPath, AppIconThumbnailView::firstCharacter(app.name), header));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    QLabel* name = WidgetStyle::textLabel(app.name, AppFont::font(14, QFont::Bold), AppTheme::ink(), header);
    name->setObjectName(QStringLiteral("app-card-name"));
    nameLine->addWidget(name);
    if (!app.version.isEmpty()) {
        QLabel* version =
            WidgetStyle::textLabel(QStringLiteral("v") + app.version, AppFont::font(10), AppTheme::mutedInk(), header);
        version->setObjectName(QStringLiteral("app-card-version"));
        nameLine->addWidget(version);
    }
    // A system application shows the protection badge, plus its package when one is known. The
    // other branch adds the package badge alone, and only for the packageLauncher source.
    if (app.isSystemApp) {
        QLabel* badge = uninstallerCapsule(AppLocalization::string(QStringLiteral("app-uninstaller.system-protected")),
                                           AppTheme::systemOrange(), header);
        badge->setObjectName(QStringLiteral("app-card-protected"));
        nameLine->addWidget(badge);
        if (!app.packageName.isEmpty()) {
            QLabel* package = uninstallerCapsule(
                AppLocalization::format(QStringLiteral("app-uninstaller.package-badge"), {app.packageName}),
                AppTheme::mutedInk(), header);
            package->setObjectName(QStringLiteral("app-card-package"));
            nameLine->addWidget(package);
        }
    } else if (app.source == AppSourceKind::packageLauncher && !app.packageName.isEmpty()) {
        // The user's launcher of a packaged program: the package stays, so does the program.
        QLabel* package = uninstallerCapsule(
            AppLocalization::format(QStringLiteral("app-uninstaller.package-badge"), {app.packageName}),
            AppTheme::mutedInk(), header);
        package->setObjectName(QStringLiteral("app-card-package"));
        nameLine->addWidget(package);
    }
    // The running state is shown only where uninstalling is offered; on a system application
    // display.running is ignored.
    if (!app.isSystemApp && display.running) {
        QLabel* badge = uninstallerCapsule(
            QStringLiteral("● ") + AppLocalization::string(QStringLiteral("app-uninstaller.status-running")),
            AppTheme::systemGreen(), header);
        badge->setObjectName(QStringLiteral("app-card-running"));
        nameLine->addWidget(badge);
    }
    // The stretch takes up the spare width, keeping the name and badges packed to the left.
    nameLine->addStretch(1);
    texts->addLayout(nameLine);

    auto* details = new QHBoxLayout;
    details->setSpacing(6);
    if (display.showFileName) {
        // Only the last path component is shown: "/a/b/tool.desktop" gives "tool.desktop".
        QLabel* file = WidgetStyle::textLabel(QFileInfo(app.appPath).fileName(), uninstallerMono(10),
                                              AppTheme::mutedInk(), header);
        file->setObjectName(QStringLiteral("app-card-file-name"));
        file->setStyleSheet(QStringLiteral("padding: 0 4px; border-radius: 4px; background: %1;")
                                .arg(WidgetStyle::rgba(AppTheme::ink(), 0.05)));
        details->addWidget(file);
        details->addWidget(
            WidgetStyle::textLabel(QStringLiteral("·"), AppFont::font(11), AppTheme::mutedInk(), header));
    }
    details->addWidget(
        WidgetStyle::textLabel(AppLocalization::format(QStringLiteral("app-uninstaller.main-program-size"),
                                                       {ByteCountFormatter::fileString(app.mainSize)}),
                               AppFont::font(11), AppTheme::mutedInk(), header));
    if (!app.residuals.isEmpty()) {
        details->addWidget(
            WidgetStyle::textLabel(QStringLiteral("·"), AppFont::font(11), AppTheme::mutedInk(), header));
        // The count is passed twice: first to select between the singular and the general wording,
        // then as the first value filled into the text, followed by the size of the leftovers.
        QLabel* leftovers =
            WidgetStyle::textLabel(AppLocalization::formatCount(
                                       app.residuals.size(), L10N_KEY("app-uninstaller.residuals-summary.one"),
                                       L10N_KEY("app-uninstaller.residuals-summary"),
                                       {int(app.residuals.size()), ByteCountFormatter::fileString(app.residualSize())}),
                                   AppFont::font(11), AppTheme::systemOrange(), header);
        leftovers->setObjectName(QStringLiteral("app-card-residual-summary"));
        details->addWidget(leftovers);
    }
    details->addStretch(1);
    texts->addLayout(details);
    row->addLayout(texts, 1);

    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    QLabel* total = WidgetStyle::textLabel(ByteCountFormatter::fileString(app.totalSize()),
                                           uninstallerMono(13, QFont::Bold), AppTheme::ink(), header);
    total->setObjectName(QStringLiteral("app-card-total"));
    right->addWidget(total, 0, Qt::AlignRight);
    if (!app.residuals.isEmpty()) {
        const QString key = display.expanded ? QStringLiteral("app-uninstaller.collapse-details")
                                             : QStringLiteral("app-uninstaller.view-residuals");
        m_expand = new QPushButton(ButtonText::escaped(AppLocalization::string(key)), header);
        m_expand->setObjectName(QStringLiteral("app-card-expand"));
        m_expand->setAccessibleName(AppLocalization::string(key) + QStringLiteral(": ") + app.name);
        m_expand->setFlat(true);
        m_expand->setCursor(Qt::PointingHandCursor);
        // Right-to-left direction on this one button puts the chevron after the text instead of
        // before it.
        m_expand->setLayoutDirection(Qt::RightToLeft);
        m_expand->setIcon(SymbolImage::icon(
            display.expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), AppTheme::systemBlue()));
        m_expand->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-size: 11px; padding: 0; }")
                                    .arg(WidgetStyle::rgba(AppTheme::systemBlue())));
        const QString id = app.id;
        connect(m_expand, &QPushButton::clicked, this, [this, id] { emit expandToggled(id); });
        right->addWidget(m_expand, 0, Qt::AlignRight);
    }
    row->addLayout(right);

    // Leaving the button out is how the card keeps a system application from being uninstalled:
    // uninstallRequested has no other source here.
    if (!app.isSystemApp) {
        m_uninstall = new QPushButton(
            ButtonText::escaped(AppLocalization::string(QStringLiteral("app-uninstaller.uninstall-action"))), header);
        m_uninstall->setObjectName(QStringLiteral("app-card-uninstall"));
        m_uninstall->setAccessibleName(AppLocalization::string(QStringLiteral("app-uninstaller.uninstall-action"))
                                       + QStringLiteral(": ") + app.name);
        m_uninstall->setCursor(Qt::PointingHandCursor);
        m_uninstall->setStyleSheet(
            QStringLiteral("QPushButton { color: white; border: none; border-radius: 8px; padding: 6px 12px; "
                           "font-weight: bold; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                           "stop:0 %1, stop:1 %2); }")
                .arg(WidgetStyle::rgba(AppTheme::systemRed()), WidgetStyle::rgba(AppTheme::systemOrange())));
        const QString id = app.id;
        connect(m_uninstall, &QPushButton::clicked, this, [this, id] { emit uninstallRequested(id); });
        row->addWidget(m_uninstall);
    }
    column->addWidget(header);

    // An open state without leftovers draws nothing extra, so neither a lone divider nor an empty
    // section can appear.
    if (display.expanded && !app.residuals.isEmpty()) {
        auto* divider = new QWidget(this);
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(WidgetStyle::rgba(QColor(Qt::black), 0.07)));
        column->addWidget(divider);
        column->addWidget(buildLeftovers(app, display.ticked));
    }
}

// Rows follow the order of app.residuals. The tick state comes solely from `ticked`, matched by
// residual id: ids in the set that belong to no leftover have no effect, and a leftover absent
// from it is drawn unticked, shared or not.
QWidget* AppUninstallerCard::buildLeftovers(const InstalledAppItem& app, const QSet<QString>& ticked)
{
    auto* section = WidgetStyle::namedWidget(QStringLiteral("app-card-residuals"), this);
    auto* column = WidgetStyle::columnLayout(section, 8, {14, 10, 14, 12});
    column->addWidget(
        WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("app-uninstaller.residuals-header")),
                               AppFont::font(11, QFont::DemiBold), AppTheme::mutedInk(), section));
    for (const AppResidualItem& residual : app.residuals) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        const bool on = ticked.contains(residual.id);
        auto* tick = new QPushButton(section);
        tick->setObjectName(QStringLiteral("app-residual-tick"));
        tick->setFlat(true);
        tick->setCheckable(true);
        // Set from the given state, and harmless to signals: the connection below listens to
        // clicked, which setChecked does not emit. The circle icon is likewise chosen once here,
        // so it follows `ticked` as it stood when the card was built.
        tick->setChecked(on);
        tick->setCursor(Qt::PointingHandCursor);
        tick->setAccessibleName(
            AppLocalization::format(QStringLiteral("app-uninstaller.tick-residual"), {residual.path}));
        tick->setIcon(SymbolImage::icon(on ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                                        on ? AppTheme::systemBlue() : AppTheme::mutedInk()));
        tick->setIconSize(QSize(18, 18));
        tick->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
        const QString appID = app.id;
        const QString residualID = residual.id;
        connect(tick, &QPushButton::clicked, this,
                [this, appID, residualID] { emit residualToggled(appID, residualID); });
        row->addWidget(tick);
        QLabel* symbol =
            WidgetStyle::symbolLabel(AppResidualTypes::systemImage(residual.type), 14, AppTheme::mutedInk(), section);
        // A fixed width lines up the text columns of all rows, whatever the width of each symbol.
        symbol->setFixedWidth(18);
        row->addWidget(symbol);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(WidgetStyle::textLabel(AppResidualTypes::localizedTitle(residual.type),
                                                AppFont::font(11, QFont::Medium), AppTheme::ink(), section));
        QLabel* path = WidgetStyle::textLabel({}, AppFont::font(10), AppTheme::mutedInk(), section);
        path->setObjectName(QStringLiteral("app-residual-path"));
        path->setToolTip(residual.path);
        // An explicit minimum replaces the label's own, which would be the full width of its text,
        // so a long path cannot force the card wide.
        path->setMinimumWidth(120);
        // Measured with the label's own font and cut in the middle beyond 460 pixels, so that both
        // the start of the path and the file name at its end remain readable. The tooltip carries
        // the whole path.
        path->setText(QFontMetrics(path->font()).elidedText(residual.path, Qt::ElideMiddle, 460));
        texts->addWidget(path);
        if (!residual.sharedWith.isEmpty()) {
            QLabel* shared =
                WidgetStyle::textLabel(AppLocalization::format(QStringLiteral("app-uninstaller.shared-residual"),
                                                               {residual.sharedWith.join(QStringLiteral(", "))}),
                                       AppFont::font(10), AppTheme::systemOrange(), section);
            shared->setObjectName(QStringLiteral("app-residual-shared"));
            texts->addWidget(shared);
        }
        row->addLayout(texts, 1);
        row->addWidget(WidgetStyle::textLabel(ByteCountFormatter::fileString(residual.size), uninstallerMono(11),
                                              AppTheme::ink(), section));
        column->addLayout(row);
    }
    return section;
}
