/*
 * Draws the conversion screen from the model's state and sends the user's actions back to it.
 * build makes the fixed widgets once and leaves changing texts, visibility and enabled states to
 * render. render sets them again from the state; renderInputs and renderResults each compare a
 * remembered list with the new one, so thumbnails and result widgets are rebuilt only when their
 * content changed. Clicks and drops call the model and do not alter the widgets themselves.
 * openMergedPDF hands the picked photos on to another tool in a window of its own.
 */
#include "Features/Conversion/ImageFormatConversionView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Conversion/ConversionScreenParts.h"
#include "Features/Conversion/ConversionOutputTile.h"
#include "Features/ToolDestinationRouter.h"
#include "Shared/Components/FileDialogPhotoPicker.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/AdaptiveGridLayout.h"
#include "Shared/Components/MediaImportFeedbackBanner.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/TappableImagePreview.h"
#include "Shared/Components/ToolScreenColumn.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>

namespace {

// The %1 is the text colour, filled in by buildFormatCard. The checked rule sets no colour, so the
// chosen segment still turns grey when a run disables it.
const QString conversionSegmentStyle =
    QStringLiteral("QPushButton { background: rgba(118,118,128,0.12); border: none; padding: 5px 10px; color: %1; }"
                   "QPushButton:checked { background: white; font-weight: 600; border-radius: 6px; }"
                   "QPushButton:disabled { color: rgba(60,60,67,0.3); }");

// Makes the thumbnail and caption for one picked photo. The image comes from the working copy,
// while the caption shows the name the user knows.
QWidget* conversionInputCell(const ImageFormatConversionModel::Input& input, QWidget* parent)
{
    auto* cell = WidgetStyle::namedWidget(QStringLiteral("image-format-input-cell"), parent);
    // The cell takes the full width of its grid column but keeps its own height, so a stretched
    // row does not pull the image and the caption apart.
    cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* column = WidgetStyle::columnLayout(cell, 5);
    // The frame keeps its height when the preview hides itself for a file that does not decode.
    auto* frame = new QWidget(cell);
    frame->setFixedHeight(76);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto* preview = new TappableImagePreview(input.path, TappableImagePreview::ContentMode::Fill, frame);
    preview->setCornerRadius(10);
    frameLayout->addWidget(preview);
    column->addWidget(frame);
    // The label starts empty because the shortening needs the metrics of the font it was given.
    QLabel* name = WidgetStyle::textLabel({}, AppFont::font(AppFont::kCaption2), AppTheme::ink(), cell);
    // Cutting in the middle keeps the start of the name and its extension visible. The limit of 76
    // matches the least tile width of the input grid, so the caption fits the narrowest cell; the
    // tooltip holds the full name.
    name->setText(name->fontMetrics().elidedText(input.name, Qt::ElideMiddle, 76));
    name->setToolTip(input.name);
    column->addWidget(name);
    return cell;
}

// A grid of tiles at least `minimumWidth` wide, 10 px apart, laying out a host of its own named
// `name` in `parent`.
AdaptiveGridLayout* tileGrid(const QString& name, int minimumWidth, QWidget* parent)
{
    // The caller gets the layout, not the host widget. The host is reached through parentWidget(),
    // both to place the grid in a card and to parent its tiles.
    auto* grid = new AdaptiveGridLayout(minimumWidth, WidgetStyle::namedWidget(name, parent));
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnSpacing(10);
    grid->setRowSpacing(10);
    return grid;
}

} // namespace

// The function makes the live model for a screen that was given none. The screen is the parent of
// that model and is also handed to the file dialog picker.
ImageFormatConversionView::ImageFormatConversionView(ImageFormatConversionModel* model, QWidget* parent)
    : ToolScreenView(model, parent, [](QWidget* screen) {
          return new ImageFormatConversionModel(std::make_shared<FileDialogPhotoPicker>(screen),
                                                ImageFormatConversionModel::Environment::live(), screen);
      })
{
    present(QStringLiteral("image-format-view"), QStringLiteral("图片格式转换"));
}

void ImageFormatConversionView::build()
{
    const auto [content, column] = ToolScreenColumn::make(
        this, QStringLiteral("image-format-scroll"),
        {QStringLiteral("批量转换图片格式"), QStringLiteral("转换过程完全在设备本地完成。"),
         QStringLiteral("arrow.triangle.2.circlepath"), ToolCategory::Conversion, ImageFormatConversionModel::toolID});
    content->setObjectName(QStringLiteral("image-format-content"));

    m_picker = new PhotoPickerCard(QStringLiteral("image-format.select-images"),
                                   QStringLiteral("image-format.maximum-hint"), AppTheme::teal(), content);
    // Both lines are needed for dropping: without accepted drops Qt sends the card no drag events,
    // and without the filter this view would not see them.
    m_picker->setAcceptDrops(true);
    m_picker->installEventFilter(this);
    connect(m_picker, &QAbstractButton::clicked, m_model, &ImageFormatConversionModel::pickPhotos);
    column->addWidget(m_picker);
    m_pickerNotice = ConversionScreenParts::wrappedNote(QStringLiteral("image-format-picker-notice"),
                                                        AppTheme::systemRed(), content);
    column->addWidget(m_pickerNotice);
    // Starts without feedback; render gives it the real value and decides whether it shows.
    m_feedback = new MediaImportFeedbackBanner({}, content);
    column->addWidget(m_feedback);

    m_summary = buildSummaryCard(content);
    m_formatCard = buildFormatCard(content);
    for (QWidget* card : {m_summary, m_formatCard})
        column->addWidget(card);

    // The title is left empty because it depends on the format and on progress; render sets it
    // from actionTitle().
    m_action = PrimaryToolActionButton::named(
        QStringLiteral("image-format-action"), QString(), QStringLiteral("arrow.triangle.2.circlepath"),
        AppTheme::teal(), [this] { m_model->convert(); }, content);
    column->addWidget(m_action);
    // A wrapper around the stretch and the button lets render show or hide the whole row with one
    // call.
    m_cancelRow = new QWidget(content);
    auto* cancelRow = new QHBoxLayout(m_cancelRow);
    cancelRow->setContentsMargins(0, 0, 0, 0);
    cancelRow->addStretch(1);
    auto* cancel = new QPushButton(AppLocalization::string(QStringLiteral("common.cancel")), m_cancelRow);
    cancel->setObjectName(QStringLiteral("image-format-cancel"));
    connect(cancel, &QPushButton::clicked, m_model, &ImageFormatConversionModel::cancel);
    cancelRow->addWidget(cancel);
    column->addWidget(m_cancelRow);

    m_results = buildResultSection(content);
    column->addWidget(m_results);
    // The stretch takes up spare height, so the cards stay together at the top of a tall window.
    column->addStretch(1);
}

QWidget* ImageFormatConversionView::buildSummaryCard(QWidget* parent)
{
    QWidget* card = WidgetStyle::namedWidget(QStringLiteral("image-format-summary"), parent);
    auto* column = ConversionScreenParts::cardColumn(card, ConversionScreenParts::accent(), 10);
    auto* head = new QHBoxLayout;
    head->addWidget(ConversionScreenParts::headline(QStringLiteral("待转换图片"), AppTheme::ink(), card));
    head->addStretch(1);
    m_count =
        ConversionScreenParts::namedLabel(QStringLiteral("image-format-count"),
                                          AppFont::font(AppFont::kCaption, QFont::Medium), AppTheme::mutedInk(), card);
    head->addWidget(m_count);
    column->addLayout(head);

    m_inputGrid = tileGrid(QStringLiteral("image-format-input-grid"), 76, card);
    // The host widget goes into the card, since the grid is already that widget's layout.
    column->addWidget(m_inputGrid->parentWidget());

    // The merged PDF is made by the images-to-PDF tool, opened with these photos in this order.
    m_merge = WidgetStyle::namedWidget(QStringLiteral("image-format-merge"), card);
    auto* merge = WidgetStyle::columnLayout(m_merge, 6);
    auto* link = new QPushButton(AppLocalization::string(QStringLiteral("合并成一份 PDF")), m_merge);
    link->setObjectName(QStringLiteral("image-format-merge-link"));
    link->setIcon(SymbolImage::icon(QStringLiteral("doc.on.doc"), AppTheme::teal()));
    link->setFont(AppFont::font(AppFont::kSubheadline, QFont::DemiBold));
    connect(link, &QPushButton::clicked, this, &ImageFormatConversionView::openMergedPDF);
    merge->addWidget(link, 0, Qt::AlignLeft);
    QLabel* footnote = WidgetStyle::textLabel(
        AppLocalization::string(QStringLiteral("当前“PDF”格式会为每张图片生成独立文件；需要合并时可使用此入口。")),
        AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), m_merge);
    footnote->setWordWrap(true);
    merge->addWidget(footnote);
    column->addWidget(m_merge);
    return card;
}

// The index in allCases() is the id that ties a segment to its format. It is used here, in the
// click handler and in render, so all three must walk the same list in the same order.
QWidget* ImageFormatConversionView::buildFormatCard(QWidget* parent)
{
    QWidget* card = WidgetStyle::namedWidget(QStringLiteral("image-format-format-picker"), parent);
    auto* column = ConversionScreenParts::cardColumn(card, ConversionScreenParts::accent(), 10);
    column->addWidget(ConversionScreenParts::headline(QStringLiteral("输出格式"), AppTheme::ink(), card));
    m_formatGroup = new QButtonGroup(card);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    const QList<ImageOutputFormat>& formats = ImageOutputFormats::allCases();
    for (int i = 0; i < formats.size(); ++i) {
        auto* segment =
            new QPushButton(AppLocalization::string(ImageFormatConversionModel::shortName(formats[i])), card);
        segment->setObjectName(QStringLiteral("image-format-format-%1").arg(ImageOutputFormats::rawValue(formats[i])));
        segment->setCheckable(true);
        segment->setStyleSheet(conversionSegmentStyle.arg(WidgetStyle::rgba(AppTheme::ink())));
        segment->setFont(AppFont::font(AppFont::kFootnote));
        // A bare "JPG" says little when read aloud, so the heading goes in front of it, as in
        // "输出格式: JPG".
        segment->setAccessibleName(AppLocalization::string(QStringLiteral("输出格式")) + QStringLiteral(": ")
                                   + segment->text());
        m_formatGroup->addButton(segment, i);
        segments->addWidget(segment, 1);
    }
    // idClicked comes from user clicks and not from setChecked, so render can update the segments
    // without calling setFormat again.
    connect(m_formatGroup, &QButtonGroup::idClicked, this,
            [this](int id) { m_model->setFormat(ImageOutputFormats::allCases().value(id)); });
    column->addLayout(segments);
    m_formatDescription = ConversionScreenParts::wrappedNote(QStringLiteral("image-format-format-description"),
                                                             AppTheme::mutedInk(), card);
    column->addWidget(m_formatDescription);
    // Lists why formats are unavailable as visible text, because the tooltip on a disabled segment
    // is easily missed.
    m_formatReasons = ConversionScreenParts::wrappedNote(QStringLiteral("image-format-format-reasons"),
                                                         AppTheme::systemOrange(), card);
    column->addWidget(m_formatReasons);
    return card;
}

// Only the fixed frame is made here. The layout is kept in a member because renderResults later
// inserts the result card above the two parts added now.
QWidget* ImageFormatConversionView::buildResultSection(QWidget* parent)
{
    auto* section = WidgetStyle::namedWidget(QStringLiteral("image-format-results"), parent);
    m_resultsLayout = WidgetStyle::columnLayout(section, 12);
    m_outputGrid = tileGrid(QStringLiteral("image-format-output-grid"), 104, section);
    m_resultsLayout->addWidget(m_outputGrid->parentWidget());
    m_failureRows = WidgetStyle::namedWidget(QStringLiteral("image-format-failures"), section);
    // The layout is not kept in a member; renderResults finds it again through
    // m_failureRows->layout().
    WidgetStyle::columnLayout(m_failureRows, 6);
    m_resultsLayout->addWidget(m_failureRows);
    return section;
}

// Handles drags and drops on the picker card for this view. Returning true stops the event there,
// so the card's own handling does not run for these two types.
bool ImageFormatConversionView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_picker) {
        if (event->type() == QEvent::DragEnter) {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            // A drag without local files, or one during a run, is left unaccepted, so Qt shows it
            // as refused and delivers no drop for it.
            if (!m_model->isPickerDisabled() && !PhotoPickerCard::droppedLocalFiles(drag->mimeData()).isEmpty())
                drag->acceptProposedAction();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            // dropFiles checks for a run again, which covers one that began after the drag entered
            // the card.
            m_model->dropFiles(PhotoPickerCard::droppedLocalFiles(drop->mimeData()));
            drop->acceptProposedAction();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Sets everything from the state without asking what changed. It runs for each copied photo and
// each progress step, so the costly parts have to skip work on their own.
void ImageFormatConversionView::render()
{
    const ImageFormatConversionModel::State& s = m_model->state();
    m_picker->setTexts(m_model->pickerTitle(), m_model->pickerSubtitle());
    m_picker->setEnabled(!m_model->isPickerDisabled());
    m_pickerNotice->setVisible(s.pickerNotice.has_value());
    m_pickerNotice->setText(s.pickerNotice.value_or(QString()));
    // A missing feedback becomes an empty one, so the two calls below need no separate case.
    const MediaImportFeedback feedback = s.importFeedback.value_or(MediaImportFeedback{});
    m_feedback->setFeedback(feedback);
    m_feedback->setVisible(MediaImportFeedbackBanner::isPartial(feedback));

    const bool hasInputs = !s.inputs.isEmpty();
    // The cards and the action button appear with the first copied photo, while the others may
    // still be loading.
    m_summary->setVisible(hasInputs);
    m_formatCard->setVisible(hasInputs);
    m_action->setVisible(hasInputs);
    m_count->setText(m_model->countText());
    m_merge->setVisible(m_model->showsMergeLink());
    renderInputs();

    const QList<ImageOutputFormat>& formats = ImageOutputFormats::allCases();
    QStringList reasons;
    for (int i = 0; i < formats.size(); ++i) {
        QAbstractButton* segment = m_formatGroup->button(i);
        // Asked afresh at every redraw, so a format that becomes available is enabled the next
        // time the screen is drawn.
        const QString reason = ImageFormatConversionModel::formatUnavailableReason(formats[i]);
        // Two things disable a segment: a reason against its format, or a run in progress, when
        // all of them are locked.
        segment->setEnabled(reason.isEmpty() && !s.isProcessing);
        segment->setToolTip(reason);
        segment->setAccessibleDescription(reason);
        // In an exclusive group, unchecking the checked button has no effect. The switch happens
        // when the chosen format's button is checked, which releases the old one, so the order of
        // the loop does not matter.
        segment->setChecked(formats[i] == s.format);
        if (!reason.isEmpty())
            reasons << reason;
    }
    m_formatDescription->setText(ImageFormatConversionModel::formatDescription(s.format));
    // One reason per line; with none the note is hidden, so it leaves no gap in the card.
    m_formatReasons->setText(reasons.join(u'\n'));
    m_formatReasons->setVisible(!reasons.isEmpty());

    m_action->setTitleText(m_model->actionTitle());
    m_action->setLoading(s.isProcessing);
    // Loading is the case left to block here: without inputs the button is hidden, and a run is
    // shown through setLoading.
    m_action->setActionDisabled(s.isLoading);
    m_cancelRow->setVisible(s.isProcessing);

    renderResults();

    followError();
}

// Keeps the thumbnails in step with the inputs without decoding the old ones again for every photo
// that arrives.
void ImageFormatConversionView::renderInputs()
{
    const QList<ImageFormatConversionModel::Input>& inputs = m_model->state().inputs;
    QStringList paths;
    for (const ImageFormatConversionModel::Input& input : inputs)
        paths << input.path;
    if (paths == m_shownInputs)
        return;
    // Loads only ever append to the list they started, so a longer list keeps its first cells.
    const bool grows = paths.size() > m_shownInputs.size() && paths.mid(0, m_shownInputs.size()) == m_shownInputs;
    if (!grows) {
        WidgetStyle::clearLayout(m_inputGrid);
        m_shownInputs.clear();
    }
    // Starts behind the cells that were kept: at 2 in the growing example, at 0 after a clear
    // because m_shownInputs was emptied with the grid.
    for (qsizetype i = m_shownInputs.size(); i < inputs.size(); ++i)
        m_inputGrid->addWidget(conversionInputCell(inputs[i], m_inputGrid->parentWidget()));
    m_shownInputs = paths;
}

// Rebuilds the result card, the tiles and the failure rows, but only when the outcome differs from
// the one on screen.
void ImageFormatConversionView::renderResults()
{
    const ImageFormatConversionModel::State& s = m_model->state();
    QStringList shown;
    // Each result adds one entry, its output path or its failure text. If the second of 3 photos
    // failed, the list is path, text, path, so a changed path, a changed reason or a changed order
    // is noticed.
    for (const ImageFormatConversionModel::Result& result : s.results)
        shown << result.outputPath.value_or(ImageFormatConversionModel::failureRowText(result));
    // Set before the early return, so the section's visibility is right even when nothing has to
    // be rebuilt.
    m_results->setVisible(!s.results.isEmpty());
    if (shown == m_shownResults)
        return;
    m_shownResults = shown;
    // The card receives its outputs when it is made, so a new outcome needs a new card. The
    // pointer is cleared at once, because the return below can leave the section without one.
    WidgetStyle::discard(m_resultCard);
    m_resultCard = nullptr;
    WidgetStyle::clearLayout(m_outputGrid);
    WidgetStyle::clearLayout(m_failureRows->layout());
    if (s.results.isEmpty())
        return;

    const QStringList outputs = m_model->outputPaths();
    m_resultCard = new ProcessingResultCard(outputs, L10N_KEY("image-format.complete"), std::nullopt,
                                            ConversionScreenParts::rerun(m_model, &ImageFormatConversionModel::convert),
                                            m_results);
    // Position 0 puts the card above the tiles and the failure rows, which were added when the
    // section was built.
    m_resultsLayout->insertWidget(0, m_resultCard);
    for (const QString& output : outputs)
        m_outputGrid->addWidget(new ConversionOutputTile(output, m_outputGrid->parentWidget()));
    for (const ImageFormatConversionModel::Result& failed : m_model->failedResults()) {
        auto* row = WidgetStyle::namedWidget(QStringLiteral("image-format-failure-row"), m_failureRows);
        auto* line = WidgetStyle::rowLayout(row, 6);
        // Aligned to the top so that the symbol stays beside the first line when a long message
        // wraps.
        line->addWidget(
            WidgetStyle::symbolLabel(QStringLiteral("exclamationmark.triangle"), 13, AppTheme::mutedInk(), row), 0,
            Qt::AlignTop);
        QLabel* text = WidgetStyle::textLabel(ImageFormatConversionModel::failureRowText(failed),
                                              AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), row);
        text->setWordWrap(true);
        line->addWidget(text, 1);
        // The row gets the same text as its name, so assistive tools can announce the failure from
        // the row itself.
        row->setAccessibleName(text->text());
        m_failureRows->layout()->addWidget(row);
    }
}

// Opens the images-to-PDF tool on the present inputs, in their order. Fewer than two inputs do
// nothing, the same rule that hides the link.
void ImageFormatConversionView::openMergedPDF()
{
    if (!m_model->showsMergeLink())
        return;
    // A window of its own that outlives this screen; it keeps the working copies it was handed.
    QWidget* screen = ToolDestinationRouter::destinationWithFiles(
        QStringLiteral("image-to-pdf"), m_model->pickedInputs(), nullptr, m_model->inputsOwner());
    // The parent is the top-level window, not this view, so the new window survives leaving this
    // screen but goes when the main window is destroyed. Qt::Window keeps it a separate window in
    // spite of the parent.
    auto* window = new QWidget(this->window(), Qt::Window);
    window->setObjectName(QStringLiteral("image-to-pdf-window"));
    // Closing deletes the window and, with it, the tool screen it holds; otherwise closed windows
    // would pile up, hidden, under the main one.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(screen->windowTitle());
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    screen->setParent(window);
    layout->addWidget(screen);
    // The shortcut belongs to the new window, so Escape closes that window alone and the shortcut
    // is deleted along with it.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    connect(close, &QShortcut::activated, window, &QWidget::close);
    window->resize(760, 860);
    window->show();
    m_mergeWindow = window;
}
