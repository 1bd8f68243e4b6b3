/*
 * Lays out a page for picking a text file, choosing how its bytes are read and exporting a
 * converted copy. build() and its four card builders make the fixed widgets once and keep pointers
 * to those that change; render() then copies the model's state into them, so build() has to run
 * first. The handlers connected here call the model instead of changing widgets, and the screen
 * follows when render() runs again. The sample cards and the result card are made later, by
 * render(), which replaces them when the state differs from the copies in m_shownSamples and
 * m_shownResult.
 */
#include "Features/Conversion/TextEncoding/TextEncodingConverterView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Conversion/TextEncoding/EncodingSampleCard.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ChoiceGroup.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/ToolSurfaceCard.h"
#include "Shared/Components/WidgetStyle.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QColor encodingCardTint()
{
    return AppTheme::accent(ToolCategory::Conversion);
}

// A label with a symbol before it.
QWidget* encodingIconLabel(const QString& symbol, const QString& text, const QFont& font, const QColor& colour,
                           QWidget* parent)
{
    auto* row = new QWidget(parent);
    QHBoxLayout* layout = WidgetStyle::rowLayout(row, 6);
    auto* icon = new QLabel(row);
    // The symbol is a square as high as a line of the label's font, so it grows with the text
    // beside it.
    const int side = QFontMetrics(font).height();
    // The image is asked for in logical size plus the parent's pixel ratio, so that it can be
    // drawn sharply on a high-density screen.
    icon->setPixmap(
        QPixmap::fromImage(SymbolImage::image(symbol, QSize(side, side), colour, parent->devicePixelRatioF())));
    layout->addWidget(icon);
    // The stretch of 1 gives the text the width left over by the symbol.
    layout->addWidget(WidgetStyle::textLabel(text, font, colour, row), 1);
    return row;
}

// A card of the file section, its rows `spacing` apart.
ToolSurfaceCard* encodingCard(const QString& objectName, int spacing, QWidget* parent)
{
    auto* card = new ToolSurfaceCard(encodingCardTint(), nullptr, parent);
    card->setObjectName(objectName);
    card->contentLayout()->setSpacing(spacing);
    return card;
}

} // namespace

// The factory captures the environment parameter by reference and moves out of it, so it can run
// once and only before this constructor returns.
TextEncodingConverterView::TextEncodingConverterView(QWidget* parent,
                                                     TextEncodingConverterModel::Environment environment)
    : ToolScreenView(nullptr, parent,
                     [&](QWidget* screen) { return new TextEncodingConverterModel(screen, std::move(environment)); })
{
    // The default picker, which setFilePicker() can replace. A cancelled dialog gives an empty
    // string, and pickFile() relies on that.
    m_filePicker = [](QWidget* owner) {
        return QFileDialog::getOpenFileName(owner, AppLocalization::string(QStringLiteral("file-tools.选择文本文件")),
                                            QDir::homePath());
    };
    // Called here, with this class's members already constructed, and not from the base
    // constructor, where virtual calls would not yet reach this class's build() and render().
    present(QStringLiteral("text-encoding-view"), QStringLiteral("file-tools.文本编码转换"));
}

void TextEncodingConverterView::setResultCardServices(ProcessingResultCard::Services services)
{
    // Kept as well as applied: render() makes a new card for a new result and hands it these
    // services, so the call works both before and after a conversion.
    m_cardServices = std::move(services);
    if (m_resultCard)
        m_resultCard->setServices(*m_cardServices);
}

void TextEncodingConverterView::build()
{
    QWidget* content = WidgetStyle::canvasScrollPage(this, QStringLiteral("text-encoding-scroll"));
    content->setObjectName(QStringLiteral("text-encoding-content"));
    m_column = WidgetStyle::columnLayout(content, 20, {20, 20, 20, 120});

    m_column->addWidget(new ToolScreenHero(
        QStringLiteral("file-tools.文本编码转换"),
        QStringLiteral("file-tools.解决在 Windows 或旧系统打开文件时出现的乱码，转为标准 UTF-8 编码。"),
        QStringLiteral("doc.plaintext"), ToolCategory::Conversion, std::nullopt, QStringLiteral("text-encoding"),
        content));
    m_pickButton = new PrimaryToolActionButton(QStringLiteral("file-tools.选择文本文件"), QStringLiteral("doc.text"),
                                               AppTheme::teal(), content);
    m_pickButton->setObjectName(QStringLiteral("text-encoding-pick-button"));
    m_pickButton->setAction([this] { pickFile(); });
    m_column->addWidget(m_pickButton);

    // Made before the card builders run, because each of them takes m_fileSection as the parent of
    // its card. Hiding this one widget hides the cards and the convert button together.
    m_fileSection = WidgetStyle::namedWidget(QStringLiteral("text-encoding-file-section"), content);
    QVBoxLayout* section = WidgetStyle::columnLayout(m_fileSection, 20);
    section->addWidget(buildFileCard());
    section->addWidget(buildSamplesSection());
    section->addWidget(buildControlsCard());
    section->addWidget(buildPreviewCard());
    // This title is a starting value; render() sets it from the state, to the progress text or to
    // one that names the target encoding.
    m_action =
        new PrimaryToolActionButton(QStringLiteral("file-tools.正在转换…"),
                                    QStringLiteral("arrow.triangle.2.circlepath"), AppTheme::teal(), m_fileSection);
    m_action->setObjectName(QStringLiteral("text-encoding-convert-button"));
    m_action->setAction([this] { m_model->convert(); });
    section->addWidget(m_action);
    m_column->addWidget(m_fileSection);

    // Lies outside the file section and starts empty. render() puts the result card into this
    // layout, which keeps the card's place in the column below the convert button.
    m_resultHolder = WidgetStyle::namedWidget(QStringLiteral("text-encoding-result-slot"), content);
    auto* slot = new QVBoxLayout(m_resultHolder);
    slot->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_resultHolder);
    // Takes up the spare height, so a short page stays at the top instead of spreading its parts
    // apart.
    m_column->addStretch(1);
}

QWidget* TextEncodingConverterView::buildFileCard()
{
    ToolSurfaceCard* card = encodingCard(QStringLiteral("text-encoding-file-card"), 6, m_fileSection);
    card->contentLayout()->addWidget(
        encodingIconLabel(QStringLiteral("doc.fill"), AppLocalization::string(QStringLiteral("file-tools.已选文件")),
                          AppFont::font(AppFont::kHeadline, QFont::DemiBold), encodingCardTint(), card));
    // Starts empty; render() fills it with the file's name without its folder.
    m_fileName =
        WidgetStyle::textLabel(QString(), AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(), card);
    m_fileName->setObjectName(QStringLiteral("text-encoding-file-name"));
    m_fileName->setWordWrap(true);
    card->contentLayout()->addWidget(m_fileName);
    m_fileNotice = WidgetStyle::textLabel(QString(), AppFont::font(AppFont::kFootnote, QFont::Medium),
                                          AppTheme::systemRed(), card);
    m_fileNotice->setObjectName(QStringLiteral("text-encoding-file-notice"));
    m_fileNotice->setWordWrap(true);
    // Hidden until the state carries a notice, since a hidden label takes no room in the card
    // while an empty visible one would.
    m_fileNotice->hide();
    card->contentLayout()->addWidget(m_fileNotice);
    return card;
}

QWidget* TextEncodingConverterView::buildSamplesSection()
{
    ToolSurfaceCard* card = encodingCard(QStringLiteral("text-encoding-samples"), 10, m_fileSection);
    m_samplesSection = card;
    card->contentLayout()->addWidget(encodingIconLabel(
        QStringLiteral("square.grid.2x2"),
        AppLocalization::string(QStringLiteral("file-tools.常见编码实景对照（点击无乱码的卡片即可选定）")),
        AppFont::font(AppFont::kSubheadline, QFont::Bold), encodingCardTint(), card));
    auto* strip = new QScrollArea(card);
    strip->setObjectName(QStringLiteral("text-encoding-sample-strip"));
    strip->setFrameShape(QFrame::NoFrame);
    // Lets the row widen to the visible area when the cards need less, and scroll sideways when
    // they need more.
    strip->setWidgetResizable(true);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // 113 pixels in all, of which 4 equal the row's top and bottom margins of 2 each. The height
    // is fixed and the vertical scroll bar is off, so a taller sample card would be cut off;
    // change this sum together with the card's height.
    strip->setFixedHeight(95 + 4 + 14);
    QWidget* row = WidgetStyle::namedWidget(QStringLiteral("text-encoding-sample-row"), strip);
    row->setStyleSheet(QStringLiteral("#text-encoding-sample-row { background: transparent; }"));
    m_samplesRow = WidgetStyle::rowLayout(row, 12, {0, 2, 0, 2});
    // Must stay the last item of the row: it pushes the cards to the left, and render() inserts
    // them just before it.
    m_samplesRow->addStretch(1);
    strip->setWidget(row);
    strip->viewport()->setAutoFillBackground(false);
    card->contentLayout()->addWidget(strip);
    return card;
}

QWidget* TextEncodingConverterView::buildControlsCard()
{
    ToolSurfaceCard* card = encodingCard(QStringLiteral("text-encoding-controls"), 14, m_fileSection);
    card->contentLayout()->addWidget(
        WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("file-tools.详细编码设置")),
                               AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(), card));
    auto* source = new QVBoxLayout;
    source->setSpacing(6);
    const QString sourceCaption = AppLocalization::string(QStringLiteral("file-tools.原文件编码"));
    source->addWidget(
        WidgetStyle::textLabel(sourceCaption, AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), card));
    m_sourcePicker = new QComboBox(card);
    m_sourcePicker->setObjectName(QStringLiteral("text-encoding-source-picker"));
    m_sourcePicker->setAccessibleName(sourceCaption);
    // The items follow the order of allCases(), and both the handler below and render() turn an
    // index into an encoding by that order. Sorting or filtering the items here would select the
    // wrong encoding.
    for (SupportedEncoding encoding : SupportedEncodings::allCases())
        m_sourcePicker->addItem(SupportedEncodings::displayName(encoding), SupportedEncodings::rawValue(encoding));
    // activated is sent for a user's choice and not for setCurrentIndex(), so render() can set the
    // index without calling back into the model.
    connect(m_sourcePicker, &QComboBox::activated, this,
            [this](int index) { m_model->setSourceEncoding(SupportedEncodings::allCases().at(index)); });
    source->addWidget(m_sourcePicker);
    card->contentLayout()->addLayout(source);

    auto* target = new QVBoxLayout;
    target->setSpacing(6);
    target->addWidget(
        WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("file-tools.目标编码（推荐 UTF-8）")),
                               AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), card));
    QWidget* segments = WidgetStyle::namedWidget(QStringLiteral("text-encoding-target-picker"), card);
    segments->setAccessibleName(AppLocalization::string(QStringLiteral("file-tools.目标编码")));
    segments->setStyleSheet(QStringLiteral("#text-encoding-target-picker { background: %1; border-radius: 8px; }")
                                .arg(WidgetStyle::rgba(AppTheme::mutedInk(), 0.12)));
    QHBoxLayout* segmentRow = WidgetStyle::rowLayout(segments, 2, {2, 2, 2, 2});

    // Button k stands for targetChoices().at(k), the pairing render() uses to check the right one.
    for (SupportedEncoding encoding : TextEncodingConverterModel::targetChoices()) {
        auto* button = ChoiceGroup::segment(SupportedEncodings::displayName(encoding), segments);
        // The size is read before the button is appended, so the names count from 0.
        button->setObjectName(QStringLiteral("text-encoding-target-") + QString::number(m_targetButtons.size()));
        // clicked is not sent by setChecked(), so checking a button in render() does not set the
        // target again.
        connect(button, &QPushButton::clicked, this, [this, encoding] { m_model->setTargetEncoding(encoding); });
        segmentRow->addWidget(button, 1);
        m_targetButtons.append(button);
    }
    ChoiceGroup::present(segments, m_targetButtons, QString());
    target->addWidget(segments);
    card->contentLayout()->addLayout(target);
    return card;
}

QWidget* TextEncodingConverterView::buildPreviewCard()
{
    ToolSurfaceCard* card = encodingCard(QStringLiteral("text-encoding-preview-card"), 8, m_fileSection);
    auto* header = new QHBoxLayout;
    header->addWidget(encodingIconLabel(QStringLiteral("eye"),
                                        AppLocalization::string(QStringLiteral("file-tools.解码内容预览")),
                                        AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(), card));
    header->addStretch(1);
    header->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("file-tools.前 1000 字符")),
                                             AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), card));
    card->contentLayout()->addLayout(header);
    m_preview = new QPlainTextEdit(card);
    m_preview->setObjectName(QStringLiteral("text-encoding-preview"));
    m_preview->setAccessibleName(AppLocalization::string(QStringLiteral("file-tools.解码内容预览")));
    m_preview->setReadOnly(true);
    m_preview->setFont(AppFont::monospaced(AppFont::kCaption));
    // Longer text scrolls inside the box, so it cannot push the convert button far down the page.
    m_preview->setMaximumHeight(180);
    m_preview->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; border: none; border-radius: 10px; padding: 10px;"
                       " color: %2; }")
            .arg(WidgetStyle::rgba(Qt::white, 0.8), AppTheme::ink().name()));
    card->contentLayout()->addWidget(m_preview);
    // The wording is fixed; render() decides when it applies and shows it in place of the empty
    // preview.
    m_previewNote = WidgetStyle::textLabel(
        AppLocalization::string(QStringLiteral("file-tools.当前编码无法正常读取该文件，请尝试点击上方其他编码卡片。")),
        AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), card);
    m_previewNote->setObjectName(QStringLiteral("text-encoding-preview-note"));
    m_previewNote->setWordWrap(true);
    m_previewNote->setContentsMargins(0, 8, 0, 8);
    card->contentLayout()->addWidget(m_previewNote);
    return card;
}

void TextEncodingConverterView::pickFile()
{
    // Calling an empty std::function would throw, so a picker that was set to nothing counts as a
    // cancelled one.
    const QString path = m_filePicker ? m_filePicker(this) : QString();
    if (path.isEmpty()) {
        m_model->pickerCancelled();
        return;
    }
    m_model->selectFile(path);
}

// Brings the widgets in line with the model's state. Simple properties are written on each run;
// the sample cards and the result card are rebuilt only when their part of the state has changed,
// so a run caused by something else leaves them in place.
void TextEncodingConverterView::render()
{
    const TextEncodingConverterModel::State& state = m_model->state();
    m_pickButton->setTitle(state.filePath ? QStringLiteral("file-tools.重新选择文件")
                                          : QStringLiteral("file-tools.选择文本文件"));
    m_fileSection->setVisible(state.filePath.has_value());
    // The path is read only when there is one. Without it the label keeps its old text, which the
    // hidden section does not show.
    if (state.filePath)
        m_fileName->setText(QFileInfo(*state.filePath).fileName());
    m_fileNotice->setText(state.notice.value_or(QString()));
    m_fileNotice->setVisible(state.notice.has_value());

    // Choosing another encoding while the samples stay the same skips this block: the cards live
    // on and only their selection changes below.
    if (state.samples != m_shownSamples) {
        for (EncodingSampleCard* card : std::as_const(m_sampleCards))
            WidgetStyle::discard(card);
        // The pointers go together with the discarded cards, because the selection loop further
        // down calls every card in this list.
        m_sampleCards.clear();
        for (const EncodingSample& sample : state.samples) {
            auto* card = new EncodingSampleCard(sample, m_samplesRow->parentWidget());
            // The encoding is copied into the handler, as the reference to the sample ends with
            // this pass of the loop.
            connect(card, &QAbstractButton::clicked, this,
                    [this, encoding = sample.encoding] { m_model->chooseSample(encoding); });
            // Inserts before the closing stretch, in the order of the samples. With only the
            // stretch present the count is 1 and the first card goes to index 0; the count is then
            // 2 and the second goes to index 1.
            m_samplesRow->insertWidget(m_samplesRow->count() - 1, card);
            m_sampleCards.append(card);
        }
        m_shownSamples = state.samples;
    }
    m_samplesSection->setVisible(!state.samples.isEmpty());
    // Runs outside the comparison above because the source encoding can also change through the
    // combo box. When no sample has that encoding, no card is selected.
    for (EncodingSampleCard* card : std::as_const(m_sampleCards))
        card->setSelected(card->sample().encoding == state.sourceEncoding);

    // indexOf() gives -1 for an encoding that is not in the list, which leaves the combo box
    // without a current item.
    m_sourcePicker->setCurrentIndex(int(SupportedEncodings::allCases().indexOf(state.sourceEncoding)));
    for (qsizetype k = 0; k < m_targetButtons.size(); ++k)
        m_targetButtons[k]->setChecked(TextEncodingConverterModel::targetChoices().at(k) == state.targetEncoding);

    m_preview->setVisible(!state.previewText.isEmpty());
    if (m_preview->toPlainText() != state.previewText)
        m_preview->setPlainText(state.previewText);
    // An empty preview alone is not enough: while the file is being read there is no outcome yet,
    // and for a file that is not text the advice to try another encoding would not help.
    m_previewNote->setVisible(state.previewText.isEmpty() && !state.isReadingFile && !state.isNotText);

    // setTitle() is given a localization key, setTitleText() a finished string. The second is
    // needed here because the encoding's name has to be filled in first.
    if (state.isProcessing)
        m_action->setTitle(QStringLiteral("file-tools.正在转换…"));
    else
        m_action->setTitleText(AppLocalization::format(QStringLiteral("file-tools.encoding.export"),
                                                       {SupportedEncodings::displayName(state.targetEncoding)}));
    // Any one of these holds the button back: a conversion under way, a file still being read, a
    // file that is not text, or a source encoding the user has yet to choose.
    m_action->setActionDisabled(state.isProcessing || state.isReadingFile || state.isNotText
                                || state.awaitsSourceChoice);

    // Compares two optionals, so a first result, a different path and a result that has gone away
    // all come through here. In the last case the old card is removed and no new one is made.
    if (state.resultPath != m_shownResult) {
        WidgetStyle::discard(m_resultCard);
        // Cleared at once, since resultCard() hands this pointer out and setResultCardServices()
        // tests it.
        m_resultCard = nullptr;
        if (state.resultPath) {
            // The card's action starts convert() with the model's state at that moment, which may
            // name another target than the one that produced this file.
            m_resultCard = new ProcessingResultCard(
                {*state.resultPath}, QStringLiteral("file-tools.编码转换完成"), std::nullopt,
                [this] { m_model->convert(); }, m_resultHolder);
            m_resultCard->setObjectName(QStringLiteral("text-encoding-result-card"));
            // Without services from outside, the card keeps those it was made with.
            if (m_cardServices)
                m_resultCard->setServices(*m_cardServices);
            m_resultHolder->layout()->addWidget(m_resultCard);
        }
        // Records what is now on screen; without this the next render() would discard the card and
        // build it again.
        m_shownResult = state.resultPath;
    }

    ProcessingErrorView::follow(m_errorView, this, state.error, m_model, true);
}
