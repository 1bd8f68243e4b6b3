#pragma once

#include <QPdfView>
#include <QWidget>

class QLabel;
class QPdfDocument;

// The whole of a PDF in a scrolling view: pages one under another, fitted to the width,
// with breaks between them. The file is opened on a worker once the widget is first shown,
// so showing it never waits for a large document; a file that cannot be opened leaves the
// view empty apart from a symbol: a lock when the file needs its password, a page otherwise.
class PDFPreview : public QWidget {
    Q_OBJECT
public:
    explicit PDFPreview(const QString& path, QPdfView::PageMode pageMode = QPdfView::PageMode::MultiPage,
                        QWidget* parent = nullptr);

    QString path() const { return m_path; }
    // `displayName` is what the unavailable symbol is called for a screen reader: the user's
    // own file name when `path` is a private working copy; the path's file name when empty.
    void setPath(const QString& path, const QString& displayName = {});
    QPdfView* view() const { return m_view; }
    QPdfDocument* document() const { return m_document; }
    // The document has been opened (or failed to open).
    bool isLoaded() const { return m_loaded; }
    // The symbol shown in place of pages that cannot be drawn; empty while pages show.
    QString unavailableSymbol() const { return m_unavailableSymbol; }

    // The symbol for a PDF that shows no pages: "lock.doc" when it asks for a password,
    // "doc" when it cannot be read at all.
    static QString unavailableSymbolFor(const QPdfDocument& document);

signals:
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleLoad();
    void showUnavailable(const QString& symbol);

    QString m_path;
    QString m_displayName;
    QPdfView* m_view;
    QPdfDocument* m_document;
    QLabel* m_unavailable;
    QString m_unavailableSymbol;
    quint64 m_generation = 0;
    bool m_loaded = false;
    bool m_loadScheduled = false;
};
