/*
 * Turns the state of an ArchiveModel into the ZIP screen and sends the user's actions back to that
 * model. build creates the widgets and wires them up; render then copies the state into them, so
 * build has to come first because render uses the pointers it sets. Clicks, typed names, dialog
 * picks and dropped files end in a call on the model and change no state here. m_shownInputs and
 * m_shownResult remember what the current rows and result card were built from, so that a render
 * that only moves the progress leaves them standing.
 */
#include "Features/Conversion/ArchiveView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Conversion/ConversionScreenParts.h"
#include "Shared/Components/SegmentedControl.h"
#include "Shared/Components/ShareSheet.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/QuickLookPreview.h"
#include "Shared/Components/ToolScreenColumn.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>

ArchiveView::ArchiveView(ArchiveModel* model, QWidget* parent)
    : ToolScreenView(model, parent,
                     [](QWidget* screen) { return new ArchiveModel(ArchiveModel::Environment::live(), screen); })
{
    present(QStringLiteral("zip-tool-view"), QStringLiteral("tool.zip-tool.title"));
}

// Creates the lasting widgets in the order they appear down the column. Input rows, the result
// card and the extracted file list are not made here, only the layouts that renderInputs and
// renderResult fill.
void ArchiveView::build()
{
    const auto [content, column] = ToolScreenColumn::make(
        this, QStringLiteral("zip-tool-scroll"),
        {QStringLiteral("tool.zip-tool.title"), QStringLiteral("只处理你主动选择的文件，并生成新的 ZIP 或结果文件夹。"),
         QStringLiteral("archivebox"), ToolCategory::Conversion, ArchiveModel::toolID});

    // The position in allCases ties the control together: labels are made in that order, the
    // callback turns a button id back into a mode with value(id), and render finds the button to
    // check with indexOf. All three must keep using the same list. For an id outside the list,
    // value gives a default mode instead of reading out of bounds.
    const QStringList labels = ConversionScreenParts::textsOf(ArchiveModes::allCases(), [](ArchiveMode mode) {
        return AppLocalization::string(ArchiveModes::titleKey(mode));
    });
    SegmentedControl* modes = ConversionScreenParts::segments(
        QStringLiteral("zip-tool-mode"), AppLocalization::string(QStringLiteral("操作")), labels,
        ConversionScreenParts::indexedNames(QStringLiteral("zip-tool-mode-%1"), labels.size()),
        [this](int id) { m_model->setMode(ArchiveModes::allCases().value(id)); }, content);
    m_modeGroup = modes->group();
    column->addWidget(modes);

    m_picker = new PhotoPickerCard(QStringLiteral("选择要压缩的文件"), QStringLiteral("支持多选；将创建新压缩包"),
                                   AppTheme::teal(), content);
    m_picker->setObjectName(QStringLiteral("zip-tool-picker"));
    // Qt sends drag events only to widgets that accept drops, and the filter lets eventFilter
    // handle them in this class. Either line alone would leave dropping without effect.
    m_picker->setAcceptDrops(true);
    m_picker->installEventFilter(this);
    connect(m_picker, &QAbstractButton::clicked, this, &ArchiveView::pickFiles);
    column->addWidget(m_picker);

    m_selected = WidgetStyle::namedWidget(QStringLiteral("zip-tool-selected"), content);
    auto* selected = ConversionScreenParts::cardColumn(m_selected, AppTheme::teal());
    auto* header = new QHBoxLayout;
    m_selectedCount = ConversionScreenParts::namedLabel(QStringLiteral("zip-tool-selected-count"),
                                                        AppFont::font(AppFont::kHeadline, QFont::DemiBold),
                                                        AppTheme::ink(), m_selected);
    header->addWidget(m_selectedCount);
    header->addStretch(1);
    auto* clear = new QPushButton(AppLocalization::string(QStringLiteral("archive.clear-all")), m_selected);
    clear->setObjectName(QStringLiteral("zip-tool-clear-all"));
    // Goes straight to the model; the card vanishes when render finds no inputs.
    connect(clear, &QPushButton::clicked, m_model, &ArchiveModel::clearAll);
    header->addWidget(clear);
    selected->addLayout(header);
    m_totalSize = ConversionScreenParts::namedLabel(
        QStringLiteral("zip-tool-total-size"), AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), m_selected);
    selected->addWidget(m_totalSize);
    m_inputRows = new QVBoxLayout;
    selected->addLayout(m_inputRows);
    column->addWidget(m_selected);

    m_nameField = new QLineEdit(content);
    m_nameField->setObjectName(QStringLiteral("zip-tool-name"));
    m_nameField->setPlaceholderText(AppLocalization::string(QStringLiteral("ZIP 文件名")));
    m_nameField->setAccessibleName(AppLocalization::string(QStringLiteral("ZIP 文件名")));
    // textEdited fires for typing but not for setText, so the text that render writes into the
    // field is not reported back to the model as an edit.
    connect(m_nameField, &QLineEdit::textEdited, m_model, &ArchiveModel::setArchiveName);
    column->addWidget(m_nameField);

    // One button serves both modes. This title and symbol last only until render replaces them
    // with the model's actionTitle and actionSymbol.
    m_action = PrimaryToolActionButton::named(
        QStringLiteral("zip-tool-action"), QStringLiteral("创建 ZIP"), QStringLiteral("archivebox.fill"),
        AppTheme::teal(), [this] { m_model->process(); }, content);
    column->addWidget(m_action);

    const auto progress = ConversionScreenParts::progressLine(QStringLiteral("zip-tool-progress"), content);
    m_progressRow = progress.row;
    m_progressText = progress.text;
    connect(progress.cancel, &QPushButton::clicked, m_model, &ArchiveModel::cancel);
    column->addWidget(m_progressRow);

    m_results = WidgetStyle::namedWidget(QStringLiteral("zip-tool-results"), content);
    m_resultsLayout = new QVBoxLayout(m_results);
    // Without margins of its own the container lines up with the other widgets in the column.
    m_resultsLayout->setContentsMargins(0, 0, 0, 0);
    m_resultDescription = ConversionScreenParts::wrappedNote(QStringLiteral("zip-tool-result-description"),
                                                             AppTheme::mutedInk(), m_results);
    m_resultsLayout->addWidget(m_resultDescription);
    m_extractedList = WidgetStyle::namedWidget(QStringLiteral("zip-tool-extracted-files"), m_results);
    // Constructing the layout with the widget as parent installs it there, so no pointer is kept;
    // renderResult gets it back through layout().
    new QVBoxLayout(m_extractedList);
    m_resultsLayout->addWidget(m_extractedList);
    column->addWidget(m_results);
    // The stretch takes up spare height, so the widgets stay at the top in a tall window.
    column->addStretch(1);
}

// Unzip mode takes a single archive and zip mode takes several files, so the two modes need
// different dialogs. Both end in one path list, which is empty after a cancel.
void ArchiveView::pickFiles()
{
    const bool unzip = m_model->state().mode == ArchiveMode::Unzip;
    QStringList paths;
    if (unzip) {
        const QString path =
            QFileDialog::getOpenFileName(this, m_model->pickerTitle(), {}, QStringLiteral("ZIP (*.zip)"));
        if (!path.isEmpty())
            paths << path;
    } else {
        paths = QFileDialog::getOpenFileNames(this, m_model->pickerTitle());
    }
    // A cancelled dialog clears the error and changes nothing else.
    if (paths.isEmpty()) {
        m_model->dismissError();
        return;
    }
    m_model->importFiles(paths);
}

// Handles drag enter and drop for the picker and returns true for both, so the picker itself
// doesn't see them. Its other events, and those of other watched objects, go on to QWidget.
bool ArchiveView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_picker) {
        if (event->type() == QEvent::DragEnter) {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            // A drag that isn't accepted here gets no drop. That turns away drags that arrive
            // during a run and drags that carry no local files, such as selected text.
            if (!m_model->state().isProcessing && !PhotoPickerCard::droppedLocalFiles(drag->mimeData()).isEmpty())
                drag->acceptProposedAction();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            QStringList paths = PhotoPickerCard::droppedLocalFiles(drop->mimeData());
            // Only one archive is extracted at a time, so of three dropped files a, b and c only a
            // is imported. On an empty list mid simply returns an empty list.
            if (m_model->state().mode == ArchiveMode::Unzip)
                paths = paths.mid(0, 1);
            m_model->importFiles(paths);
            drop->acceptProposedAction();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Copies the whole state into the widgets on each call, so it doesn't matter which part changed.
// It must stay cheap enough to run for every progress step; the costly rows are guarded in
// renderInputs and renderResult.
void ArchiveView::render()
{
    const ArchiveModel::State& s = m_model->state();
    m_modeGroup->button(int(ArchiveModes::allCases().indexOf(s.mode)))->setChecked(true);
    // While picked files load the picker says so and keeps the keyboard (a disabled picker
    // would send it elsewhere); a new pick meanwhile replaces the one loading.
    m_picker->setTexts(m_model->pickerTitle(), s.isLoading ? AppLocalization::string(QStringLiteral("common.loading"))
                                                           : m_model->pickerSubtitle());
    const bool hasInputs = !s.inputs.isEmpty();
    m_selected->setVisible(hasInputs);
    // Extraction names its own folder, so the name field is shown only for zipping.
    m_nameField->setVisible(hasInputs && s.mode == ArchiveMode::Zip);
    // setText moves the cursor to the end and clears the undo history. Skipping it when the texts
    // agree lets the user type in the middle of the name while renders go on.
    if (m_nameField->text() != s.archiveName)
        m_nameField->setText(s.archiveName);
    m_action->setVisible(hasInputs);
    m_action->setTitleText(m_model->actionTitle());
    m_action->setSystemImage(m_model->actionSymbol());
    // Keeps a second run from being started with this button while one is going on.
    m_action->setActionDisabled(s.isProcessing);
    m_progressRow->setVisible(s.isProcessing);
    // The cast cuts off the fraction: 0.999 becomes 99.9 and shows as 99%, so 100% appears only
    // once progress reaches 1.
    m_progressText->setText(QStringLiteral("%1%").arg(int(s.progress * 100)));
    renderInputs();
    renderResult();
    followError();
}

// Refreshes the count and total on each call but rebuilds the rows only when the path list differs
// from m_shownInputs. With no inputs it returns at once: render has already hidden the card, so
// the old rows can stay in it unseen.
void ArchiveView::renderInputs()
{
    const ArchiveModel::State& s = m_model->state();
    if (s.inputs.isEmpty())
        return;
    m_selectedCount->setText(
        AppLocalization::formatCount(s.inputs.size(), QStringLiteral("archive.selected-count.one.format"),
                                     QStringLiteral("archive.selected-count.format"), {qlonglong(s.inputs.size())}));
    m_totalSize->setText(AppLocalization::format(QStringLiteral("archive.total-size.format"),
                                                 {ByteCountFormatter::fileString(m_model->inputByteCount())}));
    // Rebuilding on each progress step would replace the remove buttons while the user is pointing
    // at or tabbing through them.
    if (m_shownInputs == s.inputs)
        return;
    m_shownInputs = s.inputs;
    // The old rows must go first, as the loop only appends.
    WidgetStyle::clearLayout(m_inputRows);
    for (int i = 0; i < s.inputs.size(); ++i) {
        const QString path = s.inputs[i];
        auto* row = new QHBoxLayout;
        row->addWidget(WidgetStyle::symbolLabel(ArchiveModel::fileIcon(path), 14, AppTheme::teal(), m_selected));
        // inputNames may be shorter than inputs. With three inputs and two names, the row at index
        // 2 falls back to the file name in its path.
        const QString shownName = s.inputNames.value(i, QFileInfo(path).fileName());
        auto* label = WidgetStyle::textLabel(shownName, AppFont::font(AppFont::kFootnote), AppTheme::ink(), m_selected);
        // By default a label guesses its format, so a file called "<b>a</b>.txt" would be shown as
        // bold text instead of its real name.
        label->setTextFormat(Qt::PlainText);
        // Long names must not widen the screen past its window.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setToolTip(label->text());
        row->addWidget(label, 1);
        auto* remove = new QPushButton(m_selected);
        remove->setObjectName(QStringLiteral("zip-tool-remove-%1").arg(i));
        QColor muted = AppTheme::mutedInk();
        // Scales the alpha the theme colour already has instead of replacing it: 1.0 becomes 0.6
        // and 0.5 becomes 0.3.
        muted.setAlphaF(muted.alphaF() * 0.6);
        remove->setIcon(SymbolImage::icon(QStringLiteral("xmark.circle.fill"), muted));
        remove->setFlat(true);
        // The button has only an icon, so this name is what a screen reader can announce.
        remove->setAccessibleName(AppLocalization::string(QStringLiteral("移除文件")));
        // Captures the path, not the row number, because numbers shift when an earlier row is
        // removed.
        connect(remove, &QPushButton::clicked, this, [this, path] { m_model->removeInput(path); });
        row->addWidget(remove);
        m_inputRows->addLayout(row);
    }
}

// Shows the result card, its description and, for an extracted folder, one row per file. Card and
// rows are built once per result path, so extractedSummary must already be in the state when a new
// resultPath is first rendered.
void ArchiveView::renderResult()
{
    const ArchiveModel::State& s = m_model->state();
    m_results->setVisible(s.resultPath.has_value());
    if (!s.resultPath) {
        // Forgetting the path makes a later result build a new card even if its path is the same
        // as before. Clearing m_resultCard keeps the next call from discarding the same card
        // twice.
        m_shownResult.reset();
        WidgetStyle::discard(m_resultCard);
        m_resultCard = nullptr;
        return;
    }
    // Set before the comparison below, so the description follows the model even while the path
    // stays the same.
    m_resultDescription->setText(m_model->resultDescription());
    // An empty m_shownResult never equals a path, so the first result after a reset always gets
    // past this check.
    if (m_shownResult == s.resultPath)
        return;
    m_shownResult = s.resultPath;
    WidgetStyle::discard(m_resultCard);
    m_resultCard = new ProcessingResultCard({*s.resultPath}, m_model->resultTitle(), std::nullopt,
                                            ConversionScreenParts::rerun(m_model, &ArchiveModel::process), m_results);
    // Index 0 puts the card above the description and the file list, which build added earlier.
    m_resultsLayout->insertWidget(0, m_resultCard);
    QLayout* list = m_extractedList->layout();
    // Runs before the check below, so rows of an earlier result are gone even when the new one has
    // nothing to list.
    WidgetStyle::clearLayout(list);
    // The summary skips hidden items, so an archive holding only ".env" gives a summary with no
    // paths, and the list stays hidden.
    const bool showList = s.extractedSummary && !s.extractedSummary->filePaths.isEmpty();
    m_extractedList->setVisible(showList);
    if (!showList)
        return;
    // The heading sits in the same layout as the rows and is cleared with them, so it is made anew
    // for each result.
    auto* head = new QHBoxLayout;
    head->addWidget(WidgetStyle::symbolLabel(QStringLiteral("folder.fill"), 16, AppTheme::teal(), m_extractedList));
    head->addWidget(ConversionScreenParts::headline(QStringLiteral("archive.extracted-file-list"), AppTheme::ink(),
                                                    m_extractedList),
                    1);
    // addLayout belongs to the box layouts, not to QLayout. The cast holds because build installs
    // a QVBoxLayout on m_extractedList.
    static_cast<QVBoxLayout*>(list)->addLayout(head);
    for (int index = 0; index < s.extractedSummary->filePaths.size(); ++index) {
        // A copy, which the lambdas below capture by value, so the buttons keep working after the
        // model replaces its summary.
        const QString file = s.extractedSummary->filePaths[index];
        auto* row = new QHBoxLayout;
        // The icon, name and size form one button that opens the file's preview.
        auto* open = new QPushButton(m_extractedList);
        open->setObjectName(QStringLiteral("zip-tool-extracted-open-%1").arg(index));
        open->setFlat(true);
        open->setAccessibleName(QFileInfo(file).fileName());
        open->setCursor(Qt::PointingHandCursor);
        auto* openRow = new QHBoxLayout(open);
        openRow->setContentsMargins(0, 2, 0, 2);
        openRow->addWidget(WidgetStyle::symbolLabel(ArchiveModel::fileIcon(file), 18, AppTheme::teal(), open));
        auto* texts = new QVBoxLayout;
        auto* name = WidgetStyle::textLabel(QFileInfo(file).fileName(),
                                            AppFont::font(AppFont::kSubheadline, QFont::Medium), AppTheme::ink(), open);
        name->setTextFormat(Qt::PlainText);
        // Lets a long name be cut off instead of widening the row, as for the input rows.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name->setToolTip(name->text());
        texts->addWidget(name);
        texts->addWidget(WidgetStyle::textLabel(ArchiveModel::fileSizeText(file), AppFont::font(AppFont::kCaption),
                                                AppTheme::mutedInk(), open));
        openRow->addLayout(texts, 1);
        // Lets the mouse pass through to the button, so icon, name and size act as one target. It
        // has to follow the creation of the labels, since findChildren finds only those that exist
        // by then.
        for (QLabel* label : open->findChildren<QLabel*>())
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // QPushButton works out its size from its own text and icon, both empty here, and not from
        // a layout inside it. Without this minimum the two lines of text could be squeezed. The
        // hint is complete only after all parts are added.
        open->setMinimumHeight(openRow->sizeHint().height());
        connect(open, &QPushButton::clicked, this, [this, file] { QuickLookPreview::present(this, file); });
        row->addWidget(open, 1);

        auto* preview = new QPushButton(m_extractedList);
        preview->setObjectName(QStringLiteral("zip-tool-extracted-preview-%1").arg(index));
        preview->setFlat(true);
        preview->setIcon(SymbolImage::icon(QStringLiteral("eye"), AppTheme::teal()));
        preview->setAccessibleName(AppLocalization::string(QStringLiteral("预览")));
        connect(preview, &QPushButton::clicked, this, [this, file] { QuickLookPreview::present(this, file); });
        row->addWidget(preview);
        auto* share = new QPushButton(m_extractedList);
        share->setObjectName(QStringLiteral("zip-tool-extracted-share-%1").arg(index));
        share->setFlat(true);
        share->setIcon(SymbolImage::icon(QStringLiteral("square.and.arrow.up"), AppTheme::teal()));
        share->setAccessibleName(AppLocalization::string(QStringLiteral("分享")));
        // The button passes itself along with the file, so the share sheet knows which row it was
        // opened from.
        connect(share, &QPushButton::clicked, this, [share, file] { ShareSheet::present(share, {file}); });
        row->addWidget(share);
        static_cast<QVBoxLayout*>(list)->addLayout(row);
    }
}
