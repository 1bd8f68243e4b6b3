#pragma once

#include <QAbstractButton>
#include <QImage>

#include <functional>
#include <optional>

class QVariantAnimation;

// A tile for one PDF among several results: the first page (rendered away from the GUI
// thread; a spinner until then, a symbol if it cannot be drawn), an expand badge, the page count once known, and below
// it the one-based position with the file name. A press calls the open action.
class TappablePDFThumbnailPreview : public QAbstractButton {
    Q_OBJECT
public:
    TappablePDFThumbnailPreview(const QString& path, int index, std::function<void()> onOpen,
                                QWidget* parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString& path);
    int index() const { return m_index; }
    QImage thumbnail() const { return m_thumbnail; }
    // The symbol drawn when the first page cannot be: "lock.doc" for a file that asks for
    // its password, "doc" for one that cannot be read; empty otherwise.
    QString unavailableSymbol() const { return m_unavailableSymbol; }
    std::optional<int> pageCount() const { return m_pageCount; }
    // The page count has been read (or found missing).
    bool isSummaryLoaded() const { return m_summaryLoaded; }
    // The position label, e.g. "3." for index 2.
    QString positionText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The first page of a PDF rendered to fit 180 × 254 (times `devicePixelRatio`), on
    // white; null when the file cannot be opened or has no pages. Safe on any thread.
    static QImage renderFirstPage(const QString& path, qreal devicePixelRatio = 1.0);

signals:
    void thumbnailLoaded();
    void summaryLoaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void load();
    int thumbnailHeight() const;

    QString m_path;
    int m_index;
    std::function<void()> m_onOpen;
    QImage m_thumbnail;
    QString m_unavailableSymbol;
    std::optional<int> m_pageCount;
    bool m_summaryLoaded = false;
    quint64 m_generation = 0;
    bool m_loadStarted = false;
    QVariantAnimation* m_spinner;
};
