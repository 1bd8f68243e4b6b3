/*
 * Draws the batch-rename screen and passes what the user does to the model. build() creates the
 * fixed widgets and connects them, while render() copies the model's state into them and recreates
 * the file and preview rows. Input handlers change the model rather than the widgets, so the state
 * stays the one source of what is shown. This works without feedback loops because the fields,
 * boxes and digit list are connected to signals that Qt emits for user input only, not for the
 * setters render() calls.
 */
#include "Features/Conversion/BatchRenameView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Conversion/ConversionScreenParts.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/SegmentedControl.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/ProgressCancelRow.h"
#include "Shared/Components/ToolScreenColumn.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

namespace {

QLabel* renameNote(const QString& key, QWidget* parent)
{
    // Wrapping lets a long translation break into lines instead of widening the card.
    QLabel* note = WidgetStyle::textLabel(AppLocalization::string(key), AppFont::font(AppFont::kCaption),
                                          AppTheme::mutedInk(), parent);
    note->setWordWrap(true);
    return note;
}

} // namespace

// A model made by this factory gets the screen as its QObject parent, so Qt deletes it together
// with the screen.
BatchRenameView::BatchRenameView(BatchRenameModel* model, QWidget* parent)
    : ToolScreenView(model, parent, [](QWidget* screen) {
          return new BatchRenameModel(BatchRenameModel::Environment::live(), screen);
      })
{
    // Without this Qt sends the widget no drag events, and the two handlers below would not run.
    setAcceptDrops(true);
    present(QStringLiteral("batch-rename-view"), QStringLiteral("批量重命名"));
}

void BatchRenameView::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepting here is what lets Qt deliver the drop later. During a run, or for a drag without
    // local files, the event is left unaccepted.
    if (!m_model->state().isProcessing && !PhotoPickerCard::droppedLocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void BatchRenameView::dropEvent(QDropEvent* event)
{
    // Both conditions are tested again, because a run can begin or end between the drag entering
    // and the drop.
    const QStringList paths = PhotoPickerCard::droppedLocalFiles(event->mimeData());
    if (paths.isEmpty() || m_model->state().isProcessing)
        return;
    event->acceptProposedAction();
    // A drop is a pick: it replaces the list.
    m_model->setPaths(paths);
}

QLineEdit* BatchRenameView::field(const QString& name, const QString& placeholder, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(AppLocalization::string(placeholder));
    // The placeholder disappears once the field holds text, so the same words also serve as the
    // name that screen readers announce.
    edit->setAccessibleName(AppLocalization::string(placeholder));
    return edit;
}

QVBoxLayout* BatchRenameView::modeFields(QWidget*& fields, QWidget* card)
{
    // One container for each mode lets render() show or hide the whole group with a single call.
    // Zero margins keep its fields in line with the rest of the card.
    fields = new QWidget(card);
    auto* column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    return column;
}

QLineEdit* BatchRenameView::settingField(const QString& name, const QString& placeholder,
                                         QString BatchRenameConfiguration::*setting, QBoxLayout* column)
{
    // The column was created on its container, so parentWidget() gives that container and the
    // field is hidden along with its mode.
    QLineEdit* edit = field(name, placeholder, column->parentWidget());
    // textEdited fires for typing but not for setText(), so a redraw that fills the field does not
    // come back as an edit. The member pointer selects the setting: with
    // &BatchRenameConfiguration::prefix, typing "Trip" sets c.prefix to "Trip".
    connect(edit, &QLineEdit::textEdited, this, [this, setting](const QString& text) {
        m_model->updateConfig([setting, text](BatchRenameConfiguration& c) { c.*setting = text; });
    });
    column->addWidget(edit);
    return edit;
}

QCheckBox* BatchRenameView::settingBox(const QString& name, const QString& key, bool BatchRenameConfiguration::*setting,
                                       QBoxLayout* column)
{
    auto* box = new QCheckBox(AppLocalization::string(key), column->parentWidget());
    box->setObjectName(name);
    // clicked is used rather than toggled because setChecked() in render() would also emit toggled
    // and report the model's own value back to it.
    connect(box, &QCheckBox::clicked, this, [this, setting](bool on) {
        m_model->updateConfig([setting, on](BatchRenameConfiguration& c) { c.*setting = on; });
    });
    column->addWidget(box);
    return box;
}

void BatchRenameView::build()
{
    const auto [content, column] = ToolScreenColumn::make(
        this, QString(),
        {QStringLiteral("文件批量重命名"), QStringLiteral("仅创建新副本，原始文件不会改名或被覆盖。"),
         QStringLiteral("pencil.line"), ToolCategory::Conversion, BatchRenameModel::toolID});
    m_select = new PrimaryToolActionButton(QStringLiteral("batch-rename.select-files"),
                                           QStringLiteral("folder.badge.plus"), AppTheme::teal(), content);
    m_select->setObjectName(QStringLiteral("batch-rename-select-files"));
    m_select->setAction([this] {
        const QStringList paths =
            QFileDialog::getOpenFileNames(this, AppLocalization::string(QStringLiteral("batch-rename.select-files")));
        // A dismissed dialog returns an empty list. The picked files then stay, and only a shown
        // error is cleared.
        if (paths.isEmpty())
            m_model->dismissError();
        else
            m_model->setPaths(paths);
    });
    column->addWidget(m_select);
    m_hint = WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("batch-rename.select-hint")),
                                    AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), content);
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
    m_filesCard = buildFilesCard(content);
    m_ruleCard = buildRuleCard(content);
    for (QWidget* card : {m_filesCard, m_ruleCard})
        column->addWidget(card);

    m_previewCard = WidgetStyle::namedWidget(QStringLiteral("batch-rename-preview"), content);
    auto* preview = ConversionScreenParts::cardColumn(m_previewCard, ConversionScreenParts::accent(), 8);
    preview->addLayout(ConversionScreenParts::symbolHeading(QStringLiteral("eye"), 16, QStringLiteral("重命名效果预览"),
                                                            AppTheme::ink(), m_previewCard));
    // This layout starts empty; render() fills it again on each redraw.
    m_previewRows = new QVBoxLayout;
    preview->addLayout(m_previewRows);
    m_clashNote = ConversionScreenParts::wrappedNote(QStringLiteral("batch-rename-clash-note"), AppTheme::systemRed(),
                                                     m_previewCard);
    // The message contains file names. With automatic format detection, a name such as "<b>x</b>"
    // could be drawn as markup instead of being shown letter by letter.
    m_clashNote->setTextFormat(Qt::PlainText);
    preview->addWidget(m_clashNote);
    column->addWidget(m_previewCard);

    m_action = PrimaryToolActionButton::named(
        QStringLiteral("batch-rename-action"), QStringLiteral("batch-rename.action"), QStringLiteral("doc.on.doc"),
        AppTheme::teal(), [this] { m_model->rename(); }, content);
    column->addWidget(m_action);
    m_progressRow = new ProgressCancelRow(QStringLiteral("batch-rename"), content);
    // The button goes straight to the model; the row is hidden later, when a redraw finds
    // isProcessing false.
    connect(m_progressRow, &ProgressCancelRow::cancelRequested, m_model, &BatchRenameModel::cancel);
    column->addWidget(m_progressRow);
    addResultSlot(column, ProcessingResultSlot::WhenEmpty::Hides, content);
    // The stretch takes up spare height, so the cards stay at the top when few of them are
    // visible.
    column->addStretch(1);
}

QWidget* BatchRenameView::buildFilesCard(QWidget* parent)
{
    auto* card = WidgetStyle::namedWidget(QStringLiteral("batch-rename-files"), parent);
    auto* column = ConversionScreenParts::cardColumn(card, ConversionScreenParts::accent(), 10);
    auto* head = new QHBoxLayout;
    m_filesTitle =
        WidgetStyle::textLabel({}, AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(), card);
    head->addWidget(m_filesTitle, 1);
    m_expand = new QPushButton(card);
    m_expand->setObjectName(QStringLiteral("batch-rename-expand"));
    m_expand->setFlat(true);
    connect(m_expand, &QPushButton::clicked, m_model, &BatchRenameModel::toggleFileList);
    head->addWidget(m_expand);
    column->addLayout(head);
    auto* sorting = new QHBoxLayout;
    // Each entry holds the button's object name, its text key and the direction handed to
    // sortByName().
    const QList<std::tuple<QString, QString, bool>> sorts = {{"batch-rename-sort-ascending", "名称 A-Z", true},
                                                             {"batch-rename-sort-descending", "名称 Z-A", false}};
    for (const auto& [name, key, ascending] : sorts) {
        auto* button = new QPushButton(SymbolImage::icon(QStringLiteral("arrow.up.arrow.down"), AppTheme::ink()),
                                       AppLocalization::string(key), card);
        button->setObjectName(name);
        // The direction is copied into the lambda, which outlives both the loop and the local list
        // it reads from.
        connect(button, &QPushButton::clicked, this, [this, ascending = ascending] { m_model->sortByName(ascending); });
        sorting->addWidget(button);
    }
    sorting->addStretch(1);
    auto* clear = new QPushButton(AppLocalization::string(QStringLiteral("全部清空")), card);
    clear->setObjectName(QStringLiteral("batch-rename-clear"));
    clear->setFlat(true);
    clear->setStyleSheet(QStringLiteral("color: %1;").arg(WidgetStyle::rgba(AppTheme::systemRed())));
    connect(clear, &QPushButton::clicked, m_model, &BatchRenameModel::clearAll);
    sorting->addWidget(clear);
    column->addLayout(sorting);
    m_fileRows = new QVBoxLayout;
    column->addLayout(m_fileRows);
    m_remaining = WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), card);
    column->addWidget(m_remaining);
    return card;
}

QWidget* BatchRenameView::buildRuleCard(QWidget* parent)
{
    auto* card = WidgetStyle::namedWidget(QStringLiteral("batch-rename-rule"), parent);
    auto* column = ConversionScreenParts::cardColumn(card, ConversionScreenParts::accent(), 14);
    column->addWidget(ConversionScreenParts::headline(QStringLiteral("重命名方式"), AppTheme::ink(), card));
    // The mode's raw value is its key, so the segment speaks the chosen language.
    const QStringList labels = ConversionScreenParts::textsOf(BatchRenameModes::allCases(), [](BatchRenameMode mode) {
        return AppLocalization::string(BatchRenameModes::rawValue(mode));
    });
    // A segment's id is taken as a position in allCases(), the same list the labels were made
    // from. Labels, ids and the lookup in render() must keep that one order, or a click would
    // choose a different mode from the one it names.
    SegmentedControl* modes = ConversionScreenParts::segments(
        QStringLiteral("batch-rename-mode"), AppLocalization::string(QStringLiteral("重命名方式")), labels,
        ConversionScreenParts::indexedNames(QStringLiteral("batch-rename-mode-%1"), labels.size()),
        [this](int id) { m_model->setMode(BatchRenameModes::allCases().value(id)); }, card);
    m_modeGroup = modes->group();
    column->addWidget(modes);

    // The three field groups below all exist at the same time and render() shows the one for the
    // current mode. Their values live in separate settings, so switching modes and back loses no
    // typed text.
    QVBoxLayout* sequence = modeFields(m_sequenceFields, card);
    m_prefix = settingField(QStringLiteral("batch-rename-prefix"), QStringLiteral("前缀名称"),
                            &BatchRenameConfiguration::prefix, sequence);
    m_includeDate = settingBox(QStringLiteral("batch-rename-include-date"), QStringLiteral("名称中加入当前日期"),
                               &BatchRenameConfiguration::includeDate, sequence);
    auto* startRow = new QHBoxLayout;
    startRow->setSpacing(12);
    startRow->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("起始序号")),
                                               AppFont::font(AppFont::kSubheadline), AppTheme::ink(),
                                               m_sequenceFields));
    m_startAt = field(QStringLiteral("batch-rename-start"), QStringLiteral("序号"), m_sequenceFields);
    m_startAt->setFixedWidth(80);
    // The start number has its own setter instead of updateConfig(), since the typed text must be
    // kept even while it is not a valid number.
    connect(m_startAt, &QLineEdit::textEdited, m_model, &BatchRenameModel::setStartAtText);
    startRow->addWidget(m_startAt);
    startRow->addStretch(1);
    m_digits = new QComboBox(m_sequenceFields);
    m_digits->setObjectName(QStringLiteral("batch-rename-digits"));
    m_digits->setAccessibleName(AppLocalization::string(QStringLiteral("编号位数")));
    // The position of an entry is its meaning: the handler below stores index + 1, so "3 位 (001)"
    // at index 2 gives three digits. Adding or reordering entries has to keep this in step, here
    // and in render().
    for (const char* key : {"1 位 (1)", "2 位 (01)", "3 位 (001)", "4 位 (0001)"})
        m_digits->addItem(AppLocalization::string(QString::fromUtf8(key)));
    // activated fires when the user picks an entry, not when render() sets the current index.
    connect(m_digits, &QComboBox::activated, this,
            [this](int index) { m_model->updateConfig([index](auto& c) { c.digits = index + 1; }); });
    startRow->addWidget(m_digits);
    sequence->addLayout(startRow);
    column->addWidget(m_sequenceFields);

    // Both texts go around the base name, before the extension: "2026_" and "_ok" turn "a.jpg"
    // into "2026_a_ok.jpg". The service trims spaces at their ends.
    QVBoxLayout* around = modeFields(m_prefixFields, card);
    m_prefixText = settingField(QStringLiteral("batch-rename-prefix-text"), QStringLiteral("添加前缀（如 2026_）"),
                                &BatchRenameConfiguration::prefixText, around);
    m_suffixText = settingField(QStringLiteral("batch-rename-suffix-text"), QStringLiteral("添加后缀（如 _已审核）"),
                                &BatchRenameConfiguration::suffixText, around);
    m_dateAfterSuffix =
        settingBox(QStringLiteral("batch-rename-date-after-suffix"), QStringLiteral("在后缀后加入当前日期"),
                   &BatchRenameConfiguration::includeDateInOriginal, around);
    around->addWidget(renameNote(QStringLiteral("保留每个文件原有的名称，仅在前后添加标识。"), m_prefixFields));
    column->addWidget(m_prefixFields);

    // An empty search text leaves names as they are, and an empty replacement deletes the matches:
    // finding "IMG_" turns "IMG_12.jpg" into "12.jpg". Upper and lower case are told apart, and
    // unlike the prefix and suffix these texts are not trimmed.
    QVBoxLayout* find = modeFields(m_findFields, card);
    m_findText = settingField(QStringLiteral("batch-rename-find"), QStringLiteral("查找内容（如 IMG_）"),
                              &BatchRenameConfiguration::findText, find);
    m_replaceText = settingField(QStringLiteral("batch-rename-replace"), QStringLiteral("替换为（可留空表示删除）"),
                                 &BatchRenameConfiguration::replaceText, find);
    find->addWidget(renameNote(QStringLiteral("仅替换原文件名中匹配到的字符，文件后缀将保持不变。"), m_findFields));
    column->addWidget(m_findFields);

    column->addWidget(renameNote(
        QStringLiteral("会保留原始文件后缀；如遇同名文件，结果会放入新的结果文件夹，不会覆盖原文件。"), card));
    return card;
}

void BatchRenameView::render()
{
    // Everything below is derived from this state and from names computed out of it. Nothing is
    // read back from the widgets except the text compared in sync(), so a redraw can happen at any
    // time without losing input.
    const BatchRenameModel::State& s = m_model->state();
    const qsizetype count = s.paths.size();
    m_select->setTitle(count == 0 ? QStringLiteral("batch-rename.select-files")
                                  : QStringLiteral("batch-rename.reselect-files"));
    m_hint->setVisible(count == 0);
    // The cast gives all four entries the same pointer type, which the braced list needs for its
    // type to be deduced.
    for (QWidget* part : {m_filesCard, m_ruleCard, m_previewCard, static_cast<QWidget*>(m_action)})
        part->setVisible(count > 0);

    m_filesTitle->setText(AppLocalization::format(QStringLiteral("已选文件 (%lld)"), {qlonglong(count)}));
    m_expand->setText(
        AppLocalization::string(s.isFileListExpanded ? QStringLiteral("收起") : QStringLiteral("展开全部")));
    WidgetStyle::clearLayout(m_fileRows);
    // With ten files the collapsed list shows four rows and the label further down counts the
    // other six.
    const qsizetype shown = s.isFileListExpanded ? count : qMin<qsizetype>(count, BatchRenameModel::previewCount);
    for (qsizetype i = 0; i < shown; ++i) {
        const QString path = s.paths[i];
        auto* row = new QHBoxLayout;
        row->addWidget(WidgetStyle::symbolLabel(QStringLiteral("doc"), 14, AppTheme::ink(), m_filesCard));
        row->addWidget(ConversionScreenParts::fileNameLabel(
                           QFileInfo(path).fileName(), AppFont::font(AppFont::kFootnote), AppTheme::ink(), m_filesCard),
                       1);
        auto* remove =
            ConversionScreenParts::removeFileButton(QStringLiteral("batch-rename-remove-%1").arg(i), m_filesCard);
        // The path is captured instead of the row number, so the button removes the file it was
        // drawn for whatever the order of the list is by then.
        connect(remove, &QPushButton::clicked, this, [this, path] { m_model->removePath(path); });
        row->addWidget(remove);
        m_fileRows->addLayout(row);
    }
    m_remaining->setVisible(!s.isFileListExpanded && count > BatchRenameModel::previewCount);
    // With fewer than four files this is negative, but the label is hidden in that case; it shows
    // only for a collapsed list of more than four.
    const qint64 remaining = count - BatchRenameModel::previewCount;
    m_remaining->setText(
        AppLocalization::formatCount(remaining, QStringLiteral("batch-rename.remaining-count.one.format"),
                                     QStringLiteral("batch-rename.remaining-count.format"), {remaining}));

    const BatchRenameConfiguration& c = s.config;
    // The button is looked up by the mode's position in allCases(), the reverse of the lookup made
    // when a segment is chosen.
    m_modeGroup->button(int(BatchRenameModes::allCases().indexOf(c.mode)))->setChecked(true);
    m_sequenceFields->setVisible(c.mode == BatchRenameMode::Sequence);
    m_prefixFields->setVisible(c.mode == BatchRenameMode::PrefixSuffix);
    m_findFields->setVisible(c.mode == BatchRenameMode::FindReplace);
    // setText() moves the cursor to the end and drops the undo history. Writing only when the text
    // differs keeps the cursor in place while someone types in the middle of a field.
    const auto sync = [](QLineEdit* edit, const QString& text) {
        if (edit->text() != text)
            edit->setText(text);
    };
    sync(m_prefix, c.prefix);
    // The typed text is shown here, not config.startAt: after typing "0" the field keeps "0" while
    // the earlier start stays in use.
    sync(m_startAt, s.startAtText);
    sync(m_prefixText, c.prefixText);
    sync(m_suffixText, c.suffixText);
    sync(m_findText, c.findText);
    sync(m_replaceText, c.replaceText);
    m_includeDate->setChecked(c.includeDate);
    m_dateAfterSuffix->setChecked(c.includeDateInOriginal);
    // The list offers one to four digits while the service accepts up to eight, so a setting of 6
    // shows as the last entry without being changed. The default of 4 selects index 3.
    m_digits->setCurrentIndex(int(std::clamp<qint64>(c.digits, 1, 4)) - 1);

    WidgetStyle::clearLayout(m_previewRows);
    // The preview covers the first four files even when the list above is expanded. It is empty
    // when the settings give no valid names, and then no rows are drawn.
    const QStringList preview = m_model->namePreview();
    const QList<bool> clashes = m_model->previewClashes();
    for (qsizetype i = 0; i < preview.size(); ++i) {
        // The flags come from the whole batch and can be empty while the preview is not; value()
        // then gives false where at() would be out of range.
        const bool clashing = clashes.value(i);
        auto* row = new QHBoxLayout;
        // The preview starts at the first path and keeps the order, so one index fits both the old
        // and the new name.
        row->addWidget(ConversionScreenParts::fileNameLabel(QFileInfo(s.paths[i]).fileName(),
                                                            AppFont::font(AppFont::kCaption), AppTheme::mutedInk(),
                                                            m_previewCard),
                       1);
        row->addWidget(
            WidgetStyle::symbolLabel(QStringLiteral("arrow.right"), 10, AppTheme::mutedInk(), m_previewCard));
        // A fixed-width font gives each digit the same width, so numbers of equal length line up
        // from row to row. Its size follows the app's footnote font.
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(AppFont::font(AppFont::kFootnote).pointSizeF());
        QLabel* to = ConversionScreenParts::fileNameLabel(
            preview[i], mono, clashing ? AppTheme::systemRed() : AppTheme::ink(), m_previewCard);
        to->setObjectName(QStringLiteral("batch-rename-preview-%1").arg(i));
        to->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        to->setProperty("clashing", clashing);
        row->addWidget(to, 1);
        if (clashing) {
            // A name another file of the batch gets too: marked, and said in words for readers.
            QLabel* mark = WidgetStyle::symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 12,
                                                    AppTheme::systemRed(), m_previewCard);
            mark->setObjectName(QStringLiteral("batch-rename-preview-clash-%1").arg(i));
            // The tooltip and the new name's accessible text reuse this string, so the warning
            // does not depend on seeing the red colour.
            mark->setAccessibleName(AppLocalization::string(QStringLiteral("batch-rename.name-taken")));
            mark->setToolTip(mark->accessibleName());
            to->setAccessibleName(preview[i] + QStringLiteral(" — ") + mark->accessibleName());
            row->addWidget(mark);
        } else if (clashes.contains(true)) {
            // The same room as a mark, so the arrows of all rows stay in one column.
            row->addSpacing(12 + row->spacing());
        }
        m_previewRows->addLayout(row);
    }

    // The message speaks for the whole batch, so it can appear with no marked row above it, for
    // instance when only the fifth and sixth files clash.
    const QString clash = m_model->clashMessage();
    m_clashNote->setVisible(!clash.isEmpty());
    m_clashNote->setText(clash);
    m_action->setTitle(s.isProcessing ? QStringLiteral("正在生成…") : QStringLiteral("batch-rename.action"));
    // The button is blocked by the same two conditions that rename() checks for itself, so a call
    // arriving by another route, such as the result slot's rerun, is still held to them.
    m_action->setActionDisabled(s.isProcessing || !clash.isEmpty());
    m_progressRow->setVisible(s.isProcessing);
    m_progressRow->setProgress(s.progress);

    // The results are passed on even when empty; build() set the slot up to hide in that case.
    m_resultSlot->present(
        s.results,
        AppLocalization::formatCount(s.results.size(), QStringLiteral("batch-rename.result-count.one.format"),
                                     QStringLiteral("batch-rename.result-count.format"), {qlonglong(s.results.size())}),
        std::nullopt, ConversionScreenParts::rerun(m_model, &BatchRenameModel::rename));
    followError();
}
