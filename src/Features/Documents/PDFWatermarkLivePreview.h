#pragma once

#include "Features/Documents/PDFStampOptions.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

class PDFPageRenderer;
class QLabel;
class QProgressBar;
class QPushButton;

// A page of the PDF on a paper sheet with the watermark and the signature laid over it the way
// the stamp will draw them (smaller, and with the documented simplifications: wrapped text, a
// fixed tile of 4 × 3 copies, a signature at most 100 wide). The signature can be dragged; the
// drag writes its placement back through `placementChanged`. Page pictures come from the PDF
// engine's renderer off the GUI thread and are cached per page; a late picture of an older file
// or page only fills the cache.
class PDFWatermarkLivePreview : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QString url;
        qint64 pageCount = 0; // 0: the document does not open
        QString watermark;
        PDFWatermarkPosition watermarkPosition = PDFWatermarkPosition::Center;
        PDFWatermarkColor watermarkColor = PDFWatermarkColor::Red;
        double watermarkSize = 0.09;
        double watermarkOpacity = 0.25;
        bool repeatsWatermarkOnEveryPage = true;
        std::optional<QImage> signature;
        bool signatureOnLastPageOnly = true;
        std::optional<SignatureRelativePlacement> signaturePlacement;
    };

    explicit PDFWatermarkLivePreview(QWidget* parent = nullptr);
    ~PDFWatermarkLivePreview() override;

    void setInputs(const Inputs& inputs);
    const Inputs& inputs() const { return m_inputs; }

    qint64 currentPage() const { return m_currentPage; }
    qint64 totalPages() const { return std::max<qint64>(1, m_inputs.pageCount); }
    void showPage(qint64 index);
    bool isLoading() const;
    bool isUnavailable() const;
    bool showsWatermark() const;
    bool showsSignature() const;
    // In the page area's coordinates.
    QRectF sheetRect() const;
    QRectF signatureBlockRect() const;
    QWidget* pageArea() const { return m_area; }

signals:
    void placementChanged(const SignatureRelativePlacement& placement);

private:
    friend class PDFWatermarkPreviewArea;
    void pageReady(qint64 index);
    void render();
    std::optional<QImage> currentPicture() const;
    void paintArea(class QPainter& painter);
    void paintWatermark(QPainter& painter, const QSizeF& sheet) const;
    void paintSignature(QPainter& painter, const QSizeF& sheet) const;
    QSizeF signatureSize(const QSizeF& sheet) const;

    Inputs m_inputs;
    qint64 m_currentPage = 0;
    double m_aspectRatio = 500.0 / 707.0;
    std::optional<QImage> m_shownPicture;
    PDFPageRenderer* m_renderer = nullptr;
    QWidget* m_navigation = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QLabel* m_pageLabel = nullptr;
    QPushButton* m_jump = nullptr;
    QWidget* m_area = nullptr;
    QProgressBar* m_loading = nullptr;
};
