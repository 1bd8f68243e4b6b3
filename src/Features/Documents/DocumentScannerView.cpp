/*
 * Shows a dialog that takes files from a chooser or a drop and sends both through loadFromPaths(),
 * where ScanImportLoader reads them and the pages go out through the callbacks. m_loads holds one
 * entry per running load. It decides whether the choose button or the progress view is on show,
 * and once an entry is gone, later reports of that load are ignored. Loads can overlap, since a
 * drop is accepted while another load runs. A finished load leaves the sheet open; reject() drops
 * all loads and closes it.
 */
#include "Features/Documents/DocumentScannerView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Documents/ScanImportLoader.h"
#include "Core/Models/StateField.h"
#include "Platform/PhotoPicker/PhotoPicker.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/WidgetStyle.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

namespace {

QString text(const char* key)
{
    return AppLocalization::string(QString::fromUtf8(key));
}

QStringList localPaths(const QMimeData* mime)
{
    QStringList paths;
    if (!mime)
        return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

// Qt's file dialog never fails by itself; what it can give that is no file here is a remote
// location, which the sheet cannot read.
DocumentScannerView::ChooserOutcome fileDialogChooser(QWidget* parent)
{
    QFileDialog dialog(parent, text("scan.mac.pick-file"));
    dialog.setObjectName(QStringLiteral("scan-import-chooser"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(DocumentScannerView::nameFilter());
    if (dialog.exec() != QDialog::Accepted)
        return {.paths = {}, .error = std::nullopt, .dismissed = true};
    QStringList paths;
    // Goes through URLs, not file names, so that a remote location can be told apart. One such
    // entry fails the whole choice, and the local files picked with it are not loaded, whereas a
    // drop just skips it.
    for (const QUrl& url : dialog.selectedUrls()) {
        if (!url.isLocalFile())
            return {.paths = {}, .error = ProcessingError::unreadableFile(url.toDisplayString()), .dismissed = false};
        paths << url.toLocalFile();
    }
    return {.paths = paths, .error = std::nullopt, .dismissed = false};
}

} // namespace

// Builds the whole sheet once; afterwards only render() changes it. The file dialog is the default
// chooser until setFileChooser() replaces it.
DocumentScannerView::DocumentScannerView(Callbacks callbacks, QWidget* parent)
    : QDialog(parent), m_callbacks(std::move(callbacks)), m_chooser(fileDialogChooser),
      m_byteLimit(ScanImportLoader::defaultByteLimit)
{
    setObjectName(QStringLiteral("scan-import-sheet"));
    setWindowTitle(text("scan.mac.title"));
    // Without this Qt sends the sheet no drag or drop events.
    setAcceptDrops(true);
    setMinimumSize(460, 340);
    WidgetStyle::fillWithCanvas(this);

    auto* column = WidgetStyle::columnLayout(this, 22, QMargins(36, 36, 36, 36));
    // This stretch and the one at the end share the spare height, which keeps the content in the
    // middle.
    column->addStretch(1);

    QLabel* symbol = WidgetStyle::symbolLabel(QStringLiteral("doc.text.viewfinder"), int(AppFont::scaled(52)),
                                              AppTheme::teal(), this);
    column->addWidget(symbol, 0, Qt::AlignHCenter);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(6);
    QLabel* title =
        WidgetStyle::textLabel(text("scan.mac.title"), AppFont::font(22, QFont::Bold), AppTheme::ink(), this);
    title->setObjectName(QStringLiteral("scan-import-title"));
    title->setAlignment(Qt::AlignCenter);
    heading->addWidget(title);
    QLabel* description =
        WidgetStyle::textLabel(text("scan.mac.description"), AppFont::font(15), AppTheme::mutedInk(), this);
    description->setObjectName(QStringLiteral("scan-import-description"));
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    description->setContentsMargins(28, 0, 28, 0);
    heading->addWidget(description);
    column->addLayout(heading);

    auto* buttons = new QWidget(this);
    buttons->setFixedWidth(280);
    auto* buttonColumn = WidgetStyle::columnLayout(buttons, 12);

    // The order of the pages matters: render() picks index 0 for the choose button and index 1 for
    // the loading view.
    m_actions = new QStackedWidget(buttons);
    auto* choose = new QPushButton(m_actions);
    choose->setObjectName(QStringLiteral("scan-import-choose"));
    choose->setText(text("scan.mac.pick-file"));
    choose->setAccessibleName(choose->text());
    const int symbolSide = int(AppFont::scaled(17));
    choose->setIcon(
        WidgetStyle::symbolWithGap(QStringLiteral("folder.badge.plus"), symbolSide, 8, Qt::white, devicePixelRatioF()));
    // The icon is the symbol plus a gap of 8, so a side of 17 needs a size of 25 by 17.
    choose->setIconSize(QSize(symbolSide + 8, symbolSide));
    choose->setFont(AppFont::font(17, QFont::DemiBold));
    choose->setCursor(Qt::PointingHandCursor);
    choose->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 14px;"
                       " padding: 14px 0; }"
                       "QPushButton:focus { border: 2px solid %2; }")
            .arg(WidgetStyle::rgba(AppTheme::teal()), WidgetStyle::rgba(AppTheme::ink())));
    connect(choose, &QPushButton::clicked, this, &DocumentScannerView::choose);
    m_actions->addWidget(choose);

    QWidget* loading = WidgetStyle::namedWidget(QStringLiteral("scan-import-loading"), m_actions);
    auto* loadingColumn = WidgetStyle::columnLayout(loading, 8);
    auto* spinner = new QProgressBar(loading);
    // A range of 0 to 0 makes the bar a busy indicator; the sheet knows how many pages were read,
    // but not how many there will be.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedHeight(6);
    spinner->setAccessibleName(text("common.loading"));
    spinner->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: 3px; background: %1; }"
                                          "QProgressBar::chunk { border-radius: 3px; background: %2; }")
                               .arg(WidgetStyle::rgba(AppTheme::teal(), 0.18), WidgetStyle::rgba(AppTheme::teal())));
    loadingColumn->addWidget(spinner);
    m_loadingText = WidgetStyle::textLabel(QString(), AppFont::font(15), AppTheme::mutedInk(), loading);
    m_loadingText->setObjectName(QStringLiteral("scan-import-loading-text"));
    m_loadingText->setAlignment(Qt::AlignCenter);
    loadingColumn->addWidget(m_loadingText);
    m_actions->addWidget(loading);
    buttonColumn->addWidget(m_actions);

    // Also there while a load runs: a long one can be stopped.
    auto* cancel = new QPushButton(text("common.cancel"), buttons);
    cancel->setObjectName(QStringLiteral("scan-import-cancel"));
    cancel->setAccessibleName(cancel->text());
    cancel->setFont(AppFont::font(15, QFont::Medium));
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                         " border-radius: 6px; padding: 4px 10px; }"
                                         "QPushButton:focus { border: 2px solid %2; }")
                              .arg(WidgetStyle::rgba(AppTheme::mutedInk()), WidgetStyle::rgba(AppTheme::teal())));
    // Escape in a QDialog ends in reject() as well, so the button and the key take the same path.
    connect(cancel, &QPushButton::clicked, this, &DocumentScannerView::reject);
    buttonColumn->addWidget(cancel, 0, Qt::AlignHCenter);
    column->addWidget(buttons, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // Needs m_actions and m_loadingText, so it comes after both are made.
    render();
}

// Unlike reject(), this only signals the tokens and does not call onCancel.
DocumentScannerView::~DocumentScannerView()
{
    // Loads still reading stop at their next page; their results reach nobody.
    for (const Load& load : std::as_const(m_loads))
        load.token.cancel();
}

// Gives a filter of the form "Label (*.png *.pdf *.PDF)". The PDF pattern is listed in both cases
// because matching can be case-sensitive.
QString DocumentScannerView::nameFilter()
{
    QStringList patterns = PhotoPicker::imageNameFilters();
    patterns << QStringLiteral("*.pdf") << QStringLiteral("*.PDF");
    return text("scan.mac.import.filter") + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

// Adds up the running loads only: with 3 pages read by one and 4 by another it gives 7, and when
// the first ends the sum falls back to 4.
qint64 DocumentScannerView::pagesRead() const
{
    qint64 total = 0;
    for (const Load& load : std::as_const(m_loads))
        total += load.pagesRead;
    return total;
}

// Does nothing during a load, so a second chooser cannot open over a running import; drops are not
// held back this way. A dismissed chooser is silent, and a failed one reports through onError.
void DocumentScannerView::choose()
{
    if (isLoading())
        return;
    const ChooserOutcome outcome = m_chooser(this);
    if (outcome.dismissed)
        return;
    if (outcome.error) {
        // Each callback is optional and is tested first, because calling an empty std::function
        // throws.
        if (m_callbacks.onError)
            m_callbacks.onError(*outcome.error);
        return;
    }
    loadFromPaths(outcome.paths);
}

void DocumentScannerView::loadFromPaths(const QStringList& paths)
{
    // Ids only count up, so a late report of a cancelled load cannot be taken for one of a newer
    // load.
    const quint64 id = ++m_nextLoad;
    // The entry is in the list before the loader starts, so the first report finds it. The loader
    // gets the token of this entry, the one reject() and the destructor cancel.
    const CancellationToken token = m_loads.insert(id, Load{}).value().token;
    const auto pageRead = [this, id](qint64 count) {
        // The check has to come before m_loads[id]: on a missing key operator[] would insert a new
        // entry, and the sheet would show a load that no longer exists.
        if (!m_loads.contains(id))
            return;
        // The count is the load's total so far and replaces the old one; it is not added to it.
        m_loads[id].pagesRead = count;
        render();
    };
    // Both lambdas touch widgets and m_loads without a lock, so they have to run on the GUI
    // thread.
    ScanImportLoader::start(this, paths, token, m_byteLimit, pageRead,
                            [this, id](const std::optional<ScanImportLoader::Result>& result) {
                                // A load the user cancelled was taken off the list and hands over nothing.
                                if (!m_loads.remove(id) || !result)
                                    return;
                                // Drawn after the entry is removed and before the owner hears of
                                // it, so the choose button is back by then unless another load is
                                // still running.
                                render();
                                // A load that read no page is reported like a cancelled one,
                                // without an error.
                                if (result->pages.isEmpty()) {
                                    if (m_callbacks.onCancel)
                                        m_callbacks.onCancel();
                                } else {
                                    if (m_callbacks.onCompletePages)
                                        m_callbacks.onCompletePages(result->pages, result->pagesLeftOut);
                                    // The plain image list is built only when somebody listens for
                                    // it, in the same order as the pages.
                                    if (m_callbacks.onComplete) {
                                        QList<QImage> images;
                                        images.reserve(result->pages.size());
                                        for (const ScannedDocumentPage& page : result->pages)
                                            images << page.rawImage;
                                        m_callbacks.onComplete(images, result->pagesLeftOut);
                                    }
                                }
                                // Comes after the callbacks, also for a load that read no page,
                                // but not for one that was cancelled.
                                emit loadFinished();
                            });
    // Shows the loading view at once instead of waiting for the first page.
    render();
}

// Tokens are cancelled while the list still holds them, then the list is cleared. By the time
// onCancel runs, isLoading() is false and late results find no entry.
void DocumentScannerView::reject()
{
    for (const Load& load : std::as_const(m_loads))
        load.token.cancel();
    m_loads.clear();
    render();
    if (m_callbacks.onCancel)
        m_callbacks.onCancel();
    // The sheet goes whatever the owner does in its callback: a close that waited for the owner
    // to close it once more would leave a modal sheet that nothing can dismiss.
    QDialog::reject();
}

void DocumentScannerView::setTargeted(bool targeted)
{
    // Repaints only when the value changes; paintEvent() reads m_targeted.
    if (StateField::assign(m_targeted, targeted))
        update();
}

// A drag without local files is not accepted and gets no outline. Accepting here is what lets Qt
// deliver the later move and drop events.
void DocumentScannerView::dragEnterEvent(QDragEnterEvent* event)
{
    if (localPaths(event->mimeData()).isEmpty())
        return;
    event->acceptProposedAction();
    setTargeted(true);
}

void DocumentScannerView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setTargeted(false);
    QDialog::dragLeaveEvent(event);
}

void DocumentScannerView::dropEvent(QDropEvent* event)
{
    // A drop is not followed by a leave event, so the outline has to be cleared here as well.
    setTargeted(false);
    const QStringList paths = localPaths(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Also during a load: the drop is a load of its own.
    loadFromPaths(paths);
}

void DocumentScannerView::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (!m_targeted)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppTheme::teal(), 2));
    painter.setBrush(Qt::NoBrush);
    // A 2 px line lies half on each side of its path. Moved in by 1, it covers 0 to 2 at the left
    // edge and is not cut off by the sheet's border.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 18, 18);
}

// Brings the stack and the loading text in line with m_loads, so it has to be called after each
// change to that list.
void DocumentScannerView::render()
{
    m_actions->setCurrentIndex(isLoading() ? 1 : 0);
    const qint64 pages = pagesRead();
    // Until the first page is read the text is the general loading one, so no count of zero
    // appears.
    m_loadingText->setText(pages > 0 ? AppLocalization::format(QStringLiteral("scan.mac.loading.pages.format"), {pages})
                                     : text("common.loading"));
}
