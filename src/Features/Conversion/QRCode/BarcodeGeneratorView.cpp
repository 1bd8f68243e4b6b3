/*
 * Lays out the barcode screen once and then keeps its widgets in step with the model. Input flows
 * one way: the field, chips, check box and colour segments call model setters, and render() copies
 * the resulting state back into the widgets. Pressing the main button goes through the view's own
 * generate(), which passes on the screen's pixel ratio before starting the run. render() relies on
 * the widgets that build() creates, so build() has to come first.
 */
#include "Features/Conversion/QRCode/BarcodeGeneratorView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Conversion/QRCode/CodeGeneratorParts.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ToolSurfaceCard.h"
#include "Shared/Components/WidgetStyle.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString barcodeText(const QString& key)
{
    return AppLocalization::string(key);
}

QColor barcodeAccent()
{
    return AppTheme::accent(ToolCategory::Conversion);
}

} // namespace

// The factory captures the environment parameter by reference and moves from it, so it has to run,
// and run once, before this constructor returns. The model becomes a child of the screen, which
// therefore owns it.
BarcodeGeneratorView::BarcodeGeneratorView(QWidget* parent, BarcodeGeneratorModel::Environment environment)
    : ToolScreenView(nullptr, parent,
                     [&](QWidget* screen) { return new BarcodeGeneratorModel(std::move(environment), screen); })
{
    present(QStringLiteral("barcode-generator-view"), QStringLiteral("file-tools.条形码生成器"));
}

void BarcodeGeneratorView::build()
{
    QVBoxLayout* column = CodeGeneratorParts::pageColumn(
        this, QStringLiteral("barcode-generator-scroll"), QStringLiteral("file-tools.条形码生成器"),
        QStringLiteral("file-tools.生成标准的 Code 128 一维条形码，支持数字、字母与标点符号。"),
        QStringLiteral("barcode"), QStringLiteral("barcode-generator"));
    // The widget that carries the column layout is the page's content, and the sections are
    // created as its children rather than as direct children of the screen.
    QWidget* content = column->parentWidget();
    column->addWidget(buildInputSection(content));
    column->addWidget(buildSampleChipsSection(content));
    column->addWidget(buildSettingsSection(content));
    m_action = new PrimaryToolActionButton(QStringLiteral("file-tools.生成条形码"), QStringLiteral("barcode"),
                                           AppTheme::teal(), content);
    m_action->setObjectName(QStringLiteral("barcode-generate-button"));
    // Calls the view's generate(), not the model's, because only the view knows the current pixel
    // ratio.
    m_action->setAction([this] { generate(); });
    column->addWidget(m_action);
    // The slot receives the same generate(), so a run started from there also picks up the pixel
    // ratio and passes the model's gate.
    m_cardSlot = new ResultCardSlot(
        QStringLiteral("barcode-result-slot"), QStringLiteral("file-tools.条形码已生成"),
        QStringLiteral("barcode-result-card"), [this] { generate(); }, content);
    column->addWidget(m_cardSlot);
    // Takes up the spare height, which keeps the sections packed at the top on a tall window.
    column->addStretch(1);
}

// Creates both the warning and the hint, one below the other; render() decides which of them
// shows, so nothing is built or deleted while the user types.
QWidget* BarcodeGeneratorView::buildInputSection(QWidget* parent)
{
    auto* card = new ToolSurfaceCard(barcodeAccent(), nullptr, parent);
    card->setObjectName(QStringLiteral("barcode-input-card"));
    QVBoxLayout* layout = card->contentLayout();
    layout->setSpacing(10);
    const QFont headline = AppFont::font(AppFont::kHeadline, QFont::DemiBold);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    // The symbol takes its size from the line height of the headline font, so it grows and shrinks
    // with the text beside it.
    heading->addWidget(
        WidgetStyle::symbolLabel(QStringLiteral("pencil"), QFontMetrics(headline).height(), barcodeAccent(), card));
    heading->addWidget(
        WidgetStyle::textLabel(barcodeText(QStringLiteral("file-tools.条码内容")), headline, barcodeAccent(), card), 1);
    layout->addLayout(heading);
    m_field = new QLineEdit(card);
    m_field->setObjectName(QStringLiteral("barcode-text-field"));
    m_field->setPlaceholderText(barcodeText(QStringLiteral("file-tools.输入要编码的内容（如快递号、工号）")));
    m_field->setAccessibleName(barcodeText(QStringLiteral("file-tools.条码内容")));
    // textEdited fires for the user's edits only. With textChanged, the setText() in render()
    // would come back to the model as if it had been typed.
    connect(m_field, &QLineEdit::textEdited, m_model, &BarcodeGeneratorModel::setText);
    layout->addWidget(m_field);

    m_warning = new QFrame(card);
    m_warning->setObjectName(QStringLiteral("barcode-ascii-warning"));
    // The selector repeats the object name set above, which confines the tint to this frame; a
    // bare rule would also reach the labels inside it. Renaming the frame means changing both
    // strings.
    m_warning->setStyleSheet(QStringLiteral("#barcode-ascii-warning { background: %1; border-radius: 8px; }")
                                 .arg(WidgetStyle::rgba(QColor(255, 149, 0), 0.1)));
    QHBoxLayout* warningRow = WidgetStyle::rowLayout(m_warning, 6, {8, 8, 8, 8});
    warningRow->addWidget(
        WidgetStyle::symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 14, QColor(255, 149, 0), m_warning));
    QLabel* warningText = WidgetStyle::textLabel(
        barcodeText(QStringLiteral("file-tools.条形码仅支持英文、数字与英文标点，不支持中文字符。")),
        AppFont::font(AppFont::kFootnote), AppTheme::ink(), m_warning);
    warningText->setWordWrap(true);
    warningRow->addWidget(warningText, 1);
    layout->addWidget(m_warning);
    m_hint = WidgetStyle::textLabel(
        barcodeText(QStringLiteral("file-tools.Code 128 支持数字（0-9）、英文字母（A-Z, a-z）及常用半角符号。")),
        AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), card);
    m_hint->setObjectName(QStringLiteral("barcode-ascii-hint"));
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint);
    return card;
}

QWidget* BarcodeGeneratorView::buildSampleChipsSection(QWidget* parent)
{
    QWidget* section = WidgetStyle::namedWidget(QStringLiteral("barcode-samples"), parent);
    QVBoxLayout* layout = WidgetStyle::columnLayout(section, 8);
    layout->addWidget(WidgetStyle::textLabel(barcodeText(QStringLiteral("file-tools.常用样例快速填入：")),
                                             AppFont::font(AppFont::kCaption, QFont::Medium), AppTheme::mutedInk(),
                                             section));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    int index = 0;
    // The chips follow the order of samples(), and their object names count from zero: the three
    // samples become barcode-sample-0 to barcode-sample-2.
    for (const BarcodeGeneratorModel::Sample& sample : BarcodeGeneratorModel::samples()) {
        const QString title = barcodeText(sample.titleKey);
        // The escaped title is for the button alone, since a push button reads an ampersand as a
        // shortcut mark; the accessible name takes the title unchanged.
        auto* chip = new QPushButton(ButtonText::escaped(title), section);
        chip->setObjectName(QStringLiteral("barcode-sample-%1").arg(index++));
        chip->setAccessibleName(title);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFont(AppFont::font(AppFont::kCaption));
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 13px;"
                                           " padding: 6px 10px; color: %3; }")
                                .arg(WidgetStyle::rgba(Qt::white, 0.85), WidgetStyle::rgba(barcodeAccent(), 0.2),
                                     AppTheme::ink().name()));
        // The sample is captured by value, so the chip does not depend on the loop's reference.
        // The chip leaves the field alone: the code goes to the model, and render() brings it into
        // the field.
        connect(chip, &QPushButton::clicked, this, [this, sample] { m_model->chooseSample(sample); });
        row->addWidget(chip);
    }
    row->addStretch(1);
    layout->addLayout(row);
    return section;
}

QWidget* BarcodeGeneratorView::buildSettingsSection(QWidget* parent)
{
    auto* card = new ToolSurfaceCard(barcodeAccent(), nullptr, parent);
    card->setObjectName(QStringLiteral("barcode-settings-card"));
    QVBoxLayout* layout = card->contentLayout();
    layout->setSpacing(12);
    layout->addWidget(WidgetStyle::textLabel(barcodeText(QStringLiteral("file-tools.样式设置")),
                                             AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(),
                                             card));
    m_includeText =
        new QCheckBox(ButtonText::escaped(barcodeText(QStringLiteral("file-tools.在条码下方显示文字编号"))), card);
    m_includeText->setObjectName(QStringLiteral("barcode-include-text"));
    m_includeText->setAccessibleName(barcodeText(QStringLiteral("file-tools.在条码下方显示文字编号")));
    // toggled also fires when render() calls setChecked(), but then it only hands the model the
    // value it already holds.
    connect(m_includeText, &QCheckBox::toggled, m_model, &BarcodeGeneratorModel::setIncludeText);
    layout->addWidget(m_includeText);
    const QString colourCaption = barcodeText(QStringLiteral("file-tools.条码颜色"));
    auto* colours = new QVBoxLayout;
    colours->setSpacing(6);
    colours->addWidget(
        WidgetStyle::textLabel(colourCaption, AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), card));
    QStringList paletteTitles;
    QStringList paletteNames;
    for (BarcodePalette palette : BarcodePalettes::allCases()) {
        // The size is read before the title is appended, so it equals the position of the current
        // palette: the first is named barcode-palette-0, the second barcode-palette-1.
        paletteNames << QStringLiteral("barcode-palette-%1").arg(paletteTitles.size());
        paletteTitles << BarcodePalettes::displayName(palette);
    }
    // A segment reports its index, which is looked up in allCases() again. Titles, names and
    // buttons must therefore keep that order, and render() depends on it as well when it marks the
    // chosen colour.
    colours->addWidget(CodeGeneratorParts::paletteSegments(
        QStringLiteral("barcode-palette-picker"), colourCaption, paletteTitles, paletteNames,
        [this](int k) { m_model->setPalette(BarcodePalettes::allCases().at(k)); }, m_paletteButtons, card));
    layout->addLayout(colours);
    return card;
}

void BarcodeGeneratorView::generate()
{
    // Read at each press because the window may have moved to a screen with another scale. It must
    // come before the model's generate(), which copies the ratio into the run.
    m_model->setDevicePixelRatio(devicePixelRatioF());
    m_model->generate();
}

void BarcodeGeneratorView::render()
{
    const BarcodeGeneratorModel::State& state = m_model->state();
    // Writing only on a difference matters while typing: setText() moves the cursor to the end and
    // drops the undo history, even when the text is the same.
    if (m_field->text() != state.text)
        m_field->setText(state.text);
    // Exactly one of the two notices shows at a time. Empty text counts as ASCII, so it brings up
    // the hint, not the warning.
    const bool nonAscii = BarcodeGeneratorModel::containsNonASCII(state.text);
    m_warning->setVisible(nonAscii);
    m_hint->setVisible(!nonAscii);
    if (m_includeText->isChecked() != state.includeText)
        m_includeText->setChecked(state.includeText);
    // Sets every button, not just the chosen one, so the mark also leaves the previous colour.
    // There must be no more buttons than palettes, since at(k) does not tolerate an index past the
    // end.
    for (qsizetype k = 0; k < m_paletteButtons.size(); ++k)
        m_paletteButtons[k]->setChecked(BarcodePalettes::allCases().at(k) == state.palette);
    m_action->setTitle(state.isGenerating ? QStringLiteral("file-tools.正在生成…")
                                          : QStringLiteral("file-tools.生成条形码"));
    // The gate covers a run in progress as well as blank or non-ASCII text, so the button comes
    // back with the render that follows the end of the run.
    m_action->setActionDisabled(m_model->isGenerateDisabled());

    m_cardSlot->follow(state.resultPath);

    ProcessingErrorView::follow(m_errorView, this, state.error, m_model, true);
}
