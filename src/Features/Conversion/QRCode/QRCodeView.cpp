/*
 * Builds the QR screen, with one card to generate a code and one to read codes, and keeps it in
 * step with QRCodeModel. build() makes the widgets once; input goes from their signals to the
 * model, and render() copies the model's state back into them. Since render() writes to the same
 * widgets that report input, the signals and comparisons are chosen so that this does not echo.
 * Decoded rows are the one part rebuilt from scratch, when their payloads change. File dialog,
 * share sheet and camera sheet are opened here because they need a widget to belong to.
 */
#include "Features/Conversion/QRCode/QRCodeView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Conversion/QRCode/CodeGeneratorParts.h"
#include "Features/Conversion/QRCode/QRCodeCameraScannerSheet.h"
#include "Shared/Components/ShareSheet.h"
#include "Shared/Components/FileDialogPhotoPicker.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ResultActionButtonStyle.h"
#include "Shared/Components/ToolSurfaceCard.h"
#include "Shared/Components/WidgetStyle.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Keys are mostly the Chinese source texts themselves, so editing such a literal changes the key
// that is looked up and not just the wording.
QString qrText(const QString& key)
{
    return AppLocalization::string(key);
}

QColor qrAccent()
{
    return AppTheme::accent(ToolCategory::Conversion);
}

// A symbol and a text side by side, in one font and colour.
QWidget* qrIconLabel(const QString& symbol, const QString& text, const QFont& font, const QColor& colour,
                     QWidget* parent)
{
    auto* row = new QWidget(parent);
    QHBoxLayout* layout = WidgetStyle::rowLayout(row, 6);
    layout->addWidget(WidgetStyle::symbolLabel(symbol, QFontMetrics(font).height(), colour, row));
    auto* label = WidgetStyle::textLabel(text, font, colour, row);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    return row;
}

QLabel* qrNote(const QString& text, double size, QWidget* parent)
{
    QLabel* label = WidgetStyle::textLabel(text, AppFont::font(size), AppTheme::mutedInk(), parent);
    label->setWordWrap(true);
    return label;
}

// The visible label goes through ButtonText::escaped() while the accessible name takes the plain
// text, so screen readers do not get the escaping. An empty symbol leaves the button without an
// icon; otherwise the icon takes the label's colour and the parent's pixel ratio.
QPushButton* qrButton(const QString& objectName, const QString& symbol, const QString& text, bool prominent,
                      const QColor& tint, QWidget* parent)
{
    auto* button = new QPushButton(ButtonText::escaped(text), parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(AppFont::font(AppFont::kFootnote, QFont::Medium));
    ResultActionButtonStyle::apply(button, prominent, tint);
    if (!symbol.isEmpty())
        button->setIcon(WidgetStyle::symbolWithGap(symbol, 14, 4, ResultActionButtonStyle::labelColor(prominent, tint),
                                                   parent->devicePixelRatioF()));
    return button;
}

// The heading of a decoded row, by what the payload holds; a plain text has none.
struct QRRowTitle {
    QRCodeParsedContent::Kind kind;
    QStringView symbol;
    QStringView titleKey;
};

// Text is absent, and a kind added to the enum without an entry here would likewise get a row with
// no heading.
constexpr QRRowTitle qrRowTitles[] = {
    {QRCodeParsedContent::Kind::WiFi, u"wifi", u"Wi-Fi 网络"},
    {QRCodeParsedContent::Kind::Phone, u"phone.fill", u"电话号码"},
    {QRCodeParsedContent::Kind::Email, u"envelope.fill", u"电子邮箱"},
    {QRCodeParsedContent::Kind::Url, u"link", u"网址链接"},
};

// The pointer refers to the static table, so callers may keep it but must test it for null, the
// result for Text.
const QRRowTitle* qrRowTitle(QRCodeParsedContent::Kind kind)
{
    for (const QRRowTitle& title : qrRowTitles)
        if (title.kind == kind)
            return &title;
    return nullptr;
}

// One of the two cards: its surface named `objectName`, its rows 14 apart below the symbol and
// title in the headline font and the tool's accent.
ToolSurfaceCard* qrCard(const QString& objectName, const QString& symbol, const QString& title, QWidget* parent)
{
    auto* card = new ToolSurfaceCard(qrAccent(), nullptr, parent);
    card->setObjectName(objectName);
    card->contentLayout()->setSpacing(14);
    card->contentLayout()->addWidget(
        qrIconLabel(symbol, title, AppFont::font(AppFont::kHeadline, QFont::DemiBold), qrAccent(), card));
    return card;
}

// For decoded values, which the user can select with mouse or keyboard; qrNote() makes the fixed
// explanatory labels, without that.
QLabel* qrSelectableValue(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    QLabel* label = WidgetStyle::textLabel(text, font, colour, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

} // namespace

// The factory refers to the constructor's own parameters and moves out of them, so it may run only
// once and not after the constructor has returned. Without a picker, a file dialog one is made
// with the new screen as its argument.
QRCodeView::QRCodeView(QWidget* parent, std::shared_ptr<PhotoPicker> picker, QRCodeModel::Environment environment)
    : ToolScreenView(nullptr, parent, [&](QWidget* screen) {
          return new QRCodeModel(picker ? std::move(picker) : std::make_shared<FileDialogPhotoPicker>(screen),
                                 std::move(environment), screen);
      })
{
    // Qt expects a filter as a name followed by patterns in brackets with spaces between them,
    // which is what the joined string forms. A cancelled dialog returns an empty path, and
    // pickScanFile() ignores that.
    m_filePicker = [](QWidget* owner) {
        return QFileDialog::getOpenFileName(owner, qrText(QStringLiteral("从访达选择")), QDir::homePath(),
                                            qrText(QStringLiteral("qr.image-files")) + QStringLiteral(" (")
                                                + PhotoPicker::imageNameFilters().join(u' ') + u')');
    };
    // Held as a callable like m_filePicker; both are tested for being set before they are called.
    m_sharer = [](QWidget* anchor, const QString& text) { ShareSheet::presentText(anchor, text); };
    present(QStringLiteral("qr-code-view"), QStringLiteral("tool.qr-code.title"));
}

void QRCodeView::build()
{
    QVBoxLayout* column =
        CodeGeneratorParts::pageColumn(this, QStringLiteral("qr-code-scroll"), QStringLiteral("tool.qr-code.title"),
                                       QStringLiteral("生成或识别二维码，所有处理都在本机完成。"),
                                       QStringLiteral("qrcode"), QStringLiteral("qr-code"));
    // The column belongs to the page's content widget, so the cards take that widget as parent and
    // not the view itself.
    QWidget* content = column->parentWidget();
    column->addWidget(buildGeneratorCard(content));
    column->addWidget(buildScannerCard(content));
    // Takes up the spare height, so the cards stay at the top of a tall window instead of
    // spreading out.
    column->addStretch(1);
}

QWidget* QRCodeView::buildGeneratorCard(QWidget* parent)
{
    ToolSurfaceCard* card = qrCard(QStringLiteral("qr-generator-card"), QStringLiteral("qrcode"),
                                   qrText(QStringLiteral("生成二维码")), parent);
    QVBoxLayout* layout = card->contentLayout();

    auto* typeRow = new QHBoxLayout;
    const QString typeCaption = qrText(QStringLiteral("类型"));
    typeRow->addWidget(
        WidgetStyle::textLabel(typeCaption, AppFont::font(AppFont::kSubheadline), AppTheme::ink(), card));
    typeRow->addStretch(1);
    m_typePicker = new QComboBox(card);
    m_typePicker->setObjectName(QStringLiteral("qr-type-picker"));
    m_typePicker->setAccessibleName(typeCaption);
    // Items follow allCases() order, which lets a chosen index be turned straight back into a
    // type; render() makes the reverse step with indexOf(). Sorting or filtering this list would
    // break both.
    for (QRCodeContentType type : QRCodeContentTypes::allCases())
        m_typePicker->addItem(qrText(QRCodeContentTypes::titleKey(type)));
    // activated() fires for a user's choice only, so setCurrentIndex() in render() does not call
    // back into the model.
    connect(m_typePicker, &QComboBox::activated, this,
            [this](int index) { m_model->setType(QRCodeContentTypes::allCases().at(index)); });
    typeRow->addWidget(m_typePicker);
    layout->addLayout(typeRow);

    auto* colourRow = new QHBoxLayout;
    const QString colourCaption = qrText(QStringLiteral("颜色"));
    colourRow->addWidget(
        WidgetStyle::textLabel(colourCaption, AppFont::font(AppFont::kSubheadline), AppTheme::ink(), card));
    QStringList paletteTitles;
    QStringList paletteNames;
    // Titles and object names are filled in step, and position k in both stands for allCases()[k].
    // The click handler below and the checked state set in render() rely on that same order.
    for (QRCodePalette palette : QRCodePalettes::allCases()) {
        paletteTitles << QRCodePalettes::displayName(palette);
        paletteNames << QStringLiteral("qr-palette-") + QRCodePalettes::rawValue(palette);
    }
    colourRow->addWidget(CodeGeneratorParts::paletteSegments(
                             QStringLiteral("qr-palette-picker"), colourCaption, paletteTitles, paletteNames,
                             [this](int k) { m_model->setPalette(QRCodePalettes::allCases().at(k)); }, m_paletteButtons,
                             card),
                         1);
    layout->addLayout(colourRow);
    layout->addWidget(
        qrNote(qrText(QStringLiteral("为确保大多数相机都能稳定扫描，二维码始终使用白色背景与高对比前景色。")),
               AppFont::kFootnote, card));
    layout->addWidget(buildLogoBox(card));

    // The text editor and the Wi-Fi fields are both built now, and render() shows one or the
    // other. Hiding them rather than rebuilding means switching the type creates no widgets.
    m_editorBox = new QWidget(card);
    QVBoxLayout* editorLayout = WidgetStyle::columnLayout(m_editorBox, 6);
    m_editor = new QPlainTextEdit(m_editorBox);
    m_editor->setObjectName(QStringLiteral("qr-content-editor"));
    m_editor->setAccessibleName(qrText(QStringLiteral("二维码内容")));
    // The extra 16 makes up for the 8 pixels of padding that the style sheet below puts at the top
    // and at the bottom.
    m_editor->setMinimumHeight(92 + 16);
    m_editor->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: white; border: 1px solid %2; border-radius: 14px;"
                       " padding: 8px; color: %1; }")
            .arg(AppTheme::ink().name(), WidgetStyle::rgba(AppTheme::ink(), 0.08)));
    // textChanged() also fires when render() sets the text, but the model then just receives the
    // content it already holds. The comparison in render() keeps this from going round again.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { m_model->setContent(m_editor->toPlainText()); });
    editorLayout->addWidget(m_editor);
    m_hint = qrNote(QString(), AppFont::kFootnote, m_editorBox);
    m_hint->setObjectName(QStringLiteral("qr-input-hint"));
    editorLayout->addWidget(m_hint);
    layout->addWidget(m_editorBox);

    m_wifiBox = WidgetStyle::namedWidget(QStringLiteral("qr-wifi-fields"), card);
    QVBoxLayout* wifiLayout = WidgetStyle::columnLayout(m_wifiBox, 8);
    m_ssid = new QLineEdit(m_wifiBox);
    m_ssid->setObjectName(QStringLiteral("qr-wifi-ssid"));
    m_ssid->setPlaceholderText(qrText(QStringLiteral("Wi-Fi 名称")));
    m_ssid->setAccessibleName(m_ssid->placeholderText());
    // textEdited() reports typing only and stays silent on setText(), so unlike the editor this
    // field sends nothing back when render() fills it. The password field below works the same
    // way.
    connect(m_ssid, &QLineEdit::textEdited, m_model, &QRCodeModel::setWifiSSID);
    wifiLayout->addWidget(m_ssid);
    m_password = new QLineEdit(m_wifiBox);
    m_password->setObjectName(QStringLiteral("qr-wifi-password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(qrText(QStringLiteral("Wi-Fi 密码（开放网络可留空）")));
    m_password->setAccessibleName(m_password->placeholderText());
    connect(m_password, &QLineEdit::textEdited, m_model, &QRCodeModel::setWifiPassword);
    wifiLayout->addWidget(m_password);
    wifiLayout->addWidget(
        qrNote(qrText(QStringLiteral("密码仅写入二维码内容，不会联网验证或上传。")), AppFont::kFootnote, m_wifiBox));
    layout->addWidget(m_wifiBox);

    m_action =
        new PrimaryToolActionButton(QStringLiteral("生成二维码"), QStringLiteral("qrcode"), AppTheme::teal(), card);
    m_action->setObjectName(QStringLiteral("qr-generate-button"));
    // Goes through the view's generate() and not straight to the model, so the pixel ratio is
    // refreshed first. The result slot's callback takes the same route.
    m_action->setAction([this] { generate(); });
    layout->addWidget(m_action);

    m_cardSlot = new ResultCardSlot(
        QStringLiteral("qr-result-slot"), QStringLiteral("qr.result-title"), QStringLiteral("qr-result-card"),
        [this] { generate(); }, card);
    layout->addWidget(m_cardSlot);
    return card;
}

// Builds the optional logo section in its no-logo and with-logo forms at once. render() hides the
// remove button, thumbnail and note while there is no logo, and changes the caption of the pick
// button.
QWidget* QRCodeView::buildLogoBox(QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("qr-logo-box"));
    // The #qr-logo-box selector limits the background to this frame; a bare set of properties
    // would pass down to the labels and buttons inside.
    box->setStyleSheet(
        QStringLiteral("#qr-logo-box { background: %1; border-radius: 10px; }").arg(WidgetStyle::rgba(Qt::white, 0.6)));
    QVBoxLayout* layout = WidgetStyle::columnLayout(box, 8, {10, 10, 10, 10});

    auto* header = new QHBoxLayout;
    header->addWidget(qrIconLabel(QStringLiteral("photo"), qrText(QStringLiteral("中心图标（可选）")),
                                  AppFont::font(AppFont::kSubheadline, QFont::Medium), AppTheme::ink(), box),
                      1);
    m_logoRemove = new QPushButton(ButtonText::escaped(qrText(QStringLiteral("移除图标"))), box);
    m_logoRemove->setObjectName(QStringLiteral("qr-logo-remove"));
    m_logoRemove->setAccessibleName(qrText(QStringLiteral("移除图标")));
    m_logoRemove->setFlat(true);
    m_logoRemove->setCursor(Qt::PointingHandCursor);
    m_logoRemove->setFont(AppFont::font(AppFont::kFootnote));
    m_logoRemove->setStyleSheet(
        QStringLiteral("QPushButton { color: #e0352b; border: none; background: transparent; }"));
    connect(m_logoRemove, &QPushButton::clicked, m_model, &QRCodeModel::removeLogo);
    header->addWidget(m_logoRemove);
    layout->addLayout(header);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    m_logoThumbnail = new QLabel(box);
    m_logoThumbnail->setObjectName(QStringLiteral("qr-logo-thumbnail"));
    // render() scales the logo to this same 44-point square, so the two sizes have to change
    // together.
    m_logoThumbnail->setFixedSize(44, 44);
    m_logoThumbnail->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 8px; }")
                                       .arg(WidgetStyle::rgba(AppTheme::ink(), 0.12)));
    row->addWidget(m_logoThumbnail);
    m_logoPick = qrButton(QStringLiteral("qr-logo-pick"), QStringLiteral("photo.badge.plus"),
                          qrText(QStringLiteral("添加中心 Logo / 头像")), false, qrAccent(), box);
    m_logoPick->setMinimumHeight(36);
    connect(m_logoPick, &QPushButton::clicked, m_model, &QRCodeModel::pickLogo);
    row->addWidget(m_logoPick, 1);
    layout->addLayout(row);
    // The note matches the service, which encodes at level H as soon as a logo is present. That
    // level can restore roughly 30% of the code's codewords.
    m_logoNote = qrNote(qrText(QStringLiteral("添加 Logo 会自动提高容错等级为高（30%），保障正常扫描。")),
                        AppFont::kCaption, box);
    m_logoNote->setObjectName(QStringLiteral("qr-logo-note"));
    layout->addWidget(m_logoNote);
    return box;
}

// Lays out the two ways to pick a picture, two message lines and an empty container for results.
// The lines start without text and the container without rows; render() fills them from the
// model's state.
QWidget* QRCodeView::buildScannerCard(QWidget* parent)
{
    ToolSurfaceCard* card = qrCard(QStringLiteral("qr-scanner-card"), QStringLiteral("photo.viewfinder"),
                                   qrText(QStringLiteral("识别图片中的二维码")), parent);
    QVBoxLayout* layout = card->contentLayout();
    auto* pickers = new QHBoxLayout;
    pickers->setSpacing(12);
    QPushButton* photo = qrButton(QStringLiteral("qr-scan-photo"), QStringLiteral("photo.on.rectangle"),
                                  qrText(QStringLiteral("相册选取")), false, qrAccent(), card);
    QPushButton* file = qrButton(QStringLiteral("qr-scan-file"), QStringLiteral("folder.badge.plus"),
                                 qrText(QStringLiteral("从访达选择")), true, AppTheme::teal(), card);
    for (QPushButton* button : {photo, file}) {
        button->setMinimumHeight(44);
        pickers->addWidget(button, 1);
    }
    // The photo choice goes straight to the model, while the file choice passes through
    // pickScanFile(), where the view opens the dialog and hands over just the path.
    connect(photo, &QPushButton::clicked, m_model, &QRCodeModel::pickScanPhoto);
    connect(file, &QPushButton::clicked, this, &QRCodeView::pickScanFile);
    layout->addLayout(pickers);
    m_scanMessage = qrNote(QString(), AppFont::kFootnote, card);
    m_scanMessage->setObjectName(QStringLiteral("qr-scan-message"));
    layout->addWidget(m_scanMessage);
    m_actionMessage =
        WidgetStyle::textLabel(QString(), AppFont::font(AppFont::kFootnote, QFont::Medium), AppTheme::teal(), card);
    m_actionMessage->setObjectName(QStringLiteral("qr-action-message"));
    layout->addWidget(m_actionMessage);
    // The layout and not the widget is kept in m_rows; render() clears it and finds the parent for
    // new rows through parentWidget().
    QWidget* rows = WidgetStyle::namedWidget(QStringLiteral("qr-decoded-rows"), card);
    m_rows = WidgetStyle::columnLayout(rows, 14);
    layout->addWidget(rows);
    return card;
}

// Builds one result from its payload: a heading if the kind has one, the values to read, then the
// action buttons. The index goes into the object names, so the second action of the first row is
// qr-action-0-1 and names stay distinct between rows.
QWidget* QRCodeView::decodedRow(int index, const QString& payload, QWidget* parent)
{
    const QRCodeParsedContent content = QRCodeParsedContent::parse(payload);
    auto* row = new QFrame(parent);
    row->setObjectName(QStringLiteral("qr-decoded-row-%1").arg(index));
    // The index is filled in first because each arg() replaces the lowest number left; the
    // selector then names exactly this row, and its inner labels do not inherit the background.
    row->setStyleSheet(QStringLiteral("#qr-decoded-row-%1 { background: %2; border-radius: 14px; }")
                           .arg(index)
                           .arg(WidgetStyle::rgba(Qt::white, 0.8)));
    QVBoxLayout* layout = WidgetStyle::columnLayout(row, 6, {12, 12, 12, 12});

    if (const QRRowTitle* title = qrRowTitle(content.kind)) {
        auto* titleRow = new QHBoxLayout;
        titleRow->addWidget(qrIconLabel(title->symbol.toString(), qrText(title->titleKey.toString()),
                                        AppFont::font(AppFont::kSubheadline, QFont::Bold), qrAccent(), row));

        // The tag shows the encryption as parsed, so a code with no T: field displays WPA, the
        // parser's default.
        if (content.kind == QRCodeParsedContent::Kind::WiFi) {
            titleRow->addStretch(1);
            QLabel* tag = WidgetStyle::textLabel(content.encryption, AppFont::font(AppFont::kCaption2, QFont::DemiBold),
                                                 AppTheme::ink(), row);
            tag->setObjectName(QStringLiteral("qr-wifi-encryption"));
            tag->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 2px 6px; }")
                                   .arg(WidgetStyle::rgba(AppTheme::ink(), 0.08)));
            titleRow->addWidget(tag);
        }
        layout->addLayout(titleRow);
    }
    const QFont body = AppFont::font(AppFont::kSubheadline);
    switch (content.kind) {
    case QRCodeParsedContent::Kind::WiFi:
        layout->addWidget(qrSelectableValue(AppLocalization::format(QStringLiteral("网络名: %@"), {content.ssid}), body,
                                            AppTheme::ink(), row));
        // An open network has an empty password and gets no password line at all.
        if (!content.password.isEmpty()) {
            QFont mono = AppFont::monospaced(AppFont::kSubheadline);
            layout->addWidget(qrSelectableValue(AppLocalization::format(QStringLiteral("密码: %@"), {content.password}),
                                                mono, AppTheme::mutedInk(), row));
        }
        break;
    case QRCodeParsedContent::Kind::Phone:
        layout->addWidget(
            qrSelectableValue(content.value, AppFont::font(AppFont::kTitle3, QFont::DemiBold), AppTheme::ink(), row));
        break;
    case QRCodeParsedContent::Kind::Email:
    case QRCodeParsedContent::Kind::Text:
        layout->addWidget(qrSelectableValue(content.value, body, AppTheme::ink(), row));
        break;
    case QRCodeParsedContent::Kind::Url: {
        // FullyEncoded shows the address in plain ASCII, with percent escapes left in and an
        // international host in its xn-- form. A host built from look-alike letters is therefore
        // not displayed as those letters.
        QLabel* link = qrSelectableValue(content.url.toString(QUrl::FullyEncoded), body, AppTheme::ink(), row);
        link->setWordWrap(true);
        link->setMaximumHeight(QFontMetrics(body).lineSpacing() * 3); // at most three lines
        layout->addWidget(link);
        break;
    }
    }
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    int k = 0;
    // The buttons come from the raw payload, not from the content parsed above, so their number
    // and order are the model's decision.
    for (const QRCodeDecodedAction& action : QRCodeModel::actions(payload)) {
        QPushButton* button = qrButton(QStringLiteral("qr-action-%1-%2").arg(index).arg(k++), {},
                                       qrText(action.captionKey), action.prominent, AppTheme::teal(), row);
        button->setMinimumHeight(30);
        // The action is captured by value because the list being looped over is a temporary that
        // is gone before any click. The button goes along as the anchor for the share sheet, which
        // is why Share is handled here and other kinds go to the model.
        connect(button, &QPushButton::clicked, this, [this, action, button] {
            if (action.kind == QRCodeDecodedAction::Kind::Share) {
                if (m_sharer)
                    m_sharer(button, action.value);
            } else {
                m_model->perform(action);
            }
        });
        actions->addWidget(button);
    }
    actions->addStretch(1);
    layout->addLayout(actions);
    return row;
}

void QRCodeView::pickScanFile()
{
    const QString path = m_filePicker ? m_filePicker(this) : QString();
    if (!path.isEmpty())
        m_model->scanFile(path);
}

// The ratio is read at each call, since the window may have moved to a screen with another density
// since the last code was made.
void QRCodeView::generate()
{
    m_model->setDevicePixelRatio(devicePixelRatioF());
    m_model->generate();
}

// Brings every widget in line with the model's state and may be called at any time after build().
// Repeating it with an unchanged state must not disturb typing, selections or an open sheet, so
// the costly or disruptive steps are guarded by comparisons.
void QRCodeView::render()
{
    const QRCodeModel::State& state = m_model->state();
    m_typePicker->setCurrentIndex(int(QRCodeContentTypes::allCases().indexOf(state.type)));
    for (qsizetype k = 0; k < m_paletteButtons.size(); ++k)
        m_paletteButtons[k]->setChecked(QRCodePalettes::allCases().at(k) == state.palette);

    const bool wifi = state.type == QRCodeContentType::WiFi;
    m_wifiBox->setVisible(wifi);
    m_editorBox->setVisible(!wifi);
    const QString hintKey = QRCodeContentTypes::hintKey(state.type);
    m_hint->setText(hintKey.isEmpty() ? QString() : qrText(hintKey));
    // setPlainText() puts the cursor at the start and clears the undo history, so running it on
    // each keystroke would make typing impossible. It is done only when the model holds something
    // else than the editor.
    if (m_editor->toPlainText() != state.content)
        m_editor->setPlainText(state.content);
    // The same guard for the line edits, where setText() would move the cursor to the end during
    // an edit in the middle.
    if (m_ssid->text() != state.wifiSSID)
        m_ssid->setText(state.wifiSSID);
    if (m_password->text() != state.wifiPassword)
        m_password->setText(state.wifiPassword);

    const bool hasLogo = state.logoImage.has_value();
    m_logoRemove->setVisible(hasLogo);
    m_logoThumbnail->setVisible(hasLogo);
    m_logoNote->setVisible(hasLogo);
    if (hasLogo) {
        const qreal ratio = devicePixelRatioF();
        // Expanding covers the whole square and lets the longer side run over: at ratio 2 a 200 ×
        // 100 logo becomes 176 × 88 pixels, or 88 × 44 points in a 44-point label.
        QPixmap thumbnail = QPixmap::fromImage(
            state.logoImage->scaled(QSize(44, 44) * ratio, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        // Without this the label would take each pixel for a point and show the picture too large
        // on a dense screen.
        thumbnail.setDevicePixelRatio(ratio);
        m_logoThumbnail->setPixmap(thumbnail);
    }
    // The visible text and the accessible name change together, as they were set together in
    // qrButton().
    const QString pickText = qrText(hasLogo ? QStringLiteral("更换图标") : QStringLiteral("添加中心 Logo / 头像"));
    m_logoPick->setText(ButtonText::escaped(pickText));
    m_logoPick->setAccessibleName(pickText);

    m_cardSlot->follow(state.resultPath);

    // The optional decides visibility and value_or() supplies an empty text, so an old message
    // does not linger in the hidden label.
    m_scanMessage->setVisible(state.scanMessage.has_value());
    m_scanMessage->setText(state.scanMessage.value_or(QString()));
    m_actionMessage->setVisible(state.actionMessage.has_value());
    m_actionMessage->setText(state.actionMessage.value_or(QString()));
    // Rows are rebuilt only when the payloads differ, so a selection or focus in them survives
    // unrelated updates. The second test also catches a layout that is empty while the state has
    // rows, or the reverse, even if the lists compare equal.
    if (state.decodedContents != m_shownRows || m_rows->isEmpty() != state.decodedContents.isEmpty()) {
        WidgetStyle::clearLayout(m_rows);
        for (int k = 0; k < state.decodedContents.size(); ++k)
            m_rows->addWidget(decodedRow(k, state.decodedContents[k], m_rows->parentWidget()));
        // Remembered after the rebuild, as the basis for the comparison on the next call.
        m_shownRows = state.decodedContents;
    }

    // The flag and the sheet are compared as a pair: a sheet is opened when wanted and missing,
    // closed when present and unwanted, and otherwise left alone, so repeated calls do not stack
    // sheets.
    if (state.showingCameraScanner && !m_cameraSheet) {
        // The scan callback holds the model through a QPointer, so a payload that arrives after
        // the model is gone is dropped.
        m_cameraSheet = new QRCodeCameraScannerSheet(
            [model = QPointer(m_model)](const QString& payload) {
                if (model)
                    model->receiveScannedPayload(payload);
            },
            this);
        // The sheet deletes itself on closing, so m_cameraSheet has to read as null afterwards for
        // the next request to create a new one.
        m_cameraSheet->setAttribute(Qt::WA_DeleteOnClose);
        // When the user dismisses the sheet, the model's flag must be lowered too, or the next
        // render() would open it again. With the model as context object the connection ends with
        // it, so the plain pointer captured here is not used after that.
        connect(m_cameraSheet, &QDialog::finished, m_model,
                [model = m_model] { model->setShowingCameraScanner(false); });
        // open() shows the sheet as a window-modal dialog and returns at once, so the rest of
        // render() still runs.
        m_cameraSheet->open();
    } else if (!state.showingCameraScanner && m_cameraSheet) {
        m_cameraSheet->close();
    }

    ProcessingErrorView::follow(m_errorView, this, state.error, m_model, true);
}
