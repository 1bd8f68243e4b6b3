/*
 * Builds the PDF compression screen once and then keeps it in step with its model. Clicks go to
 * PDFCompressionModel; render() reads the model's state back and sets texts, visibility and
 * checked buttons, so the widgets hold no choices of their own. The result section works
 * differently: it is torn down and rebuilt, but just when the result differs from the one last
 * shown. build() has to run before render(), since render() uses the member widgets without null
 * checks.
 */
#include "Features/Documents/PDFCompressionView.h"

#include "Features/Documents/DocumentToolPage.h"

#include "Core/Localization/AppLocalization.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/DocumentImportActionButton.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/QuickLookPreview.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

namespace {

// A symbol beside a text, as one row.
QWidget* compressionSymbolRow(const QString& symbol, const QString& text, const QFont& font, const QColor& color,
                              QWidget* parent)
{
    // Expects a font sized in pixels: the symbol is made two pixels larger than the text, so a 13
    // pixel font gets a 15 pixel symbol. QFont::pixelSize() gives -1 for a font sized in points,
    // which would leave a symbol size of 1.
    auto* row = new QWidget(parent);
    auto* layout = WidgetStyle::rowLayout(row, 6);
    // Aligned to the top, so the symbol stays beside the first line when the text wraps onto
    // several.
    layout->addWidget(WidgetStyle::symbolLabel(symbol, font.pixelSize() + 2, color, row), 0, Qt::AlignTop);
    auto* label = WidgetStyle::textLabel(text, font, color, row);
    label->setWordWrap(true);
    // The stretch of 1 gives the label the rest of the row, the width it wraps in.
    layout->addWidget(label, 1);
    return row;
}

// The bar of the savings panel: a track and, over it, the share the new size takes (at least
// 20 points wide).
class CompressionSizeBar : public QWidget {
public:
    // The height is fixed at 12, twice the corner radius of 6 used in paintEvent, which makes the
    // ends of the bar half circles. The width is left to the layout.
    CompressionSizeBar(double ratio, QWidget* parent) : QWidget(parent), m_ratio(ratio) { setFixedHeight(12); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        WidgetStyle::paintBarTrack(painter, rect(), 0.18, 6);
        // The lower bound is applied first and the widget's width last, so the fill cannot run
        // past the track. At 300 points wide, a ratio of 0.4 gives 120 and a ratio of 0.03 gives
        // 9, raised to 20; a widget just 15 wide is filled whole. The local name hides the method,
        // hence this->width().
        const double width = std::min<double>(this->width(), std::max(20.0, this->width() * m_ratio));
        // The gradient spans the filled part and not the whole widget, so the full teal is reached
        // at the end of the fill whatever the ratio.
        QLinearGradient fill(0, 0, width, 0);
        QColor start = AppTheme::teal();
        start.setAlphaF(0.8);
        fill.setColorAt(0, start);
        fill.setColorAt(1, AppTheme::teal());
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(0, 0, width, height()), 6, 6);
    }

private:
    // The new size as a share of the old one, fixed for the life of the bar; a new result gets a
    // new bar.
    double m_ratio;
};

} // namespace

// present() is called from this constructor's body, when the base is complete, so virtual calls
// made from it reach the build() and render() of this class.
PDFCompressionView::PDFCompressionView(PDFCompressionModel* model, QWidget* parent) : DocumentToolView(model, parent)
{
    present(QStringLiteral("pdf-compression-view"), QStringLiteral("tool.pdf-compress.title"));
}

// Creates the widgets from top to bottom: the pick section, the options, the notice, the progress
// card, the action button and the results. Labels whose text depends on the state are made empty
// here and filled by render(), so a new state-dependent widget needs a line in both methods.
void PDFCompressionView::build()
{
    auto* column =
        DocumentToolPage::heroColumn(this, QStringLiteral("pdf-compression-scroll"), QStringLiteral("缩小 PDF 体积"),
                                     QStringLiteral("仅在本机重新渲染页面，方便分享与存储。"),
                                     QStringLiteral("arrow.down.right.and.arrow.up.left"), PDFCompressionModel::toolID);
    // The widget the column is laid out on; the results section needs it as its parent because
    // that section sits beside m_selection, not inside it.
    QWidget* content = column->parentWidget();
    const DocumentToolPage::PickSection pick =
        DocumentToolPage::addPickSection(column, this, m_model, QStringLiteral("doc.badge.plus"),
                                         QStringLiteral("pdf-compression"), DocumentToolPage::tint(), 10);
    m_import = pick.import;
    m_selection = pick.selection;
    QVBoxLayout* selection = pick.cards;
    QWidget* file = pick.file;
    QVBoxLayout* fileLayout = pick.fileLayout;
    fileLayout->addWidget(
        compressionSymbolRow(QStringLiteral("doc.fill"), AppLocalization::string(QStringLiteral("待压缩 PDF")),
                             AppFont::font(AppFont::kHeadline, QFont::DemiBold), DocumentToolPage::tint(), file));
    m_fileName = WidgetStyle::textLabel({}, AppFont::font(AppFont::kSubheadline), AppTheme::ink(), file);
    m_fileName->setObjectName(QStringLiteral("pdf-compression-file-name"));
    // The Ignored policy keeps a long file name from widening the whole column. The label may then
    // be cut off, which is why render() also puts the full name in the tooltip.
    m_fileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fileLayout->addWidget(m_fileName);
    m_fileSize = WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), file);
    m_fileSize->setObjectName(QStringLiteral("pdf-compression-file-size"));
    fileLayout->addWidget(m_fileSize);

    selection->addWidget(buildOptions(m_selection));

    auto* notice = compressionSymbolRow(QStringLiteral("exclamationmark.triangle.fill"),
                                        AppLocalization::string(QStringLiteral("pdf-compression.lossy-notice")),
                                        AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), m_selection);
    notice->setObjectName(QStringLiteral("pdf-compression-lossy-notice"));
    notice->layout()->setContentsMargins(16, 16, 16, 16);
    // Asks Qt to paint the stylesheet background on what is a plain QWidget. The rule below
    // selects by object name, so the symbol and label inside the row do not take on the
    // background; renaming the widget means changing the rule too.
    notice->setAttribute(Qt::WA_StyledBackground);
    notice->setStyleSheet(QStringLiteral("#pdf-compression-lossy-notice { background: %1; border-radius: 18px; }")
                              .arg(WidgetStyle::rgba(DocumentToolPage::tint(), 0.08)));
    selection->addWidget(notice);

    m_progress = buildProgress(m_selection);
    selection->addWidget(m_progress);

    // The button carries a title key at first; render() replaces the title and the loading state
    // on each pass.
    m_action = DocumentToolPage::addActionButton(
        selection, QStringLiteral("pdf-compression-action"), QStringLiteral("pdf-compression.compress"),
        QStringLiteral("arrow.down.right.and.arrow.up.left"), AppTheme::teal(), [this] { m_model->compress(); },
        m_selection);
    column->addWidget(m_selection);

    // Stays empty until renderResult() fills it, and is hidden while the model has no result.
    m_results = WidgetStyle::namedWidget(QStringLiteral("pdf-compression-results"), content);
    m_resultsLayout = WidgetStyle::columnLayout(m_results, 12);
    column->addWidget(m_results);
    // The stretch at the end takes up spare height, so the sections stay together at the top.
    column->addStretch(1);
}

// Builds the two ways of choosing a level: the preset chips and the row of levels. Both just call
// the model; which chip and which level look selected is decided in render().
QWidget* PDFCompressionView::buildOptions(QWidget* parent)
{
    QWidget* options =
        DocumentToolPage::surfaceCard(QStringLiteral("pdf-compression-options"), DocumentToolPage::tint(), parent);
    auto* layout = WidgetStyle::columnLayout(options, 12, QMargins(16, 16, 16, 16));
    layout->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("按用途快速选择")),
                                             AppFont::font(AppFont::kCaption, QFont::DemiBold), AppTheme::mutedInk(),
                                             options));
    auto* chips = new QWidget;
    auto* chipRow = WidgetStyle::rowLayout(chips, 8);
    for (const PDFCompressionPreset preset : PDFCompressionPresets::allCases()) {
        auto* chip = new QPushButton(
            ButtonText::escaped(AppLocalization::string(PDFCompressionPresets::rawValue(preset))), chips);
        // The raw value serves as the object name and, as a string-table key, as the label. The
        // object name therefore stays the same in every language.
        chip->setObjectName(PDFCompressionPresets::rawValue(preset));
        // The accessible name takes the plain text, not the escaped form made for the button's
        // label.
        chip->setAccessibleName(AppLocalization::string(PDFCompressionPresets::rawValue(preset)));
        chip->setFont(AppFont::font(AppFont::kCaption));
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, preset] { m_model->selectPreset(preset); });
        chipRow->addWidget(chip);
        // Appended in the order of allCases(), because render() finds the preset of a chip by its
        // index.
        m_chips << chip;
    }
    chipRow->addStretch(1);
    layout->addWidget(WidgetStyle::sidewaysStrip(chips, QStringLiteral("pdf-compression-presets"), options));

    const QString levelCaption = AppLocalization::string(QStringLiteral("压缩等级"));
    layout->addWidget(WidgetStyle::textLabel(levelCaption, AppFont::font(AppFont::kHeadline, QFont::DemiBold),
                                             AppTheme::ink(), options));
    QStringList levels;
    QStringList levelNames;
    // Titles and object names are collected in one loop so that both lists follow allCases(). The
    // name ends in the part of the title key after its last dot: a key ending in ".light" would
    // give "pdf-compression-level-light".
    for (const PDFCompressionLevel level : PDFCompressionLevels::allCases()) {
        levels << PDFCompressionLevels::title(level);
        levelNames << QStringLiteral("pdf-compression-level-")
                          + PDFCompressionLevels::titleKey(level).section(u'.', -1);
    }
    const DocumentToolPage::Choices choices =
        DocumentToolPage::choiceRow(QStringLiteral("pdf-compression-level"), levelCaption, levels, options, levelNames);
    m_levels = choices.group;
    // The button id is used as an index into allCases(), the same mapping render() uses the other
    // way round. idClicked answers to user clicks and not to setChecked(), so render() checking a
    // button does not call setLevel() again.
    connect(m_levels, &QButtonGroup::idClicked, this,
            [this](int i) { m_model->setLevel(PDFCompressionLevels::allCases()[i]); });
    layout->addWidget(choices.row);
    m_guidance = DocumentToolPage::addWrappedLabel(layout, QStringLiteral("pdf-compression-guidance"), {},
                                                   AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), options);
    return options;
}

// Builds the card with the page counter and the bar. It is created once and shown just while a run
// is going on, so the counter and the bar are reused from run to run.
QWidget* PDFCompressionView::buildProgress(QWidget* parent)
{
    QWidget* card = DocumentToolPage::surfaceCard(QStringLiteral("pdf-compression-progress"), AppTheme::teal(), parent);
    auto* layout = WidgetStyle::columnLayout(card, 6, QMargins(14, 14, 14, 14));
    auto* row = new QHBoxLayout;
    row->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("正在逐页压缩并优化画质...")),
                                          AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), card));
    row->addStretch(1);
    m_pageCounter =
        WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote, QFont::DemiBold), AppTheme::teal(), card);
    m_pageCounter->setObjectName(QStringLiteral("pdf-compression-page-counter"));
    row->addWidget(m_pageCounter);
    layout->addLayout(row);
    m_progressBar = new QProgressBar(card);
    m_progressBar->setObjectName(QStringLiteral("pdf-compression-progress-bar"));
    m_progressBar->setTextVisible(false);
    // QProgressBar counts in whole numbers, so the fraction is shown in thousandths: 0.4376
    // becomes 437 in render(). Changing this range means changing the factor there.
    m_progressBar->setRange(0, 1000);
    m_progressBar->setFixedHeight(6);
    m_progressBar->setAccessibleName(AppLocalization::string(QStringLiteral("正在逐页压缩并优化画质...")));
    m_progressBar->setStyleSheet(
        QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; } "
                       "QProgressBar::chunk { background: %2; border-radius: 3px; }")
            .arg(WidgetStyle::rgba(AppTheme::mutedInk(), 0.18), WidgetStyle::rgba(AppTheme::teal())));
    layout->addWidget(m_progressBar);
    return card;
}

// Brings every state-dependent widget up to date from one reading of the model. Apart from the
// result section and the preview window, setting the same values again is harmless, so it can run
// after any change.
void PDFCompressionView::render()
{
    const PDFCompressionModel::State& s = m_model->state();
    DocumentToolPage::renderPick(m_model, m_import, m_selection);
    m_fileName->setText(s.inputURL ? s.inputName : QString());
    m_fileName->setToolTip(m_fileName->text());
    m_fileSize->setText(m_model->originalSizeText());
    // The line disappears while the size is not known, instead of leaving an empty row.
    m_fileSize->setVisible(s.inputSize.has_value());

    // m_chips and allCases() are walked with the same index. The model is asked about each preset,
    // so a level chosen by hand can also change which chips are lit.
    for (int i = 0; i < m_chips.size(); ++i) {
        const bool on = m_model->isPresetSelected(PDFCompressionPresets::allCases()[i]);
        m_chips[i]->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 12px; "
                           "padding: 5px 10px; }")
                .arg(WidgetStyle::rgba(on ? AppTheme::teal() : AppTheme::mutedInk()),
                     on ? WidgetStyle::rgba(AppTheme::teal(), 0.14) : WidgetStyle::rgba(AppTheme::mutedInk(), 0.08)));
        // The colours come from the stylesheet set above; the property states the same choice as a
        // value that can be read from the widget.
        m_chips[i]->setProperty("selected", on);
    }
    // The index of the level in allCases() is the button id, as in buildOptions().
    m_levels->button(int(PDFCompressionLevels::allCases().indexOf(s.compressionLevel)))->setChecked(true);
    m_guidance->setText(PDFCompressionLevels::guidance(s.compressionLevel));

    m_progress->setVisible(s.isProcessing);
    m_pageCounter->setText(m_model->pageCounterText());
    // Hidden while the total is zero, when there is no page count to show yet.
    m_pageCounter->setVisible(s.totalProcessingPages > 0);
    m_progressBar->setValue(int(m_model->progressFraction() * 1000));
    m_action->setTitleText(m_model->actionTitle());
    m_action->setLoading(s.isProcessing);

    renderResult();

    // Opens a window when the model asks for one and none is up. Later passes with the window
    // still open skip this, so a change of state does not open a second one.
    if (s.previewingURL && !m_preview) {
        m_preview = QuickLookPreview::present(this, *s.previewingURL);
        // The two sides are kept in step here: when the window goes away the model is told through
        // destroyed, and when no window could be made the request is withdrawn at once. Otherwise
        // previewingURL would stay set and the next render() would try to open the preview again.
        if (m_preview)
            connect(m_preview, &QObject::destroyed, m_model, &PDFCompressionModel::closePreview);
        else
            m_model->closePreview();
    }
    followError();
}

// Rebuilds the section when the model's result differs from m_shownResult, and otherwise leaves
// the widgets alone. Without that check each progress report would replace the card and the
// buttons, even while the user is using them.
void PDFCompressionView::renderResult()
{
    const std::optional<PDFCompressionResult>& result = m_model->state().result;
    m_results->setVisible(result.has_value());
    // Compares the path and both sizes, and two empty values also count as equal. Visibility is
    // set before this return so that it is right on every pass.
    if (m_shownResult == result)
        return;
    m_shownResult = result;
    WidgetStyle::clearLayout(m_resultsLayout);
    // Cleared together with the layout, so resultCard() gives null when there is no result and not
    // a card from the earlier one.
    m_resultCard = nullptr;
    if (!result)
        return;
    // Decides the title and what follows the preview button: the savings panel for a smaller copy,
    // or the row about keeping the original. An equal size counts as not smaller.
    const bool smaller = result->isSmaller();
    m_resultCard = new ProcessingResultCard(
        {result->outputPath},
        smaller ? QStringLiteral("pdf-compression.result-title") : QStringLiteral("pdf-compression.no-smaller-copy"),
        std::nullopt, DocumentToolPage::guarded(m_model, &PDFCompressionModel::compress), m_results);
    m_resultCard->setObjectName(QStringLiteral("pdf-compression-result-card"));
    m_resultsLayout->addWidget(m_resultCard);

    const QString previewText = AppLocalization::string(QStringLiteral("查看压缩后画质效果"));
    auto* preview = new QPushButton(ButtonText::escaped(previewText), m_results);
    preview->setObjectName(QStringLiteral("pdf-compression-preview"));
    preview->setAccessibleName(previewText);
    preview->setIcon(SymbolImage::icon(QStringLiteral("doc.text.magnifyingglass"), AppTheme::teal()));
    preview->setFont(AppFont::font(AppFont::kSubheadline, QFont::Medium));
    preview->setCursor(Qt::PointingHandCursor);
    preview->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 10px; "
                                          "padding: 10px; }")
                               .arg(WidgetStyle::rgba(AppTheme::teal()), WidgetStyle::rgba(AppTheme::teal(), 0.12)));
    // A copy, because result refers into the model's state and may have changed by the time the
    // button is clicked.
    const QString output = result->outputPath;
    connect(preview, &QPushButton::clicked, this, [this, output] { m_model->showPreview(output); });
    m_resultsLayout->addWidget(preview);

    if (smaller) {
        m_resultsLayout->addWidget(buildSavingsPanel(*result, m_results));
        return;
    }
    auto* keep = compressionSymbolRow(QStringLiteral("doc.badge.exclamationmark"),
                                      AppLocalization::string(QStringLiteral("pdf-compression.keep-original")),
                                      AppFont::font(AppFont::kSubheadline, QFont::Medium), AppTheme::teal(), m_results);
    keep->setObjectName(QStringLiteral("pdf-compression-keep-original"));
    m_resultsLayout->addWidget(keep);
    DocumentToolPage::addWrappedLabel(m_resultsLayout, QStringLiteral("pdf-compression-not-smaller-hint"),
                                      AppLocalization::string(QStringLiteral("pdf-compression.not-smaller-hint")),
                                      AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), m_results);
}

// Called for results that are smaller, which is what makes the "-" before the saved bytes and the
// word of saving in the capsule true. Sizes of 10,000,000 and 4,000,000 bytes put 6,000,000
// through the formatter as the freed space.
QWidget* PDFCompressionView::buildSavingsPanel(const PDFCompressionResult& result, QWidget* parent)
{
    QWidget* panel = DocumentToolPage::surfaceCard(QStringLiteral("pdf-compression-savings"), AppTheme::teal(), parent);
    auto* layout = WidgetStyle::columnLayout(panel, 10, QMargins(16, 16, 16, 16));

    auto* header = new QHBoxLayout;
    header->addWidget(
        compressionSymbolRow(QStringLiteral("bolt.fill"), AppLocalization::string(QStringLiteral("压缩成果对比")),
                             AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::teal(), panel));
    header->addStretch(1);
    auto* capsule = WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("立省 "))
                                               + QString::number(PDFCompressionModel::savedPercent(result)) + u'%',
                                           AppFont::font(AppFont::kSubheadline, QFont::Bold), Qt::white, panel);
    capsule->setObjectName(QStringLiteral("pdf-compression-saved-percent"));
    capsule->setStyleSheet(QStringLiteral("QLabel { color: white; padding: 4px 10px; border-radius: 12px; background: "
                                          "qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2); }")
                               .arg(WidgetStyle::rgba(AppTheme::teal()), WidgetStyle::rgba(AppTheme::systemGreen())));
    header->addWidget(capsule);
    layout->addLayout(header);

    auto* bar = new CompressionSizeBar(PDFCompressionModel::sizeRatio(result), panel);
    bar->setObjectName(QStringLiteral("pdf-compression-size-bar"));
    layout->addWidget(bar);

    // Makes a caption over a value. The labels belong to panel from the start, while the returned
    // layout has no owner until addLayout() takes it, so each call's result has to be added to a
    // layout.
    const auto figure = [panel](const QString& caption, const QString& value, const QColor& color, QFont::Weight weight,
                                const QString& name, Qt::Alignment alignment) {
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(WidgetStyle::textLabel(AppLocalization::string(caption), AppFont::font(AppFont::kCaption2),
                                                 AppTheme::mutedInk(), panel),
                          0, alignment);
        auto* label = WidgetStyle::textLabel(value, AppFont::font(AppFont::kCaption, weight), color, panel);
        label->setObjectName(name);
        column->addWidget(label, 0, alignment);
        return column;
    };
    auto* sizes = new QHBoxLayout;
    sizes->addLayout(figure(QStringLiteral("原大小"), ByteCountFormatter::fileString(result.originalSize),
                            AppTheme::ink(), QFont::DemiBold, QStringLiteral("pdf-compression-original-size"),
                            Qt::AlignLeft));
    // Equal stretches before and after the arrow and before the last figure spread the row over
    // the panel's width.
    sizes->addStretch(1);
    sizes->addWidget(WidgetStyle::symbolLabel(QStringLiteral("arrow.right"), 12, AppTheme::mutedInk(), panel));
    sizes->addStretch(1);
    sizes->addLayout(figure(QStringLiteral("压缩后"), ByteCountFormatter::fileString(result.outputSize),
                            AppTheme::teal(), QFont::DemiBold, QStringLiteral("pdf-compression-output-size"),
                            Qt::AlignLeft));
    sizes->addStretch(1);
    sizes->addLayout(
        figure(QStringLiteral("已释放空间"),
               QStringLiteral("-") + ByteCountFormatter::fileString(result.originalSize - result.outputSize),
               AppTheme::systemGreen(), QFont::Bold, QStringLiteral("pdf-compression-saved-bytes"), Qt::AlignRight));
    layout->addLayout(sizes);
    return panel;
}
