#pragma once

#include "Core/Models/ProcessingResultKind.h"
#include "Platform/PhotoLibrary/PhotoLibrarySaver.h"
#include "Shared/Components/PDFPreviewSheetItem.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class AdaptiveGridLayout;
class PDFPreviewSheet;
class QAbstractScrollArea;
class QButtonGroup;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The card a tool shows after a successful run: heading, status, an optional
// result/original switch, a preview of the outputs (one large preview or a grid of tiles)
// and the follow-up actions (save to the photo library when every output is an image or a
// video, share, reveal, run again). It never changes the files it shows; the only work it
// starts itself is the save, which runs away from the GUI thread.
class ProcessingResultCard : public QWidget {
    Q_OBJECT
public:
    // What the actions call; tests replace them so that no real library, file manager or
    // menu is involved.
    struct Services {
        std::function<PhotoLibrarySaveResult(const QStringList&)> save; // runs on a worker thread
        std::function<void(const QString&)> reveal;
        std::function<void(QWidget*, const QStringList&)> share;
        static Services platform();
    };

    struct State {
        bool isSaved = false;
        std::optional<QString> message; // the outcome of the last save
        bool showsOriginal = false;
        std::optional<PDFPreviewSheetItem> previewingPDF;
        bool isSaving = false;
    };

    // `title` is a localisation key or a finished text; `inputPath` enables the
    // result/original switch for a single output; `onRetry` adds the run-again button.
    ProcessingResultCard(const QStringList& paths, const QString& title,
                         const std::optional<QString>& inputPath = std::nullopt, std::function<void()> onRetry = {},
                         QWidget* parent = nullptr);

    void setServices(Services services);

    // The player of a video or audio result, which the media family's library supplies when it
    // loads (a card that shows one loads it); without one the card shows the file's summary.
    using MediaPreview = QWidget* (*)(ProcessingResultKind kind, const QString& path, QWidget* parent);
    static void setMediaPreview(MediaPreview preview);

    QStringList paths() const { return m_paths; }
    const State& state() const { return m_state; }
    bool canSaveToPhotos() const;
    QString statusSubtitle() const;
    // The open PDF sheet, if any.
    PDFPreviewSheet* pdfSheet() const { return m_pdfSheet; }

    // Shows the original (true) or the result (false), as the switch does.
    void setShowsOriginal(bool showsOriginal);
    // Opens the sheet for a PDF, as the PDF previews do.
    void openPDF(const QString& path);
    // The first of the follow-up actions (save, else share): where the keyboard goes when the
    // card appears after a run.
    QWidget* firstAction() const;
    // How many tiles of the grid exist so far: they are built in batches as the grid scrolls
    // into view (0 for a single preview).
    int builtTileCount() const;

signals:
    void saveFinished(bool success);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool hasOneOutput() const { return m_paths.size() == 1; }
    void buildActions(QVBoxLayout* layout);
    QPushButton* makeActionButton(const QString& objectName);
    void setButtonLabel(QPushButton* button, const QString& symbol, const QString& text, bool prominent,
                        const QColor& tint);
    void rebuildPreview();
    QWidget* singlePreview(const QString& path);
    QWidget* imagePreview(const QString& path);
    QWidget* pdfPreview(const QString& path);
    QWidget* mediaPreview(ProcessingResultKind kind, const QString& path);
    QWidget* multiPreview();
    void buildTiles(int count);
    void watchScrolling();
    void buildVisibleTiles();
    QWidget* fileSummary(const QString& path);
    void saveImages();
    void render();

    QStringList m_paths;
    QString m_title;
    std::optional<QString> m_inputPath;
    std::function<void()> m_onRetry;
    Services m_services;
    State m_state;
    bool m_previewShowsOriginal = false;

    QLabel* m_titleLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
    QPushButton* m_effectSegment = nullptr;
    QPushButton* m_originalSegment = nullptr;
    QVBoxLayout* m_previewLayout = nullptr;
    QWidget* m_preview = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_shareButton = nullptr;
    QWidget* m_messageRow = nullptr;
    QLabel* m_messageIcon = nullptr;
    QLabel* m_messageText = nullptr;
    PDFPreviewSheet* m_pdfSheet = nullptr;
    QPointer<QWidget> m_grid;
    AdaptiveGridLayout* m_gridLayout = nullptr;
    int m_tilesBuilt = 0;
    QPointer<QAbstractScrollArea> m_watchedScroll;
};
