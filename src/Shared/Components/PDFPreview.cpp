/*
 * Shows a PDF that is opened on a worker thread and swapped into the view on the GUI thread.
 * Loading starts when the widget is shown, or in setPath when it is already visible. One load runs
 * at a time: setPath raises m_generation, and a result carrying an older generation is dropped and
 * the current path loaded instead. A document without pages to show is replaced by a symbol.
 */
#include "Shared/Components/PDFPreview.h"

#include "Core/Services/FutureDelivery.h"
#include "Core/Services/PDFDocumentLoader.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppTheme.h"

#include <QFileInfo>
#include <QLabel>
#include <QPdfDocument>
#include <QPixmap>
#include <QThread>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <utility>

namespace {
constexpr int kUnavailableSymbolSide = 56;
}

PDFPreview::PDFPreview(const QString& path, QPdfView::PageMode pageMode, QWidget* parent)
    : QWidget(parent), m_path(path), m_view(new QPdfView(this)), m_document(new QPdfDocument(this)),
      m_unavailable(new QLabel(this))
{
    setObjectName(QStringLiteral("pdf-preview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_unavailable->setObjectName(QStringLiteral("pdf-preview-unavailable"));
    m_unavailable->setAlignment(Qt::AlignCenter);
    m_unavailable->hide();
    layout->addWidget(m_unavailable);
    m_view->setPageMode(pageMode);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setPageSpacing(8);
    m_view->setDocumentMargins(QMargins(0, 0, 0, 0));
    m_view->setFrameShape(QFrame::NoFrame);
    // No backdrop of its own: the surface under the view shows between the pages.
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setStyleSheet(QStringLiteral("QPdfView { background: transparent; }"));
    // An empty placeholder until the first load replaces it; the constructor itself opens no file.
    m_view->setDocument(m_document);
}

void PDFPreview::setPath(const QString& path, const QString& displayName)
{
    // Stored ahead of the early return, so a new name for the same path is still kept.
    m_displayName = displayName;
    if (path == m_path)
        return;
    m_path = path;
    // Makes a load that is already running stale; its result is recognised by the older number.
    ++m_generation;
    m_loaded = false;
    m_unavailableSymbol.clear();
    m_unavailable->hide();
    m_view->show();
    // A hidden preview waits: m_loaded is now false, so the next showEvent starts the load.
    if (isVisible())
        scheduleLoad();
}

void PDFPreview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A failed load also counts as loaded, so showing the widget again does not retry the file.
    if (!m_loaded)
        scheduleLoad();
}

void PDFPreview::scheduleLoad()
{
    // A path set during a running load is not lost: the delivery below sees the changed generation
    // and calls this again.
    if (m_loadScheduled)
        return;
    if (m_path.isEmpty()) {
        // Nothing chosen yet: nothing to open, and no pages of an earlier file.
        m_document->close();
        // No worker is involved here, so the signal goes out before this call returns.
        m_loaded = true;
        emit loaded();
        return;
    }
    m_loadScheduled = true;
    // Parsing a long document takes tens of milliseconds, so it is opened on a worker and
    // handed to the GUI thread, which only swaps it in. A document nobody takes (the preview
    // went away) is deleted on the GUI thread.
    struct Handover {
        QPdfDocument* document = nullptr;
        ~Handover()
        {
            if (document)
                document->deleteLater();
        }
    };
    // Copied on the GUI thread, so the worker never reads members that setPath may change
    // meanwhile.
    const quint64 generation = m_generation;
    const QString path = m_path;
    QThread* guiThread = thread();
    deliverResult(QtConcurrent::run([path, guiThread] {
                      auto handover = std::make_shared<Handover>();
                      handover->document = new QPdfDocument;
                      PDFDocumentLoader::load(*handover->document, path);
                      // A QObject can only be moved away by the thread it lives in, so the worker
                      // does this itself. Without it, setParent below would join objects of
                      // different threads.
                      handover->document->moveToThread(guiThread);
                      return handover;
                  }),
                  this, [this, generation](const std::shared_ptr<Handover>& handover) {
                      m_loadScheduled = false;
                      // If file A starts loading at generation 0 and setPath(B) raises it to 1,
                      // A's result arrives with 0: its document is left to the handover to delete,
                      // and B is loaded.
                      if (generation != m_generation) {
                          scheduleLoad();
                          return;
                      }
                      // Taken out of the handover, whose destructor would otherwise delete the
                      // document now in use.
                      QPdfDocument* document = std::exchange(handover->document, nullptr);
                      document->setParent(this);
                      // The view switches over before the old document is deleted, so it never
                      // points at a dead one. Pointers obtained from document() earlier end here.
                      m_view->setDocument(document);
                      delete m_document;
                      m_document = document;
                      m_loaded = true;
                      // A file that opens properly but holds no pages gets the symbol too.
                      if (document->status() != QPdfDocument::Status::Ready || document->pageCount() < 1)
                          showUnavailable(unavailableSymbolFor(*document));
                      emit loaded();
                  });
}

QString PDFPreview::unavailableSymbolFor(const QPdfDocument& document)
{
    return document.error() == QPdfDocument::Error::IncorrectPassword ? QStringLiteral("lock.doc")
                                                                      : QStringLiteral("doc");
}

void PDFPreview::showUnavailable(const QString& symbol)
{
    // An empty view would read as a page still on its way.
    m_unavailableSymbol = symbol;
    m_unavailable->setPixmap(QPixmap::fromImage(SymbolImage::image(
        symbol, QSize(kUnavailableSymbolSide, kUnavailableSymbolSide), AppTheme::mutedInk(), devicePixelRatioF())));
    m_unavailable->setAccessibleName(m_displayName.isEmpty() ? QFileInfo(m_path).fileName() : m_displayName);
    m_view->hide();
    m_unavailable->show();
}
