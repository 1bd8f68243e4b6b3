/*
 * Builds the app icon screen and keeps it in step with its model. build() creates the drop zone,
 * the group shown once a picture is loaded, the result card and the error card; render() then only
 * fills and shows or hides them from the model's state. A picture comes in through chooseFile() or
 * dropEvent(), and both hand a path to the model's loadImage(). The switches write their options
 * back to the model, so render() has to set them without firing their signals. The drag handlers
 * and render() use the widget pointers unchecked, so build() must have run first.
 */
#include "Features/Enhancement/Composition/AppIconGeneratorView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/Composition/PhotoToolWidgets.h"
#include "Platform/Desktop/FileManagerReveal.h"
#include "Platform/PhotoPicker/PhotoPicker.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/KeyboardAccess.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ShareSheet.h"
#include "Shared/Components/ToolScreenColumn.h"
#include "Shared/Components/ToolSurfaceCard.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {

// The dashed drop zone: a button that opens the file dialog, drawn hovered while a drag is over it.
class IconDropZone : public QPushButton {
public:
    // The content is laid out as child labels instead of the button's own text and icon, which
    // stay empty. That is why the size hints are overridden and paintEvent() draws only the
    // background, the border and the focus ring.
    explicit IconDropZone(QWidget* parent) : QPushButton(parent)
    {
        setObjectName(QStringLiteral("app-icon-drop-zone"));
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(AppLocalization::string(QStringLiteral("拖拽或点击选择高清图标原图")));
        setFlat(true);
        auto* column = WidgetStyle::columnLayout(this, 0, QMargins(16, 40, 16, 40));
        auto* circle = new QLabel(this);
        // Twice the 64 point size of the label, so the circle stays sharp on high density screens.
        QImage badge(128, 128, QImage::Format_ARGB32_Premultiplied);
        badge.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is changed further and converted
            // to a pixmap.
            QPainter painter(&badge);
            painter.setRenderHint(QPainter::Antialiasing);
            QColor fill = AppTheme::teal();
            fill.setAlphaF(0.12);
            painter.setBrush(fill);
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QRectF(0, 0, 128, 128));
        }
        // Set after painting: a painter opened on an image with ratio 2 doubles its coordinates,
        // and the 128 wide circle would run off the image.
        badge.setDevicePixelRatio(2);
        circle->setPixmap(QPixmap::fromImage(badge));
        circle->setFixedSize(64, 64);
        auto* symbol = WidgetStyle::symbolLabel(QStringLiteral("app.dashed"), 28, AppTheme::teal(), circle);
        // The circle label has no layout, so the symbol is placed by hand: 18 + 28 + 18 = 64
        // centres it.
        symbol->setGeometry(18, 18, 28, 28);
        column->addWidget(circle, 0, Qt::AlignHCenter);
        column->addSpacing(14);
        column->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("拖拽或点击选择高清图标原图")),
                                                 AppFont::font(15, QFont::DemiBold), AppTheme::ink(), this),
                          0, Qt::AlignHCenter);
        column->addSpacing(4);
        column->addWidget(WidgetStyle::textLabel(
                              AppLocalization::string(QStringLiteral("推荐使用 1024×1024 像素的无圆角纯平 PNG 图标")),
                              AppFont::font(12), AppTheme::mutedInk(), this),
                          0, Qt::AlignHCenter);
    }
    void setTargeted(bool targeted)
    {
        m_targeted = targeted;
        update();
    }
    // QPushButton works out its size from its own text and icon, both empty here. Without these
    // two overrides the column would give the zone too little height for its labels.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    // The base class is not called, so no style draws a button frame or focus mark; whatever
    // should be seen has to be painted here. The child labels are painted on top afterwards.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_targeted ? AppTheme::teal() : QColor(242, 242, 247);
        // Only the highlighted fill is translucent; the idle grey stays opaque. For the line below
        // it is the other way round.
        if (m_targeted)
            fill.setAlphaF(0.05);
        QColor line = m_targeted ? AppTheme::teal() : AppTheme::mutedInk();
        if (!m_targeted)
            line.setAlphaF(0.3);
        const double width = m_targeted ? 2 : 1.5;
        QPen pen(line, width, Qt::CustomDashLine);
        // Qt measures dash patterns in pen widths, so dividing by the width keeps dashes of 6 and
        // gaps of 4 in both states: width 2 gives {3, 2}, width 1.5 gives {4, 2.67}.
        pen.setDashPattern({6 / width, 4 / width});
        painter.setPen(pen);
        painter.setBrush(fill);
        // A stroke is centred on its path, so the widest pen reaches 1 beyond it. The inset of 1
        // keeps that half inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
        if (hasFocus()) {
            // The keyboard focus ring, drawn just inside the dashed border, with the radius
            // reduced by the same 1 as the extra inset.
            painter.setPen(QPen(AppTheme::teal(), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 13, 13);
        }
    }

private:
    bool m_targeted = false;
};

// Makes one white-on-teal button for the result card. The opacity goes into the background colour
// only, so text and symbol stay fully white at 0.85 as well as at 1.0.
QPushButton* iconResultButton(const QString& symbol, const QString& key, const QString& name, double opacity,
                              QWidget* parent)
{
    auto* button = new QPushButton(ButtonText::escaped(AppLocalization::string(key)), parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(AppFont::font(13, QFont::Medium));
    button->setIcon(WidgetStyle::symbolWithGap(symbol, 14, 6, Qt::white, 2));
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                       " padding: 8px 16px; } QPushButton:focus { outline: 2px solid %2; }")
            .arg(WidgetStyle::rgba(AppTheme::teal(), opacity), WidgetStyle::rgba(AppTheme::ink(), 0.6)));
    return button;
}

} // namespace

// The default wiring used by the constructor. The lambdas capture nothing, so the struct can be
// copied or replaced through setServices() at any time.
AppIconGeneratorView::Services AppIconGeneratorView::Services::platform()
{
    Services services;
    services.reveal = [](const QString& path) { FileManagerReveal::reveal(path); };
    services.share = [](QWidget* anchor, const QStringList& paths) { ShareSheet::present(anchor, paths); };
    return services;
}

AppIconGeneratorView::AppIconGeneratorView(AppIconGeneratorModel* model, QWidget* parent)
    : ToolScreenView(
        model, parent,
        [](QWidget* screen) { return new AppIconGeneratorModel(AppIconGeneratorModel::Environment::live(), screen); }),
      m_services(Services::platform())
{
    // The whole screen takes the drag, not the drop zone: the zone does not accept drops itself,
    // so its events reach the handlers of this view and a picture may be dropped anywhere on the
    // screen.
    setAcceptDrops(true);
    present(QStringLiteral("app-icon-generator-view"), QStringLiteral("图标生成器"));
}

// Creates the widgets from top to bottom and connects them. Texts that depend on the state start
// empty, and visibility is left entirely to render().
void AppIconGeneratorView::build()
{
    const auto [content, column] = ToolScreenColumn::make(
        this, QStringLiteral("app-icon-scroll"),
        {QStringLiteral("应用与网站图标生成"),
         QStringLiteral("拖入 1024×1024 高清图标，一键切图导出 Web Favicon、macOS 图标集与完整 iOS AppIcon 包。"),
         QStringLiteral("app.badge.checkmark"), ToolCategory::Enhancement, AppIconGeneratorModel::toolID},
        80);
    auto* dropZone = new IconDropZone(content);
    connect(dropZone, &QPushButton::clicked, this, &AppIconGeneratorView::chooseFile);
    // Kept as a plain QWidget because IconDropZone is local to this file and the header cannot
    // name it. The drag handlers cast it back, so nothing but an IconDropZone may be stored here.
    m_dropZone = dropZone;
    column->addWidget(m_dropZone);

    // Groups the source card, the switches and the action button, so that render() swaps them
    // against the drop zone with a single call.
    m_loaded = new QWidget(content);
    auto* loaded = WidgetStyle::columnLayout(m_loaded, 20);
    // The source card.
    auto* source = new ToolSurfaceCard(AppTheme::teal(), nullptr, m_loaded);
    source->setObjectName(QStringLiteral("app-icon-source"));
    auto* sourceRow = new QHBoxLayout;
    sourceRow->setSpacing(16);
    m_thumbnail = new QLabel(source);
    m_thumbnail->setObjectName(QStringLiteral("app-icon-thumbnail"));
    m_thumbnail->setFixedSize(64, 64);
    sourceRow->addWidget(m_thumbnail);
    auto* facts = new QVBoxLayout;
    facts->setSpacing(4);
    m_name = WidgetStyle::textLabel({}, AppFont::font(14, QFont::DemiBold), AppTheme::ink(), source);
    m_name->setObjectName(QStringLiteral("app-icon-name"));
    facts->addWidget(m_name);
    m_resolution = WidgetStyle::textLabel({}, AppFont::font(12), AppTheme::mutedInk(), source);
    m_resolution->setObjectName(QStringLiteral("app-icon-resolution"));
    facts->addWidget(m_resolution);
    // The text never changes; render() only shows or hides the label.
    m_warning = WidgetStyle::textLabel(
        AppLocalization::string(QStringLiteral("提示：原图低于 1024px，生成高分辨率图标可能轻微失真")),
        AppFont::font(11), AppTheme::systemOrange(), source);
    m_warning->setObjectName(QStringLiteral("app-icon-warning"));
    m_warning->setWordWrap(true);
    facts->addWidget(m_warning);
    sourceRow->addLayout(facts, 1);
    auto* replace = new QPushButton(ButtonText::escaped(AppLocalization::string(QStringLiteral("更换图标"))), source);
    replace->setObjectName(QStringLiteral("app-icon-replace"));
    replace->setCursor(Qt::PointingHandCursor);
    replace->setFont(AppFont::font(12, QFont::Medium));
    // The first colour is used twice, for the text and for the focus outline.
    replace->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 6px;"
                                          " padding: 6px 10px; } QPushButton:focus { outline: 2px solid %1; }")
                               .arg(WidgetStyle::rgba(AppTheme::teal()), WidgetStyle::rgba(AppTheme::teal(), 0.1)));
    // While a picture is loaded the drop zone is hidden and drags are refused with it, so this
    // button is the way to bring in another one.
    connect(replace, &QPushButton::clicked, this, &AppIconGeneratorView::chooseFile);
    sourceRow->addWidget(replace);
    source->contentLayout()->addLayout(sourceRow);
    loaded->addWidget(source);

    // The platform switches.
    auto* options = new ToolSurfaceCard(AppTheme::teal(), nullptr, m_loaded);
    options->setObjectName(QStringLiteral("app-icon-options"));
    options->contentLayout()->setSpacing(14);
    options->contentLayout()->addWidget(
        WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("选择要导出的平台规范")),
                               AppFont::font(13, QFont::DemiBold), AppTheme::ink(), options));
    // The order is a contract: the index of a row picks its flag in the array of the toggled
    // handler below and in the one in render(). A new row needs an entry at the same place in
    // both, or the index runs past their end.
    const QList<std::pair<QString, QString>> rows{
        {QStringLiteral("Web 网站 Favicon (含 favicon.ico 及 16/32/48/180/192/512)"),
         QStringLiteral("标准的 Windows/Web ICO 复合格式，浏览器标签栏秒加载")},
        {QStringLiteral("Apple iOS AppIcon.appiconset (含标准 Contents.json)"),
         QStringLiteral("支持 iPhone、iPad 与 App Store 1024px，可直接拖入 Xcode Assets")},
        {QStringLiteral("macOS 桌面 AppIcon.iconset (16px 至 1024px @1x/@2x)"),
         QStringLiteral("Mac 原生图标规范，支持一键制作 Mac 应用图标")},
        {QStringLiteral("Android 多密度图标包 (mdpi / hdpi / xhdpi / xxhdpi / xxxhdpi)"),
         QStringLiteral("Android Studio 标准 mipmap 资源目录")},
    };
    for (int i = 0; i < rows.size(); ++i) {
        auto* box = new QCheckBox(AppLocalization::string(rows[i].first), options);
        box->setObjectName(QStringLiteral("app-icon-switch-%1").arg(i));
        box->setFont(AppFont::font(13));
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
            // Changes one flag in a copy of the current options and hands the whole set back, so
            // the other flags keep their values. Switching off row 2, for example, clears
            // generateMacOS only.
            IconGenerationOptions o = m_model->state().options;
            bool* flags[] = {&o.generateFavicon, &o.generateIOS, &o.generateMacOS, &o.generateAndroid};
            *flags[i] = on;
            m_model->setOptions(o);
        });
        // Appended in row order, which render() relies on when it pairs switches with flags by
        // index.
        m_switches << box;
        options->contentLayout()->addWidget(box);
        QLabel* detail = WidgetStyle::textLabel(AppLocalization::string(rows[i].second), AppFont::font(11),
                                                AppTheme::mutedInk(), options);
        // Indents the explanation so that it sits under the text of the switch and not under its
        // box.
        detail->setContentsMargins(24, 0, 0, 0);
        detail->setWordWrap(true);
        options->contentLayout()->addWidget(detail);
    }
    loaded->addWidget(options);

    // The title given here is only a start value; render() replaces it with the model's
    // actionTitle() and disables the button while the model is processing.
    m_action = PrimaryToolActionButton::named(
        QStringLiteral("app-icon-action"), QStringLiteral("一键生成全套图标包"), QStringLiteral("app.badge.checkmark"),
        AppTheme::teal(), [this] { m_model->generateIcons(); }, m_loaded);
    loaded->addWidget(m_action);
    column->addWidget(m_loaded);

    // The result card.
    auto* result = new ToolSurfaceCard(AppTheme::teal(), nullptr, content);
    result->setObjectName(QStringLiteral("app-icon-result"));
    result->contentLayout()->setSpacing(12);
    auto* done = new QHBoxLayout;
    done->setSpacing(6);
    done->addWidget(WidgetStyle::symbolLabel(QStringLiteral("checkmark.circle.fill"), 14, AppTheme::teal(), result));
    done->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("图标包已生成完毕！")),
                                           AppFont::font(14, QFont::DemiBold), AppTheme::teal(), result));
    done->addStretch(1);
    result->contentLayout()->addLayout(done);
    QLabel* line = WidgetStyle::textLabel(
        AppLocalization::string(QStringLiteral("已输出规范的图标文件夹，包含您勾选的各平台所有尺寸与规范 JSON 文件。")),
        AppFont::font(12), AppTheme::mutedInk(), result);
    line->setWordWrap(true);
    result->contentLayout()->addWidget(line);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    QPushButton* reveal = iconResultButton(QStringLiteral("folder"), QStringLiteral("在访达中显示"),
                                           QStringLiteral("app-icon-reveal"), 1.0, result);
    // The path is read at the moment of the click, since the state may have changed after the card
    // was built. The service is tested too, because calling an empty std::function throws.
    connect(reveal, &QPushButton::clicked, this, [this] {
        if (m_model->state().generatedPath && m_services.reveal)
            m_services.reveal(*m_model->state().generatedPath);
    });
    QPushButton* share = iconResultButton(QStringLiteral("folder.badge.gearshape"), QStringLiteral("存储 / 导出文件夹"),
                                          QStringLiteral("app-icon-share"), 0.85, result);
    // The button captures itself to serve as the anchor of the share sheet. The service takes a
    // list, so the single package folder is wrapped in one.
    connect(share, &QPushButton::clicked, this, [this, share] {
        if (m_model->state().generatedPath && m_services.share)
            m_services.share(share, {*m_model->state().generatedPath});
    });
    actions->addWidget(reveal);
    actions->addWidget(share);
    actions->addStretch(1);
    result->contentLayout()->addLayout(actions);
    KeyboardAccess::handToResultWhenShown(result, [reveal]() -> QWidget* { return reveal; });
    m_result = result;
    column->addWidget(m_result);

    // The error card.
    auto* error = new ToolSurfaceCard(AppTheme::teal(), nullptr, content);
    error->setObjectName(QStringLiteral("app-icon-error"));
    auto* errorRow = new QHBoxLayout;
    errorRow->setSpacing(10);
    errorRow->addWidget(
        WidgetStyle::symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 14, AppTheme::systemRed(), error));
    m_errorText = WidgetStyle::textLabel({}, AppFont::font(12), AppTheme::systemRed(), error);
    m_errorText->setObjectName(QStringLiteral("app-icon-error-text"));
    m_errorText->setWordWrap(true);
    errorRow->addWidget(m_errorText, 1);
    error->contentLayout()->addLayout(errorRow);
    m_error = error;
    column->addWidget(m_error);
    column->addStretch(1);
}

// The dialog is modal, so the call returns only after the user has chosen or cancelled.
void AppIconGeneratorView::chooseFile()
{
    // Two semicolons are what QFileDialog expects between separate name filters.
    QStringList filters = PhotoPicker::imageNameFilters();
    const QString path = QFileDialog::getOpenFileName(this, AppLocalization::string(QStringLiteral("选择一张图片")),
                                                      QString(), filters.join(QStringLiteral(";;")));
    // Cancelling gives an empty path; the model is then left alone and a picture already loaded
    // stays.
    if (!path.isEmpty())
        m_model->loadImage(path);
}

void AppIconGeneratorView::dragEnterEvent(QDragEnterEvent* event)
{
    // Only while the drop zone is shown, and only for files: image data with no file behind it
    // is not taken.
    if (m_dropZone->isVisible() && event->mimeData()->hasUrls()) {
        // Qt delivers the later drop only if the enter event was accepted. The URLs are not
        // examined yet; dropEvent() decides whether the first one is usable.
        event->acceptProposedAction();
        m_dropTargeted = true;
        static_cast<IconDropZone*>(m_dropZone)->setTargeted(true);
    }
}

void AppIconGeneratorView::dragLeaveEvent(QDragLeaveEvent*)
{
    m_dropTargeted = false;
    static_cast<IconDropZone*>(m_dropZone)->setTargeted(false);
}

void AppIconGeneratorView::dropEvent(QDropEvent* event)
{
    m_dropTargeted = false;
    // Qt sends no leave event after a drop, so the highlight is cleared here, and before the early
    // return, or a refused drop would leave it on.
    static_cast<IconDropZone*>(m_dropZone)->setTargeted(false);
    // Tested again because a render() during the drag may have hidden the zone since the enter
    // event.
    if (!m_dropZone->isVisible() || !event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    // The first item only; an item that is no local file does nothing.
    const QUrl first = event->mimeData()->urls().value(0);
    // For an empty list value(0) gives a default QUrl, which is not a local file, so that case
    // ends here too.
    if (first.isLocalFile())
        m_model->loadImage(first.toLocalFile());
}

// Brings the widgets in line with the model's state. It may run after any change, so it must not
// write to the model, and costly work is skipped when its input is the same.
void AppIconGeneratorView::render()
{
    const AppIconGeneratorModel::State& s = m_model->state();
    const bool loaded = !s.sourceImage.isNull();
    m_dropZone->setVisible(!loaded);
    m_loaded->setVisible(loaded);
    // The cache key differs for every new or modified image, so the thumbnail is scaled and
    // painted again only when the picture changed, not on each switch or progress update.
    if (loaded && s.sourceImage.cacheKey() != m_shownImageKey) {
        m_shownImageKey = s.sourceImage.cacheKey();
        // The longer side becomes 128 and the shorter one is centred on the transparent tile: a
        // 1024×512 picture shrinks to 128×64 and is drawn at y = 32.
        QImage thumb = s.sourceImage.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QImage tile(128, 128, QImage::Format_ARGB32_Premultiplied);
        tile.fill(Qt::transparent);
        {
            QPainter painter(&tile);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath clip;
            clip.addRoundedRect(QRectF(0, 0, 128, 128), 28, 28);
            painter.setClipPath(clip);
            painter.drawImage(QPointF((128 - thumb.width()) / 2.0, (128 - thumb.height()) / 2.0), thumb);
            // The clip must be off for the outline, or it would cut away the outer half of the
            // stroke around the corners.
            painter.setClipping(false);
            QColor outline = AppTheme::mutedInk();
            outline.setAlphaF(0.2);
            painter.setPen(QPen(outline, 2));
            painter.drawPath(clip);
        }
        // As with the badge, the ratio is set last so that the drawing above can count in real
        // pixels; the tile then fills the 64 point label.
        tile.setDevicePixelRatio(2);
        m_thumbnail->setPixmap(QPixmap::fromImage(tile));
    }
    m_name->setText(s.imageName);
    m_resolution->setText(m_model->resolutionText());
    m_warning->setVisible(m_model->showsResolutionWarning());
    // Same order as the rows in build().
    const bool flags[] = {s.options.generateFavicon, s.options.generateIOS, s.options.generateMacOS,
                          s.options.generateAndroid};
    for (int i = 0; i < m_switches.size(); ++i) {
        // setChecked() would otherwise emit toggled, and the handler would call setOptions() in
        // the middle of this update.
        const QSignalBlocker blocker(m_switches[i]);
        m_switches[i]->setChecked(flags[i]);
    }
    m_action->setTitleText(m_model->actionTitle());
    m_action->setActionDisabled(s.isProcessing);
    // The two cards follow separate optionals and do not exclude each other here; showing only one
    // at a time is up to the model's state.
    m_result->setVisible(s.generatedPath.has_value());
    m_error->setVisible(s.errorMessage.has_value());
    // Without an error the text is emptied, so no old message lingers in the hidden card.
    m_errorText->setText(s.errorMessage.value_or(QString()));
}
