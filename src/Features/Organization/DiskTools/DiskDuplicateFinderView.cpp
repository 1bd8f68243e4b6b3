/*
 * Lays out the duplicate finder's widgets and keeps them in step with the model's state. build()
 * creates the cards and must run before render(), which fills them and decides which are visible.
 * Folder choices, drops, strategy buttons and check marks change nothing here themselves; they
 * call the model, and the result shows at the next render(). rebuildGroups() makes the file rows
 * and records their check marks in m_checks by file id, so render() can update a selection without
 * making the rows again. Trashing takes one more step, since requestTrash() asks for confirmation
 * before it calls the model.
 */
#include "Features/Organization/DiskTools/DiskDuplicateFinderView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/DiskTools/DiskDuplicateFinderScreenModel.h"
#include "Features/Organization/DiskTools/DiskToolConfirmation.h"
#include "Features/Organization/JunkCleaner/JunkPressableArea.h"
#include "Platform/Desktop/FileManagerReveal.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/ToolSurfaceCard.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QStandardPaths>
#include <QToolButton>

namespace {

// The function-local static is built on the first call and lives until exit, which is what makes
// returning a reference valid.
const QColor& dupRed()
{
    static const QColor red = AppTheme::srgb(0.85, 0.25, 0.25);
    return red;
}

QColor dupPurple()
{
    return AppTheme::srgb(0.69, 0.32, 0.87);
}

ToolSurfaceCard* dupCard(const QString& name, QWidget* parent)
{
    auto* card = new ToolSurfaceCard(AppTheme::teal(), nullptr, parent);
    card->setObjectName(name);
    return card;
}

QString dupBytes(qint64 bytes)
{
    return ByteCountFormatter::fileString(bytes);
}

// A label that shortens a long path in its middle to the width it gets.
class DupElidedLabel : public QLabel {
public:
    // The Ignored horizontal policy keeps the text from driving the width. Otherwise each
    // shortened text would change the size hint, and the layout could resize the label in answer
    // to its own elision. The minimum of 40 still leaves room for a few characters.
    DupElidedLabel(const QFont& font, const QColor& color, QWidget* parent) : QLabel(parent)
    {
        setFont(font);
        WidgetStyle::setTextColor(this, color);
        setTextFormat(Qt::PlainText);
        setMinimumWidth(40);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // QLabel's own text holds the shortened form, so callers must use this method and not
    // setText(). The tooltip and the accessible name carry the whole path, however narrow the
    // label is.
    void setFullText(const QString& text)
    {
        m_full = text;
        setToolTip(text);
        setAccessibleName(text);
        refresh();
    }

protected:
    // Elides again from m_full, not from the text on display, so characters dropped at a narrow
    // width come back when the label grows.
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        refresh();
    }

private:
    void refresh() { setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, qMax(0, width()))); }
    QString m_full;
};

// A small capsule-less button: symbol and text in one colour on a faint fill of it.
JunkPressableArea* dupTintedButton(const QString& name, const QString& symbol, const QString& text, const QColor& color,
                                   double fillOpacity, QWidget* parent)
{
    // The fill gets its opacity on a copy of the colour, so the symbol and the text stay at full
    // strength. An opacity of 0 gives a transparent background, and an empty symbol name leaves
    // the icon out.
    auto* button = new JunkPressableArea(parent);
    button->setObjectName(name);
    QColor fill = color;
    fill.setAlphaF(fillOpacity);
    button->setFill(fillOpacity > 0 ? fill : QColor(Qt::transparent), 6);
    // build() later casts this layout to QHBoxLayout to add stretches, so it has to stay a
    // horizontal box.
    auto* row = WidgetStyle::rowLayout(button, 4, {10, 5, 10, 5});
    if (!symbol.isEmpty())
        row->addWidget(WidgetStyle::symbolLabel(symbol, 12, color, button));
    row->addWidget(WidgetStyle::textLabel(text, AppFont::font(11, QFont::Medium), color, button));
    button->setAccessibleName(text);
    return button;
}

// Sets the picture and the check state from the same flag so that the two cannot disagree. The
// picture goes into the first QLabel found inside the button, which for a file row is the empty
// label made in rebuildGroups().
void dupSetCheck(JunkPressableArea* check, bool selected)
{
    auto* icon = check->findChild<QLabel*>();
    const QColor color = selected ? AppTheme::teal() : AppTheme::mutedInk();
    const QString symbol = selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
    if (icon)
        icon->setPixmap(
            QPixmap::fromImage(SymbolImage::image(symbol, QSize(16, 16), color, check->devicePixelRatioF())));
    check->setCheckState(selected ? Qt::Checked : Qt::Unchecked);
}

} // namespace

// Delegates with a null model and empty callbacks, so the other constructor puts the default
// folder dialog and confirmation in place.
DiskDuplicateFinderView::DiskDuplicateFinderView(QWidget* parent) : DiskDuplicateFinderView(nullptr, {}, {}, parent) {}

// An empty picker or confirm is replaced by the standard dialog, so both members can be called
// later without a check. Passing your own callbacks lets the screen run without those dialogs.
DiskDuplicateFinderView::DiskDuplicateFinderView(DiskDuplicateFinderScreenModel* model, FolderPicker picker,
                                                 Confirm confirm, QWidget* parent)
    : ToolScreenView(model, parent, [](QWidget* screen) { return new DiskDuplicateFinderScreenModel(screen); }),
      m_folderPicker(picker ? std::move(picker) : diskToolFolderDialog(QStringLiteral("duplicate.select-dir"))),
      m_confirm(confirm ? std::move(confirm) : Confirm(askDiskToolConfirmation))
{
    // Called from the constructor body, when both callbacks are set and virtual calls already
    // reach this class's build() and render(). From a base constructor they would not.
    present(QStringLiteral("disk-duplicate-finder-view"), QStringLiteral("tool.disk-duplicate-finder.title"));
}

// Creates the widgets with fixed texts and empty placeholders. The labels, cards and layout kept
// in members are the ones that render(), rebuildGroups() or eventFilter() use afterwards. No card
// is hidden here, because visibility is left to render().
void DiskDuplicateFinderView::build()
{
    QWidget* content = WidgetStyle::canvasScrollPage(this, QStringLiteral("duplicate-scroll"));
    auto* column = WidgetStyle::columnLayout(content, 20, {20, 20, 20, 100});
    column->addWidget(new ToolScreenHero(QStringLiteral("tool.disk-duplicate-finder.title"),
                                         QStringLiteral("tool.disk-duplicate-finder.subtitle"),
                                         QStringLiteral("doc.on.doc.fill"), ToolCategory::Organization, std::nullopt,
                                         QStringLiteral("disk-duplicate-finder"), content));

    // Folder card, which also takes dropped folders.
    auto* folderCard = dupCard(QStringLiteral("duplicate-folder-card"), content);
    m_folderCard = folderCard;
    // The card itself has no drop code. It accepts drops so that drag events are delivered to it,
    // and the event filter installed next handles them in eventFilter().
    folderCard->setAcceptDrops(true);
    folderCard->installEventFilter(this);
    auto* folderColumn = folderCard->contentLayout();
    folderColumn->setSpacing(14);
    auto* heading = new QHBoxLayout;
    heading->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("duplicate.select-dir")),
                                              AppFont::font(13, QFont::DemiBold), AppTheme::ink(), folderCard));
    heading->addStretch(1);
    // Stored in m_folderPath as a plain QLabel, while render() casts it back to DupElidedLabel.
    // Whatever is put here must remain that type.
    auto* path = new DupElidedLabel(AppFont::font(11), AppTheme::mutedInk(), folderCard);
    path->setObjectName(QStringLiteral("duplicate-folder-path"));
    path->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_folderPath = path;
    heading->addWidget(path, 1);
    folderColumn->addLayout(heading);
    auto* quick = new QHBoxLayout;
    quick->setSpacing(10);
    // Describes one quick button. A location of 0 or more is a QStandardPaths value, and -1 marks
    // the button that opens the folder picker instead.
    struct QuickRow {
        const char* name;
        const char* key;
        const char* symbol;
        int location;
    };
    const QuickRow rows[] = {
        {"duplicate-quick-downloads", "duplicate.preset.downloads", "arrow.down.circle",
         int(QStandardPaths::DownloadLocation)},
        {"duplicate-quick-documents", "duplicate.preset.documents", "folder", int(QStandardPaths::DocumentsLocation)},
        {"duplicate-quick-custom", "duplicate.preset.custom", "ellipsis.circle", -1},
    };
    for (const QuickRow& row : rows) {
        auto* button =
            dupTintedButton(QString::fromLatin1(row.name), QString::fromLatin1(row.symbol),
                            AppLocalization::string(QString::fromLatin1(row.key)), AppTheme::ink(), 0.06, folderCard);
        // Replaces the tighter margins set by dupTintedButton(). The stretches added at both ends
        // then keep the symbol and text centred, as the three buttons share the full width
        // equally.
        button->layout()->setContentsMargins(12, 8, 12, 8);
        qobject_cast<QHBoxLayout*>(button->layout())->insertStretch(0, 1);
        qobject_cast<QHBoxLayout*>(button->layout())->addStretch(1);
        // Copied into a local because the lambda outlives build(), while row refers to an array
        // that ends with it.
        const int location = row.location;
        connect(button, &QAbstractButton::clicked, this, [this, location] {
            if (location >= 0) {
                chooseStandardFolder(location);
                return;
            }
            // An empty result means no folder was chosen, so the model keeps the folder it has.
            const QString folder = m_folderPicker(this);
            if (!folder.isEmpty())
                m_model->selectFolder(folder);
        });
        quick->addWidget(button, 1);
    }
    folderColumn->addLayout(quick);
    auto* hint = WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("duplicate.drop-hint")),
                                        AppFont::font(11), AppTheme::mutedInk(), folderCard);
    hint->setAlignment(Qt::AlignCenter);
    folderColumn->addWidget(hint);
    column->addWidget(folderCard);

    // Progress.
    auto* progressCard = dupCard(QStringLiteral("duplicate-progress-card"), content);
    m_progressCard = progressCard;
    m_progressBar = new QProgressBar(progressCard);
    m_progressBar->setObjectName(QStringLiteral("duplicate-progress"));
    // The bar counts in whole steps, so render() scales the model's fraction to thousandths. A
    // progress of 0.25 becomes 250.
    m_progressBar->setRange(0, 1000);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(6);
    m_progressBar->setAccessibleName(AppLocalization::string(QStringLiteral("duplicate.scanning")));
    m_progressBar->setStyleSheet(
        QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                       " QProgressBar::chunk { background: %2; border-radius: 3px; }")
            .arg(WidgetStyle::rgba(QColor(0, 0, 0), 0.08), WidgetStyle::rgba(AppTheme::teal())));
    progressCard->contentLayout()->addWidget(m_progressBar);
    m_progressStatus = WidgetStyle::textLabel({}, AppFont::font(12), AppTheme::mutedInk(), progressCard);
    m_progressStatus->setObjectName(QStringLiteral("duplicate-progress-status"));
    m_progressStatus->setAlignment(Qt::AlignCenter);
    progressCard->contentLayout()->addWidget(m_progressStatus);
    column->addWidget(progressCard);

    // Results: summary, strategies, groups, trash button.
    m_results = new QWidget(content);
    // Everything from the summary to the trash button sits in m_results, so render() shows or
    // hides it with a single call.
    auto* results = WidgetStyle::columnLayout(m_results, 20);
    auto* summary = dupCard(QStringLiteral("duplicate-summary-card"), m_results);
    auto* summaryRow = new QHBoxLayout;
    summaryRow->setSpacing(16);
    summaryRow->addWidget(WidgetStyle::symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 30,
                                                   AppTheme::systemOrange(), summary));
    auto* summaryText = new QVBoxLayout;
    summaryText->setSpacing(4);
    m_summaryTitle = WidgetStyle::textLabel({}, AppFont::font(14, QFont::DemiBold), AppTheme::ink(), summary);
    m_summaryTitle->setObjectName(QStringLiteral("duplicate-summary-title"));
    m_summaryDetail = WidgetStyle::textLabel({}, AppFont::font(12), AppTheme::mutedInk(), summary);
    m_summaryDetail->setObjectName(QStringLiteral("duplicate-summary-detail"));
    summaryText->addWidget(m_summaryTitle);
    summaryText->addWidget(m_summaryDetail);
    summaryRow->addLayout(summaryText, 1);
    summary->contentLayout()->addLayout(summaryRow);
    results->addWidget(summary);

    auto* strategies = new QHBoxLayout;
    strategies->setSpacing(8);
    // Pairs a button with the model method it triggers, held as a member pointer so that one loop
    // can connect all the rows.
    struct StrategyRow {
        const char* name;
        const char* key;
        const char* symbol;
        QColor color;
        void (DiskDuplicateFinderScreenModel::*action)();
    };
    const StrategyRow strategyRows[] = {
        {"duplicate-strategy-oldest", "duplicate.strategy.oldest", "clock.arrow.circlepath", AppTheme::teal(),
         &DiskDuplicateFinderScreenModel::selectKeepOldest},
        {"duplicate-strategy-newest", "duplicate.strategy.newest", "sparkles", dupPurple(),
         &DiskDuplicateFinderScreenModel::selectKeepNewest},
        {"duplicate-strategy-shortest", "duplicate.strategy.shortest", "folder.fill", AppTheme::systemBlue(),
         &DiskDuplicateFinderScreenModel::selectKeepShortestPath},
        {"duplicate-strategy-clear", "duplicate.strategy.clear", "", AppTheme::mutedInk(),
         &DiskDuplicateFinderScreenModel::clearSelection},
    };
    for (const StrategyRow& row : strategyRows) {
        // The clear button has no symbol, and that also picks its look: opacity 0 instead of 0.12,
        // so it reads as plain text beside the tinted strategies.
        const bool plain = QByteArray(row.symbol).isEmpty();
        auto* button = dupTintedButton(QString::fromLatin1(row.name), QString::fromLatin1(row.symbol),
                                       AppLocalization::string(QString::fromLatin1(row.key)), row.color,
                                       plain ? 0 : 0.12, m_results);
        // Copies the member pointer for the same reason as the folder location above: the array is
        // gone by the time of a click.
        const auto action = row.action;
        connect(button, &QAbstractButton::clicked, m_model, [this, action] { (m_model->*action)(); });
        strategies->addWidget(button);
    }
    // Takes up the free width, which pushes the selection status to the right edge.
    strategies->addStretch(1);
    m_selectionStatus = WidgetStyle::textLabel({}, AppFont::font(11, QFont::Medium), AppTheme::ink(), m_results);
    m_selectionStatus->setObjectName(QStringLiteral("duplicate-selection-status"));
    strategies->addWidget(m_selectionStatus);
    results->addLayout(strategies);

    // The groups get a widget and layout of their own, so rebuildGroups() can clear that layout
    // without touching the summary, the strategies or the trash button.
    auto* groups = WidgetStyle::namedWidget(QStringLiteral("duplicate-groups"), m_results);
    m_groupsLayout = WidgetStyle::columnLayout(groups, 14);
    results->addWidget(groups);

    m_trashButton = new PrimaryToolActionButton(QStringLiteral("duplicate.action.placeholder"),
                                                QStringLiteral("trash.fill"), AppTheme::teal(), m_results);
    m_trashButton->setObjectName(QStringLiteral("duplicate-trash-button"));
    // The click leads to requestTrash() and not straight to the model, so files cannot be trashed
    // from this button without the question.
    m_trashButton->setAction([this] { requestTrash(); });
    results->addWidget(m_trashButton);
    column->addWidget(m_results);

    // Clean state, success and error.
    auto* clean = dupCard(QStringLiteral("duplicate-clean-card"), content);
    m_cleanCard = clean;
    auto* cleanIcon = WidgetStyle::symbolLabel(QStringLiteral("checkmark.seal.fill"), 32, AppTheme::teal(), clean);
    cleanIcon->setAlignment(Qt::AlignCenter);
    clean->contentLayout()->addWidget(cleanIcon);
    // std::tuple turns both key literals into const char*, which gives the two entries the same
    // type although the strings differ in length. The braced list needs that to compile.
    for (const auto& [key, font, color] :
         {std::tuple{"duplicate.clean-title", AppFont::font(14, QFont::Medium), AppTheme::ink()},
          std::tuple{"duplicate.clean-desc", AppFont::font(12), AppTheme::mutedInk()}}) {
        auto* label = WidgetStyle::textLabel(AppLocalization::string(QString::fromLatin1(key)), font, color, clean);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        clean->contentLayout()->addWidget(label);
    }
    column->addWidget(clean);

    // Builds an icon-and-text card and hands its label back through text, so the caller gets both
    // pointers from one call. The label's object name comes from the card's: duplicate-error-card
    // gives duplicate-error-card-text.
    auto messageCard = [content](const QString& name, const QString& symbol, const QColor& color, const QFont& font,
                                 QLabel** text) {
        auto* card = dupCard(name, content);
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(WidgetStyle::symbolLabel(symbol, 16, color, card), 0, Qt::AlignTop);
        *text = WidgetStyle::textLabel({}, font, color, card);
        (*text)->setWordWrap(true);
        (*text)->setObjectName(name + QStringLiteral("-text"));
        row->addWidget(*text, 1);
        card->contentLayout()->addLayout(row);
        return card;
    };
    m_successCard = messageCard(QStringLiteral("duplicate-success-card"), QStringLiteral("checkmark.circle.fill"),
                                AppTheme::teal(), AppFont::font(13, QFont::Medium), &m_successText);
    column->addWidget(m_successCard);
    m_errorCard = messageCard(QStringLiteral("duplicate-error-card"), QStringLiteral("exclamationmark.triangle.fill"),
                              AppTheme::systemRed(), AppFont::font(12), &m_errorText);
    column->addWidget(m_errorCard);
    m_unreadableCard =
        messageCard(QStringLiteral("duplicate-unreadable-card"), QStringLiteral("exclamationmark.triangle"),
                    AppTheme::systemOrange(), AppFont::font(12), &m_unreadableText);
    column->addWidget(m_unreadableCard);
    // Absorbs spare height at the bottom, so the visible cards stay together at the top when
    // others are hidden.
    column->addStretch(1);
}

// Selects the first path the platform lists for the location, and does nothing when the list is
// empty. The location must be a real QStandardPaths value, so the caller filters out -1 first.
void DiskDuplicateFinderView::chooseStandardFolder(int location)
{
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::StandardLocation(location));
    if (!folders.isEmpty())
        m_model->selectFolder(folders.first());
}

// Handles drag-enter and drop for the folder card. Returning true ends the event here, so the
// card's own handlers do not see it; other events and other objects go on to the base class.
bool DiskDuplicateFinderView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_folderCard) {
        if (event->type() == QEvent::DragEnter) {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            // Only a drag that carries URLs is accepted. Without that acceptance Qt delivers no
            // drop to the card, so dragged plain text, for example, is refused at this point.
            if (drag->mimeData()->hasUrls())
                drag->acceptProposedAction();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            const QList<QUrl> urls = drop->mimeData()->urls();
            if (urls.isEmpty())
                return true;
            // Only the first item counts; anything but an existing folder is ignored.
            if (urls.first().isLocalFile())
                m_model->dropFolder(urls.first().toLocalFile());
            drop->acceptProposedAction();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Replaces all group cards with new ones from the model's current groups. The new check marks have
// no picture yet, so render() has to run its dupSetCheck() loop after this.
void DiskDuplicateFinderView::rebuildGroups()
{
    WidgetStyle::clearLayout(m_groupsLayout);
    // Must go together with clearing the layout. Entries left behind would still point at the
    // check marks of removed rows, and render() would go on to use them.
    m_checks.clear();
    const QLocale locale = AppLocalization::selectedLocale();
    for (const DuplicateGroup& group : m_model->state().duplicateGroups) {
        auto* card = dupCard(QStringLiteral("duplicate-group"), m_groupsLayout->parentWidget());
        auto* column = card->contentLayout();
        column->setSpacing(10);
        auto* header = new QHBoxLayout;
        header->addWidget(WidgetStyle::textLabel(
            AppLocalization::format(QStringLiteral("duplicate.single-size"), {dupBytes(group.fileSize)}),
            AppFont::font(12, QFont::DemiBold), AppTheme::ink(), card));
        header->addStretch(1);
        // Shows the space taken by the surplus copies, with one file counted as kept. Three files
        // of 10 MB each give 20 MB here, while the label on the left shows 10 MB.
        header->addWidget(WidgetStyle::textLabel(
            AppLocalization::format(QStringLiteral("duplicate.wasted-size"), {dupBytes(group.wastedBytes())}),
            AppFont::font(11, QFont::Medium), AppTheme::systemOrange(), card));
        column->addLayout(header);
        auto* line = new QFrame(card);
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color: %1;").arg(WidgetStyle::rgba(QColor(0, 0, 0), 0.1)));
        column->addWidget(line);

        // Looked up once per group, before the file loop, and then compared with each file's id to
        // place the badges.
        const QString oldest = DiskDuplicateFinderScreenModel::oldestId(group);
        const QString newest = DiskDuplicateFinderScreenModel::newestId(group);
        for (const DiskFileItem& file : group.files) {
            auto* row = new QHBoxLayout;
            row->setSpacing(10);
            auto* check = new JunkPressableArea(card);
            check->setObjectName(QStringLiteral("duplicate-file-check"));
            auto* checkLayout = new QHBoxLayout(check);
            checkLayout->setContentsMargins(0, 0, 0, 0);
            // Starts empty. dupSetCheck() finds this label as the button's child and draws the
            // circle or the check mark into it.
            checkLayout->addWidget(new QLabel(check));
            check->setAccessibleName(file.name);
            check->setProperty("fileId", file.id);
            // The lambda keeps copies of both ids, because file and group are references into the
            // model's state and must not be relied on once this method has returned.
            const QString fileId = file.id;
            const QString groupId = group.id();
            connect(check, &QAbstractButton::clicked, m_model,
                    [this, fileId, groupId] { m_model->toggleSelection(fileId, groupId); });
            // Keyed by file id, the same key as in selectedFileIDs, so render() can tell whether a
            // row is selected with one lookup.
            m_checks.insert(file.id, check);
            row->addWidget(check);

            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            auto* nameLine = new QHBoxLayout;
            nameLine->setSpacing(6);
            auto* name = WidgetStyle::textLabel(file.name, AppFont::font(13, QFont::Medium), AppTheme::ink(), card);
            nameLine->addWidget(name);
            QString badge;
            QColor badgeColor;
            // The oldest test comes first, so a file that matches both ids gets just the oldest
            // badge. A file that matches neither leaves badge empty, and no label is made.
            if (file.id == oldest) {
                badge = AppLocalization::string(QStringLiteral("duplicate.oldest-badge"));
                badgeColor = QColor(142, 142, 147);
            } else if (file.id == newest) {
                badge = AppLocalization::string(QStringLiteral("duplicate.newest-badge"));
                badgeColor = dupPurple();
            }
            if (!badge.isEmpty()) {
                auto* mark = WidgetStyle::textLabel(badge, AppFont::font(9, QFont::Bold), Qt::white, card);
                mark->setObjectName(file.id == oldest ? QStringLiteral("duplicate-oldest-badge")
                                                      : QStringLiteral("duplicate-newest-badge"));
                mark->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px; padding: 2px 4px;")
                                        .arg(WidgetStyle::rgba(badgeColor)));
                nameLine->addWidget(mark);
            }
            nameLine->addStretch(1);
            texts->addLayout(nameLine);
            auto* folder = new DupElidedLabel(AppFont::font(10), AppTheme::mutedInk(), card);
            // Shows the containing folder, since the name already stands in the line above:
            // /data/photos/a.jpg gives /data/photos.
            folder->setFullText(QFileInfo(file.path).path());
            texts->addWidget(folder);
            if (file.linkCount > 1) {
                auto* linked = WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("duplicate.linked-note")),
                                                      AppFont::font(10), AppTheme::systemOrange(), card);
                linked->setObjectName(QStringLiteral("duplicate-linked-note"));
                linked->setWordWrap(true);
                texts->addWidget(linked);
            }
            row->addLayout(texts, 1);

            auto* reveal = new QToolButton(card);
            reveal->setObjectName(QStringLiteral("duplicate-reveal"));
            reveal->setAutoRaise(true);
            reveal->setIcon(SymbolImage::icon(QStringLiteral("magnifyingglass.circle"), AppTheme::mutedInk()));
            reveal->setIconSize(QSize(15, 15));
            reveal->setToolTip(AppLocalization::string(QStringLiteral("result.reveal-finder")));
            reveal->setAccessibleName(AppLocalization::string(QStringLiteral("result.reveal-finder")));
            // Copied for the click handler, which may run long after the file reference has ended.
            const QString filePath = file.path;
            connect(reveal, &QToolButton::clicked, this, [filePath] { FileManagerReveal::reveal(filePath); });
            row->addWidget(reveal);
            row->addWidget(WidgetStyle::textLabel(locale.toString(file.modificationDate, QLocale::ShortFormat),
                                                  AppFont::font(11), AppTheme::mutedInk(), card));
            column->addLayout(row);
        }
        m_groupsLayout->addWidget(card);
    }
}

// Writes the model's whole state into the widgets, whatever changed, so it can be called
// repeatedly with the same outcome. The group rows are the exception: they are made again only for
// a new result generation.
void DiskDuplicateFinderView::render()
{
    const auto& state = m_model->state();
    // With no folder selected the label keeps its present text. The static cast relies on build()
    // having stored a DupElidedLabel here.
    if (state.targetFolder)
        static_cast<DupElidedLabel*>(m_folderPath)->setFullText(*state.targetFolder);
    m_progressCard->setVisible(state.isScanning);
    // The fraction is bounded before it is scaled, so the value stays within the bar's range of 0
    // to 1000. The cast drops decimals: 0.4567 becomes 456.
    m_progressBar->setValue(int(qBound(0.0, state.scanProgress, 1.0) * 1000));
    m_progressStatus->setText(state.scanStatus);

    const bool hasGroups = !state.duplicateGroups.isEmpty();
    m_results->setVisible(hasGroups);
    // A selection change without a new generation leaves the rows in place, which saves building
    // every card for one click. m_shownGeneration starts at -1, so a first result numbered 0 or
    // higher counts as new.
    if (m_shownGeneration != state.resultGeneration) {
        m_shownGeneration = state.resultGeneration;
        rebuildGroups();
    }
    // Runs after the possible rebuild so that it also reaches rows made a moment ago. Files whose
    // ids are not in the selection get the empty circle.
    for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it)
        dupSetCheck(it.value(), state.selectedFileIDs.contains(it.key()));
    m_summaryTitle->setText(
        AppLocalization::format(QStringLiteral("duplicate.found-summary"), {qint64(state.duplicateGroups.size())}));
    m_summaryDetail->setText(
        AppLocalization::format(QStringLiteral("duplicate.wasted-summary"),
                                {m_model->totalDuplicateCount(), dupBytes(m_model->totalWastedBytes())}));
    // One flag drives the status text and the trash button's title, colour and enabled state, so
    // they change together.
    const bool hasSelection = !state.selectedFileIDs.isEmpty();
    m_selectionStatus->setVisible(hasSelection);
    m_selectionStatus->setText(
        AppLocalization::format(QStringLiteral("duplicate.selected-status"),
                                {qint64(state.selectedFileIDs.size()), dupBytes(m_model->selectedBytes())}));
    // setTitleText() is given finished text with the size filled in, while setTitle() is given a
    // localization key, as in the button's constructor.
    if (hasSelection)
        m_trashButton->setTitleText(
            AppLocalization::format(QStringLiteral("duplicate.action.trash"), {dupBytes(m_model->selectedBytes())}));
    else
        m_trashButton->setTitle(QStringLiteral("duplicate.action.placeholder"));
    m_trashButton->setTint(hasSelection ? dupRed() : AppTheme::teal());
    // Also disabled while trashing is under way, so a second click cannot start another run over
    // the same selection.
    m_trashButton->setActionDisabled(!hasSelection || state.isTrashing);
    m_trashButton->setLoading(state.isTrashing);

    // The absence of groups alone does not mean a clean folder. The card also needs a chosen
    // folder, no scan in progress, and neither a success nor an error message, so it does not
    // appear on a fresh screen or next to a failure.
    m_cleanCard->setVisible(!hasGroups && state.targetFolder && !state.isScanning && !state.feedbackMessage
                            && !state.errorMessage);
    m_successCard->setVisible(state.feedbackMessage.has_value());
    m_successText->setText(state.feedbackMessage.value_or(QString()));
    m_errorCard->setVisible(state.errorMessage.has_value());
    m_errorText->setText(state.errorMessage.value_or(QString()));
    // Held back until the scan ends. It does not depend on the groups, so it can appear beside
    // results or beside the clean card.
    const QString unreadable = m_model->unreadableNotice();
    m_unreadableCard->setVisible(!state.isScanning && !unreadable.isEmpty());
    m_unreadableText->setText(unreadable);
}

// Asks the user and then lets the model trash its own selection. It checks the state itself and
// does not rely on the button being disabled, so a call with nothing selected or during a running
// trash returns without a question.
void DiskDuplicateFinderView::requestTrash()
{
    const auto& state = m_model->state();
    if (state.selectedFileIDs.isEmpty() || state.isTrashing)
        return;
    const qint64 count = state.selectedFileIDs.size();
    // The count picks between the singular and the general wording and is also the first value
    // filled into the text; the selected size is the second.
    const QString message = AppLocalization::formatCount(count, QStringLiteral("duplicate.confirm-trash-desc.one"),
                                                         QStringLiteral("duplicate.confirm-trash-desc"),
                                                         {count, dupBytes(m_model->selectedBytes())});
    // The answer is the callback's return value, so it has to wait for the user. On false nothing
    // is changed and the selection stays as it was.
    if (m_confirm(this, AppLocalization::string(QStringLiteral("duplicate.confirm-trash")), message,
                  AppLocalization::string(QStringLiteral("common.move-to-trash"))))
        m_model->trashSelectedFiles();
}
