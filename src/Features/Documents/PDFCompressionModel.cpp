/*
 * Takes one PDF through import, compression and display, keeping the figures the screen reads in
 * m_state. An import measures the private copy and drops the former result; compress() then works
 * on that copy with the level held at that moment. The compressing callback uses captured values
 * and leaves m_state to the progress and completion callbacks. PDFCompressionService hands back
 * either a new file or the input's own path, and the latter is replaced by a copy made through the
 * exporter before it is recorded.
 */
#include "Features/Documents/PDFCompressionModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/SteadyFileReader.h"
#include "Features/Documents/PDFService.h"
#include "Core/Models/StateField.h"
#include "Shared/ByteCountFormatter.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <utility>

// Carries the measured size from the preparing callback to the one that fills m_state; it stays
// empty if the copy does not exist when it is looked at.
struct PDFCompressionModel::ImportOutcome : WorkingCopyImport::Outcome {
    std::optional<qint64> size;
};

namespace {
} // namespace

PDFCompressionLevel PDFCompressionPresets::level(PDFCompressionPreset preset)
{
    switch (preset) {
    case PDFCompressionPreset::WeChat:
        return PDFCompressionLevel::Standard;
    case PDFCompressionPreset::Email:
        return PDFCompressionLevel::Strong;
    case PDFCompressionPreset::HD:
        return PDFCompressionLevel::Light;
    }
    return PDFCompressionLevel::Standard;
}

PDFCompressionModel::Environment PDFCompressionModel::Environment::live()
{
    Environment environment;
    // Only the ToolEnvironment part is assigned, so displayScale keeps the default from its
    // declaration.
    static_cast<ToolEnvironment&>(environment) = ToolEnvironment::live();
    return environment;
}

PDFCompressionModel::PDFCompressionModel(Environment environment, QObject* parent)
    : SinglePDFToolModel(environment, toolID, m_state, parent), m_displayScale(environment.displayScale)
{
}

void PDFCompressionModel::importPDF(const QString& path)
{
    startImport<ImportOutcome>(
        path, QStringLiteral("pdf-compress-original"),
        [](const QString& copy, ImportOutcome& outcome) {
            // The copy is measured, not the picked path, because the copy is what compress()
            // reads.
            const QFileInfo info(copy);
            if (info.exists())
                outcome.size = info.size();
            // A locked or empty file is refused at once; a damaged one says so when it runs.
            pageCountLettingDamageThrough(copy, outcome);
        },
        [this](const ImportOutcome& outcome) {
            m_state.inputSize = outcome.size;
            // The former result and error belong to the previous file and must not be shown beside
            // the new one.
            m_state.result.reset();
            m_state.error.reset();
        });
}

void PDFCompressionModel::setLevel(PDFCompressionLevel level)
{
    if (StateField::assign(m_state.compressionLevel, level))
        changed();
}

void PDFCompressionModel::selectPreset(PDFCompressionPreset preset)
{
    setLevel(PDFCompressionPresets::level(preset));
}

bool PDFCompressionModel::isPresetSelected(PDFCompressionPreset preset) const
{
    // No preset is stored, only the level: choosing Standard directly also marks WeChat as
    // selected.
    return PDFCompressionPresets::level(preset) == m_state.compressionLevel;
}

void PDFCompressionModel::compress()
{
    if (!canRun())
        return;
    // The counters start from zero, so pageCounterText() stays empty until this run reports a page
    // instead of showing the last run's count.
    m_state.currentProcessingPage = 0;
    m_state.totalProcessingPages = 0;
    ToolRun::Options options;
    options.onProgress = [this](qint64 page, qint64 count) {
        // A report that arrives when no run is under way is dropped, so it cannot move the
        // counters.
        if (m_state.isProcessing) {
            m_state.currentProcessingPage = page;
            m_state.totalProcessingPages = count;
            changed();
        }
    };
    // Every page is reported: the counter shows each one.
    options.progressInterval = 0;
    // Level and display scale are captured by value: changing the level during a run affects the
    // next run only.
    startRun(
        std::move(options),
        [level = m_state.compressionLevel, displayScale = m_displayScale](const ToolRun::Context& context,
                                                                          const QString& input) {
            const FileExportService output = context.exporter();
            const PDFCompressionService service = PDFCompressionService::forLevel(output, level, displayScale);
            PDFService::Control control;
            control.progress = [&context](qint64 page, qint64 count) { context.progress(page, count); };
            PDFCompressionResult result = service.compress(input, control);
            // Without a saving, outputPath is the working copy itself. It must be replaced before
            // addOutput(), or the private file would be recorded as the output.
            if (!result.isSmaller()) {
                // The working copy is private: the user gets a copy of it in the output folder.
                result.outputPath = PDFService(output).writeNewFile(
                    QStringLiteral("pdf-compress-original"), [&input, &context](const QString& temporary) {
                        SteadyFileReader::copyFile(input, temporary, {}, context.cancel());
                    });
            }
            context.addOutput(result.outputPath);
            return result;
        },
        [this](const QString&, const ToolRun::Outcome<PDFCompressionResult>& outcome) {
            // An outcome without a result leaves m_state.result untouched here.
            if (outcome.result)
                m_state.result = outcome.result;
        });
}

void PDFCompressionModel::showPreview(const QString& path)
{
    m_state.previewingURL = path;
    changed();
}

void PDFCompressionModel::closePreview()
{
    if (StateField::reset(m_state.previewingURL))
        changed();
}

QString PDFCompressionModel::actionTitle() const
{
    return AppLocalization::string(m_state.isProcessing ? QStringLiteral("正在压缩中...")
                                                        : QStringLiteral("pdf-compression.compress"));
}

QString PDFCompressionModel::originalSizeText() const
{
    if (!m_state.inputSize)
        return {};
    return AppLocalization::format(QStringLiteral("pdf-compression.original-size.format"),
                                   {ByteCountFormatter::fileString(*m_state.inputSize)});
}

QString PDFCompressionModel::pageCounterText() const
{
    if (m_state.totalProcessingPages <= 0)
        return {};
    // The conversion cuts the fraction off, so 199 of 200 pages gives 99 and 100 appears only once
    // the last page is counted.
    const qint64 percent = qint64(double(m_state.currentProcessingPage) / double(m_state.totalProcessingPages) * 100.0);
    return AppLocalization::format(
        QStringLiteral("%lld / %lld 页 (%lld%%)"),
        {qlonglong(m_state.currentProcessingPage), qlonglong(m_state.totalProcessingPages), qlonglong(percent)});
}

double PDFCompressionModel::progressFraction() const
{
    // The divisor is at least 1, so the fraction is 0 before the first report.
    return double(m_state.currentProcessingPage) / double(std::max<qint64>(m_state.totalProcessingPages, 1));
}

int PDFCompressionModel::savedPercent(const PDFCompressionResult& result)
{
    if (!result.isSmaller())
        return 0;
    const double divisor = double(std::max<qint64>(result.originalSize, 1));
    // Going from 1000 to 700 bytes gives 30. A saving of 4 bytes in 1000 rounds to 0 although the
    // file is smaller, and 999 in 1000 rounds to 100 and is held at 99.
    const double percent = std::round(double(result.originalSize - result.outputSize) / divisor * 100.0);
    return int(std::clamp(percent, 0.0, 99.0));
}

double PDFCompressionModel::sizeRatio(const PDFCompressionResult& result)
{
    return double(result.outputSize) / double(std::max<qint64>(result.originalSize, 1));
}
