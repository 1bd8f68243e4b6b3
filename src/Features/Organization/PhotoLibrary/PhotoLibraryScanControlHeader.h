#pragma once

#include "Features/Organization/PhotoLibrary/PhotoLibraryRenderedInput.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanHeaderState.h"

#include <QVariantList>
#include <QWidget>

#include <functional>
#include <optional>

class PrimaryToolActionButton;
class QLabel;
class QProgressBar;
class QPushButton;

// The card at the top of a review screen that drives a resumable library scan: progress
// while scanning, resume or rescan when paused, start when nothing was scanned, and a
// summary card once the scan finished (with an incremental scan when the library has grown).
// It only reports presses; starting, pausing and resetting the scan are the screen's work.
class PhotoLibraryScanControlHeader : public QWidget {
    Q_OBJECT
public:
    explicit PhotoLibraryScanControlHeader(QWidget* parent = nullptr);

    void setScanning(bool isScanning) { PhotoLibraryRenderedInput::set(*this, m_isScanning, isScanning); }
    void setScanProgress(const PhotoLibraryScanProgress& progress)
    {
        PhotoLibraryRenderedInput::set(*this, m_progress, progress);
    }
    void setCurrentTotalCount(qint64 count) { PhotoLibraryRenderedInput::set(*this, m_currentTotalCount, count); }
    // A key or text; the button looks it up.
    void setStartTitle(const QString& title) { PhotoLibraryRenderedInput::set(*this, m_startTitle, title); }
    void setStartIcon(const QString& systemImage) { PhotoLibraryRenderedInput::set(*this, m_startIcon, systemImage); }
    // The second line of the finished card, as shown: the screen fills in its counts in the
    // reader's language (a filled-in text is no key to look up).
    void setCompletedSummary(const QString& summary)
    {
        PhotoLibraryRenderedInput::set(*this, m_completedSummary, summary);
    }
    // The same from a format key filled with `arguments` in the reader's language.
    void setCompletedSummary(const QString& formatKey, const QVariantList& arguments);

    // Start, resume, or analyse the new photos.
    void setOnStartOrResume(std::function<void()> action) { m_onStartOrResume = std::move(action); }
    void setOnPause(std::function<void()> action) { m_onPause = std::move(action); }
    // Discard the stored progress and scan from the start.
    void setOnRescan(std::function<void()> action) { m_onRescan = std::move(action); }

    // The state the inputs give.
    PhotoLibraryScanHeaderState state() const;
    // Applies the inputs to the widgets (every setter does).
    void render();

private:
    void call(const std::function<void()>& action) const;

    bool m_isScanning = false;
    PhotoLibraryScanProgress m_progress;
    qint64 m_currentTotalCount = 0;
    QString m_startTitle;
    QString m_startIcon;
    QString m_completedSummary;
    std::function<void()> m_onStartOrResume;
    std::function<void()> m_onPause;
    std::function<void()> m_onRescan;

    QWidget* m_progressSection;
    QLabel* m_statusLabel;
    QLabel* m_countsLabel;
    QProgressBar* m_progressBar;
    PrimaryToolActionButton* m_pauseButton;
    QWidget* m_pausedRow;
    PrimaryToolActionButton* m_resumeButton;
    QPushButton* m_rescanIconButton;
    PrimaryToolActionButton* m_startButton;
    QWidget* m_summaryCard;
    QLabel* m_summaryIcon;
    QLabel* m_summaryTitle;
    QLabel* m_summaryDetail;
    QPushButton* m_incrementalButton;
    QPushButton* m_rescanButton;
};
