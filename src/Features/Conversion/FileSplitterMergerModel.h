#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Core/Services/CancellationToken.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolEnvironment.h"

#include <QList>
#include <QObject>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The split-and-join screen without its widgets: the two tabs, the part size, the picked
// files, one run at a time off the GUI thread (shared by both tabs) that records its outputs
// and outlives the screen, and the texts shown. Lives on the GUI thread.
class FileSplitterMergerModel : public ToolStateModel {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("file-splitter-merger");

    enum class ActionTab { Split, Merge };
    static QString rawValue(ActionTab tab); // "split", "merge"
    static QString titleKey(ActionTab tab);
    static const QList<ActionTab>& allTabs();

    enum class PresetSize : qint64 {
        MB10 = 10485760,
        MB25 = 26214400,
        MB50 = 52428800,
        MB100 = 104857600,
        Custom = 0,
    };
    static std::optional<PresetSize> presetFromRawValue(qint64 raw);
    static const QList<PresetSize>& allPresets();
    // The label shown in the size picker (looked up where it is a key).
    static QString presetTitle(PresetSize preset);

    struct State {
        ActionTab tab = ActionTab::Split;
        std::optional<QString> splitSource;
        PresetSize selectedPreset = PresetSize::MB25;
        QString customMBText = QStringLiteral("20");
        QStringList splitResults;
        QStringList mergeSources; // in picking order
        std::optional<QString> mergedResult;
        bool isProcessing = false;
        double progressValue = 0;
        qint64 currentPartIndex = 0;
        qint64 totalPartsCount = 0;
        std::optional<ProcessingError> error;
    };

    using Environment = ToolEnvironment;

    explicit FileSplitterMergerModel(Environment environment, QObject* parent = nullptr);
    ~FileSplitterMergerModel() override;

    const State& state() const { return m_state; }

    void setTab(ActionTab tab);
    void setPreset(PresetSize preset) { assign(m_state.selectedPreset, preset); }
    void setCustomMBText(const QString& text) { assign(m_state.customMBText, text); }
    void pickSplitSource(const QStringList& paths);
    void pickMergeSources(const QStringList& paths);
    void pickFailed();
    void dismissError() { clear(m_state.error); }
    void executeSplit();
    void executeMerge();
    // Stops the running job; it removes what it wrote.
    void cancel();

    // The part size of a split: the preset, or the custom number of MiB (at least 1; empty or
    // unparsable text is 20 MiB; a number too large for a byte count is the largest count).
    qint64 effectivePartSizeBytes() const;
    static qint64 partSizeFromCustomText(const QString& text);
    qint64 estimatedPartCount() const;
    QString estimateText() const;
    // The picked parts in plain character order of their names (display only).
    QStringList displayedMergeSources() const;
    QString progressTitle() const;
    QString percentText() const;

private:
    void rememberPickedSizes(const QStringList& paths);
    void start(bool split);

    Environment m_environment;
    State m_state;
    CancellationToken m_cancel;
    // The size each picked file had when it was picked: a file that differs by the run fails it.
    QHash<QString, qint64> m_pickedSizes;
};
