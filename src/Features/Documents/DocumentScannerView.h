#pragma once

#include "Core/Services/CancellationToken.h"
#include "Core/Services/ProcessingError.h"
#include "Features/Documents/Scanner/ScannedDocumentPage.h"

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;

// The import sheet of the scan tools: the user picks image and PDF files in a file chooser or
// drops them on the sheet, and each load hands its pages (every picture upright, every PDF page
// rendered on white) to the callbacks, whole-picture outline and no filter; no detection runs
// here. Reading runs off the GUI thread; a long load shows how many pages it has read and can be
// cancelled. The sheet never closes itself: the presenter closes it from its callbacks.
class DocumentScannerView : public QDialog {
    Q_OBJECT
public:
    // What a chooser gave: files, a failure, or nothing when the user dismissed it.
    struct ChooserOutcome {
        QStringList paths;
        std::optional<ProcessingError> error;
        bool dismissed = false;
    };
    using FileChooser = std::function<ChooserOutcome(QWidget* parent)>;

    struct Callbacks {
        // The pages of a load that read at least one, in load order, and how many pages it left
        // out because the decoded pages reached their memory budget.
        std::function<void(const QList<ScannedDocumentPage>&, qint64 pagesLeftOut)> onCompletePages;
        // The same load's upright pictures, after onCompletePages.
        std::function<void(const QList<QImage>&, qint64 pagesLeftOut)> onComplete;
        // The cancel button or Escape, a cancelled load, and a load that read nothing.
        std::function<void()> onCancel;
        // The chooser failed; no load starts.
        std::function<void(const ProcessingError&)> onError;
    };

    explicit DocumentScannerView(Callbacks callbacks, QWidget* parent = nullptr);
    ~DocumentScannerView() override;

    // Replaces the file dialog (tests, or a caller with its own picker).
    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    // The memory budget of the decoded pages of one load.
    void setByteLimit(qint64 bytes) { m_byteLimit = bytes; }

    bool isLoading() const { return !m_loads.isEmpty(); }
    bool isTargeted() const { return m_targeted; }
    qint64 pagesRead() const;

    // Starts one load of `paths`, in this order (what a drop or the chooser does).
    void loadFromPaths(const QStringList& paths);
    // The chooser's name filter: the pictures the program reads and PDFs, in both cases.
    static QString nameFilter();

    // Escape, the cancel button and a close: running loads stop and deliver nothing; onCancel,
    // and the sheet closes.
    void reject() override;

signals:
    void loadFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Load {
        CancellationToken token;
        qint64 pagesRead = 0;
    };
    void choose();
    void finishLoad(quint64 id);
    void setTargeted(bool targeted);
    void render();

    Callbacks m_callbacks;
    FileChooser m_chooser;
    qint64 m_byteLimit;
    QHash<quint64, Load> m_loads;
    quint64 m_nextLoad = 0;
    bool m_targeted = false;
    QStackedWidget* m_actions = nullptr;
    QLabel* m_loadingText = nullptr;
};
