/*
 * Shows the transfer server's screen: a switch, the address with its QR code, the share box, the
 * received files and two dialogs. build() lays out the widgets and render() writes the model's
 * state into them; clicks call the model, whose state the next render() shows. renderRows() and
 * renderDialogs() remember what is already on screen, so repeated renders neither rebuild
 * unchanged rows nor stack up dialogs. The photo and file pickers answer through callbacks, which
 * may come after the view is gone. Hiding the screen from within the application or destroying it
 * stops the server.
 */
#include "Features/Conversion/LocalTransfer/LocalTransferView.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FileExportService.h"
#include "Features/Conversion/LocalTransfer/LocalTransferModel.h"
#include "Features/Conversion/LocalTransfer/LocalTransferService.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/FileDialogPhotoPicker.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/QuickLookPreview.h"
#include "Shared/Components/ShareSheet.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/ToolSurface.h"
#include "Shared/Components/WidgetStyle.h"
#include "Platform/Symbols/SymbolImage.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFileInfo>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGraphicsDropShadowEffect>
#include <QHideEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

namespace {

// The screen's base colour for cards, symbols and buttons; render() swaps it for teal on the
// control card while the server runs.
QColor transferAccent()
{
    return AppTheme::srgb(0.30, 0.46, 0.88);
}

QWidget* transferCard(const QString& objectName, QWidget* parent)
{
    auto* card = WidgetStyle::namedWidget(objectName, parent);
    ToolSurface::apply(card, transferAccent());
    return card;
}

// A white rounded box that holds one row (address, file).
QWidget* whiteBox(QWidget* parent, int radius)
{
    auto* box = new QWidget(parent);
    // Has Qt paint the style sheet's background on a plain widget. The sheet selects by object
    // name, so labels and buttons inside the box do not take on its background and rounding.
    box->setAttribute(Qt::WA_StyledBackground);
    box->setObjectName(QStringLiteral("lan-white-box"));
    box->setStyleSheet(
        QStringLiteral("#lan-white-box{background:rgba(255,255,255,0.85);border-radius:%1px}").arg(radius));
    return box;
}

// A plain label that wraps: the texts here run as long as a translation makes them.
QLabel* wrappedLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    QLabel* label = WidgetStyle::textLabel(text, font, color, parent);
    label->setWordWrap(true);
    return label;
}

// A window-modal warning named `objectName` whose title and text are `titleKey`'s; it goes
// when closed.
QMessageBox* warningBox(const QString& objectName, const QString& titleKey, QWidget* parent)
{
    auto* dialog = new QMessageBox(parent);
    dialog->setObjectName(objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setIcon(QMessageBox::Warning);
    dialog->setWindowTitle(AppLocalization::string(titleKey));
    dialog->setText(AppLocalization::string(titleKey));
    dialog->setWindowModality(Qt::WindowModal);
    return dialog;
}

// The radius of 14 is half the fixed side of 28, which makes the button round. `background` is the
// opacity at which the symbol's own colour fills the disc. The button has no text, so the caller
// has to set an accessible name.
QPushButton* circleButton(const QString& symbol, const QColor& color, double background, const QString& objectName,
                          QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setIcon(SymbolImage::icon(symbol, color));
    button->setIconSize(QSize(14, 14));
    button->setFixedSize(28, 28);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:none;border-radius:14px}"
                                         "QPushButton:focus{border:2px solid %2}")
                              .arg(WidgetStyle::rgba(color, background), WidgetStyle::rgba(AppTheme::systemBlue())));
    return button;
}

QPushButton* borderedButton(const QString& text, bool prominent, const QString& objectName, QWidget* parent)
{
    // QPushButton reads an ampersand in its text as a shortcut mark, hence the escaped label; the
    // accessible name below takes the text as it is.
    auto* button = new QPushButton(ButtonText::escaped(text), parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    const QColor accent = transferAccent();
    // The prominent form is filled with the accent, so its focus ring uses the ink colour: a ring
    // in the accent would vanish against the fill. In the plain form %2 serves twice, for the text
    // and the ring.
    button->setStyleSheet(
        prominent
            ? QStringLiteral(
                  "QPushButton{background:%1;color:white;border:none;border-radius:8px;padding:7px 14px;font-weight:600}"
                  "QPushButton:focus{border:2px solid %2}QPushButton:disabled{background:%3}")
                  .arg(WidgetStyle::rgba(accent), WidgetStyle::rgba(AppTheme::ink(), 0.6),
                       WidgetStyle::rgba(accent, 0.4))
            : QStringLiteral(
                  "QPushButton{background:%1;color:%2;border:none;border-radius:8px;padding:7px 14px;font-weight:600}"
                  "QPushButton:focus{border:2px solid %2}")
                  .arg(WidgetStyle::rgba(accent, 0.12), WidgetStyle::rgba(accent)));
    return button;
}

// `title` must already have its parent, because the symbol is created in the same one. The row
// comes back without an owner, so the caller has to add it to a layout. What is added after the
// closing stretch, as the clear button is, lands at the far end.
QHBoxLayout* sectionHeader(const QString& symbol, QLabel* title)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(WidgetStyle::symbolLabel(symbol, 17, transferAccent(), title->parentWidget()));
    row->addWidget(title);
    row->addStretch(1);
    return row;
}

} // namespace

// The empty arguments make the longer constructor fall back to its own pickers and offer the base
// class a live model.
LocalTransferView::LocalTransferView(QWidget* parent) : LocalTransferView(nullptr, nullptr, {}, parent) {}

// A picker that is passed in is used as it is; a missing one is replaced by one built on a file
// dialog. A null model is passed on to the base class together with the function that makes a live
// one, parented to the screen.
LocalTransferView::LocalTransferView(LocalTransferModel* model, std::shared_ptr<PhotoPicker> photoPicker,
                                     FilePicker filePicker, QWidget* parent)
    : ToolScreenView(
        model, parent,
        [](QWidget* screen) { return new LocalTransferModel(LocalTransferModel::Environment::live(), screen); }),
      m_photoPicker(photoPicker
                        ? std::move(photoPicker)
                        : std::make_shared<FileDialogPhotoPicker>(this, FileDialogPhotoPicker::Media::ImagesAndVideos)),
      m_filePicker(std::move(filePicker))
{
    if (!m_filePicker) {
        // A file picker returns at once and reports later: `done` gets the chosen paths, or an
        // empty list when the user cancels. A picker passed in from outside should keep to the
        // same terms.
        m_filePicker = [](QWidget* owner, std::function<void(const QStringList&)> done) {
            // Opens where the tools' results are: what people most often pass on.
            auto* dialog = new QFileDialog(owner, AppLocalization::string(QStringLiteral("从文件选文档")),
                                           FileExportService::livePath());
            dialog->setObjectName(QStringLiteral("lan-file-dialog"));
            dialog->setFileMode(QFileDialog::ExistingFiles);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setWindowModality(Qt::WindowModal);
            // finished comes for acceptance and rejection alike, so a cancel is reported too. The
            // callback is stored in the connection and goes away with the dialog, which deletes
            // itself when closed.
            QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int code) {
                done(code == QDialog::Accepted ? dialog->selectedFiles() : QStringList{});
            });
            dialog->open();
        };
    }
    present(QStringLiteral("local-transfer-view"), QStringLiteral("局域网互传"));
}

// Covers a view that is destroyed without having been hidden. This body runs before Qt deletes the
// child objects, so a model parented to the view is still alive here; one owned elsewhere has to
// outlive the view.
LocalTransferView::~LocalTransferView()
{
    m_model->stop();
}

void LocalTransferView::hideEvent(QHideEvent* event)
{
    // Leaving the tool ends the server; a minimised window keeps it.
    if (!event->spontaneous())
        m_model->stop();
    QWidget::hideEvent(event);
}

// Creates each card whatever the state is, with empty labels where the text changes; render()
// fills them in and hides what does not apply. Widgets that render() has to reach are kept in
// members, and the others belong to their Qt parents alone.
void LocalTransferView::build()
{
    auto* content = WidgetStyle::canvasScrollPage(this, QStringLiteral("local-transfer-scroll"));
    auto* column = WidgetStyle::columnLayout(content, 20, {20, 20, 20, 120});
    const QColor accent = transferAccent();

    column->addWidget(new ToolScreenHero(QStringLiteral("局域网互传"), QStringLiteral("lan.hero.subtitle"),
                                         QStringLiteral("wifi.circle"), ToolCategory::Conversion, std::nullopt,
                                         LocalTransferModel::toolID, content));

    // The switch.
    m_controlCard = transferCard(QStringLiteral("lan-control-card"), content);
    auto* control = WidgetStyle::columnLayout(m_controlCard, 10, {16, 16, 16, 16});
    auto* controlRow = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_statusTitle =
        wrappedLabel({}, AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(), m_controlCard);
    m_statusTitle->setObjectName(QStringLiteral("lan-status-title"));
    m_statusDetail = wrappedLabel({}, AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), m_controlCard);
    m_statusDetail->setObjectName(QStringLiteral("lan-status-detail"));
    texts->addWidget(m_statusTitle);
    texts->addWidget(m_statusDetail);
    controlRow->addLayout(texts, 1);
    // The screen's main action looks like every other tool's.
    m_toggle =
        new PrimaryToolActionButton(QStringLiteral("开启服务"), QStringLiteral("antenna.radiowaves.left.and.right"),
                                    transferAccent(), m_controlCard);
    m_toggle->setObjectName(QStringLiteral("lan-toggle"));
    // The state is read at the moment of the click. A server that is still starting counts as on,
    // so a second click calls the start off, in step with the stop title that render() shows
    // during that time.
    connect(m_toggle, &QAbstractButton::clicked, this, [this] {
        if (m_model->state().running || m_model->state().starting)
            m_model->stop();
        else
            m_model->start();
    });
    controlRow->addWidget(m_toggle, 0, Qt::AlignVCenter);
    control->addLayout(controlRow);
    m_addressChoice = new QComboBox(m_controlCard);
    m_addressChoice->setObjectName(QStringLiteral("lan-address-choice"));
    m_addressChoice->setAccessibleName(AppLocalization::string(QStringLiteral("lan.address-choice")));
    // The items keep the order of addressChoices, with none left out, because both sides speak in
    // indexes: render() selects by chosenAddress and the signal below hands the model the picked
    // index. Sorting or filtering here alone would select the wrong address.
    for (const NetworkInterfaceAddress& address : m_model->state().addressChoices)
        m_addressChoice->addItem(address.address + QStringLiteral("  (") + address.interfaceName + u')');
    // With one address or none there is nothing to choose, so the box stays hidden.
    m_addressChoice->setVisible(m_model->state().addressChoices.size() > 1);
    // activated is sent only when the user picks an entry, not when render() calls
    // setCurrentIndex(), so showing the state does not come back to the model as a choice.
    connect(m_addressChoice, &QComboBox::activated, m_model, &LocalTransferModel::chooseAddress);
    control->addWidget(m_addressChoice);
    column->addWidget(m_controlCard);

    // The address and its code.
    m_accessCard = transferCard(QStringLiteral("lan-access-card"), content);
    auto* access = WidgetStyle::columnLayout(m_accessCard, 16, {20, 20, 20, 20});
    access->setAlignment(Qt::AlignHCenter);
    auto* intro = wrappedLabel(AppLocalization::string(QStringLiteral("lan.address-intro")),
                               AppFont::font(AppFont::kSubheadline), AppTheme::ink(), m_accessCard);
    intro->setAlignment(Qt::AlignHCenter);
    access->addWidget(intro);
    auto* addressBox = whiteBox(m_accessCard, 10);
    auto* addressRow = new QHBoxLayout(addressBox);
    addressRow->setContentsMargins(14, 8, 14, 8);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFont headline = AppFont::font(AppFont::kHeadline);
    // A QFont has its size in pixels or in points, and the unit not in use reads as -1. Copying
    // the one that is set gives the address the headline's size either way.
    if (headline.pixelSize() > 0)
        mono.setPixelSize(headline.pixelSize());
    else
        mono.setPointSizeF(headline.pointSizeF());
    mono.setWeight(QFont::DemiBold);
    m_address = wrappedLabel({}, mono, AppTheme::teal(), addressBox);
    m_address->setObjectName(QStringLiteral("lan-address"));
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Ignored means the text's own width makes no demand on the layout; the label takes what the
    // copy button leaves, and a long address cannot widen the card.
    m_address->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addressRow->addWidget(m_address, 1);
    auto* copy = borderedButton(AppLocalization::string(QStringLiteral("复制")), false,
                                QStringLiteral("lan-copy-address"), addressBox);
    connect(copy, &QPushButton::clicked, m_model, &LocalTransferModel::copyAddress);
    addressRow->addWidget(copy);
    access->addWidget(addressBox);
    m_qrBox = whiteBox(m_accessCard, 12);
    auto* qrLayout = new QVBoxLayout(m_qrBox);
    qrLayout->setContentsMargins(8, 8, 8, 8);
    m_qrCode = new QLabel(m_qrBox);
    m_qrCode->setObjectName(QStringLiteral("lan-qr-code"));
    // render() scales the code for this same 140 by 140 area, so the two sizes have to change
    // together.
    m_qrCode->setFixedSize(140, 140);
    m_qrCode->setAccessibleName(AppLocalization::string(QStringLiteral("lan.qr-caption")));
    qrLayout->addWidget(m_qrCode);
    auto* shadow = new QGraphicsDropShadowEffect(m_qrBox);
    // int(0.06 * 255) is 15, a very faint black.
    shadow->setColor(QColor(0, 0, 0, int(0.06 * 255)));
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 0);
    // The box takes ownership of the effect.
    m_qrBox->setGraphicsEffect(shadow);
    access->addWidget(m_qrBox, 0, Qt::AlignHCenter);
    auto* qrCaption = wrappedLabel(AppLocalization::string(QStringLiteral("lan.qr-caption")),
                                   AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), m_accessCard);
    qrCaption->setObjectName(QStringLiteral("lan-qr-caption"));
    qrCaption->setAlignment(Qt::AlignHCenter);
    access->addWidget(qrCaption);
    column->addWidget(m_accessCard);

    // The share box.
    m_shareCard = transferCard(QStringLiteral("lan-share-card"), content);
    auto* share = WidgetStyle::columnLayout(m_shareCard, 14, {16, 16, 16, 16});
    m_shareTitle = WidgetStyle::textLabel({}, AppFont::font(AppFont::kHeadline, QFont::DemiBold), accent, m_shareCard);
    m_shareTitle->setObjectName(QStringLiteral("lan-share-title"));
    QHBoxLayout* shareHeader = sectionHeader(QStringLiteral("tray.full.fill"), m_shareTitle);
    m_clear = new QPushButton(ButtonText::escaped(AppLocalization::string(QStringLiteral("清空"))), m_shareCard);
    m_clear->setObjectName(QStringLiteral("lan-clear"));
    m_clear->setAccessibleName(AppLocalization::string(QStringLiteral("清空")));
    m_clear->setFont(AppFont::font(AppFont::kCaption));
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;color:%1;padding:2px 4px}"
                                          "QPushButton:focus{border:2px solid %2;border-radius:4px}")
                               .arg(WidgetStyle::rgba(AppTheme::mutedInk()), WidgetStyle::rgba(accent)));
    // Only raises the question: the dialog in renderDialogs() then confirms or cancels.
    connect(m_clear, &QPushButton::clicked, m_model, &LocalTransferModel::requestClear);
    shareHeader->addWidget(m_clear);
    share->addLayout(shareHeader);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* photos = borderedButton(AppLocalization::string(QStringLiteral("选相册照片/视频")), true,
                                  QStringLiteral("lan-pick-photos"), m_shareCard);
    photos->setIcon(SymbolImage::icon(QStringLiteral("photo.on.rectangle.angled"), Qt::white));
    photos->setFont(AppFont::font(AppFont::kSubheadline, QFont::DemiBold));
    connect(photos, &QPushButton::clicked, this, &LocalTransferView::pickPhotos);
    buttons->addWidget(photos, 1);
    auto* files = borderedButton(AppLocalization::string(QStringLiteral("从文件选文档")), false,
                                 QStringLiteral("lan-pick-files"), m_shareCard);
    files->setIcon(SymbolImage::icon(QStringLiteral("folder.badge.plus"), accent));
    files->setFont(AppFont::font(AppFont::kSubheadline, QFont::DemiBold));
    connect(files, &QPushButton::clicked, this, &LocalTransferView::pickFiles);
    buttons->addWidget(files);
    share->addLayout(buttons);
    m_importRow = WidgetStyle::namedWidget(QStringLiteral("lan-import-progress"), m_shareCard);
    auto* importLayout = WidgetStyle::rowLayout(m_importRow, 8, {0, 4, 0, 4});
    auto* spinner = new QProgressBar(m_importRow);
    // A range from 0 to 0 puts the bar in its busy state, moving without a percentage; how far the
    // import has come is told by the text beside it.
    spinner->setRange(0, 0);
    spinner->setFixedSize(60, 6);
    spinner->setTextVisible(false);
    spinner->setAccessibleName(AppLocalization::string(QStringLiteral("正在从相册导出高质量照片/视频…")));
    importLayout->addWidget(spinner);
    m_importText = WidgetStyle::textLabel({}, AppFont::font(AppFont::kCaption), AppTheme::teal(), m_importRow);
    m_importText->setObjectName(QStringLiteral("lan-import-text"));
    importLayout->addWidget(m_importText, 1);
    share->addWidget(m_importRow);
    // Left empty here. renderRows() clears and refills this layout as a whole, so a widget added
    // to it anywhere else would be lost at the next change.
    m_shareRows = new QVBoxLayout;
    m_shareRows->setSpacing(8);
    share->addLayout(m_shareRows);
    // Stands where the rows would be; render() shows it only while the share box has no files.
    m_shareEmpty = WidgetStyle::namedWidget(QStringLiteral("lan-share-empty"), m_shareCard);
    auto* empty = WidgetStyle::columnLayout(m_shareEmpty, 6, {0, 12, 0, 12});
    QColor faint = AppTheme::mutedInk();
    faint.setAlphaF(0.6);
    empty->addWidget(
        WidgetStyle::symbolLabel(QStringLiteral("square.and.arrow.down.on.square"), 22, faint, m_shareEmpty), 0,
        Qt::AlignHCenter);
    auto* emptyText = wrappedLabel(AppLocalization::string(QStringLiteral("lan.share-box.empty")),
                                   AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), m_shareEmpty);
    emptyText->setAlignment(Qt::AlignHCenter);
    empty->addWidget(emptyText);
    share->addWidget(m_shareEmpty);
    column->addWidget(m_shareCard);

    // What came in.
    m_receivedCard = transferCard(QStringLiteral("lan-received-card"), content);
    auto* received = WidgetStyle::columnLayout(m_receivedCard, 10, {16, 16, 16, 16});
    m_receivedTitle =
        WidgetStyle::textLabel({}, AppFont::font(AppFont::kHeadline, QFont::DemiBold), accent, m_receivedCard);
    m_receivedTitle->setObjectName(QStringLiteral("lan-received-title"));
    received->addLayout(sectionHeader(QStringLiteral("arrow.down.circle.fill"), m_receivedTitle));
    // Like the share rows, this layout belongs to renderRows(), which empties it before filling it
    // again.
    m_receivedRows = new QVBoxLayout;
    m_receivedRows->setSpacing(10);
    received->addLayout(m_receivedRows);
    column->addWidget(m_receivedCard);
    // Takes up the spare height, so the visible cards stay at the top when others are hidden.
    column->addStretch(1);
}

// Sets the labels, titles and visibility on each call without asking what changed, so it can run
// any number of times in any state. Only the rows and the dialogs are compared with what is
// already shown, because creating them again would be noticed.
void LocalTransferView::render()
{
    const LocalTransferModel::State& state = m_model->state();
    const bool running = state.running;
    ToolSurface::apply(m_controlCard, running ? AppTheme::teal() : transferAccent());
    if (running) {
        m_statusTitle->setText(state.keepsAwake
                                   ? AppLocalization::string(QStringLiteral("传输服务运行中（屏幕常亮保护）"))
                                   : AppLocalization::string(QStringLiteral("传输服务运行中")));
        WidgetStyle::setTextColor(m_statusTitle, AppTheme::teal());
        m_statusDetail->setText(AppLocalization::string(QStringLiteral("手机与电脑连接同一 Wi-Fi 即可访问")));
        // The button is given the text's key, as in build(), whereas the labels around it are
        // given text that has already been looked up.
        m_toggle->setTitle(QStringLiteral("停止服务"));
        m_toggle->setSystemImage(QStringLiteral("stop.circle"));
    } else {
        m_statusTitle->setText(state.starting ? AppLocalization::string(QStringLiteral("lan.starting"))
                                              : AppLocalization::string(QStringLiteral("传输服务已关闭")));
        WidgetStyle::setTextColor(m_statusTitle, AppTheme::ink());
        m_statusDetail->setText(AppLocalization::string(QStringLiteral("点击按钮开启局域网网页互传服务")));
        // While starting, the status still reads as not running, but the button already offers to
        // stop, which is what a click then does.
        m_toggle->setTitle(state.starting ? QStringLiteral("停止服务") : QStringLiteral("开启服务"));
        m_toggle->setSystemImage(state.starting ? QStringLiteral("stop.circle")
                                                : QStringLiteral("antenna.radiowaves.left.and.right"));
    }
    // Has to follow setTitle() in both branches, since it is derived from the text the button now
    // has.
    m_toggle->setAccessibleName(ButtonText::shown(m_toggle->text()));
    m_addressChoice->setCurrentIndex(state.chosenAddress);

    m_accessCard->setVisible(running);
    m_address->setText(state.address);
    m_qrBox->setVisible(!state.qrCode.isNull());
    if (!state.qrCode.isNull()) {
        // Hard module edges at any screen density: scaled without smoothing.
        const qreal ratio = devicePixelRatioF();
        // At a ratio of 2 the code is scaled to 280 by 280 pixels.
        QPixmap pixmap = QPixmap::fromImage(
            state.qrCode.scaled(QSize(140, 140) * ratio, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        // Tells Qt that those pixels are dense, so 280 of them cover 140 units. Without it the
        // picture would be twice as large as the label and only part of it would show.
        pixmap.setDevicePixelRatio(ratio);
        m_qrCode->setPixmap(pixmap);
    } else {
        // Drops the old picture, so that a code for an earlier address is not kept in the label.
        m_qrCode->clear();
    }

    m_shareCard->setVisible(running);
    m_shareTitle->setText(
        AppLocalization::format(QStringLiteral("lan.share-box.title"), {qint64(state.sharedFiles.size())}));
    // The clear button and the empty notice are opposites: exactly one of them is set to show for
    // a given list.
    m_clear->setVisible(!state.sharedFiles.isEmpty());
    m_importRow->setVisible(state.importing);
    // Until the import reports progress of its own, a general text stands in for it.
    m_importText->setText(state.importProgressText.isEmpty()
                              ? AppLocalization::string(QStringLiteral("正在从相册导出高质量照片/视频…"))
                              : state.importProgressText);
    m_shareEmpty->setVisible(state.sharedFiles.isEmpty());

    // Depends on the list alone and not on `running`, so received files stay within reach after
    // the server stops, unlike the address and share cards.
    m_receivedCard->setVisible(!state.receivedFiles.isEmpty());
    // The count is passed as qint64, the width that %lld in the key stands for.
    m_receivedTitle->setText(
        AppLocalization::format(QStringLiteral("本次接收到的文件 (%lld)"), {qint64(state.receivedFiles.size())}));
    renderRows();
    renderDialogs();
}

// Rebuilds a list only when it differs from the one on screen. Doing so on each render would
// destroy the buttons under the user's pointer or keyboard focus. Each list has its own memory, so
// a change in one leaves the other's widgets alone.
void LocalTransferView::renderRows()
{
    const LocalTransferModel::State& state = m_model->state();
    QStringList shareRows;
    // Path, size and time together identify a row: a file that keeps its path but grows from 12 to
    // 20 bytes changes the string, and the rows are built again. The path alone would leave the
    // old size standing.
    for (const auto& entry : state.sharedFiles)
        shareRows << entry.path + u'\n' + QString::number(entry.size) + u'\n' + QString::number(entry.modifiedMs);
    if (shareRows != m_shownShareRows) {
        m_shownShareRows = shareRows;
        WidgetStyle::clearLayout(m_shareRows);
        for (const auto& entry : state.sharedFiles)
            m_shareRows->addWidget(fileRow(entry.path, entry.name, entry.size, false, m_shareCard));
    }
    // Compared by path only. The size is read from disk when the rows are built, so it stays as it
    // was then until the list itself changes.
    if (state.receivedFiles != m_shownReceivedRows) {
        m_shownReceivedRows = state.receivedFiles;
        WidgetStyle::clearLayout(m_receivedRows);
        for (const QString& path : state.receivedFiles)
            m_receivedRows->addWidget(
                fileRow(path, QFileInfo(path).fileName(), ByteCountFormatter::fileSize(path), true, m_receivedCard));
    }
}

// Builds one row for either list. A share row gets a symbol for its file type and a delete button;
// a received row gets a share button instead and no symbol. The button handlers copy the path, so
// they do not depend on the model's list staying as it was when the row was made.
QWidget* LocalTransferView::fileRow(const QString& path, const QString& name, qint64 size, bool received,
                                    QWidget* parent)
{
    const QColor accent = transferAccent();
    auto* row = whiteBox(parent, 10);
    row->setObjectName(received ? QStringLiteral("lan-received-row") : QStringLiteral("lan-share-row"));
    // The new object name no longer matches the selector that whiteBox() wrote, so the sheet is
    // set again under this name; otherwise the row would have no background.
    row->setStyleSheet(
        QStringLiteral("#%1{background:rgba(255,255,255,0.85);border-radius:10px}").arg(row->objectName()));
    row->setProperty("path", path);
    auto* layout = WidgetStyle::rowLayout(row, 8, {10, 10, 10, 10});
    if (!received) {
        auto* icon = WidgetStyle::symbolLabel(LocalTransferModel::fileIconName(name), 17, accent, row);
        icon->setObjectName(QStringLiteral("lan-row-icon"));
        icon->setProperty("symbol", LocalTransferModel::fileIconName(name));
        icon->setFixedWidth(24);
        layout->addWidget(icon);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* nameLabel =
        WidgetStyle::textLabel(name, AppFont::font(AppFont::kSubheadline, QFont::Medium), AppTheme::ink(), row);
    nameLabel->setObjectName(QStringLiteral("lan-row-name"));
    // A long file name makes no demand on the row's width, so the buttons keep their place at the
    // end.
    nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(nameLabel);
    texts->addWidget(WidgetStyle::textLabel(ByteCountFormatter::fileString(size), AppFont::font(AppFont::kCaption),
                                            AppTheme::mutedInk(), row));
    layout->addLayout(texts, 1);
    auto* preview = circleButton(QStringLiteral("eye"), accent, 0.1, QStringLiteral("lan-row-preview"), row);
    preview->setAccessibleName(AppLocalization::string(QStringLiteral("预览")));
    preview->setToolTip(AppLocalization::string(QStringLiteral("预览")));
    connect(preview, &QPushButton::clicked, this, [this, path] { QuickLookPreview::present(this, path); });
    layout->addWidget(preview);
    if (received) {
        auto* shareButton =
            circleButton(QStringLiteral("square.and.arrow.up"), accent, 0.1, QStringLiteral("lan-row-share"), row);
        shareButton->setAccessibleName(AppLocalization::string(QStringLiteral("分享")));
        shareButton->setToolTip(AppLocalization::string(QStringLiteral("分享")));
        // Hands over the button itself along with the path. The button is the sender of the
        // signal, so it exists when the handler starts.
        connect(shareButton, &QPushButton::clicked, this,
                [shareButton, path] { ShareSheet::present(shareButton, {path}); });
        layout->addWidget(shareButton);
    } else {
        // The symbol is drawn in this softened red, and circleButton() derives the pale disc from
        // the same colour.
        QColor red = AppTheme::systemRed();
        red.setAlphaF(0.8);
        auto* remove = circleButton(QStringLiteral("trash"), red, 0.1, QStringLiteral("lan-row-delete"), row);
        remove->setAccessibleName(AppLocalization::string(QStringLiteral("删除")));
        remove->setToolTip(AppLocalization::string(QStringLiteral("删除")));
        connect(remove, &QPushButton::clicked, this, [this, path] { m_model->deleteSharedFile(path); });
        layout->addWidget(remove);
    }
    return row;
}

// Makes the two dialogs follow the state: each opens when its condition appears and closes when
// the condition goes, whoever ended it. A set dialog member means that one is already open, so a
// further render does not open a second.
void LocalTransferView::renderDialogs()
{
    const LocalTransferModel::State& state = m_model->state();
    if (state.errorMessage && !m_errorDialog) {
        QMessageBox* dialog = warningBox(QStringLiteral("lan-error-dialog"), QStringLiteral("操作失败"), this);
        QPushButton* ok = dialog->addButton(AppLocalization::string(QStringLiteral("确定")), QMessageBox::RejectRole);
        ok->setObjectName(QStringLiteral("lan-error-ok"));
        // However it is closed, the message is read.
        connect(dialog, &QDialog::finished, this, [this] { m_model->dismissError(); });
        m_errorDialog = dialog;
        dialog->open();
    }
    if (m_errorDialog) {
        // A new message that comes while the dialog is open replaces the text in it instead of
        // opening another one.
        if (state.errorMessage)
            m_errorDialog->setInformativeText(*state.errorMessage);
        else
            m_errorDialog->close();
    }

    if (state.confirmingClear && !m_clearDialog) {
        QMessageBox* dialog =
            warningBox(QStringLiteral("lan-clear-dialog"), QStringLiteral("lan.clear-confirm.title"), this);
        // The number of files is written once, when the dialog opens; later renders leave this
        // text as it is.
        dialog->setInformativeText(
            AppLocalization::format(QStringLiteral("lan.clear-confirm.message"), {qint64(state.sharedFiles.size())}));
        QPushButton* confirm = dialog->addButton(AppLocalization::string(QStringLiteral("lan.clear-confirm.button")),
                                                 QMessageBox::DestructiveRole);
        confirm->setObjectName(QStringLiteral("lan-clear-confirm"));
        QPushButton* cancel =
            dialog->addButton(AppLocalization::string(QStringLiteral("common.cancel")), QMessageBox::RejectRole);
        cancel->setObjectName(QStringLiteral("lan-clear-cancel"));
        // The Return key then cancels, and clearing takes a deliberate choice of the other button.
        dialog->setDefaultButton(cancel);
        // Only the confirm button acts here. Cancel, Escape and closing the window are all left to
        // the finished handler below.
        connect(dialog, &QMessageBox::buttonClicked, this, [this, confirm](QAbstractButton* button) {
            if (button == confirm)
                m_model->confirmClear();
        });
        // finished follows each way of closing, a confirmed one included. The check limits the
        // cancel to a question that is still open, so when the state has already changed and the
        // branch below closes the dialog, no cancel goes back to the model.
        connect(dialog, &QDialog::finished, this, [this] {
            if (m_model->state().confirmingClear)
                m_model->cancelClear();
        });
        m_clearDialog = dialog;
        dialog->open();
    } else if (!state.confirmingClear && m_clearDialog) {
        m_clearDialog->close();
    }
}

// The answer can arrive after the view has been destroyed; the QPointer is null by then and the
// result is dropped. The largest int as the limit leaves the number of items open in practice.
void LocalTransferView::pickPhotos()
{
    QPointer<LocalTransferView> self(this);
    m_photoPicker->pick(std::numeric_limits<int>::max(), [self](const PhotoPickerResult& result) {
        if (!self)
            return;
        // A refusal does not end the matter: its message is set, and whatever items came with it
        // are still imported. The item list is passed on even if it is empty.
        if (result.refusal)
            self->m_model->service().setErrorMessage(*result.refusal);
        self->m_model->importMedia(result.items);
    });
}

void LocalTransferView::pickFiles()
{
    QPointer<LocalTransferView> self(this);
    // The guard is the same as in pickPhotos(). A cancelled dialog arrives as an empty list and is
    // passed on as such, so addFiles() has to accept one.
    m_filePicker(this, [self](const QStringList& paths) {
        if (self)
            self->m_model->addFiles(paths);
    });
}
