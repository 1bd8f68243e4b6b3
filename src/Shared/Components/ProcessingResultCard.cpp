/*
 * Shows the outputs of a finished run with a preview and buttons to save, share, retry and reveal
 * them. The constructor builds the fixed parts once; afterwards handlers change m_state and call
 * render(), which brings texts, the save button and the outcome line into step and rebuilds the
 * preview when the result/original choice has changed. One output gets a preview chosen by its
 * file kind, while several get a grid whose tiles are added in batches as the surrounding page
 * scrolls. File summaries and saves run on worker threads and come back through deliverResult().
 */
#include "Shared/Components/ProcessingResultCard.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FutureDelivery.h"
#include "Platform/Desktop/FileManagerReveal.h"
#include "Platform/Modules/ToolLibrary.h"
#include "Shared/Components/ShareSheet.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/AdaptiveGridLayout.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/KeyboardAccess.h"
#include "Shared/Components/PDFPreview.h"
#include "Shared/Components/PDFPreviewSheet.h"
#include "Shared/Components/ResultActionButtonStyle.h"
#include "Shared/Components/TappableImagePreview.h"
#include "Shared/Components/TappablePDFThumbnailPreview.h"
#include "Shared/Components/ToolSurface.h"
#include "Shared/Components/WidgetStyle.h"
#include "Core/Models/ProcessingResultKind.h"
#include "Shared/ResultPreviewLayout.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QButtonGroup>
#include <QShowEvent>
#include <QEvent>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QCoreApplication>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <cmath>

namespace {
constexpr qreal kPreviewCorner = 14;
constexpr int kTileSide = 84;
// Tiles built at a time in the grid of many outputs.
constexpr int kTileBatch = 60;

// Saves run on their own pool so that preview decoding of many tiles never delays them.
QThreadPool* savePool()
{
    // Made on the first save and not deleted, so the pool outlives every card that starts work on
    // it. The post routine calls savePool() again instead of capturing `p`, because
    // qAddPostRoutine() takes a plain function pointer and a capturing lambda does not convert to
    // one.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        // A save still copying when the application object goes finishes first.
        qAddPostRoutine([] { savePool()->waitForDone(); });
        return p;
    }();
    return pool;
}

QColor previewOutline()
{
    return AppTheme::srgb(0, 0, 0, 0.08);
}

QPixmap cardSymbol(const QString& name, int side, const QColor& color, qreal dpr)
{
    return QPixmap::fromImage(SymbolImage::image(name, QSize(side, side), color, dpr));
}

// A row of a symbol and a text, the way labels with an icon read.
QWidget* symbolLabel(const QString& symbol, const QString& text, const QFont& font, const QColor& color,
                     QWidget* parent, QLabel** textLabel = nullptr)
{
    auto* row = new QWidget(parent);
    auto* layout = WidgetStyle::rowLayout(row, 6);
    auto* icon = new QLabel(row);
    // The symbol is as tall as the font's ascent, so it matches the letters beside it at whatever
    // size the font has.
    const int side = QFontMetrics(font).ascent();
    icon->setPixmap(cardSymbol(symbol, side, color, row->devicePixelRatioF()));
    auto* label = new QLabel(text, row);
    label->setFont(font);
    // HexArgb keeps the colour's alpha in the style sheet; the default name() format would drop it
    // and draw a translucent colour as opaque.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    layout->addWidget(icon);
    layout->addWidget(label, 1);
    // Callers that fill in or name the text later ask for the label here; it stays owned by the
    // row.
    if (textLabel)
        *textLabel = label;
    return row;
}

// Paints the card's white over the corners of a widget whose content cannot clip itself
// (the scrolling PDF view), plus the thin outline, so it reads as a rounded rectangle.
class RoundedCornerMask : public QWidget {
public:
    // The mask is a child of the widget it covers, so it is destroyed with it and the caller need
    // not keep the pointer. Mouse events pass through to the content, which would otherwise be
    // blocked by a widget lying over its whole area.
    explicit RoundedCornerMask(QWidget* target) : QWidget(target)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        target->installEventFilter(this);
        setGeometry(target->rect());
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A child added later would be stacked above the mask and show square corners, so the mask
        // is raised again then as well as on a resize. The filter returns false so that the target
        // still handles its own events.
        if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)) {
            setGeometry(parentWidget()->rect());
            raise();
        }
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        QPainterPath inside;
        inside.addRoundedRect(QRectF(rect()), kPreviewCorner, kPreviewCorner);
        // Taking the rounded rectangle away from the full one leaves just the four corner pieces.
        // They are filled with white, so this works only on a white surface.
        p.fillPath(outside.subtracted(inside), Qt::white);
        p.setPen(QPen(previewOutline(), 0.5));
        p.setBrush(Qt::NoBrush);
        // Half of the 0.5 pen lies on each side of the path, so an inset of 0.25 keeps the whole
        // stroke inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), kPreviewCorner, kPreviewCorner);
    }
};

QLabel* numberLabel(int number, QWidget* parent)
{
    // The bare number, in the locale of the chosen language.
    auto* label = new QLabel(AppLocalization::selectedLocale().toString(number), parent);
    label->setObjectName(QStringLiteral("result-tile-number"));
    label->setFont(AppFont::font(12, QFont::Bold));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The tile of a video, sound or other file in the grid: its symbol on a light square.
class SymbolTile : public QWidget {
public:
    SymbolTile(const QString& symbol, QWidget* parent) : QWidget(parent), m_symbol(symbol)
    {
        setFixedSize(kTileSide, kTileSide);
        setProperty("systemImage", symbol);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, int(255 * 0.7)));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        // The symbol follows the app's font scaling while the tile around it keeps its fixed side;
        // the drawing below centres it, so 22 pixels in a tile of 84 leave 31 on each side.
        const int side = int(std::lround(AppFont::scaled(22)));
        p.drawImage(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side),
                    SymbolImage::image(m_symbol, QSize(side, side), AppTheme::ink(), devicePixelRatioF()));
    }

private:
    QString m_symbol;
};
} // namespace

ProcessingResultCard::Services ProcessingResultCard::Services::platform()
{
    Services services;
    // saveImages() runs this function on a pool thread, so a replacement must not touch widgets.
    // The other two are called straight from button presses on the interface thread.
    services.save = [](const QStringList& paths) { return PhotoLibrarySaver::save(paths); };
    services.reveal = [](const QString& path) { FileManagerReveal::reveal(path); };
    services.share = [](QWidget* anchor, const QStringList& paths) { ShareSheet::present(anchor, paths); };
    return services;
}

// The order of the steps is the order on the card from top to bottom. The preview layout must
// exist before rebuildPreview() puts a widget in it, and the buttons and the message row must
// exist before render() works on them.
ProcessingResultCard::ProcessingResultCard(const QStringList& paths, const QString& title,
                                           const std::optional<QString>& inputPath, std::function<void()> onRetry,
                                           QWidget* parent)
    : QWidget(parent), m_paths(paths), m_title(title), m_inputPath(inputPath), m_onRetry(std::move(onRetry)),
      m_services(Services::platform())
{
    setObjectName(QStringLiteral("processing-result-card"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolSurface::apply(this, AppTheme::teal());

    auto* layout = WidgetStyle::columnLayout(this, 14, {16, 16, 16, 16});

    // Heading.
    QLabel* titleText = nullptr;
    // The heading starts empty; render() sets its text, since the title may be a key or a finished
    // text.
    auto* heading = symbolLabel(QStringLiteral("checkmark.seal.fill"), QString(), AppFont::font(17, QFont::DemiBold),
                                AppTheme::teal(), this, &titleText);
    m_titleLabel = titleText;
    m_titleLabel->setObjectName(QStringLiteral("result-title"));
    m_titleLabel->setWordWrap(true);
    layout->addWidget(heading);

    // Status line.
    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("result-status"));
    m_statusLabel->setFont(AppFont::font(13));
    m_statusLabel->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::mutedInk().name()));
    layout->addWidget(m_statusLabel);

    // Result/original switch.
    if (m_inputPath && hasOneOutput()) {
        auto* compare = WidgetStyle::namedWidget(QStringLiteral("result-compare"), this);
        compare->setAccessibleName(AppLocalization::string(QStringLiteral("result.compare")));
        compare->setStyleSheet(QStringLiteral(
            "#result-compare { background: rgba(118, 118, 128, 0.12); border-radius: 8px; }"
            "#result-compare QPushButton { border: none; border-radius: 6px; padding: 4px 12px; background: transparent; }"
            "#result-compare QPushButton:checked { background: white; }"));
        auto* segments = WidgetStyle::rowLayout(compare, 2, {2, 2, 2, 2});
        // A button group is exclusive by default, so checking one segment unchecks the other. That
        // is why listening to the original segment alone reports both directions.
        auto* group = new QButtonGroup(compare);
        m_effectSegment =
            new QPushButton(ButtonText::escaped(AppLocalization::string(QStringLiteral("result.effect"))), compare);
        m_effectSegment->setObjectName(QStringLiteral("result-compare-effect"));
        m_originalSegment =
            new QPushButton(ButtonText::escaped(AppLocalization::string(QStringLiteral("result.original"))), compare);
        m_originalSegment->setObjectName(QStringLiteral("result-compare-original"));
        for (QPushButton* segment : {m_effectSegment, m_originalSegment}) {
            segment->setCheckable(true);
            segment->setFont(AppFont::font(13, QFont::Medium));
            segment->setCursor(Qt::PointingHandCursor);
            segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            group->addButton(segment);
            segments->addWidget(segment);
        }
        // Checked before the connection below is made and matching the initial state, so building
        // the card does not trigger a switch.
        m_effectSegment->setChecked(true);
        connect(m_originalSegment, &QPushButton::toggled, this, [this](bool on) { setShowsOriginal(on); });
        layout->addWidget(compare);
    }

    // Preview area.
    m_previewLayout = new QVBoxLayout();
    m_previewLayout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_previewLayout);
    rebuildPreview();

    buildActions(layout);

    // Outcome line.
    m_messageRow = WidgetStyle::namedWidget(QStringLiteral("result-message"), this);
    auto* messageLayout = WidgetStyle::rowLayout(m_messageRow, 6);
    m_messageIcon = new QLabel(m_messageRow);
    m_messageText = new QLabel(m_messageRow);
    m_messageText->setObjectName(QStringLiteral("result-message-text"));
    m_messageText->setFont(AppFont::font(13));
    m_messageText->setWordWrap(true);
    messageLayout->addWidget(m_messageIcon);
    messageLayout->addWidget(m_messageText, 1);
    m_messageRow->hide();
    layout->addWidget(m_messageRow);

    render();
    // A finished run hands the keyboard to its result, unless the user is typing elsewhere.
    KeyboardAccess::handToResultWhenShown(this, [this] { return firstAction(); });
}

// An empty function is replaced by the platform's own, since calling an empty std::function
// throws. A save already running is not affected, because it works on its own copy.
void ProcessingResultCard::setServices(Services services)
{
    const Services fallback = Services::platform();
    m_services.save = services.save ? std::move(services.save) : fallback.save;
    m_services.reveal = services.reveal ? std::move(services.reveal) : fallback.reveal;
    m_services.share = services.share ? std::move(services.share) : fallback.share;
}

// Saving is offered for the whole batch or not at all: nine photos and one PDF give false. The
// empty list is handled first because the loop alone would pass it as true.
bool ProcessingResultCard::canSaveToPhotos() const
{
    if (m_paths.isEmpty())
        return false;
    for (const QString& path : m_paths) {
        const ProcessingResultKind kind = ProcessingResultKinds::forPath(path);
        if (kind != ProcessingResultKind::Image && kind != ProcessingResultKind::Video)
            return false;
    }
    return true;
}

QString ProcessingResultCard::statusSubtitle() const
{
    if (!canSaveToPhotos())
        return AppLocalization::string(QStringLiteral("result.ready-to-share"));
    return m_state.isSaved ? AppLocalization::string(QStringLiteral("result.saved"))
                           : AppLocalization::string(QStringLiteral("result.not-saved"));
}

QPushButton* ProcessingResultCard::makeActionButton(const QString& objectName)
{
    auto* button = new QPushButton(this);
    button->setObjectName(objectName);
    button->setFont(AppFont::font(15, QFont::DemiBold));
    button->setMinimumHeight(42);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The icon is coloured for the same `prominent` and `tint` as the style, so both are set together
// here. render() calls this again whenever the save button changes its look, so it must be
// repeatable on the same button.
void ProcessingResultCard::setButtonLabel(QPushButton* button, const QString& symbol, const QString& text,
                                          bool prominent, const QColor& tint)
{
    button->setText(ButtonText::escaped(text));
    const int side = int(std::lround(AppFont::scaled(15)));
    button->setIconSize(QSize(side, side));
    button->setIcon(SymbolImage::icon(symbol, ResultActionButtonStyle::labelColor(prominent, tint)));
    ResultActionButtonStyle::apply(button, prominent, tint);
}

void ProcessingResultCard::buildActions(QVBoxLayout* layout)
{
    auto* area = new QVBoxLayout();
    area->setSpacing(10);
    const bool canSave = canSaveToPhotos();
    const bool several = !hasOneOutput();

    // Without a savable batch m_saveButton stays null, and code that uses it later, such as
    // render() and firstAction(), has to test for that.
    if (canSave) {
        m_saveButton = makeActionButton(QStringLiteral("result-save"));
        connect(m_saveButton, &QPushButton::clicked, this, [this] {
            // A saved result leaves the button enabled but without effect, so a second press does
            // not store the files twice.
            if (!m_state.isSaved)
                saveImages();
        });
    }
    m_shareButton = makeActionButton(QStringLiteral("result-share"));
    // Share takes the prominent look only when there is no save button, which keeps a single
    // prominent action on the card.
    setButtonLabel(m_shareButton, QStringLiteral("square.and.arrow.up"),
                   several ? AppLocalization::string(QStringLiteral("result.share-all"))
                           : AppLocalization::string(QStringLiteral("result.share")),
                   !canSave, AppTheme::teal());
    // The service and the paths are read at press time, so setServices() still takes effect after
    // the buttons were made.
    connect(m_shareButton, &QPushButton::clicked, this, [this] { m_services.share(m_shareButton, m_paths); });
    QPushButton* retry = nullptr;
    if (m_onRetry) {
        retry = makeActionButton(QStringLiteral("result-retry"));
        setButtonLabel(retry, QStringLiteral("arrow.clockwise"),
                       AppLocalization::string(QStringLiteral("result.retry")), false, AppTheme::mutedInk());
        connect(retry, &QPushButton::clicked, this, [this] {
            if (m_onRetry)
                m_onRetry();
        });
    }

    // Share pairs up with save or retry in one row; with all three, save stands above the row.
    QList<QPushButton*> paired{m_shareButton};
    // Save and share give the row [save, share]; share and retry give [share, retry]; all three
    // put save on a line of its own above [share, retry]. Share alone skips the row and takes the
    // full width.
    if (canSave && retry)
        area->addWidget(m_saveButton);
    else if (canSave)
        paired.prepend(m_saveButton);
    if (retry)
        paired.append(retry);
    if (paired.size() == 1) {
        area->addWidget(m_shareButton);
    } else {
        auto* row = new QHBoxLayout();
        row->setSpacing(10);
        for (QPushButton* button : paired)
            row->addWidget(button);
        area->addLayout(row);
    }

    auto* reveal = makeActionButton(QStringLiteral("result-reveal"));
    setButtonLabel(reveal, QStringLiteral("folder"), AppLocalization::string(QStringLiteral("result.reveal-finder")),
                   false, AppTheme::teal());
    connect(reveal, &QPushButton::clicked, this, [this] {
        // With several outputs only the first one is passed on.
        if (!m_paths.isEmpty())
            m_services.reveal(m_paths.first());
    });
    area->addWidget(reveal);
    layout->addLayout(area);
}

// Reached both from the segment's toggled signal and from a direct call, and keeps the segments in
// step for the latter.
void ProcessingResultCard::setShowsOriginal(bool showsOriginal)
{
    if (m_state.showsOriginal == showsOriginal)
        return;
    // The state must change before the segment is checked. Checking it emits toggled, which calls
    // this method again with the same value, and that inner call then ends at the comparison above
    // instead of rendering a second time.
    m_state.showsOriginal = showsOriginal;
    if (m_originalSegment && m_originalSegment->isChecked() != showsOriginal)
        (showsOriginal ? m_originalSegment : m_effectSegment)->setChecked(true);
    render();
}

// One sheet at a time: a second request while one is open is ignored until the finished handler
// has cleared previewingPDF.
void ProcessingResultCard::openPDF(const QString& path)
{
    if (m_state.previewingPDF)
        return;
    m_state.previewingPDF = PDFPreviewSheetItem{path};
    m_pdfSheet = new PDFPreviewSheet(*m_state.previewingPDF, this);
    // The sheet frees itself on closing, so the handler below must also clear m_pdfSheet or it
    // would be left dangling.
    m_pdfSheet->setAttribute(Qt::WA_DeleteOnClose);
    // Any way of closing the sheet ends the preview.
    connect(m_pdfSheet, &QDialog::finished, this, [this] {
        m_state.previewingPDF.reset();
        m_pdfSheet = nullptr;
    });
    m_pdfSheet->open();
}

void ProcessingResultCard::rebuildPreview()
{
    // The grid and its layout belong to the old preview. Clearing the pointers first makes the
    // tile and scrolling methods return early if they run while no grid is shown.
    m_grid = nullptr;
    m_gridLayout = nullptr;
    if (m_preview) {
        m_previewLayout->removeWidget(m_preview);
        // Deletion waits for the event loop, so code still running in the old preview is not
        // pulled away; hiding it at once keeps it from appearing beside the new one.
        m_preview->deleteLater();
        m_preview->hide();
    }
    // Remembers which side this preview was built for. render() compares it with
    // m_state.showsOriginal, so it has to be updated on each rebuild or every later render would
    // rebuild again.
    m_previewShowsOriginal = m_state.showsOriginal;
    // The original is shown only when an input path exists, so the optional is not read while
    // empty. A card asked for its original without an input falls through to the grid of outputs.
    if (hasOneOutput() && !(m_state.showsOriginal && !m_inputPath))
        m_preview = singlePreview(m_state.showsOriginal ? *m_inputPath : m_paths.first());
    else
        m_preview = multiPreview();
    m_previewLayout->addWidget(m_preview);
}

QWidget* ProcessingResultCard::singlePreview(const QString& path)
{
    QWidget* preview = nullptr;
    // A new ProcessingResultKind needs a case here: `preview` starts as null and is used without a
    // test right after the switch.
    switch (ProcessingResultKinds::forPath(path)) {
    case ProcessingResultKind::Image:
        preview = imagePreview(path);
        break;
    case ProcessingResultKind::PDF:
        preview = pdfPreview(path);
        break;
    case ProcessingResultKind::Video:
    case ProcessingResultKind::Audio:
        preview = mediaPreview(ProcessingResultKinds::forPath(path), path);
        break;
    case ProcessingResultKind::Other:
        preview = fileSummary(path);
        break;
    }
    preview->setProperty("resultPath", path);
    auto* container = WidgetStyle::namedWidget(QStringLiteral("result-preview-single"), this);
    container->setProperty("resultPath", path);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(preview);
    return container;
}

namespace {
// One function for the whole process, shared by all cards. It is atomic so that it can be set and
// read from different threads.
std::atomic<ProcessingResultCard::MediaPreview> g_mediaPreview{nullptr};
} // namespace

void ProcessingResultCard::setMediaPreview(MediaPreview preview)
{
    g_mediaPreview = preview;
}

// When no maker is registered yet, the media library is loaded and the pointer read again, which
// lets the library register itself through setMediaPreview(). If it is still null, for instance
// because loading failed, the user gets the plain file line instead of a player.
QWidget* ProcessingResultCard::mediaPreview(ProcessingResultKind kind, const QString& path)
{
    // The players live with FFmpeg and QtMultimedia in the media family's library.
    if (!g_mediaPreview)
        ToolLibrary::ensureLoaded(ToolLibrary::Family::Media);
    // Copied once into `make`, so the value tested is also the value called.
    if (const MediaPreview make = g_mediaPreview)
        return make(kind, path, this);
    return fileSummary(path);
}

QWidget* ProcessingResultCard::imagePreview(const QString& path)
{
    auto* stack = new QWidget(this);
    auto* layout = WidgetStyle::columnLayout(stack, 8);
    auto* image = new TappableImagePreview(path, TappableImagePreview::ContentMode::Fit, stack);
    // The height for an unknown image holds the place until the file has been read; the callback
    // below then sets the one that fits the result.
    image->setFixedHeight(int(std::lround(ResultPreviewLayout::imageHeight(std::nullopt))));
    image->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    image->setBackground(Qt::white);
    image->setCornerRadius(kPreviewCorner);
    image->setOutline(previewOutline(), 0.5);
    auto* summary = new QLabel(stack);
    summary->setObjectName(QStringLiteral("result-preview-summary"));
    summary->setFont(AppFont::font(13));
    summary->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::mutedInk().name()));
    summary->hide();
    layout->addWidget(image);
    layout->addWidget(summary);

    // A file that is no image shows nothing at all, summary included.
    connect(image, &TappableImagePreview::unavailable, stack, [stack] { stack->hide(); });
    // Reading happens off the interface thread with a copy of the path. The callback may hold raw
    // pointers to the image and the label because both are children of `stack`, the object handed
    // to deliverResult().
    deliverResult(QtConcurrent::run([path] { return ImageResultSummary::read(path); }), stack,
                  [image, summary](const std::optional<ImageResultSummary>& result) {
                      // Set before the test on purpose: a failed read also has a height, the one
                      // for no result, while the summary stays hidden.
                      image->setFixedHeight(int(std::lround(ResultPreviewLayout::imageHeight(result))));
                      if (!result)
                          return;
                      summary->setText(AppLocalization::format(
                          QStringLiteral("result.image-summary.format"),
                          {result->pixelWidth, result->pixelHeight, ByteCountFormatter::fileString(result->fileSize)}));
                      summary->show();
                  });
    return stack;
}

// Stacks the scrolling document over a line with page count, file size and a button for the larger
// sheet. That line stays hidden until the background read succeeds, so an unreadable PDF shows
// neither empty labels nor the button.
QWidget* ProcessingResultCard::pdfPreview(const QString& path)
{
    auto* stack = new QWidget(this);
    auto* layout = WidgetStyle::columnLayout(stack, 8);
    auto* pdf = new PDFPreview(path, QPdfView::PageMode::MultiPage, stack);
    pdf->setFixedHeight(int(std::lround(ResultPreviewLayout::pdfHeight(std::nullopt))));
    new RoundedCornerMask(pdf);
    layout->addWidget(pdf);

    auto* summary = WidgetStyle::namedWidget(QStringLiteral("result-preview-summary"), stack);
    auto* row = new QHBoxLayout(summary);
    row->setContentsMargins(0, 0, 0, 0);
    QLabel* pages = nullptr;
    // The text is left empty and its label handed out through `pages`, because the count is known
    // only after the read below.
    row->addWidget(symbolLabel(QStringLiteral("doc.richtext"), QString(), AppFont::font(13), AppTheme::mutedInk(),
                               summary, &pages));
    pages->setObjectName(QStringLiteral("result-page-count"));
    row->addStretch(1);
    auto* size = new QLabel(summary);
    size->setObjectName(QStringLiteral("result-file-size"));
    size->setFont(AppFont::font(13));
    size->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::mutedInk().name()));
    row->addWidget(size);
    auto* open =
        new QPushButton(ButtonText::escaped(AppLocalization::string(QStringLiteral("result.open-preview"))), summary);
    open->setObjectName(QStringLiteral("result-open-preview"));
    open->setFont(AppFont::font(13, QFont::Medium));
    open->setMinimumHeight(28);
    open->setCursor(Qt::PointingHandCursor);
    ResultActionButtonStyle::apply(open, false, AppTheme::teal());
    connect(open, &QPushButton::clicked, this, [this, path] { openPDF(path); });
    row->addWidget(open);
    summary->hide();
    layout->addWidget(summary);

    deliverResult(QtConcurrent::run([path] { return PDFResultSummary::read(path); }), stack,
                  [pdf, summary, pages, size](const std::optional<PDFResultSummary>& result) {
                      pdf->setFixedHeight(int(std::lround(ResultPreviewLayout::pdfHeight(result))));
                      if (!result)
                          return;
                      pages->setText(
                          AppLocalization::format(QStringLiteral("result.page-count.format"), {result->pageCount}));
                      size->setText(ByteCountFormatter::fileString(result->fileSize));
                      summary->show();
                  });
    return stack;
}

// Serves files of other kinds and also stands in for a media player that could not be made. Unlike
// the image and PDF summaries, the name and size are fetched right here and not in the background.
QWidget* ProcessingResultCard::fileSummary(const QString& path)
{
    const QString text =
        AppLocalization::format(QStringLiteral("result.file-summary.format"),
                                {QFileInfo(path).fileName(), ByteCountFormatter::fileSizeString(path)});
    QLabel* label = nullptr;
    auto* row = symbolLabel(QStringLiteral("doc"), text, AppFont::font(13), AppTheme::mutedInk(), this, &label);
    row->setObjectName(QStringLiteral("file-summary"));
    label->setObjectName(QStringLiteral("file-summary-text"));
    return row;
}

QWidget* ProcessingResultCard::multiPreview()
{
    auto* grid = WidgetStyle::namedWidget(QStringLiteral("result-preview-grid"), this);
    m_grid = grid;
    // The column width is worked out from the full list of paths, not just the first batch, so
    // tiles added later do not change the columns.
    m_gridLayout = new AdaptiveGridLayout(ResultPreviewLayout::gridMinimumColumnWidth(m_paths), grid);
    m_gridLayout->setColumnSpacing(8);
    m_gridLayout->setRowSpacing(12);
    m_tilesBuilt = 0;
    // Thousands of outputs (a file cut into parts) would cost a widget each up front: the
    // first batch is built now, the rest as the grid's end scrolls near.
    buildTiles(kTileBatch);
    // Queued because this can run inside the constructor, before the card has been placed in its
    // page, when a search for a scroll area could find nothing.
    QMetaObject::invokeMethod(this, &ProcessingResultCard::watchScrolling, Qt::QueuedConnection);
    return grid;
}

// Adds up to `count` tiles after those already there, so repeated calls continue the grid. With
// 130 outputs and batches of 60, m_tilesBuilt goes 60, 120, 130, and a further call adds nothing.
void ProcessingResultCard::buildTiles(int count)
{
    if (!m_grid)
        return;
    // The sum is formed in qsizetype so that a large `count` cannot overflow int before it is cut
    // to the number of paths.
    const int end = int(std::min<qsizetype>(m_paths.size(), qsizetype(m_tilesBuilt) + count));
    for (int index = m_tilesBuilt; index < end; ++index) {
        const QString path = m_paths.at(index);
        const ProcessingResultKind kind = ProcessingResultKinds::forPath(path);
        // Tile names and the numbers shown count from 1, while `index` counts from 0: the first
        // path gets result-tile-1.
        auto* tile = WidgetStyle::namedWidget(QStringLiteral("result-tile-%1").arg(index + 1), m_grid);
        tile->setProperty("resultPath", path);
        auto* tileLayout = WidgetStyle::columnLayout(tile, 5);
        if (kind == ProcessingResultKind::PDF) {
            tile->setProperty("kind", QStringLiteral("pdf"));
            tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // The PDF thumbnail receives the index itself, so this branch adds no number label.
            // Its tile expands with the column, whereas the tiles below keep a fixed size.
            tileLayout->addWidget(new TappablePDFThumbnailPreview(
                path, index, [this, path] { openPDF(path); }, tile));
        } else {
            if (kind == ProcessingResultKind::Image) {
                tile->setProperty("kind", QStringLiteral("image"));
                auto* image = new TappableImagePreview(path, TappableImagePreview::ContentMode::Fill, tile);
                image->setFixedSize(kTileSide, kTileSide);
                image->setCornerRadius(10);
                tileLayout->addWidget(image, 0, Qt::AlignHCenter);
            } else {
                // This choice of symbol and the `kind` property below repeat the same cases, so a
                // new kind must be added to both.
                const QString symbol = kind == ProcessingResultKind::Video   ? QStringLiteral("video")
                                       : kind == ProcessingResultKind::Audio ? QStringLiteral("waveform")
                                                                             : QStringLiteral("doc");
                tile->setProperty("kind", kind == ProcessingResultKind::Video   ? QStringLiteral("video")
                                          : kind == ProcessingResultKind::Audio ? QStringLiteral("audio")
                                                                                : QStringLiteral("other"));
                tileLayout->addWidget(new SymbolTile(symbol, tile), 0, Qt::AlignHCenter);
            }
            tileLayout->addWidget(numberLabel(index + 1, tile));
            tile->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        }
        m_gridLayout->addWidget(tile);
        // A child added to a parent that is already on screen stays hidden until it is shown,
        // which is the case for later batches.
        tile->show();
    }
    m_tilesBuilt = end;
}

// Called once through the event loop after a grid is built and again on each show, because the
// card may get its page at either point. If no scroll area is found, nothing is connected and the
// next show tries again.
void ProcessingResultCard::watchScrolling()
{
    if (!m_grid || m_tilesBuilt >= m_paths.size())
        return;
    // The search goes upwards from the parent and stops at the nearest scroll area, the one that
    // moves the card directly.
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* scroll = qobject_cast<QAbstractScrollArea*>(ancestor)) {
            // Already connected to this one; connecting again would run buildVisibleTiles() twice
            // for each scroll step.
            if (m_watchedScroll == scroll)
                return;
            m_watchedScroll = scroll;
            connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
                    &ProcessingResultCard::buildVisibleTiles);
            // A new batch makes the page longer and so changes the range. That brings
            // buildVisibleTiles() back to check again, and batches follow one another until the
            // grid reaches far enough below the view.
            connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
                    &ProcessingResultCard::buildVisibleTiles);
            // A short page may not scroll at all, so the first check cannot wait for a signal.
            buildVisibleTiles();
            return;
        }
    }
}

void ProcessingResultCard::buildVisibleTiles()
{
    if (!m_grid || !m_watchedScroll || m_tilesBuilt >= m_paths.size())
        return;
    // More tiles while the grid's end is less than a screen below what is shown.
    QWidget* viewport = m_watchedScroll->viewport();
    // The grid's lower edge in viewport coordinates. With a viewport 800 high, an edge at 1500 is
    // under the limit of 1600 and adds a batch, while one at 1700 does not; an edge scrolled above
    // the view is negative and adds one too.
    const int gridEnd = m_grid->mapTo(viewport, QPoint(0, m_grid->height())).y();
    if (gridEnd < 2 * viewport->height())
        buildTiles(kTileBatch);
}

void ProcessingResultCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The card may have been placed into its scrolling page after it was made.
    watchScrolling();
}

QWidget* ProcessingResultCard::firstAction() const
{
    // The share button is made for every card, so there is a button to return even when saving is
    // not offered.
    return m_saveButton ? m_saveButton : m_shareButton;
}

int ProcessingResultCard::builtTileCount() const
{
    return m_grid ? m_tilesBuilt : 0;
}

void ProcessingResultCard::saveImages()
{
    // The flag guards against a second save while one is running, also when the call does not come
    // from the button, which render() disables meanwhile.
    if (m_state.isSaving || m_paths.isEmpty())
        return;
    m_state.isSaving = true;
    render();
    // The worker gets copies of the function and the paths, so it does not read the card's members
    // from another thread and does not depend on the card staying alive.
    auto save = m_services.save;
    const QStringList paths = m_paths;
    deliverResult(QtConcurrent::run(savePool(),
                                    [save, paths] {
                                        // An exception derived from std::exception becomes an
                                        // ordinary failed result, so the callback below still runs
                                        // its usual course and ends the saving state.
                                        try {
                                            return save(paths);
                                        } catch (const std::exception& error) {
                                            PhotoLibrarySaveResult failed;
                                            failed.errorMessage = QString::fromUtf8(error.what());
                                            return failed;
                                        }
                                    }),
                  this, [this](const PhotoLibrarySaveResult& result) {
                      // Cleared on success and failure alike. After a failure isSaved remains
                      // false, so the button is enabled again and the user can retry.
                      m_state.isSaving = false;
                      // The reason itself is not shown; the line says only whether it worked.
                      if (result.success) {
                          m_state.isSaved = true;
                          m_state.message = AppLocalization::string(QStringLiteral("result.save-success"));
                      } else {
                          m_state.message = AppLocalization::string(QStringLiteral("result.save-failed"));
                      }
                      // Rendering comes before the signal, so listeners find the card already
                      // showing the outcome.
                      render();
                      emit saveFinished(result.success);
                  });
}

// Carries m_state over to the widgets and can be called repeatedly. A handler that changes m_state
// in a way the user should see has to call it afterwards.
void ProcessingResultCard::render()
{
    // A finished title (the stored result page's "PDF Compressor Result") is shown as it is.
    m_titleLabel->setText(AppLocalization::hasKey(m_title) ? AppLocalization::string(m_title) : m_title);
    m_statusLabel->setText(statusSubtitle());

    // The preview is replaced only when the other side is wanted; rebuilding on each render would
    // read the file again and lose the place in a scrolled PDF.
    if (m_previewShowsOriginal != m_state.showsOriginal)
        rebuildPreview();

    if (m_saveButton) {
        const bool several = !hasOneOutput();
        if (m_state.isSaved) {
            setButtonLabel(m_saveButton, QStringLiteral("checkmark.circle.fill"),
                           several ? AppLocalization::string(QStringLiteral("result.saved"))
                                   : AppLocalization::string(QStringLiteral("result.saved-short")),
                           false, AppTheme::systemGreen());
        } else {
            setButtonLabel(m_saveButton, QStringLiteral("photo.badge.arrow.down"),
                           several ? AppLocalization::string(QStringLiteral("result.save-all"))
                                   : AppLocalization::string(QStringLiteral("result.save")),
                           true, AppTheme::teal());
        }
        // One save at a time; a saved result stays saved.
        m_saveButton->setEnabled(!m_state.isSaving);
    }

    // The row is not hidden again once it has a message. A success after a failed attempt
    // therefore replaces the text and colour in place.
    if (m_state.message) {
        const QColor color = m_state.isSaved ? AppTheme::systemGreen() : AppTheme::mutedInk();
        const int side = QFontMetrics(m_messageText->font()).ascent();
        m_messageIcon->setPixmap(
            cardSymbol(m_state.isSaved ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("info.circle.fill"),
                       side, color, devicePixelRatioF()));
        m_messageText->setText(*m_state.message);
        m_messageText->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
        m_messageRow->setProperty("saved", m_state.isSaved);
        // isHidden() tells whether the row itself was hidden, even while the card is off screen,
        // where isVisible() would be false in both cases. The fade thus runs for the first message
        // only.
        if (m_messageRow->isHidden()) {
            m_messageRow->show();
            auto* fade = new QGraphicsOpacityEffect(m_messageRow);
            m_messageRow->setGraphicsEffect(fade);
            auto* animation = new QPropertyAnimation(fade, "opacity", m_messageRow);
            animation->setDuration(250);
            animation->setStartValue(0.0);
            animation->setEndValue(1.0);
            // The row owns the effect, and setting null deletes it. Once the fade is over the row
            // is painted directly again instead of through an effect that no longer changes
            // anything.
            connect(animation, &QPropertyAnimation::finished, m_messageRow,
                    [row = m_messageRow] { row->setGraphicsEffect(nullptr); });
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
}
