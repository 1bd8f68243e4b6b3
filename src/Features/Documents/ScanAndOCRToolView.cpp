/*
 * Shows the scanning and text recognition screen, with one layout for documents and one for ID
 * cards. build() creates the widgets and ties their signals to ScanOCRModel; render() then copies
 * the model's state into those widgets, so user input and display meet in the model. Setters that
 * would signal a programmatic change back are blocked, and costly parts such as page tiles and
 * card thumbnails are remade only when their images differ. The scanner sheet and the camera are
 * opened by the screen itself, while the page preview and the corner editor follow items in the
 * state. Their callbacks detach an overlay first and destroy it later.
 */
#include "Features/Documents/ScanAndOCRToolView.h"

#include "Features/Documents/DocumentToolPage.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Documents/DocumentScannerView.h"
#include "Features/Documents/Scanner/CornerEditorModel.h"
#include "Features/Documents/Scanner/LiveCameraScannerView.h"
#include "Features/Documents/Scanner/PerspectiveCropView.h"
#include "Platform/Camera/CameraSession.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/AdaptiveGridLayout.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/FileDialogPhotoPicker.h"
#include "Shared/Components/MediaImportFeedbackBanner.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/SegmentedControl.h"
#include "Shared/Components/WidgetStyle.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDialog>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>

namespace {

// A thumbnail made at twice its shown size, drawn centred in `area`.
void drawCentredThumbnail(QPainter& painter, const QSize& area, const QImage& thumbnail)
{
    // Leaves the caller's background as it is, which is how an empty tile shows its plain fill.
    if (thumbnail.isNull())
        return;
    // The size in widget units, pixels divided by the picture's ratio: 384 × 288 pixels at ratio 2
    // count as 192 × 144. In an area 108 wide the left edge then lies at (108 - 192) / 2 = -42, so
    // 42 units hang over on either side and the caller's clip has to cut them off.
    const QSizeF shown = thumbnail.deviceIndependentSize();
    painter.drawImage(
        QRectF((area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2, shown.width(), shown.height()),
        thumbnail);
}

// White text on a dark capsule; `place` turns the capsule's size into its rectangle.
void drawCapsule(QPainter& painter, const QString& text, const QFont& font, const QSizeF& padding,
                 const std::function<QRectF(const QSizeF&)>& place)
{
    // The metrics below must use this same font, or the text would not fit the capsule measured
    // for it.
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // The padding is the total for both sides: text of 20 × 12 with padding 16 × 10 gives a
    // capsule of 36 × 22. The callers keep that size and choose just the corner it sits in.
    const QRectF rect = place(QSizeF(metrics.horizontalAdvance(text), metrics.height()) + padding);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(0.55 * 255)));
    painter.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.setPen(Qt::white);
    painter.drawText(rect, Qt::AlignCenter, text);
}

// One page of the grid: its picture filled into 108 × 144 with rounded corners and its number on
// a dark capsule. A press (or Enter/Space) opens the preview.
class ScanPageTile : public QAbstractButton {
public:
    // Also read by buildPageCard(), which derives the height of the strip from it.
    static constexpr QSize tileSize{108, 144};

    // Scales the page once to cover the tile and keeps just that thumbnail, not the page itself.
    // The tile therefore does not follow later changes of the page; renderPages() makes new tiles
    // for those.
    ScanPageTile(const QImage& image, int index, QWidget* parent)
        : QAbstractButton(parent), m_badge(ScanOCRModel::pageNumberText(index))
    {
        setFixedSize(tileSize);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // The button has no text of its own, since the number is painted, so a screen reader needs
        // the name set here.
        setAccessibleName(m_badge);
        // The thumbnail is made once: a 48-megapixel page is not scaled on every paint.
        const qreal ratio = 2;
        // Covers 216 × 288 pixels, twice the tile. A page of 3000 × 4000 becomes exactly that; one
        // of 4000 × 3000 becomes 384 × 288 and loses its left and right edges when painted.
        const QSizeF filled = QSizeF(image.size()).scaled(QSizeF(tileSize) * ratio, Qt::KeepAspectRatioByExpanding);
        // The target size already carries the page's proportions, so the scaling itself may ignore
        // them. The lower bound of 1 × 1 keeps rounding from producing an empty size.
        m_thumbnail = image.isNull() ? QImage()
                                     : image.scaled(filled.toSize().expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio,
                                                    Qt::SmoothTransformation);
        // Makes the doubled pixels count as the tile's own size again; without it
        // drawCentredThumbnail() would draw the page twice as large.
        m_thumbnail.setDevicePixelRatio(ratio);
    }

protected:
    // The order matters: the clip rounds both the fill and the page, the page covers the fill, and
    // the capsule comes last so that it stays on top.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 12, 12);
        painter.setClipPath(clip);
        painter.fillRect(rect(), QColor(235, 238, 243));
        drawCentredThumbnail(painter, size(), m_thumbnail);
        painter.setClipping(false);
        // Placed from the bottom edge, so its top depends on the font: a capsule 22 high starts at
        // 144 - 8 - 22 = 114.
        drawCapsule(painter, m_badge, AppFont::font(AppFont::kCaption2, QFont::Medium), QSizeF(16, 10),
                    [this](const QSizeF& badge) { return QRectF(QPointF(8, height() - 8 - badge.height()), badge); });
    }

private:
    QImage m_thumbnail;
    QString m_badge;
};

// One side of an ID card: its card picture fitted into 240 × 152, or its title on an empty
// dashed outline. A press on a filled side opens the corner editor.
class IDSideTile : public QAbstractButton {
public:
    // Shape of the outline as well as the box the card picture is fitted into.
    static constexpr QSize tileSize{240, 152};

    IDSideTile(const QString& title, QWidget* parent) : QAbstractButton(parent), m_title(title)
    {
        setFixedSize(tileSize);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(title);
    }
    // Takes the card for this side, or a null image to empty it. renderID() calls this on every
    // pass, so an image already shown is recognised by its cache key and neither scaled nor
    // repainted again.
    void setCard(const QImage& card)
    {
        if (card.cacheKey() == m_source)
            return;
        m_source = card.cacheKey();
        const qreal ratio = 2;
        // Fits the whole card inside 480 × 304 pixels instead of filling it, so no edge of the
        // card is hidden. A card of 3000 × 2000 becomes 456 × 304 and is shown 228 × 152, with a
        // narrow margin left and right.
        m_thumbnail = card.isNull()
                          ? QImage()
                          : card.scaled(QSize(tileSize) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_thumbnail.setDevicePixelRatio(ratio);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Pulled in by one because a pen is centred on its line: the focus pen is 2 wide and would
        // lose its outer half at the widget's edge.
        const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
        // The outline carries two states at once: its colour and width show keyboard focus, its
        // dashes show that no card is set.
        painter.setPen(QPen(hasFocus() ? AppTheme::teal() : QColor(160, 170, 185), hasFocus() ? 2 : 1,
                            m_thumbnail.isNull() ? Qt::DashLine : Qt::SolidLine));
        painter.setBrush(QColor(245, 247, 250));
        painter.drawRoundedRect(frame, 12, 12);
        QPainterPath clip;
        clip.addRoundedRect(frame, 12, 12);
        // The saved state ends the clip after the picture, so the title capsule is drawn without
        // it.
        painter.save();
        painter.setClipPath(clip);
        drawCentredThumbnail(painter, size(), m_thumbnail);
        painter.restore();
        drawCapsule(painter, m_title, AppFont::font(AppFont::kCaption, QFont::DemiBold), QSizeF(16, 8),
                    [](const QSizeF& badge) { return QRectF(QPointF(8, 8), badge); });
    }

private:
    QString m_title;
    QImage m_thumbnail;
    // Cache key of the image the thumbnail was made from. It starts at -1, unlike the key 0 of a
    // null image, so even a first empty card passes through setCard() once.
    qint64 m_source = -1;
};

// Makes a button that shows just an icon. The localised title behind `key` therefore serves as
// both accessible name and tooltip, while `name` is the object name and is not shown.
QToolButton* smallSymbolButton(const QString& symbol, const QColor& color, const QString& key, const QString& name,
                               QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(SymbolImage::icon(symbol, color));
    button->setIconSize(QSize(12, 12));
    const QString title = AppLocalization::string(key);
    button->setAccessibleName(title);
    button->setToolTip(title);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setStyleSheet(QStringLiteral("QToolButton { background: rgba(255,255,255,0.92); border: 1px solid %1;"
                                         " border-radius: 6px; padding: 3px; }"
                                         " QToolButton:disabled { background: rgba(255,255,255,0.5); }")
                              .arg(WidgetStyle::rgba(color, 0.35)));
    return button;
}

// Makes the bare button without title, icon or colours. Each caller's button gets those from
// setCardAction(), either right away or in the render pass.
QPushButton* cardActionButton(const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFont(AppFont::font(AppFont::kCaption, QFont::Medium));
    button->setMinimumHeight(30);
    return button;
}

// Title, symbol, accessible name and tint of a card action (green while it shows its
// confirmation or active state).
void setCardAction(QPushButton* button, const QString& key, const QString& symbol, bool active)
{
    // Sets the whole look anew on each call, so a button can switch between its states without
    // leftovers. It also overwrites the accessible name: a caller that wants a longer one has to
    // set it afterwards.
    const QString title = AppLocalization::string(key);
    const QColor tint = active ? AppTheme::systemGreen() : AppTheme::teal();
    // A push button reads an ampersand in its text as a shortcut mark, so the face gets the
    // escaped title and the accessible name the plain one.
    button->setText(ButtonText::escaped(title));
    button->setAccessibleName(title);
    button->setIcon(SymbolImage::icon(symbol, tint));
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3;"
                       " border-radius: 8px; padding: 4px 8px; }")
            .arg(WidgetStyle::rgba(tint), WidgetStyle::rgba(tint, 0.12), WidgetStyle::rgba(tint, 0.3)));
}

} // namespace

// The function passed to the base builds a live model. It receives the screen as an argument
// because both the photo picker and the model are tied to that widget.
ScanAndOCRToolView::ScanAndOCRToolView(ScanOCRModel* model, QWidget* parent)
    : ToolScreenView(model, parent, [](QWidget* screen) {
          return new ScanOCRModel(std::make_shared<FileDialogPhotoPicker>(screen), ScanOCRModel::Environment::live(),
                                  screen);
      })
{
    // Called from this constructor's body and not from the base's, since virtual calls reach this
    // class's overrides only from here on.
    present(QStringLiteral("scan-ocr-view"), QStringLiteral("扫描与文字识别"));
}

// Deletes whichever overlays are open; deleting a null pointer does nothing, so closed ones need
// no check. The question about replacing pages is missing here because it is a child of this
// screen and goes with it.
ScanAndOCRToolView::~ScanAndOCRToolView()
{
    // The overlays live on the window, not on this screen.
    delete m_cornerEditor;
    delete m_preview;
    delete m_scanner;
    delete m_camera;
}

// Creates the widgets from top to bottom, in the order they are added to the column. Texts, values
// and visibility that depend on the state are left to render(), so the widgets are not ready to be
// shown before a first render pass.
void ScanAndOCRToolView::build()
{
    auto* column =
        DocumentToolPage::heroColumn(this, QStringLiteral("scan-ocr-scroll"), QStringLiteral("扫描纸质文件，提取文字"),
                                     QStringLiteral("普通文档识别文字；证件扫描可单独导出正反面并添加用途水印。"),
                                     QStringLiteral("doc.text.viewfinder"), ScanOCRModel::toolID, 120);
    QWidget* content = column->parentWidget();

    m_modeSwitch = new SegmentedControl(
        QStringLiteral("scan-ocr-mode"), AppLocalization::string(QStringLiteral("扫描模式")),
        {AppLocalization::string(QStringLiteral("文档")), AppLocalization::string(QStringLiteral("证件"))}, content);
    // The model is the context object of this connection, as of many below: Qt drops the
    // connection when the model is destroyed, so the lambda cannot run with a dead model. Segment
    // 1 means the ID mode and anything else the document mode, the reverse of the mapping in
    // renderID().
    connect(m_modeSwitch, &SegmentedControl::activated, m_model, [this](int index) {
        m_model->setMode(index == 1 ? ScanOCRModel::Mode::idDocument : ScanOCRModel::Mode::document);
    });
    column->addWidget(m_modeSwitch);

    // What the document mode shows; the ID mode replaces it with its own card.
    m_documentBox = new QWidget(content);
    // From here `column` means the inside of the document box, until it is set back near the end.
    // Widgets added to its layout become children of the box, even those created with `content` as
    // parent, which is why renderID() can hide the whole document mode by hiding one widget.
    auto* outerColumn = column;
    column = WidgetStyle::columnLayout(m_documentBox, 20);
    outerColumn->addWidget(m_documentBox);

    const QString importStyle = QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3;"
                                               " border-radius: 10px; padding: 6px 12px; }")
                                    .arg(WidgetStyle::rgba(AppTheme::teal()), WidgetStyle::rgba(AppTheme::teal(), 0.12),
                                         WidgetStyle::rgba(AppTheme::teal(), 0.3));
    // Side by side where they fit, wrapping onto another row where the page is narrower.
    auto* imports = new AdaptiveGridLayout(0);
    imports->setColumnSpacing(10);
    imports->setRowSpacing(10);
    // Built by hand, unlike the two buttons next to it, because its title depends on the state:
    // render() sets both text and accessible name.
    m_pickPhotos = new QPushButton(content);
    m_pickPhotos->setObjectName(QStringLiteral("scan-ocr-pick-photos"));
    // Never below 1, so the icons are not drawn with fewer pixels than their nominal size.
    const qreal ratio = std::max<qreal>(1.0, devicePixelRatioF());
    m_pickPhotos->setIcon(
        WidgetStyle::symbolWithGap(QStringLiteral("photo.badge.plus"), 16, 6, AppTheme::teal(), ratio));
    // Width of the symbol plus the gap drawn into the same picture: 16 + 6 = 22. Change the three
    // numbers together, or the icon is squeezed.
    m_pickPhotos->setIconSize(QSize(22, 16));
    m_pickPhotos->setFont(AppFont::font(AppFont::kSubheadline, QFont::DemiBold));
    m_pickPhotos->setMinimumHeight(44);
    m_pickPhotos->setStyleSheet(importStyle);
    connect(m_pickPhotos, &QPushButton::clicked, m_model, &ScanOCRModel::pickPhotos);
    m_pickPhotos->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    imports->addWidget(m_pickPhotos);
    // The file and camera entries share a look: title, accessible name, symbol and style.
    const auto importButton = [&](const QString& titleKey, const QString& symbol, const QString& name) {
        // The lambda captures by reference, the grid, the style and the ratio among them, so it
        // must not outlive build().
        const QString title = AppLocalization::string(titleKey);
        auto* button = new QPushButton(ButtonText::escaped(title), content);
        button->setObjectName(name);
        button->setAccessibleName(title);
        button->setIcon(WidgetStyle::symbolWithGap(symbol, 16, 6, AppTheme::teal(), ratio));
        button->setIconSize(QSize(22, 16));
        button->setFont(AppFont::font(AppFont::kSubheadline, QFont::DemiBold));
        button->setMinimumHeight(44);
        button->setStyleSheet(importStyle);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        imports->addWidget(button);
        return button;
    };
    // Import and camera go to this screen and not to the model, because they may first have to ask
    // whether the present pages can be replaced.
    connect(importButton(QStringLiteral("导入文件"), QStringLiteral("folder.badge.plus"),
                         QStringLiteral("scan-ocr-import-files")),
            &QPushButton::clicked, this, &ScanAndOCRToolView::importFiles);
    connect(importButton(QStringLiteral("相机扫描"), QStringLiteral("camera"), QStringLiteral("scan-ocr-camera")),
            &QPushButton::clicked, this, &ScanAndOCRToolView::scanWithCamera);
    column->addLayout(imports);

    const DocumentToolPage::ImportNotices notices =
        DocumentToolPage::addImportNotices(column, QStringLiteral("scan-ocr"));
    // Kept as members because render() fills and hides both notices.
    m_feedback = notices.feedback;
    m_pickerNotice = notices.pickerNotice;

    m_pageCard = buildPageCard(content);
    column->addWidget(m_pageCard);

    // The row is created once and hidden by render() while no recognition progress is present.
    m_progressRow = WidgetStyle::namedWidget(QStringLiteral("scan-ocr-progress"), content);
    auto* progress = WidgetStyle::rowLayout(m_progressRow, 6);
    progress->addWidget(
        WidgetStyle::symbolLabel(QStringLiteral("text.viewfinder"), 14, AppTheme::mutedInk(), m_progressRow));
    m_progressText = WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote, QFont::Medium), AppTheme::mutedInk(),
                                            m_progressRow);
    m_progressText->setObjectName(QStringLiteral("scan-ocr-progress-text"));
    progress->addWidget(m_progressText);
    progress->addStretch(1);
    auto* stop = smallSymbolButton(QStringLiteral("stop.circle"), AppTheme::mutedInk(), QStringLiteral("停止识别"),
                                   QStringLiteral("scan-ocr-stop"), m_progressRow);
    connect(stop, &QToolButton::clicked, m_model, &ScanOCRModel::stopRecognition);
    progress->addWidget(stop);
    column->addWidget(m_progressRow);

    m_createPDF = DocumentToolPage::addActionButton(
        column, QStringLiteral("scan-ocr-create-pdf"), QStringLiteral("scan.create-pdf"), QStringLiteral("doc.fill"),
        AppTheme::teal(), [this] { m_model->generatePDF(); }, content);

    m_textCard = buildTextCard(content);
    column->addWidget(m_textCard);

    // Back to the outer column. The ID card and the result area must stay outside the document
    // box, or they would vanish with it in the ID mode.
    column = outerColumn;
    m_idCard = buildIDCard(content);
    column->addWidget(m_idCard);

    // An empty place for the result, reached later through `m_result` when renderResult() hands it
    // to showResult(). Both modes use this one place.
    m_result.host = new QVBoxLayout;
    m_result.host->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_result.host);
    // Takes up spare height, so the cards stay together at the top of a tall window.
    column->addStretch(1);
}

// Creates the card with an empty strip; the count and the tiles come from render() and
// renderPages(). `m_tiles` is the layout inside the scrolled row, and its parent widget later
// becomes the parent of the tiles.
QWidget* ScanAndOCRToolView::buildPageCard(QWidget* parent)
{
    QWidget* card = DocumentToolPage::surfaceCard(QStringLiteral("scan-ocr-pages"), DocumentToolPage::tint(), parent);
    auto* layout = WidgetStyle::columnLayout(card, 12, QMargins(16, 16, 16, 16));
    m_pageCount = DocumentToolPage::addTitledHeader(layout, QStringLiteral("扫描页面"),
                                                    QStringLiteral("scan-ocr-page-count"), card);
    auto* row = new QWidget(card);
    m_tiles = WidgetStyle::rowLayout(row, 12);
    QScrollArea* strip = WidgetStyle::sidewaysStrip(row, QStringLiteral("scan-ocr-page-strip"), card);
    // Tiles arrive after the strip is made: it is as tall as a tile from the start.
    strip->setFixedHeight(ScanPageTile::tileSize.height() + 4);
    layout->addWidget(strip);
    return card;
}

// Creates both ways of showing the text, a label for reading and an editor for correcting. They
// lie in the same card, and renderText() shows one and hides the other.
QWidget* ScanAndOCRToolView::buildTextCard(QWidget* parent)
{
    QWidget* card = DocumentToolPage::surfaceCard(QStringLiteral("scan-ocr-text"), DocumentToolPage::tint(), parent);
    auto* layout = WidgetStyle::columnLayout(card, 12, QMargins(16, 16, 16, 16));

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(WidgetStyle::symbolLabel(QStringLiteral("text.viewfinder"), 18, AppTheme::teal(), card));
    auto* title = WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("识别文字")),
                                         AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::teal(), card);
    header->addWidget(title);
    header->addStretch(1);
    m_smaller =
        smallSymbolButton(QStringLiteral("textformat.size.smaller"), AppTheme::teal(),
                          QStringLiteral("ocr.font-size.smaller"), QStringLiteral("scan-ocr-font-smaller"), card);
    connect(m_smaller, &QToolButton::clicked, m_model, &ScanOCRModel::decreaseFontSize);
    m_sizeMenu = new QToolButton(card);
    m_sizeMenu->setObjectName(QStringLiteral("scan-ocr-font-size"));
    m_sizeMenu->setAccessibleName(AppLocalization::string(QStringLiteral("字号")));
    m_sizeMenu->setFont(AppFont::font(AppFont::kCaption2, QFont::Medium));
    // The button has no action of its own, so a press opens the menu at once.
    m_sizeMenu->setPopupMode(QToolButton::InstantPopup);
    m_sizeMenu->setFocusPolicy(Qt::StrongFocus);
    m_sizeMenu->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; background: rgba(255,255,255,0.92); border: 1px solid %2;"
                       " border-radius: 6px; padding: 2px 16px 2px 6px; }")
            .arg(WidgetStyle::rgba(AppTheme::teal()), WidgetStyle::rgba(AppTheme::teal(), 0.35)));
    // setMenu() does not take ownership, so the menu is given the button as parent to be freed
    // with it.
    auto* menu = new QMenu(m_sizeMenu);
    for (double size : ScanOCRModel::fontSizeChoices()) {
        QAction* action = menu->addAction(AppLocalization::string(ScanOCRModel::fontSizeChoiceKey(size)));
        // `size` is captured by value, since the loop variable is gone by the time an entry is
        // chosen.
        connect(action, &QAction::triggered, m_model, [this, size] { m_model->setFontSize(size); });
    }
    m_sizeMenu->setMenu(menu);
    m_larger = smallSymbolButton(QStringLiteral("textformat.size.larger"), AppTheme::teal(),
                                 QStringLiteral("ocr.font-size.larger"), QStringLiteral("scan-ocr-font-larger"), card);
    connect(m_larger, &QToolButton::clicked, m_model, &ScanOCRModel::increaseFontSize);
    auto* sizes = new QHBoxLayout;
    sizes->setSpacing(2);
    sizes->addWidget(m_smaller);
    sizes->addWidget(m_sizeMenu);
    sizes->addWidget(m_larger);
    header->addLayout(sizes);
    layout->addLayout(header);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_edit = cardActionButton(QStringLiteral("scan-ocr-edit"), card);
    connect(m_edit, &QPushButton::clicked, m_model, &ScanOCRModel::toggleEditing);
    m_copy = cardActionButton(QStringLiteral("scan-ocr-copy"), card);
    connect(m_copy, &QPushButton::clicked, m_model, &ScanOCRModel::copyText);
    m_export = cardActionButton(QStringLiteral("scan-ocr-export"), card);
    // Its look does not change, so it is set once here. Edit and copy switch titles and are
    // dressed by renderText() on each pass.
    setCardAction(m_export, QStringLiteral("导出TXT"), QStringLiteral("square.and.arrow.up"), false);
    connect(m_export, &QPushButton::clicked, m_model, &ScanOCRModel::exportText);
    // Equal stretch factors give the three buttons the same share of the width.
    for (QPushButton* button : {m_edit, m_copy, m_export})
        actions->addWidget(button, 1);
    layout->addLayout(actions);

    // Pages read as they stand because their way up could not be found.
    m_orientationNotice =
        WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote, QFont::Medium), AppTheme::systemOrange(), card);
    m_orientationNotice->setObjectName(QStringLiteral("scan-ocr-orientation-notice"));
    m_orientationNotice->setWordWrap(true);
    layout->addWidget(m_orientationNotice);

    // The font passed here is a placeholder; renderText() sets the one for the chosen text size.
    m_text = WidgetStyle::textLabel({}, font(), AppTheme::ink(), card);
    m_text->setObjectName(QStringLiteral("scan-ocr-text-shown"));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Without this the label would guess the format, and recognised text that looks like markup
    // would be interpreted instead of shown.
    m_text->setTextFormat(Qt::PlainText);
    // The folded label is cut by a height limit. Aligned to the top it keeps its first lines;
    // centred text would lose lines at both ends.
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_text);
    m_expand = new QPushButton(card);
    m_expand->setObjectName(QStringLiteral("scan-ocr-expand"));
    m_expand->setFlat(true);
    m_expand->setFont(AppFont::font(AppFont::kCaption, QFont::Medium));
    m_expand->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; text-align: left; padding: 2px 0; }")
                                .arg(WidgetStyle::rgba(AppTheme::teal())));
    connect(m_expand, &QPushButton::clicked, m_model, &ScanOCRModel::toggleExpanded);
    layout->addWidget(m_expand, 0, Qt::AlignLeft);

    // Holds the editor and its hint, so that one call shows or hides both.
    m_editorBox = new QWidget(card);
    auto* editorLayout = WidgetStyle::columnLayout(m_editorBox, 6);
    m_editor = new QPlainTextEdit(m_editorBox);
    m_editor->setObjectName(QStringLiteral("scan-ocr-editor"));
    m_editor->setAccessibleName(AppLocalization::string(QStringLiteral("识别文字")));
    m_editor->setMinimumHeight(180);
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; color: %1; border: 1px solid %2;"
                                           " border-radius: 10px; padding: 8px; }")
                                .arg(WidgetStyle::rgba(AppTheme::ink()), WidgetStyle::rgba(AppTheme::teal(), 0.4)));
    // Passes each edit on as the full text. The way back does not loop: renderText() leaves the
    // editor alone when it already holds the model's text, and blocks this signal when it has to
    // replace it.
    connect(m_editor, &QPlainTextEdit::textChanged, m_model, [this] { m_model->setText(m_editor->toPlainText()); });
    editorLayout->addWidget(m_editor);
    auto* hint =
        WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("可直接修改错字或标点，导出将使用修改后的文本")),
                               AppFont::font(AppFont::kCaption2), AppTheme::mutedInk(), m_editorBox);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignRight);
    editorLayout->addWidget(hint);
    layout->addWidget(m_editorBox);
    return card;
}

// Creates the ID mode's card: the two sides, then output format, card size, watermark and the
// button that generates the file. The values shown in them come from renderID().
QWidget* ScanAndOCRToolView::buildIDCard(QWidget* parent)
{
    QWidget* card = DocumentToolPage::surfaceCard(QStringLiteral("scan-ocr-id"), DocumentToolPage::tint(), parent);
    auto* layout = WidgetStyle::columnLayout(card, 14, QMargins(16, 16, 16, 16));

    auto* sides = new QHBoxLayout;
    sides->setSpacing(16);
    const std::array<std::pair<IDDocumentSide, QString>, 2> sideNames{
        {{IDDocumentSide::front, QStringLiteral("front")}, {IDDocumentSide::back, QStringLiteral("back")}}};
    for (const auto& [side, name] : sideNames) {
        // The side's numeric value is the index into the tiles, the pickers and the model's
        // selected images. renderID() reads index 0 as the front and 1 as the back, so the three
        // places have to agree.
        const int index = int(side);
        auto* box = new QVBoxLayout;
        box->setSpacing(8);
        auto* tile = new IDSideTile(
            AppLocalization::string(side == IDDocumentSide::front ? QStringLiteral("正面") : QStringLiteral("反面")),
            card);
        tile->setObjectName(QStringLiteral("scan-ocr-id-%1").arg(name));
        // An empty side asks for its photo; a filled one opens the corner editor.
        connect(tile, &QAbstractButton::clicked, m_model, [this, side, index] {
            // The state is read at the click, because the side may have been filled or emptied
            // since the tile was made.
            if (m_model->state().idSelection.selectedImages[index].isNull())
                m_model->pickSide(side);
            else
                m_model->editSide(side);
        });
        box->addWidget(tile);
        auto* pick = cardActionButton(QStringLiteral("scan-ocr-id-%1-pick").arg(name), card);
        // Asks for a photo even when the side is filled, which is how a card is replaced; the tile
        // itself would open the editor then.
        connect(pick, &QPushButton::clicked, m_model, [this, side] { m_model->pickSide(side); });
        box->addWidget(pick);
        sides->addLayout(box);
        m_sideTiles[index] = tile;
        m_sidePickers[index] = pick;
    }
    sides->addStretch(1);
    layout->addLayout(sides);

    QStringList outputTitles;
    // Must stay in the order of IDScanOutputs::allCases(), since the segment's position is the
    // only link between a title and its format.
    for (const QString& key : {QStringLiteral("图片 (JPG)"), QStringLiteral("单页 PDF"), QStringLiteral("双页 PDF")})
        outputTitles << AppLocalization::string(key);
    layout->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("输出格式")),
                                             AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(),
                                             card));
    m_outputChoice = new SegmentedControl(QStringLiteral("scan-ocr-id-output"),
                                          AppLocalization::string(QStringLiteral("输出格式")), outputTitles, card);
    connect(m_outputChoice, &SegmentedControl::activated, m_model,
            [this](int index) { m_model->setOutput(IDScanOutputs::allCases().value(index, IDScanOutput::image)); });
    layout->addWidget(m_outputChoice);

    auto* scaleRow = new QHBoxLayout;
    scaleRow->setSpacing(10);
    const QString scaleTitle = AppLocalization::string(QStringLiteral("证件大小"));
    scaleRow->addWidget(WidgetStyle::textLabel(scaleTitle, AppFont::font(AppFont::kSubheadline, QFont::DemiBold),
                                               AppTheme::ink(), card));
    m_scale = new QSlider(Qt::Horizontal, card);
    m_scale->setObjectName(QStringLiteral("scan-ocr-id-scale"));
    m_scale->setAccessibleName(scaleTitle);
    // Percent of the card's real size.
    m_scale->setRange(60, 200);
    m_scale->setSingleStep(5);
    m_scale->setPageStep(10);
    m_scale->setFocusPolicy(Qt::StrongFocus);
    // The slider counts whole percent and the model a factor: 85 becomes 0.85. renderID() converts
    // back with rounding.
    connect(m_scale, &QSlider::valueChanged, m_model, [this](int percent) { m_model->setCardScale(percent / 100.0); });
    scaleRow->addWidget(m_scale, 1);
    m_scaleValue =
        WidgetStyle::textLabel({}, AppFont::font(AppFont::kCaption, QFont::Medium), AppTheme::mutedInk(), card);
    m_scaleValue->setObjectName(QStringLiteral("scan-ocr-id-scale-value"));
    m_scaleValue->setMinimumWidth(44);
    scaleRow->addWidget(m_scaleValue);
    layout->addLayout(scaleRow);

    m_watermark = new QLineEdit(card);
    m_watermark->setObjectName(QStringLiteral("scan-ocr-id-watermark"));
    const QString watermarkTitle = AppLocalization::string(QStringLiteral("文字水印（可选）"));
    m_watermark->setPlaceholderText(watermarkTitle);
    m_watermark->setAccessibleName(watermarkTitle);
    m_watermark->setMinimumHeight(34);
    // This signal also fires when the text is set by code, which is why renderID() blocks it
    // around its own setText().
    connect(m_watermark, &QLineEdit::textChanged, m_model, &ScanOCRModel::setWatermark);
    layout->addWidget(m_watermark);

    m_generateID = DocumentToolPage::addActionButton(
        layout, QStringLiteral("scan-ocr-id-generate"), QStringLiteral("生成证件文件"),
        QStringLiteral("person.crop.rectangle"), AppTheme::teal(), [this] { m_model->generateIDOutput(); }, card);
    return card;
}

// Runs in either mode, since it also decides which of the two boxes is visible: the document box
// and the ID card are shown in turn, never together.
void ScanAndOCRToolView::renderID()
{
    const ScanOCRModel::State& s = m_model->state();
    const bool idMode = s.mode == ScanOCRModel::Mode::idDocument;
    m_modeSwitch->setCurrentIndex(idMode ? 1 : 0);
    m_documentBox->setVisible(!idMode);
    m_idCard->setVisible(idMode);
    for (int index : {0, 1}) {
        const QImage& card = s.idSelection.selectedImages[index];
        // The cast holds because buildIDCard() puts nothing but IDSideTile objects into this
        // array.
        static_cast<IDSideTile*>(m_sideTiles[index])->setCard(card);
        const QString side = AppLocalization::string(index == 0 ? QStringLiteral("正面") : QStringLiteral("反面"));
        const QString key = card.isNull() ? QStringLiteral("选择照片") : QStringLiteral("更换照片");
        setCardAction(m_sidePickers[index], key, QStringLiteral("photo"), false);
        // Has to follow setCardAction(), which sets the bare title as the name. Both pickers can
        // carry the same title, so the side is put in front to tell them apart.
        m_sidePickers[index]->setAccessibleName(side + QStringLiteral(": ") + AppLocalization::string(key));
    }
    m_outputChoice->setCurrentIndex(int(IDScanOutputs::allCases().indexOf(s.output)));
    // Rounded and not cut off: 1.15 times 100 is slightly below 115 in floating point, and cutting
    // would move the slider back to 114. The bounds match the slider's range, so a factor of 2.5
    // is shown as 200%.
    const int percent = int(std::lround(std::clamp(s.cardScale, 0.6, 2.0) * 100));
    // While the user drags, the slider already has this value and is left alone. A change from
    // elsewhere is applied with signals blocked, or the rounded and bounded number would be
    // written back into the model.
    if (m_scale->value() != percent) {
        const QSignalBlocker block(m_scale);
        m_scale->setValue(percent);
    }
    m_scaleValue->setText(QStringLiteral("%1%").arg(percent));
    // Setting the text moves the cursor to the end, so it is done only when the texts differ;
    // otherwise typing in the middle of the watermark would be disturbed.
    if (m_watermark->text() != s.watermark) {
        const QSignalBlocker block(m_watermark);
        m_watermark->setText(s.watermark);
    }
    // The output needs a front and a back, so one filled side is not enough to enable the button.
    m_generateID->setActionDisabled(!m_model->hasBothSides());
    m_generateID->setLoading(s.isProcessing);
}

void ScanAndOCRToolView::importFiles()
{
    confirmReplacement(QStringLiteral("导入文件"), QStringLiteral("导入文件将替换当前的扫描页面。要继续吗？"),
                       &ScanAndOCRToolView::openScanner);
}

void ScanAndOCRToolView::scanWithCamera()
{
    confirmReplacement(QStringLiteral("相机扫描"), QStringLiteral("相机扫描将替换当前的扫描页面。要继续吗？"),
                       &ScanAndOCRToolView::openCamera);
}

// True while the file scanner, the camera or the question before them is present.
// confirmReplacement() uses it to keep a second import from starting beside the first.
bool ScanAndOCRToolView::isImporting() const
{
    return m_scanner || m_camera || m_replaceConfirmation;
}

// Common entrance for file import and camera. It does nothing while an import is under way, calls
// `open` directly when there are no pages to lose, and otherwise asks and calls it only after the
// replace button is pressed.
void ScanAndOCRToolView::confirmReplacement(const QString& titleKey, const QString& questionKey,
                                            void (ScanAndOCRToolView::*open)())
{
    if (isImporting())
        return;
    if (m_model->state().pages.isEmpty()) {
        (this->*open)();
        return;
    }
    // The new pages replace the list: pages already arranged are not dropped unasked.
    auto* box = new QMessageBox(QMessageBox::Question, AppLocalization::string(titleKey),
                                AppLocalization::string(questionKey), QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("scan-ocr-replace-confirmation"));
    // The box is shown without waiting for an answer, so it frees itself once closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* replace = box->addButton(AppLocalization::string(QStringLiteral("替换页面")), QMessageBox::AcceptRole);
    replace->setObjectName(QStringLiteral("scan-ocr-replace"));
    box->addButton(AppLocalization::string(QStringLiteral("取消")), QMessageBox::RejectRole)
        ->setObjectName(QStringLiteral("scan-ocr-replace-cancel"));
    connect(box, &QMessageBox::buttonClicked, this, [this, box, replace, open](QAbstractButton* clicked) {
        // Queued so that the scanner or camera opens after this handler has closed the box, not
        // while the box is still up. With any other button nothing is queued and the pages stay.
        if (clicked == replace)
            QMetaObject::invokeMethod(this, open, Qt::QueuedConnection);
        box->close();
    });
    m_replaceConfirmation = box;
    box->open();
}

// Opens the sheet for importing files. Exactly one of its callbacks has to do more than close it,
// depending on whether pages arrived, the user gave up or the import failed.
void ScanAndOCRToolView::openScanner()
{
    // Needed besides the check in confirmReplacement(): after a confirmed question this call comes
    // through the event queue, some time after that check was made.
    if (m_scanner)
        return;
    DocumentScannerView::Callbacks callbacks;
    callbacks.onCompletePages = [this](const QList<ScannedDocumentPage>& pages, qint64 leftOut) {
        // The sheet is let go before the model takes the pages, so isImporting() no longer counts
        // this sheet when the new state is worked through.
        closeScanner();
        m_model->handleScanPages(pages, leftOut);
    };
    callbacks.onCancel = [this] { closeScanner(); };
    callbacks.onError = [this](const ProcessingError&) {
        // The error's details are not used; the model is just told that the import failed.
        closeScanner();
        m_model->scanImportFailed();
    };
    // The parent is the window and not this screen, so the sheet does not go away with the screen
    // by itself. The destructor takes care of that case.
    m_scanner = new DocumentScannerView(callbacks, window());
    m_scanner->setAttribute(Qt::WA_DeleteOnClose);
    m_scanner->open();
}

// Lets go of the sheet at once but closes it later. Calling it again, or with no sheet open, does
// nothing.
void ScanAndOCRToolView::closeScanner()
{
    // Closed after the callback returns: the sheet is still on the stack that called it.
    if (QPointer<DocumentScannerView> sheet = m_scanner) {
        // Cleared before the close is queued, so that isImporting() stops counting this sheet
        // immediately and a new one can be opened without waiting for the old.
        m_scanner = nullptr;
        QMetaObject::invokeMethod(
            sheet,
            [sheet] {
                // The queued call holds a QPointer, which turns null if the sheet has been
                // destroyed in the meantime, for instance together with its window.
                if (sheet)
                    sheet->close();
            },
            Qt::QueuedConnection);
    }
}

// Like openScanner(), with the same second check for a call that arrives through the queue. The
// camera reports no failure here and no number of pages left out, so there are just two callbacks.
void ScanAndOCRToolView::openCamera()
{
    if (m_camera)
        return;
    LiveCameraScannerView::Callbacks callbacks;
    callbacks.onCompletePages = [this](const QList<ScannedDocumentPage>& pages) {
        closeCamera();
        m_model->handleScanPages(pages);
    };
    callbacks.onCancel = [this] { closeCamera(); };
    // A camera factory, when one is set, supplies the camera; otherwise a null one is passed.
    m_camera =
        LiveCameraScannerView::present(this, std::move(callbacks), m_cameraFactory ? m_cameraFactory() : nullptr);
}

// Takes the pointer and clears the member in one step, so a second call finds nothing to delete
// and isImporting() no longer counts this camera.
void ScanAndOCRToolView::closeCamera()
{
    // Removed after the callback returns: the scanner is still on the stack that called it.
    if (QPointer<LiveCameraScannerView> scanner = std::exchange(m_camera, nullptr))
        scanner->deleteLater();
}

// Brings the whole screen in line with the model's state. It is written to be run again at any
// time: plain properties are simply set anew, while tiles, editor text and overlays are compared
// first, so nothing the user is working with is rebuilt without need.
void ScanAndOCRToolView::render()
{
    const ScanOCRModel::State& s = m_model->state();
    const QString pickTitle = AppLocalization::string(m_model->photoPickerTitleKey());
    m_pickPhotos->setText(ButtonText::escaped(pickTitle));
    m_pickPhotos->setAccessibleName(pickTitle);
    m_feedback->setFeedback(s.importFeedback.value_or(MediaImportFeedback{}));
    // Reads the message back from the banner, so the feedback must have been set just before.
    // Feedback without a message leaves the banner hidden instead of showing an empty one.
    m_feedback->setVisible(s.importFeedback && m_feedback->feedback().message());
    m_pickerNotice->setVisible(s.pickerNotice.has_value());
    m_pickerNotice->setText(s.pickerNotice.value_or(QString()));

    // One answer from the model rules the page card, the progress row and the PDF button; the
    // progress row also needs progress to report.
    const bool hasPages = m_model->showsPageCard();
    m_pageCard->setVisible(hasPages);
    m_pageCount->setText(m_model->pageCountText());
    renderPages();
    m_progressRow->setVisible(hasPages && s.ocrProgress.has_value());
    m_progressText->setText(s.ocrProgress ? s.ocrProgress->description() : QString());
    m_createPDF->setVisible(hasPages);
    m_createPDF->setTitle(m_model->pdfButtonTitleKey());
    m_createPDF->setLoading(s.isProcessing);
    renderText();
    renderID();
    renderResult();
    renderPresentations();

    followError();
}

// Rebuilds the strip of tiles when the pages differ from those last shown and otherwise returns
// early, which spares the scaling of every page on passes that changed something else.
void ScanAndOCRToolView::renderPages()
{
    const QList<ScannedDocumentPage>& pages = m_model->state().pages;
    // Compares number, order and picture. Swapping pages A and B is caught by the ids at the first
    // position; a page that keeps its id but gets a new picture is caught by the cache key. The
    // size check comes first, so the index stays inside both lists.
    bool same = pages.size() == m_shownPages.size();
    for (qsizetype i = 0; same && i < pages.size(); ++i)
        same = pages[i].id == m_shownPages[i].id
               && pages[i].processedImage.cacheKey() == m_shownPages[i].processedImage.cacheKey();
    if (same)
        return;
    // A cheap copy, as the list and its images share their data until one side is changed.
    m_shownPages = pages;
    WidgetStyle::clearLayout(m_tiles);
    QWidget* row = m_tiles->parentWidget();
    const bool document = m_model->state().mode == ScanOCRModel::Mode::document;
    for (int i = 0; i < pages.size(); ++i) {
        auto* tile = new ScanPageTile(pages[i].processedImage, i, row);
        tile->setObjectName(QStringLiteral("scan-ocr-page-%1").arg(i));
        // The position is fixed when the tile is made. That works because a changed order or
        // number of pages makes new tiles, each with its new position.
        connect(tile, &QAbstractButton::clicked, m_model, [this, i] { m_model->inspect(i); });
        if (document) {
            // Starts without a parent and gets one when it is added to the overlay further down.
            auto* buttons = WidgetStyle::rowLayout(nullptr, 3, QMargins(4, 4, 4, 4));
            buttons->addStretch(1);
            const auto add = [&](const QString& symbol, const QString& key, const QString& name, QColor color,
                                 void (ScanOCRModel::*action)(int)) {
                QToolButton* button =
                    smallSymbolButton(symbol, color, key, QStringLiteral("scan-ocr-%1-%2").arg(name).arg(i), tile);
                // Model, action and position are captured by value, since the click comes long
                // after this round of the loop has ended.
                connect(button, &QToolButton::clicked, m_model, [model = m_model, action, i] { (model->*action)(i); });
                buttons->addWidget(button);
            };
            const QColor tint = AppTheme::accent(ToolCategory::Documents);
            // The first page cannot move left and the last cannot move right. Of three pages the
            // middle one gets all four buttons, the outer ones three; a single page has just
            // rotate and delete.
            if (i >= 1)
                add(QStringLiteral("arrow.left"), QStringLiteral("向左移动"), QStringLiteral("left"), tint,
                    &ScanOCRModel::moveLeft);
            add(QStringLiteral("rotate.right"), QStringLiteral("旋转"), QStringLiteral("rotate"), tint,
                &ScanOCRModel::rotate);
            if (i + 1 < pages.size())
                add(QStringLiteral("arrow.right"), QStringLiteral("向右移动"), QStringLiteral("right"), tint,
                    &ScanOCRModel::moveRight);
            add(QStringLiteral("trash"), QStringLiteral("删除"), QStringLiteral("delete"), AppTheme::systemRed(),
                &ScanOCRModel::remove);
            auto* overlay = new QVBoxLayout(tile);
            overlay->setContentsMargins(0, 0, 0, 0);
            overlay->addLayout(buttons);
            // Pushes the buttons to the top edge. The rest of the tile stays free, so a press
            // there still reaches the tile and opens the preview.
            overlay->addStretch(1);
        }
        m_tiles->addWidget(tile);
    }
    m_tiles->addStretch(1);
}

// Shows either the reading label or the editor, both with the same text and font. Edit and copy
// turn green while editing is on or a copy has just been confirmed.
void ScanAndOCRToolView::renderText()
{
    const ScanOCRModel::State& s = m_model->state();
    m_textCard->setVisible(m_model->showsTextCard());
    m_smaller->setEnabled(m_model->canDecreaseFontSize());
    m_larger->setEnabled(m_model->canIncreaseFontSize());
    m_sizeMenu->setText(m_model->fontSizeLabel());
    setCardAction(m_edit, s.isEditingOCRText ? QStringLiteral("完成编辑") : QStringLiteral("修错字"),
                  s.isEditingOCRText ? QStringLiteral("checkmark") : QStringLiteral("pencil"), s.isEditingOCRText);
    setCardAction(m_copy, s.hasCopiedText ? QStringLiteral("已复制") : QStringLiteral("复制"),
                  s.hasCopiedText ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), s.hasCopiedText);

    // Held between 1 and 200 because Qt rejects font sizes of zero or less.
    QFont textFont = AppFont::font(std::clamp(s.ocrTextFontSize, 1.0, 200.0));
    const bool foldable = ScanOCRModel::isFoldable(s.text);
    m_orientationNotice->setVisible(s.orientationNotice.has_value());
    m_orientationNotice->setText(s.orientationNotice.value_or(QString()));
    m_text->setFont(textFont);
    m_text->setText(s.text);
    m_text->setVisible(!s.isEditingOCRText);
    // Folded: the first eight lines, the rest cut off below.
    m_text->setMaximumHeight(s.isOCRExpanded ? QWIDGETSIZE_MAX : QFontMetrics(textFont).lineSpacing() * 8 + 2);
    // Offered just for text that is long enough to fold, and not beside the editor, which has no
    // folded form.
    m_expand->setVisible(!s.isEditingOCRText && foldable);
    const QString expandTitle =
        AppLocalization::string(s.isOCRExpanded ? QStringLiteral("收起全文") : QStringLiteral("展开全文"));
    m_expand->setText(ButtonText::escaped(expandTitle));
    m_expand->setAccessibleName(expandTitle);
    m_expand->setIcon(SymbolImage::icon(s.isOCRExpanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                                        AppTheme::teal()));
    m_editorBox->setVisible(s.isEditingOCRText);
    m_editor->setFont(textFont);
    // Replacing the text would reset the cursor and the undo history. After typing both texts are
    // equal, so this runs only for a change from elsewhere, with the signal blocked so that it is
    // not reported as an edit.
    if (m_editor->toPlainText() != s.text) {
        const QSignalBlocker block(m_editor);
        m_editor->setPlainText(s.text);
    }
}

void ScanAndOCRToolView::renderResult()
{
    DocumentToolPage::showResult(
        this, m_result, m_model->state().resultURL, AppLocalization::string(QStringLiteral("scan.result-title")),
        QStringLiteral("scan-ocr-result"), DocumentToolPage::guarded(m_model, &ScanOCRModel::retryOutput));
}

// Keeps the preview and the corner editor in step with the model in two steps each: first drop a
// window whose item is gone or has another id, then open one if an item has no window. A change
// from one item to another thus closes and opens in the same pass, and a pass with the same id
// leaves the open window as it is.
void ScanAndOCRToolView::renderPresentations()
{
    const ScanOCRModel::State& s = m_model->state();

    // The page preview.
    if (!s.inspectingItem || s.inspectingItem->id != m_previewItem) {
        if (m_preview) {
            // The member is cleared first, so the step below can open a new preview at once. The
            // old dialog is deleted later because this pass may have been set off by a click on
            // one of its own buttons.
            QDialog* old = m_preview;
            m_preview = nullptr;
            old->deleteLater();
        }
        m_previewItem = {};
    }
    if (s.inspectingItem && !m_preview) {
        m_previewItem = s.inspectingItem->id;
        auto* dialog = new QDialog(this);
        dialog->setObjectName(QStringLiteral("scan-ocr-preview"));
        dialog->setWindowTitle(ScanOCRModel::pageNumberText(s.inspectingItem->pageIndex));
        dialog->setAccessibleName(dialog->windowTitle());
        auto* layout = new QVBoxLayout(dialog);
        auto* bar = new QHBoxLayout;
        const QString editTitle = AppLocalization::string(QStringLiteral("微调边缘与矫正"));
        auto* edit = new QPushButton(SymbolImage::icon(QStringLiteral("crop"), AppTheme::teal()),
                                     ButtonText::escaped(editTitle), dialog);
        edit->setObjectName(QStringLiteral("scan-ocr-preview-edit"));
        edit->setAccessibleName(editTitle);
        edit->setFont(AppFont::font(AppFont::kSubheadline, QFont::Medium));
        bar->addWidget(edit);
        bar->addStretch(1);
        auto* title = WidgetStyle::textLabel(dialog->windowTitle(), AppFont::font(AppFont::kHeadline, QFont::DemiBold),
                                             AppTheme::ink(), dialog);
        title->setObjectName(QStringLiteral("scan-ocr-preview-title"));
        bar->addWidget(title);
        bar->addStretch(1);
        const QString doneTitle = AppLocalization::string(QStringLiteral("完成"));
        auto* done = new QPushButton(ButtonText::escaped(doneTitle), dialog);
        done->setObjectName(QStringLiteral("scan-ocr-preview-done"));
        done->setAccessibleName(doneTitle);
        // Enter then closes the preview.
        done->setDefault(true);
        bar->addWidget(done);
        layout->addLayout(bar);
        auto* picture = new QLabel(dialog);
        picture->setAlignment(Qt::AlignCenter);
        picture->setMinimumSize(320, 360);
        const QImage image = s.inspectingItem->shownImage();
        // Fitted into 640 × 720 with its proportions kept: a page of 3000 × 4000 is shown as 540 ×
        // 720. Without an image the label stays empty at its minimum size.
        if (!image.isNull())
            picture->setPixmap(
                QPixmap::fromImage(image.scaled(QSize(640, 720), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        layout->addWidget(picture, 1);
        // The buttons tell the model and do not close the dialog themselves; it goes away when a
        // render pass finds the inspected item gone.
        connect(edit, &QPushButton::clicked, m_model, &ScanOCRModel::editInspectedPage);
        connect(done, &QPushButton::clicked, m_model, &ScanOCRModel::closeInspection);
        // Escape and the window's close button close the preview as Done does.
        connect(dialog, &QDialog::rejected, m_model, &ScanOCRModel::closeInspection);
        m_preview = dialog;
        dialog->open();
    }

    // The corner editor over the window.
    if (!s.croppingItem || s.croppingItem->id != m_cornerItem) {
        if (m_cornerEditor) {
            PerspectiveCropView* old = m_cornerEditor;
            m_cornerEditor = nullptr;
            // Hidden right away, since the deferred deletion would leave it covering the window
            // until control returns to the event loop.
            old->hide();
            old->deleteLater();
        }
        m_cornerItem = {};
    }
    if (s.croppingItem && !m_cornerEditor) {
        m_cornerItem = s.croppingItem->id;
        // An item with a page opens the editor on that page. One without a page has just an image,
        // so the editor gets no value for its optional argument, the enhanced filter and a newly
        // made id.
        auto* editor = s.croppingItem->page ? new CornerEditorModel(*s.croppingItem->page)
                                            : new CornerEditorModel(s.croppingItem->editImage(), std::nullopt,
                                                                    DocumentFilterMode::enhanced, QUuid::createUuid());
        // The callbacks hold the model through a QPointer, so a confirm or cancel that arrives
        // after the model is gone does nothing. They are set before the editor is presented, so no
        // answer can come before they exist.
        QPointer<ScanOCRModel> model(m_model);
        editor->onConfirmPage = [model](const ScannedDocumentPage& page) {
            if (model)
                model->confirmCrop(page);
        };
        editor->onCancel = [model] {
            if (model)
                model->cancelCrop();
        };
        m_cornerEditor = PerspectiveCropView::present(this, editor);
        m_cornerEditor->setObjectName(QStringLiteral("scan-ocr-corner-editor"));
    }
}
