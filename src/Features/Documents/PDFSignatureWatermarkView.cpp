/*
 * Lays out the stamp screen and keeps it in step with its model. The build functions create the
 * widgets and connect them to model setters, and the render functions write the model's state back
 * into those same widgets. Nothing the user chooses is kept here: a click goes to the model, and
 * the highlight, text or visibility follows from the state at the next render. Because render also
 * sets sliders and check boxes, their signals are blocked there, or drawing the state would count
 * as user input. Chips, swatches and position buttons are matched to their values by index, so
 * their build order must equal the order of the lists they come from.
 */
#include "Features/Documents/PDFSignatureWatermarkView.h"

#include "Features/Documents/DocumentToolPage.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Documents/PDFWatermarkLivePreview.h"
#include "Features/Documents/SignaturePad.h"
#include "Shared/Components/FileDialogPhotoPicker.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/DocumentImportActionButton.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace {

// Sliders count in ten-thousandths, so a value moves smoothly and reads back exactly.
constexpr double kStampSliderScale = 10000;

QString stampText(const QString& key)
{
    return AppLocalization::string(key);
}

// Qt reads an ampersand in button text as a shortcut marker, so the visible title is escaped while
// the accessible name keeps the plain words.
QPushButton* stampButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(ButtonText::escaped(text), parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    return button;
}

// A check box titled by `key`, its box at the row's right end.
QCheckBox* stampCheckBox(const QString& key, const QString& objectName, QWidget* parent)
{
    const QString title = stampText(key);
    auto* box = new QCheckBox(ButtonText::escaped(title), parent);
    box->setObjectName(objectName);
    box->setAccessibleName(title);
    box->setFont(AppFont::font(AppFont::kSubheadline));
    // Qt draws the indicator on the leading side of the text, so mirroring the direction of this
    // one widget moves it to the right.
    box->setLayoutDirection(Qt::RightToLeft);
    return box;
}

// A capsule chip or swatch: accent blue when selected, faint grey otherwise.
QString stampChipStyle(bool selected, int radius, bool outlined)
{
    // Selection shows in two ways. A chip (not outlined) turns its text to the tint; a swatch
    // (outlined) keeps ink text and gains a tinted border. Both get the 15% tinted background. The
    // border is 1px wide even when transparent, so selecting a button does not change its size and
    // shift its neighbours.
    return QStringLiteral(
               "QPushButton { border: 1px solid %1; border-radius: %2px; padding: 4px 9px; background: %3; color: %4; }")
        .arg(outlined && selected ? WidgetStyle::rgba(DocumentToolPage::tint()) : QStringLiteral("transparent"))
        .arg(radius)
        .arg(selected ? WidgetStyle::rgba(DocumentToolPage::tint(), 0.15) : WidgetStyle::rgba(QColor(60, 60, 67), 0.08))
        .arg(selected && !outlined ? WidgetStyle::rgba(DocumentToolPage::tint())
                                   : WidgetStyle::rgba(outlined ? AppTheme::ink() : AppTheme::mutedInk()));
}

QSlider* stampSlider(double minimum, double maximum, const QString& accessibleKey, const QString& objectName,
                     QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(objectName);
    slider->setAccessibleName(stampText(accessibleKey));
    // A range of 0.05 to 0.14 becomes 500 to 1400. Rounding matters because a product that lands
    // just below a whole number would lose a step if it were merely cut to int.
    slider->setRange(int(std::lround(minimum * kStampSliderScale)), int(std::lround(maximum * kStampSliderScale)));
    // Ten units are 0.001, a tenth of a percentage point; the page step of 100 below is one whole
    // point.
    slider->setSingleStep(10);
    slider->setPageStep(100);
    return slider;
}

} // namespace

// Passes no model and no file picker, which leaves both to the defaults of the main constructor.
PDFSignatureWatermarkView::PDFSignatureWatermarkView(QWidget* parent) : PDFSignatureWatermarkView(nullptr, {}, parent)
{
}

PDFSignatureWatermarkView::PDFSignatureWatermarkView(PDFSignatureWatermarkModel* model,
                                                     std::function<QString(QWidget*)> filePicker, QWidget* parent)
    : ToolScreenView(model, parent,
                     [](QWidget* screen) {
                         // The screen is the Qt parent of the model made here, so Qt deletes the
                         // model together with the screen. It is also the widget given to the
                         // photo picker.
                         return new PDFSignatureWatermarkModel(std::make_shared<FileDialogPhotoPicker>(screen),
                                                               PDFSignatureWatermarkModel::Environment::live(), screen);
                     }),
      m_filePicker(std::move(filePicker))
{
    // A caller may supply its own picker, for instance one that returns a fixed path without
    // opening a dialog. Whatever is used must return an empty string for "nothing chosen", which
    // pickFile tests for.
    if (!m_filePicker) {
        m_filePicker = [](QWidget* owner) {
            // Both spellings of the extension are listed because file name matching can be
            // case-sensitive.
            return QFileDialog::getOpenFileName(owner, stampText(QStringLiteral("pdf-compression.select-pdf")), {},
                                                QStringLiteral("PDF (*.pdf *.PDF)"));
        };
    }
    // Called from the constructor body, when the base and m_filePicker are ready; a virtual call
    // made inside the base constructor would not reach this class's overrides.
    present(QStringLiteral("pdf-signature-watermark-view"), QStringLiteral("PDF 签名与水印"));
}

// Null until openPad has created a pad.
SignaturePad* PDFSignatureWatermarkView::signaturePad() const
{
    return m_pad;
}

// Widgets are added from top to bottom, so the order of these calls is the order on screen. Much
// of it starts without text or in no particular state, which render supplies.
void PDFSignatureWatermarkView::build()
{
    auto* column = DocumentToolPage::heroColumn(
        this, QStringLiteral("pdf-signature-watermark-scroll"), QStringLiteral("签名与水印"),
        QStringLiteral("在本地为 PDF 添加文字水印或手写签名。"), QStringLiteral("signature"),
        PDFSignatureWatermarkModel::toolID, 100, 18);
    // The layout's parent widget is the page inside the scroll area, and the widgets added to the
    // column are made its children.
    QWidget* content = column->parentWidget();
    m_import = new DocumentImportActionButton(
        m_model->importTitle(), QStringLiteral("doc.badge.plus"), [this] { pickFile(); }, content);
    m_import->setObjectName(QStringLiteral("pdf-signature-watermark-import"));
    column->addWidget(m_import);

    // Everything that makes sense only with an imported PDF sits inside this one widget, so render
    // can show or hide it with a single call.
    m_working = WidgetStyle::namedWidget(QStringLiteral("pdf-signature-watermark-working"), content);
    auto* working = WidgetStyle::columnLayout(m_working, 18);
    m_fileName = WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), m_working);
    m_fileName->setObjectName(QStringLiteral("pdf-signature-watermark-file-name"));
    // The label's own width is ignored in the layout, so a very long file name cannot push the
    // column wider than the window.
    m_fileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    working->addWidget(m_fileName);
    m_preview = new PDFWatermarkLivePreview(m_working);
    // Closes a loop: a drag changes the model's placement, and render then hands that placement
    // back to the preview through its inputs.
    connect(m_preview, &PDFWatermarkLivePreview::placementChanged, m_model,
            [this](const SignatureRelativePlacement& placement) { m_model->setSignaturePlacement(placement); });
    working->addWidget(m_preview);
    working->addWidget(buildWatermarkSection(m_working));
    m_options = buildOptionsCard(m_working);
    working->addWidget(m_options);
    working->addWidget(buildSignatureButtons(m_working));
    m_signatureCard = buildSignatureCard(m_working);
    working->addWidget(m_signatureCard);

    // The button asks the model directly; process itself refuses to start when no run is possible
    // or an import is under way.
    m_action = DocumentToolPage::addActionButton(
        working, QStringLiteral("pdf-signature-watermark-export"), QStringLiteral("pdf-stamp.export"),
        QStringLiteral("square.and.arrow.up"), AppTheme::teal(), [this] { m_model->process(); }, m_working);
    m_progress =
        WidgetStyle::textLabel({}, AppFont::font(AppFont::kCaption, QFont::Medium), AppTheme::mutedInk(), m_working);
    m_progress->setObjectName(QStringLiteral("pdf-signature-watermark-progress"));
    m_progress->setAlignment(Qt::AlignCenter);
    working->addWidget(m_progress);
    m_results = WidgetStyle::namedWidget(QStringLiteral("pdf-signature-watermark-results"), m_working);
    // renderResult passes this layout to showResult as the place for the result card, while
    // m_results around it is what gets shown or hidden.
    m_result.host = new QVBoxLayout(m_results);
    m_result.host->setContentsMargins(0, 0, 0, 0);
    working->addWidget(m_results);
    column->addWidget(m_working);
    // The stretch takes the spare height, keeping the content at the top while little is shown.
    column->addStretch(1);
}

QWidget* PDFSignatureWatermarkView::buildWatermarkSection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    auto* layout = WidgetStyle::columnLayout(section, 8);
    m_watermarkField = new QLineEdit(section);
    m_watermarkField->setObjectName(QStringLiteral("pdf-signature-watermark-text"));
    m_watermarkField->setPlaceholderText(stampText(QStringLiteral("文字水印（可选）")));
    m_watermarkField->setAccessibleName(m_watermarkField->placeholderText());
    m_watermarkField->setStyleSheet(
        QStringLiteral("QLineEdit { background: white; border: 1px solid %1; border-radius: 6px; "
                       "padding: 6px 8px; }")
            .arg(WidgetStyle::rgba(Qt::black, 0.15)));
    // textEdited fires only for typing, unlike textChanged, so the setText call in render does not
    // come back to the model as an edit.
    connect(m_watermarkField, &QLineEdit::textEdited, m_model, &PDFSignatureWatermarkModel::setWatermark);
    layout->addWidget(m_watermarkField);

    auto* row = new QWidget;
    auto* chips = WidgetStyle::rowLayout(row, 8);
    // The texts are already translated, so a click puts the words shown on the chip into the
    // watermark rather than the translation key.
    const QStringList presets = PDFSignatureWatermarkModel::watermarkPresetTexts();
    for (int i = 0; i < presets.size(); ++i) {
        QPushButton* chip = stampButton(presets[i], QStringLiteral("pdf-signature-watermark-preset-%1").arg(i), row);
        chip->setFont(AppFont::font(AppFont::kCaption));
        chip->setCursor(Qt::PointingHandCursor);
        const QString preset = presets[i];
        // The click changes only the model; the text field and the chip highlight follow from the
        // state when render runs.
        connect(chip, &QPushButton::clicked, m_model, [this, preset] { m_model->setWatermark(preset); });
        chips->addWidget(chip);
        // Kept in preset order, because renderChips compares chip i with preset i.
        m_chips << chip;
    }
    chips->addStretch(1);
    layout->addWidget(WidgetStyle::sidewaysStrip(row, QStringLiteral("pdf-signature-watermark-presets"), section));
    return section;
}

QWidget* PDFSignatureWatermarkView::buildOptionsCard(QWidget* parent)
{
    QWidget* card = DocumentToolPage::surfaceCard(QStringLiteral("pdf-signature-watermark-options"),
                                                  DocumentToolPage::tint(), parent);
    auto* layout = WidgetStyle::columnLayout(card, 12, QMargins(14, 14, 14, 14));

    QStringList positions;
    // Titles are listed in allCases order, so the id of a clicked button can serve as an index
    // into the same list.
    for (const PDFWatermarkPosition position : PDFWatermarkPositions::allCases())
        positions << PDFWatermarkPositions::title(position);
    const DocumentToolPage::Choices choices = DocumentToolPage::choiceRow(
        QStringLiteral("pdf-signature-watermark-position"), stampText(QStringLiteral("水印位置")), positions, card);
    m_positions = choices.group;
    // idClicked comes from user clicks only, so renderOptions can check a button without blocking
    // this group.
    connect(m_positions, &QButtonGroup::idClicked, m_model,
            [this](int i) { m_model->setWatermarkPosition(PDFWatermarkPositions::allCases()[i]); });
    layout->addWidget(choices.row);

    auto* colours = new QHBoxLayout;
    colours->setSpacing(8);
    colours->addWidget(WidgetStyle::textLabel(stampText(QStringLiteral("颜色")), AppFont::font(AppFont::kSubheadline),
                                              AppTheme::ink(), card));
    colours->addStretch(1);
    for (int i = 0; i < PDFWatermarkColors::allCases().size(); ++i) {
        const PDFWatermarkColor color = PDFWatermarkColors::allCases()[i];
        QPushButton* swatch = stampButton(stampText(PDFWatermarkColors::rawValue(color)),
                                          QStringLiteral("pdf-signature-watermark-color-%1").arg(i), card);
        swatch->setFont(AppFont::font(AppFont::kCaption2));
        // The pixel ratio is passed along so that the coloured dot is drawn for the resolution of
        // the screen it appears on.
        swatch->setIcon(WidgetStyle::symbolWithGap(QStringLiteral("circle.fill"), 12, 4,
                                                   PDFWatermarkColors::color(color), devicePixelRatioF()));
        swatch->setCursor(Qt::PointingHandCursor);
        connect(swatch, &QPushButton::clicked, m_model, [this, color] { m_model->setWatermarkColor(color); });
        colours->addWidget(swatch);
        // Stored in allCases order, which renderOptions relies on to find the colour that belongs
        // to each swatch.
        m_swatches << swatch;
    }
    layout->addLayout(colours);

    // Adds one row of title, slider and percentage. The label pointer is taken by reference, so
    // the label created here ends up in the member the caller names and renderOptions can update
    // it later.
    const auto sliderRow = [&](const QString& key, QSlider* slider, QLabel*& value, const QString& valueName) {
        auto* row = new QHBoxLayout;
        row->addWidget(
            WidgetStyle::textLabel(stampText(key), AppFont::font(AppFont::kSubheadline), AppTheme::ink(), card));
        row->addWidget(slider, 1);
        value = WidgetStyle::textLabel({}, AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), card);
        value->setObjectName(valueName);
        // A minimum width with right alignment keeps the slider from changing length when the text
        // goes from "9%" to "10%".
        value->setMinimumWidth(34);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(value);
        layout->addLayout(row);
    };
    // The slider's range lies inside the 0.03 to 0.16 that stampOptions allows, so a size chosen
    // here reaches the run unchanged. The default of 0.09 sits at position 900.
    m_sizeSlider =
        stampSlider(0.05, 0.14, QStringLiteral("大小"), QStringLiteral("pdf-signature-watermark-size"), card);
    // The scale is a double, so this is not an integer division: position 900 gives 0.09 rather
    // than 0.
    connect(m_sizeSlider, &QSlider::valueChanged, m_model,
            [this](int value) { m_model->setWatermarkSize(value / kStampSliderScale); });
    sliderRow(QStringLiteral("大小"), m_sizeSlider, m_sizeValue, QStringLiteral("pdf-signature-watermark-size-value"));
    // Positions run from 1000 to 6000, again within the limits stampOptions applies to opacity
    // (0.05 to 0.8).
    m_opacitySlider =
        stampSlider(0.1, 0.6, QStringLiteral("透明度"), QStringLiteral("pdf-signature-watermark-opacity"), card);
    connect(m_opacitySlider, &QSlider::valueChanged, m_model,
            [this](int value) { m_model->setWatermarkOpacity(value / kStampSliderScale); });
    sliderRow(QStringLiteral("透明度"), m_opacitySlider, m_opacityValue,
              QStringLiteral("pdf-signature-watermark-opacity-value"));

    m_everyPage =
        stampCheckBox(QStringLiteral("应用到每一页"), QStringLiteral("pdf-signature-watermark-every-page"), card);
    // toggled also fires when code changes the box, which is why renderOptions blocks its signals
    // while setting it.
    connect(m_everyPage, &QCheckBox::toggled, m_model, &PDFSignatureWatermarkModel::setRepeatsOnEveryPage);
    layout->addWidget(m_everyPage);
    return card;
}

// Offers the three sources of a signature side by side: the pad, a photo and the last saved
// drawing. The drawing and saved buttons are kept as members because renderSignature changes the
// title of one and the visibility of the other; the photo button stays the same.
QWidget* PDFSignatureWatermarkView::buildSignatureButtons(QWidget* parent)
{
    QWidget* row = WidgetStyle::namedWidget(QStringLiteral("pdf-signature-watermark-signature-buttons"), parent);
    auto* layout = WidgetStyle::rowLayout(row, 10);
    m_drawButton =
        stampButton(stampText(m_model->drawButtonTitle()), QStringLiteral("pdf-signature-watermark-draw"), row);
    m_drawButton->setIcon(SymbolImage::icon(QStringLiteral("pencil.tip"), DocumentToolPage::tint()));
    // This button goes to the view instead of the model, because the pad is a window that needs
    // the screen as its parent.
    connect(m_drawButton, &QPushButton::clicked, this, &PDFSignatureWatermarkView::openPad);
    layout->addWidget(m_drawButton);
    QPushButton* photo = stampButton(stampText(QStringLiteral("从相册选印章/签名")),
                                     QStringLiteral("pdf-signature-watermark-photo"), row);
    photo->setIcon(SymbolImage::icon(QStringLiteral("photo.badge.plus"), DocumentToolPage::tint()));
    connect(photo, &QPushButton::clicked, m_model, &PDFSignatureWatermarkModel::pickSignaturePhoto);
    layout->addWidget(photo);
    m_savedButton =
        stampButton(stampText(QStringLiteral("上次签名")), QStringLiteral("pdf-signature-watermark-saved"), row);
    m_savedButton->setIcon(SymbolImage::icon(QStringLiteral("clock.arrow.circlepath"), AppTheme::teal()));
    m_savedButton->setFlat(true);
    m_savedButton->setFont(AppFont::font(AppFont::kSubheadline));
    m_savedButton->setStyleSheet(QStringLiteral("color: %1;").arg(WidgetStyle::rgba(AppTheme::teal())));
    connect(m_savedButton, &QPushButton::clicked, m_model, &PDFSignatureWatermarkModel::useSavedSignature);
    layout->addWidget(m_savedButton);
    layout->addStretch(1);
    return row;
}

// Builds the card for a signature that has been added: its picture, the quick positions, the reset
// row and the last-page choice. renderSignature hides the whole card while there is no signature.
QWidget* PDFSignatureWatermarkView::buildSignatureCard(QWidget* parent)
{
    QWidget* card = DocumentToolPage::surfaceCard(QStringLiteral("pdf-signature-watermark-signature-card"),
                                                  DocumentToolPage::tint(), parent);
    auto* layout = WidgetStyle::columnLayout(card, 10, QMargins(14, 14, 14, 14));

    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    m_thumbnail = new QLabel(card);
    m_thumbnail->setObjectName(QStringLiteral("pdf-signature-watermark-thumbnail"));
    // The same 120 by 48 box is used in renderSignature to scale the picture, so the two sizes
    // must change together.
    m_thumbnail->setFixedSize(120, 48);
    m_thumbnail->setAlignment(Qt::AlignCenter);
    m_thumbnail->setStyleSheet(QStringLiteral("QLabel { background: white; border-radius: 8px; }"));
    m_thumbnail->setAccessibleName(stampText(QStringLiteral("已添加签名/印章")));
    top->addWidget(m_thumbnail);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(WidgetStyle::textLabel(stampText(QStringLiteral("已添加签名/印章")),
                                            AppFont::font(AppFont::kFootnote, QFont::Medium), AppTheme::teal(), card));
    QLabel* hint = WidgetStyle::textLabel(stampText(QStringLiteral("可在上方预览图中按住拖动位置")),
                                          AppFont::font(AppFont::kCaption2), AppTheme::mutedInk(), card);
    // Wrapping lets a long translation grow downwards, so the text beside the thumbnail does not
    // force the card wider.
    hint->setWordWrap(true);
    texts->addWidget(hint);
    top->addLayout(texts, 1);
    auto* trash = new QPushButton(card);
    trash->setObjectName(QStringLiteral("pdf-signature-watermark-remove-signature"));
    trash->setIcon(SymbolImage::icon(QStringLiteral("trash"), AppTheme::mutedInk()));
    trash->setFlat(true);
    // The button shows only an icon, so its name for screen readers and its tooltip are the only
    // words it has.
    trash->setAccessibleName(stampText(QStringLiteral("移除")));
    trash->setToolTip(trash->accessibleName());
    connect(trash, &QPushButton::clicked, m_model, &PDFSignatureWatermarkModel::removeSignature);
    top->addWidget(trash);
    layout->addLayout(top);

    auto* quick = new QHBoxLayout;
    quick->setSpacing(6);
    quick->addWidget(WidgetStyle::textLabel(stampText(QStringLiteral("快捷位置:")), AppFont::font(AppFont::kCaption2),
                                            AppTheme::mutedInk(), card));
    for (int i = 0; i < PDFSignaturePositions::allCases().size(); ++i) {
        // Copied per turn of the loop and captured by value, so each button keeps its own position
        // after the loop has ended.
        const PDFSignaturePosition position = PDFSignaturePositions::allCases()[i];
        QPushButton* button = stampButton(stampText(PDFSignaturePositions::rawValue(position)),
                                          QStringLiteral("pdf-signature-watermark-quick-%1").arg(i), card);
        button->setFont(AppFont::font(AppFont::kCaption2));
        connect(button, &QPushButton::clicked, m_model,
                [this, position] { m_model->chooseSignaturePosition(position); });
        quick->addWidget(button);
    }
    quick->addStretch(1);
    layout->addLayout(quick);

    // The note and its reset button share one widget, so that both appear and vanish together.
    m_customRow = WidgetStyle::namedWidget(QStringLiteral("pdf-signature-watermark-custom-position"), card);
    auto* custom = new QHBoxLayout(m_customRow);
    custom->setContentsMargins(0, 0, 0, 0);
    custom->addWidget(WidgetStyle::textLabel(stampText(QStringLiteral("自定义位置生效中")),
                                             AppFont::font(AppFont::kCaption2), AppTheme::mutedInk(), m_customRow));
    custom->addStretch(1);
    QPushButton* reset = stampButton(stampText(QStringLiteral("恢复右下角")),
                                     QStringLiteral("pdf-signature-watermark-reset-position"), m_customRow);
    reset->setFlat(true);
    reset->setFont(AppFont::font(AppFont::kCaption2, QFont::Medium));
    reset->setStyleSheet(QStringLiteral("color: %1;").arg(WidgetStyle::rgba(DocumentToolPage::tint())));
    // An absent placement stands for the default corner, so resetting clears the stored position
    // instead of writing coordinates.
    connect(reset, &QPushButton::clicked, m_model, [this] { m_model->setSignaturePlacement(std::nullopt); });
    custom->addWidget(reset);
    layout->addWidget(m_customRow);

    m_lastPageOnly = stampCheckBox(QStringLiteral("仅签署在最后一页"),
                                   QStringLiteral("pdf-signature-watermark-last-page-only"), card);
    // As with the every-page box, setting this from code would emit the signal, so renderSignature
    // blocks it.
    connect(m_lastPageOnly, &QCheckBox::toggled, m_model, &PDFSignatureWatermarkModel::setSignatureOnLastPageOnly);
    layout->addWidget(m_lastPageOnly);
    return card;
}

void PDFSignatureWatermarkView::pickFile()
{
    // The dialog's owner is this screen. The path returned is the user's own file; the model makes
    // its working copy from it.
    const QString path = m_filePicker(this);
    // A cancelled dialog clears a shown error and changes nothing else.
    if (path.isEmpty()) {
        m_model->dismissError();
        return;
    }
    m_model->importPDF(path);
}

void PDFSignatureWatermarkView::openPad()
{
    // A second click while a pad exists does nothing, so there are never two pads reporting a
    // signature.
    if (m_pad)
        return;
    m_pad = new SignaturePad(this);
    // Closing the pad deletes it, so each opening starts with a new, empty drawing surface.
    m_pad->setAttribute(Qt::WA_DeleteOnClose);
    // The drawing goes straight to the model, which both stores it as the last signature and sets
    // it as the current one.
    connect(m_pad, &SignaturePad::signatureFinished, m_model, &PDFSignatureWatermarkModel::keepDrawnSignature);
    m_pad->open();
}

// Redraws the whole screen from the state instead of tracking what changed, so it must be harmless
// to run again with the same state.
void PDFSignatureWatermarkView::render()
{
    const PDFSignatureWatermarkModel::State& s = m_model->state();
    m_import->setTitle(m_model->importTitle());
    m_import->setLoading(s.isImporting);
    m_working->setVisible(s.inputURL.has_value());
    // Without an input there is no path to show, so the preview keeps its old inputs inside the
    // hidden area.
    if (s.inputURL) {
        m_fileName->setText(s.inputName);
        // The preview gets a complete set of values in one call, so it does not see a new text
        // together with an old colour or size.
        PDFWatermarkLivePreview::Inputs inputs;
        inputs.url = *s.inputURL;
        inputs.pageCount = s.pageCount;
        inputs.watermark = s.watermark;
        inputs.watermarkPosition = s.watermarkPosition;
        inputs.watermarkColor = s.watermarkColor;
        inputs.watermarkSize = s.watermarkSize;
        inputs.watermarkOpacity = s.watermarkOpacity;
        inputs.repeatsWatermarkOnEveryPage = s.repeatsOnEveryPage;
        inputs.signature = s.signature;
        inputs.signatureOnLastPageOnly = s.signatureOnLastPageOnly;
        inputs.signaturePlacement = s.signaturePlacement;
        m_preview->setInputs(inputs);
    }
    // setText moves the cursor to the end even when the text is the same. Skipping equal text lets
    // the user type in the middle of a word while each keystroke triggers a redraw.
    if (m_watermarkField->text() != s.watermark)
        m_watermarkField->setText(s.watermark);
    renderChips();
    renderOptions();
    renderSignature();

    m_action->setTitle(m_model->exportTitle());
    m_action->setLoading(s.isProcessing);
    // Matches the check in process, which ignores a start while an import is running.
    m_action->setActionDisabled(s.isImporting);
    // The total is tested too, so a document whose page count is 0 does not show a count out of
    // nothing.
    m_progress->setVisible(s.isProcessing && s.pagesTotal > 0);
    m_progress->setText(
        AppLocalization::format(QStringLiteral("pdf-stamp.progress.format"), {s.pagesDone, s.pagesTotal}));
    renderResult();

    followError();
}

// A chip is lit only when the watermark equals its text exactly; adding one character to a preset
// in the field turns the highlight off.
void PDFSignatureWatermarkView::renderChips()
{
    const QStringList presets = PDFSignatureWatermarkModel::watermarkPresetTexts();
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setStyleSheet(stampChipStyle(m_model->state().watermark == presets[i], 12, false));
}

void PDFSignatureWatermarkView::renderOptions()
{
    const PDFSignatureWatermarkModel::State& s = m_model->state();
    // Text made only of spaces counts as no watermark here, so its position, colour and size
    // controls stay hidden.
    m_options->setVisible(!s.watermark.trimmed().isEmpty());
    // The group's buttons carry their list index as id, the same numbering the click handler in
    // buildOptionsCard uses.
    m_positions->button(int(PDFWatermarkPositions::allCases().indexOf(s.watermarkPosition)))->setChecked(true);
    for (int i = 0; i < m_swatches.size(); ++i)
        m_swatches[i]->setStyleSheet(stampChipStyle(PDFWatermarkColors::allCases()[i] == s.watermarkColor, 6, true));
    {
        // Without the blockers, setting a slider would call the model's setter again. A stored
        // size of 0.15 shows why that matters: the slider stops at 1400, and its signal would
        // change the state to 0.14 merely by being drawn. The blockers last until the end of this
        // inner block.
        const QSignalBlocker blockSize(m_sizeSlider);
        const QSignalBlocker blockOpacity(m_opacitySlider);
        const QSignalBlocker blockEvery(m_everyPage);
        m_sizeSlider->setValue(int(std::lround(s.watermarkSize * kStampSliderScale)));
        m_opacitySlider->setValue(int(std::lround(s.watermarkOpacity * kStampSliderScale)));
        m_everyPage->setChecked(s.repeatsOnEveryPage);
    }
    // The text is taken from the state rather than the slider, so it stays true for a value
    // outside the slider's range.
    m_sizeValue->setText(PDFSignatureWatermarkModel::percentText(s.watermarkSize));
    m_opacityValue->setText(PDFSignatureWatermarkModel::percentText(s.watermarkOpacity));
}

void PDFSignatureWatermarkView::renderSignature()
{
    const PDFSignatureWatermarkModel::State& s = m_model->state();
    const QString drawTitle = stampText(m_model->drawButtonTitle());
    // The title switches between adding and rewriting a signature, so the visible text and the
    // accessible name are updated together.
    m_drawButton->setText(ButtonText::escaped(drawTitle));
    m_drawButton->setAccessibleName(drawTitle);
    m_savedButton->setVisible(m_model->offersSavedSignature());
    m_signatureCard->setVisible(s.signature.has_value());
    if (s.signature) {
        // Scaled in device pixels to stay sharp. At a ratio of 2 the box is 240 by 96, so a 600 by
        // 300 picture becomes 192 by 96 and covers 96 by 48 in the label.
        QPixmap thumbnail =
            QPixmap::fromImage(*s.signature)
                .scaled(QSize(120, 48) * devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Without the ratio set, Qt would treat the enlarged picture as one pixel per unit, and it
        // would overflow the label on a high-resolution screen.
        thumbnail.setDevicePixelRatio(devicePixelRatioF());
        m_thumbnail->setPixmap(thumbnail);
    } else {
        m_thumbnail->clear();
    }
    // The row sits inside the signature card, so a placement chosen without a signature still
    // shows nothing.
    m_customRow->setVisible(s.signaturePlacement.has_value());
    // Stays in force until the function returns, which covers the setChecked call below.
    const QSignalBlocker block(m_lastPageOnly);
    m_lastPageOnly->setChecked(s.signatureOnLastPageOnly);
}

void PDFSignatureWatermarkView::renderResult()
{
    const std::optional<QString>& result = m_model->state().resultURL;
    m_results->setVisible(result.has_value());
    // Called even when there is no result, so the helper learns that a result has gone as well as
    // that one has arrived.
    DocumentToolPage::showResult(this, m_result, result, QStringLiteral("pdf-stamp.result-title"), {},
                                 DocumentToolPage::guarded(m_model, &PDFSignatureWatermarkModel::process));
}
