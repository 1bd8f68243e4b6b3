/*
 * Builds the widgets of the hashing screen and mirrors the model's state into them. build()
 * creates the cards and wires buttons and field to the model; render() then fills, shows or hides
 * them from state(), so the widgets hold no state of their own that matters. Files arrive through
 * the dialog or a drop, and both hand the system's bytes of the path to selectNativeFile. Since
 * render() uses the members that build() assigns, build() has to run first.
 */
#include "Features/Conversion/FileHashView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Conversion/ConversionScreenParts.h"
#include "Core/Services/NativePath.h"
#include "Shared/Components/ShareSheet.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ToolScreenColumn.h"
#include "Shared/Components/WidgetStyle.h"
#include "Shared/Components/KeyboardAccess.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace {

// The first local file of a drop, as the system's bytes (its name need not be UTF-8).
QByteArray hashDroppedFile(const QMimeData* mime)
{
    // An empty result means there is no file to take, which is the test both drag handlers use.
    if (!mime || !mime->hasUrls())
        return {};
    // Links that are not local are passed over: a web address followed by two local files gives
    // the first of those files.
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            return NativePath::fromUrl(url);
    return {};
}

// Gives back a layout that is not yet installed: the caller has to add it to another layout, while
// the labels already belong to `parent`. The stretch at the end keeps icon and title at the left
// and pushes anything added later to the right edge.
QHBoxLayout* hashCardHeader(const QString& symbol, const QString& key, QWidget* parent)
{
    const QColor accent = ConversionScreenParts::accent();
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(WidgetStyle::symbolLabel(symbol, 17, accent, parent));
    row->addWidget(ConversionScreenParts::headline(key, accent, parent));
    row->addStretch(1);
    return row;
}

} // namespace

// The factory makes a model with an empty working root and the screen as its QObject parent, so
// such a model is destroyed with the screen.
FileHashView::FileHashView(FileHashModel* model, QWidget* parent)
    : ToolScreenView(model, parent, [](QWidget* screen) { return new FileHashModel({}, screen); })
{
    // Without this Qt delivers neither dragEnterEvent nor dropEvent to the screen.
    setAcceptDrops(true);
    present(QStringLiteral("file-hash-view"), QStringLiteral("file-tools.文件哈希校验"));
}

void FileHashView::build()
{
    const auto [content, column] = ToolScreenColumn::make(
        this, QStringLiteral("file-hash-scroll"),
        {QStringLiteral("file-tools.文件哈希校验"),
         QStringLiteral("file-tools.计算文件的 MD5、SHA-1、SHA-256 与 SHA-512，并智能比对校验码防篡改。"),
         QStringLiteral("checkmark.shield"), ToolCategory::Conversion, FileHashModel::toolID});
    const QColor accent = ConversionScreenParts::accent();

    // The title given here is only the first one; render() replaces it with pickTitle(), which
    // changes once a file is selected.
    m_pick = PrimaryToolActionButton::named(
        QStringLiteral("file-hash-pick"), QStringLiteral("file-tools.选择文件"), QStringLiteral("doc.badge.gearshape"),
        AppTheme::teal(), [this] { pickFile(); }, content);
    column->addWidget(m_pick);

    m_fileCard = WidgetStyle::namedWidget(QStringLiteral("file-hash-file-card"), content);
    auto* file = ConversionScreenParts::cardColumn(m_fileCard, accent);
    file->addLayout(hashCardHeader(QStringLiteral("doc.fill"), QStringLiteral("file-tools.已选文件"), m_fileCard));
    // Name and size are created without text because no file is known yet; render() fills them
    // after a pick.
    m_fileName = ConversionScreenParts::fileNameLabel({}, AppFont::font(AppFont::kSubheadline, QFont::DemiBold),
                                                      AppTheme::ink(), m_fileCard);
    m_fileName->setObjectName(QStringLiteral("file-hash-file-name"));
    file->addWidget(m_fileName);
    m_fileSize = ConversionScreenParts::namedLabel(QStringLiteral("file-hash-file-size"),
                                                   AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), m_fileCard);
    file->addWidget(m_fileSize);
    column->addWidget(m_fileCard);

    m_progressCard = WidgetStyle::namedWidget(QStringLiteral("file-hash-progress"), content);
    auto* progress = ConversionScreenParts::cardColumn(m_progressCard, accent);
    auto* progressHead = new QHBoxLayout;
    // The stretch factor of 1 gives the caption the spare width, which keeps the percentage at the
    // right edge.
    progressHead->addWidget(
        WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("file-tools.正在流式计算哈希值…")),
                               AppFont::font(AppFont::kSubheadline), AppTheme::ink(), m_progressCard),
        1);
    m_percent = ConversionScreenParts::namedLabel(
        QStringLiteral("file-hash-percent"), AppFont::font(AppFont::kSubheadline, QFont::Bold), accent, m_progressCard);
    progressHead->addWidget(m_percent);
    progress->addLayout(progressHead);
    m_progressBar =
        ConversionScreenParts::progressBar(accent, QStringLiteral("file-tools.正在流式计算哈希值…"), m_progressCard);
    m_progressBar->setObjectName(QStringLiteral("file-hash-progress-bar"));
    progress->addWidget(m_progressBar);
    m_bytes = ConversionScreenParts::namedLabel(QStringLiteral("file-hash-bytes"), AppFont::font(AppFont::kCaption),
                                                AppTheme::mutedInk(), m_progressCard);
    progress->addWidget(m_bytes);
    column->addWidget(m_progressCard);

    // The three result sections are kept as members because render() shows and hides them
    // together.
    m_comparison = buildComparison(content);
    m_digests = buildDigests(content);
    m_reportActions = buildReportActions(content);
    for (QWidget* section : {m_comparison, m_digests, m_reportActions})
        column->addWidget(section);
    // Takes up the height left over, so the cards stay at the top when some of them are hidden.
    column->addStretch(1);
}

// Makes the card with the field, the paste button and the verdict line. The verdict widgets start
// without content; render() sets icon, text and colours whenever the model has a verdict.
QWidget* FileHashView::buildComparison(QWidget* parent)
{
    QWidget* card = WidgetStyle::namedWidget(QStringLiteral("file-hash-comparison"), parent);
    auto* layout = ConversionScreenParts::cardColumn(card, ConversionScreenParts::accent(), 10);
    layout->addLayout(hashCardHeader(QStringLiteral("sparkles"), QStringLiteral("file-tools.智能比对校验码"), card));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_compareField = new QLineEdit(card);
    m_compareField->setObjectName(QStringLiteral("file-hash-compare"));
    const QString placeholder = AppLocalization::string(QStringLiteral("file-tools.粘贴官方或原作者提供的哈希值"));
    m_compareField->setPlaceholderText(placeholder);
    // The placeholder disappears once text is entered, so the same words also serve as the name
    // that assistive tools read.
    m_compareField->setAccessibleName(placeholder);
    // textEdited fires for the user's typing but not for setText(), so when render() writes the
    // field the change does not come back to the model as input.
    connect(m_compareField, &QLineEdit::textEdited, m_model, &FileHashModel::setCompareText);
    row->addWidget(m_compareField, 1);
    auto* paste = new QPushButton(AppLocalization::string(QStringLiteral("file-tools.粘贴")), card);
    paste->setObjectName(QStringLiteral("file-hash-paste"));
    // The clipboard is read at the click, and the model decides what to do with empty text.
    connect(paste, &QPushButton::clicked, this, [this] { m_model->paste(QGuiApplication::clipboard()->text()); });
    row->addWidget(paste);
    layout->addLayout(row);

    m_verdict = WidgetStyle::namedWidget(QStringLiteral("file-hash-verdict"), card);
    auto* verdict = new QHBoxLayout(m_verdict);
    verdict->setContentsMargins(10, 8, 10, 8);
    m_verdictIcon = new QLabel(m_verdict);
    verdict->addWidget(m_verdictIcon);
    m_verdictText = ConversionScreenParts::namedLabel(QStringLiteral("file-hash-verdict-text"),
                                                      AppFont::font(AppFont::kFootnote, QFont::DemiBold),
                                                      AppTheme::ink(), m_verdict);
    // The mismatch sentence is long, so it wraps within the card instead of forcing the window
    // wider.
    m_verdictText->setWordWrap(true);
    verdict->addWidget(m_verdictText, 1);
    layout->addWidget(m_verdict);
    return card;
}

// Makes one clickable row per algorithm and keeps the parts that change in m_rows. Digest text,
// badge visibility, copy mark and colours are left to renderRows().
QWidget* FileHashView::buildDigests(QWidget* parent)
{
    auto* section = WidgetStyle::namedWidget(QStringLiteral("file-hash-results"), parent);
    auto* layout = WidgetStyle::columnLayout(section, 10);
    QHBoxLayout* head = hashCardHeader(QStringLiteral("number"), QStringLiteral("file-tools.哈希计算结果"), section);
    auto* copyAll = new QPushButton(AppLocalization::string(QStringLiteral("file-tools.复制全部")), section);
    copyAll->setObjectName(QStringLiteral("file-hash-copy-all"));
    connect(copyAll, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(m_model->copyAllText()); });
    // Comes after the stretch added by hashCardHeader, so the button sits at the right end of the
    // heading.
    head->addWidget(copyAll);
    layout->addLayout(head);
    // Finished digests hand the keyboard to their first action, as a result card does.
    KeyboardAccess::handToResultWhenShown(section, [copyAll]() -> QWidget* { return copyAll; });

    for (HashAlgorithm algorithm : HashAlgorithms::allCases()) {
        const QString raw = HashAlgorithms::rawValue(algorithm);
        // The null pointers stand for the labels made below. The row is appended by value, so they
        // must all be assigned before m_rows.append().
        DigestRow row{algorithm, new QPushButton(section), nullptr, nullptr, nullptr, nullptr, nullptr};
        row.button->setObjectName(QStringLiteral("file-hash-row-") + raw);
        // The button has no text of its own, only labels laid over it, so it needs an explicit
        // name for assistive tools.
        row.button->setAccessibleName(raw);
        row.button->setCursor(Qt::PointingHandCursor);
        auto* box = WidgetStyle::columnLayout(row.button, 4, {14, 10, 14, 10});
        auto* top = new QHBoxLayout;
        top->setSpacing(6);
        row.name =
            WidgetStyle::textLabel(raw, AppFont::font(AppFont::kCaption, QFont::Bold), AppTheme::ink(), row.button);
        top->addWidget(row.name);
        row.badge = WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("file-tools.已匹配")),
                                           AppFont::font(AppFont::kCaption2, QFont::Bold), Qt::white, row.button);
        row.badge->setObjectName(QStringLiteral("file-hash-badge-") + raw);
        row.badge->setStyleSheet(
            QStringLiteral("background:%1;border-radius:8px;padding:1px 6px").arg(WidgetStyle::rgba(AppTheme::teal())));
        top->addWidget(row.badge);
        top->addStretch(1);
        row.copyMark = new QLabel(row.button);
        top->addWidget(row.copyMark);
        row.copyText = WidgetStyle::textLabel({}, AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), row.button);
        row.copyText->setObjectName(QStringLiteral("file-hash-copy-mark-") + raw);
        top->addWidget(row.copyText);
        box->addLayout(top);
        // A fixed-width font gives each digit the same width, which makes two digests easier to
        // compare by eye.
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(11);
        row.digest = WidgetStyle::textLabel({}, mono, AppTheme::ink(), row.button);
        row.digest->setObjectName(QStringLiteral("file-hash-digest-") + raw);
        row.digest->setWordWrap(true);
        // Ignored makes the layout disregard the width the digest would like: 128 digits of
        // SHA-512 would otherwise set the minimum width of the column.
        row.digest->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        box->addWidget(row.digest);
        // The labels cover most of the button. Letting mouse events through means a click on the
        // text still presses the row.
        for (QLabel* label : {row.name, row.badge, row.copyMark, row.copyText, row.digest})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // copyDigest() both returns the text and sets the copied mark, so one call serves the
        // clipboard and the display. The algorithm is captured by value because the loop variable
        // is gone when the click comes.
        connect(row.button, &QPushButton::clicked, this,
                [this, algorithm] { QGuiApplication::clipboard()->setText(m_model->copyDigest(algorithm)); });
        layout->addWidget(row.button);
        m_rows.append(row);
    }
    return section;
}

// Makes the export and share buttons. Only the share button is kept as a member, because its
// visibility changes separately from the row's: it depends on a report having been written.
QWidget* FileHashView::buildReportActions(QWidget* parent)
{
    auto* row = WidgetStyle::namedWidget(QStringLiteral("file-hash-report-actions"), parent);
    auto* layout = WidgetStyle::rowLayout(row, 12);
    auto* exportButton = new QPushButton(AppLocalization::string(QStringLiteral("file-tools.导出校验报告 TXT")), row);
    exportButton->setObjectName(QStringLiteral("file-hash-export"));
    // The icon is drawn for the screen's pixel ratio, so it stays sharp on scaled displays.
    exportButton->setIcon(
        WidgetStyle::symbolWithGap(QStringLiteral("doc.text"), 16, 4, AppTheme::teal(), devicePixelRatioF()));
    exportButton->setMinimumHeight(36);
    connect(exportButton, &QPushButton::clicked, m_model, &FileHashModel::exportReport);
    layout->addWidget(exportButton, 1);
    m_share = new QPushButton(AppLocalization::string(QStringLiteral("file-tools.分享报告")), row);
    m_share->setObjectName(QStringLiteral("file-hash-share"));
    m_share->setIcon(
        WidgetStyle::symbolWithGap(QStringLiteral("square.and.arrow.up"), 16, 4, Qt::white, devicePixelRatioF()));
    m_share->setMinimumHeight(36);
    m_share->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:8px;padding:0 14px}")
            .arg(WidgetStyle::rgba(AppTheme::teal())));
    connect(m_share, &QPushButton::clicked, this, [this] {
        // The optional is checked again at the click, since dereferencing it without a value would
        // be undefined behaviour.
        if (m_model->state().reportPath)
            ShareSheet::present(m_share, {*m_model->state().reportPath});
    });
    layout->addWidget(m_share);
    return row;
}

void FileHashView::pickFile()
{
    // As a URL: the desktop's dialog keeps a name's bytes in it, where a path text may lose them.
    const QUrl url = QFileDialog::getOpenFileUrl(this, AppLocalization::string(QStringLiteral("file-tools.选择文件")));
    // A cancelled dialog clears the error and changes nothing else.
    if (url.isEmpty()) {
        m_model->dismissError();
        return;
    }
    // The dialog can return a remote location, such as an sftp address, which has no local path to
    // open; that is shown as a failed pick.
    if (url.isLocalFile())
        m_model->selectNativeFile(NativePath::fromUrl(url));
    else
        m_model->pickFailed();
}

void FileHashView::dragEnterEvent(QDragEnterEvent* event)
{
    // Without acceptance here Qt sends no drop event, so a drag of plain text or web links is
    // refused while it is still over the screen.
    if (!hashDroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void FileHashView::dropEvent(QDropEvent* event)
{
    const QByteArray path = hashDroppedFile(event->mimeData());
    // The drop's data is examined afresh rather than remembered from the drag, and nothing is
    // accepted or started without a local file.
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    m_model->selectNativeFile(path);
}

// Brings the widgets in line with the whole state on each call, whichever part changed. It can
// therefore be repeated freely, and a new state field needs to be handled here rather than where
// it is set.
void FileHashView::render()
{
    const FileHashModel::State& s = m_model->state();
    m_pick->setTitleText(m_model->pickTitle());
    m_fileCard->setVisible(s.selectedFile.has_value());
    // Without a selection the card is hidden, so its old texts may stay; the optional must hold a
    // value before it is read.
    if (s.selectedFile) {
        m_fileName->setText(QFileInfo(*s.selectedFile).fileName());
        m_fileSize->setText(ByteCountFormatter::fileSizeString(*s.selectedFile));
    }
    m_progressCard->setVisible(s.isComputing);
    m_percent->setText(m_model->percentText());
    // The fraction is scaled to whole steps of a thousandth, so 0.25 becomes 250 and the bar moves
    // more finely than whole percents would.
    m_progressBar->setValue(int(std::clamp(s.progressValue, 0.0, 1.0) * 1000));
    m_bytes->setText(m_model->bytesText());
    m_bytes->setVisible(s.totalBytes >= 1);

    // A new pick clears the result and sets isComputing, so the sections vanish at once and return
    // only with new digests. A run that ends without a result leaves them hidden.
    const bool done = !s.isComputing && s.hashResult.has_value();
    m_comparison->setVisible(done);
    m_digests->setVisible(done);
    m_reportActions->setVisible(done);
    // Writing the text only when it differs keeps the cursor in place: setText() moves it to the
    // end, which would disturb typing in the middle of the field.
    if (m_compareField->text() != s.compareText)
        m_compareField->setText(s.compareText);
    const std::optional<HashComparisonResult> verdict = m_model->verdict();
    m_verdict->setVisible(verdict.has_value());
    // compare() fills matchedAlgorithm whenever isMatch is true, so the dereference below is
    // reached only with a value.
    if (verdict) {
        const QColor tint = verdict->isMatch ? AppTheme::teal() : AppTheme::systemOrange();
        m_verdictIcon->setPixmap(WidgetStyle::symbolWithGap(verdict->isMatch
                                                                ? QStringLiteral("checkmark.circle.fill")
                                                                : QStringLiteral("exclamationmark.triangle.fill"),
                                                            16, 0, tint, devicePixelRatioF())
                                     .pixmap(16, 16));
        m_verdictText->setText(verdict->isMatch
                                   ? AppLocalization::format(QStringLiteral("file-tools.hash.match"),
                                                             {HashAlgorithms::rawValue(*verdict->matchedAlgorithm)})
                                   : AppLocalization::string(QStringLiteral(
                                       "file-tools.校验不匹配：未匹配任何算法，请确认输入或检查文件是否损坏。")));
        WidgetStyle::setTextColor(m_verdictText, verdict->isMatch ? AppTheme::teal() : AppTheme::ink());
        // The selector names the widget's object name, so the background applies to the verdict
        // box and not to the labels inside it. Changing that name would drop the style.
        m_verdict->setStyleSheet(
            QStringLiteral("#file-hash-verdict{background:%1;border-radius:10px}").arg(WidgetStyle::rgba(tint, 0.10)));
    }
    // A new pick resets reportPath, so the button disappears until the next export succeeds.
    m_share->setVisible(s.reportPath.has_value());
    renderRows();

    followError();
}

// Refreshes the rows from the model. Match and copy are independent of each other: a row can be
// highlighted as matched while another one carries the copied mark.
void FileHashView::renderRows()
{
    const FileHashModel::State& s = m_model->state();
    for (const DigestRow& row : std::as_const(m_rows)) {
        const bool matched = m_model->isRowMatched(row.algorithm);
        // An empty optional equals no algorithm, so without a copied row this is false throughout.
        const bool copied = s.copiedAlgorithm == row.algorithm;
        WidgetStyle::setTextColor(row.name, matched ? AppTheme::teal() : AppTheme::ink());
        row.badge->setVisible(matched);
        row.copyMark->setPixmap(
            WidgetStyle::symbolWithGap(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), 12, 0,
                                       AppTheme::mutedInk(), devicePixelRatioF())
                .pixmap(12, 12));
        row.copyText->setText(AppLocalization::string(copied ? QStringLiteral("file-tools.已复制")
                                                             : QStringLiteral("file-tools.点击复制")));
        // A digest has no spaces to wrap at: break opportunities every 16 digits let the long
        // ones take a second line instead of running out of the row.
        QString shown = m_model->digest(row.algorithm);
        // Works from the end so that an insertion does not shift the positions still to come. The
        // 40 digits of SHA-1 get breaks at 24 and then 8, giving groups of 8, 16 and 16; an empty
        // digest starts at -16 and skips the loop. The invisible characters are only in the label,
        // as copying takes the text from the model.
        for (qsizetype at = shown.size() - 16; at > 0; at -= 16)
            shown.insert(at, QChar(0x200B));
        row.digest->setText(shown);
        // The sheet is set for both cases, so a row that no longer matches loses its border and
        // tint again.
        row.button->setStyleSheet(
            matched
                ? QStringLiteral("QPushButton{background:%1;border:1.5px solid %2;border-radius:12px;text-align:left}")
                      .arg(WidgetStyle::rgba(AppTheme::teal(), 0.12), WidgetStyle::rgba(AppTheme::teal()))
                : QStringLiteral("QPushButton{background:%1;border:none;border-radius:12px;text-align:left}")
                      .arg(WidgetStyle::rgba(Qt::white, 0.85)));
        // A QPushButton takes its size hint from its own text and icon, not from a layout placed
        // inside it. The height is therefore copied from the layout, after the digest text is set,
        // or the labels would be cut off.
        row.button->setMinimumHeight(row.button->layout()->sizeHint().height());
    }
}
