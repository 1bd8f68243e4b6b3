#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class PrimaryToolActionButton;
class QBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class QWidget;

// The frame the batch screens share (photos straightened, videos slimmed): a page that scrolls,
// as wide as the screen, the tool's hero card (symbol, title, subtitle, illustration), the screen's own
// cards, the run area (a running line with a spinner and cancel while a run goes, the primary action
// otherwise), the summary card that reveals the first output, and an error line. Object names start with the
// screen's prefix
// ("<prefix>-scroll", "-hero", "-running", "-cancel", "-run", "-summary", "-summary-text",
// "-reveal", "-error").
class BatchToolPage : public QObject {
    Q_OBJECT
public:
    struct Setup {
        QString prefix;
        QString toolId; // the catalogue entry: the hero's symbol, tint and illustration
        QString titleKey;
        QString subtitleKey;
        QString runningText; // localised
        QString actionKey;   // the primary action's idle title, a key
        QString actionSymbol;
    };
    struct State {
        bool isRunning = false;
        QString actionTitle; // localised
        bool isActionDisabled = false;
        std::optional<QString> summaryText;
        std::optional<QString> firstOutputPath;
        std::optional<QString> errorMessage;

        // The page's part of a batch screen's state: its run flag, queue, summary, first output
        // and error.
        template <typename Screen>
        static State of(const Screen& screen, QString actionTitle)
        {
            return {.isRunning = screen.isRunning,
                    .actionTitle = std::move(actionTitle),
                    .isActionDisabled = screen.queue.isEmpty(),
                    .summaryText = screen.summaryText,
                    .firstOutputPath = screen.firstOutputPath,
                    .errorMessage = screen.errorMessage};
        }
    };

    // Lays the page out in `view`, which owns the frame.
    BatchToolPage(QWidget* view, const Setup& setup);

    // Where the screen's own cards go, in order, before finish().
    QWidget* page() const { return m_page; }
    QVBoxLayout* column() const { return m_column; }
    // Adds the run area, the summary and the error line below the screen's cards.
    void finish();

    void render(const State& state);

    // The lanes' label and spin box (1 to 4, "<prefix>-lanes"), added to `row` of the screen's
    // controls; `changed` hears the count the user sets. The label names the setting and the
    // box alone shows the count.
    void addLanesControl(QBoxLayout* row, QWidget* parent, std::function<void(int)> changed);
    void renderLanes(int count, bool enabled);

signals:
    void startRequested();
    void cancelRequested();

private:
    QWidget* buildRunArea();
    QWidget* buildSummaryCard();
    QWidget* buildErrorLine();

    Setup m_setup;
    QWidget* m_page = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_running = nullptr;
    PrimaryToolActionButton* m_action = nullptr;
    QWidget* m_summary = nullptr;
    QLabel* m_summaryText = nullptr;
    QPushButton* m_reveal = nullptr;
    QWidget* m_errorLine = nullptr;
    QLabel* m_errorText = nullptr;
    QLabel* m_lanesLabel = nullptr;
    QSpinBox* m_lanes = nullptr;
    std::optional<QString> m_firstOutputPath;
};
