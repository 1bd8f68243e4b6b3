#pragma once

#include "Core/Services/FileExportService.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/WorkingCopyImport.h"
#include "Features/Documents/PDFCompressionService.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

class HistoryContext;

// Scene presets of the compression screen, each selecting one level.
enum class PDFCompressionPreset { WeChat, Email, HD };

namespace PDFCompressionPresets {
const QList<PDFCompressionPreset>& allCases();
QString rawValue(PDFCompressionPreset preset); // the chip's text, shown as it is
std::optional<PDFCompressionPreset> fromRawValue(QStringView raw);
PDFCompressionLevel level(PDFCompressionPreset preset);
} // namespace PDFCompressionPresets

// The PDF compression screen without its widgets: the picked PDF copied off the GUI thread
// into a private working folder, the level (directly or by preset), runs off the GUI thread
// with page progress that outlive the screen and record their file, and the screen's texts.
// The working copy stays while it is the selection, so a run can be repeated; a copy that is
// not made smaller reaches the output folder as "pdf-compress-original-….pdf". Lives on the
// GUI thread.
class PDFCompressionModel : public QObject {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("pdf-compress");

    struct State {
        std::optional<QString> inputURL; // the working copy of the picked PDF
        QString inputName; // the picked file's own name, shown for the copy
        std::optional<qint64> inputSize;
        std::optional<PDFCompressionResult> result;
        std::optional<ProcessingError> error;
        PDFCompressionLevel compressionLevel = PDFCompressionLevel::Standard;
        bool isImporting = false;
        bool isProcessing = false;
        qint64 currentProcessingPage = 0;
        qint64 totalProcessingPages = 0;
        std::optional<QString> previewingURL;
    };

    struct Environment {
        std::function<FileExportService()> exporter;
        // Looked up when a run ends, so a run that outlives the screen still records.
        std::function<HistoryContext*()> history;
        QString workingRoot;
        double displayScale = PDFCompressionService::kDefaultDisplayScale;
        static Environment live();
    };

    explicit PDFCompressionModel(Environment environment, QObject* parent = nullptr);
    ~PDFCompressionModel() override;

    const State& state() const { return m_state; }
    QString workingFolderPath() const;

    // Copies the picked file off the GUI thread; the copy becomes the selection.
    void importPDF(const QString& path);
    // The file dialog was closed without a file: a shown error goes.
    void importCancelled();
    void setLevel(PDFCompressionLevel level);
    void selectPreset(PDFCompressionPreset preset);
    bool isPresetSelected(PDFCompressionPreset preset) const;
    // Compresses the selection at the current level; ignored while a run is under way.
    void compress();
    void dismissError();
    void showPreview(const QString& path);
    void closePreview();

    QString importTitleKey() const;
    QString actionTitle() const;
    QString originalSizeText() const;
    // "2 / 3 页 (66%)"; empty until the first page is reported.
    QString pageCounterText() const;
    double progressFraction() const;

    // Savings panel figures of a result: the saved share in whole percent (halves away from
    // zero, at most 99) and the new size as a share of the old.
    static int savedPercent(const PDFCompressionResult& result);
    static double sizeRatio(const PDFCompressionResult& result);

signals:
    void stateChanged();

private:
    struct ImportOutcome;
    struct RunOutcome;
    void finishImport(const ImportOutcome& outcome);
    void finishRun(const QString& input, const RunOutcome& outcome);
    // Removes a working copy that is neither the selection nor being compressed.
    void releaseCopy(const QString& copy);
    void changed() { emit stateChanged(); }

    Environment m_environment;
    WorkingCopyImport m_import;
    State m_state;
    std::optional<QString> m_runningInput;
};
