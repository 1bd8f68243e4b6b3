#include "Features/Conversion/QRCode/BarcodeGeneratorModel.h"

#include "Core/Services/FutureDelivery.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Core/Services/ReviewRequestService.h"
#include "Features/Conversion/QRCode/QRCodePayload.h"

#include <QtConcurrent>

namespace {

struct BarcodeRunOutcome {
    std::optional<QString> path;
    QString outputFolder;
    std::optional<ProcessingError> error;
};

} // namespace

BarcodeGeneratorModel::Environment BarcodeGeneratorModel::Environment::live()
{
    return {
        [] { return FileExportService::live(); },
        &HistoryContainer::sharedMainContext,
        [] { ReviewRequestService::shared().recordSuccessfulProcessing(); },
    };
}

BarcodeGeneratorModel::BarcodeGeneratorModel(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment))
{
}

const QList<BarcodeGeneratorModel::Sample>& BarcodeGeneratorModel::samples()
{
    static const QList<Sample> list{
        {QStringLiteral("file-tools.📦 快递单号"), QStringLiteral("SF1083928172")},
        {QStringLiteral("file-tools.🏷️ 资产编号"), QStringLiteral("IT-2024-0815")},
        {QStringLiteral("file-tools.📄 会员工号"), QStringLiteral("EMP882910")},
    };
    return list;
}

bool BarcodeGeneratorModel::containsNonASCII(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return true;
    return false;
}

bool BarcodeGeneratorModel::isGenerateDisabled() const
{
    return m_state.isGenerating || QRCodePayload::trimmed(m_state.text).isEmpty() || containsNonASCII(m_state.text);
}

void BarcodeGeneratorModel::setText(const QString& text)
{
    if (m_state.text == text)
        return;
    m_state.text = text;
    changed();
}

void BarcodeGeneratorModel::setIncludeText(bool include)
{
    if (m_state.includeText == include)
        return;
    m_state.includeText = include;
    changed();
}

void BarcodeGeneratorModel::setPalette(BarcodePalette palette)
{
    if (m_state.palette == palette)
        return;
    m_state.palette = palette;
    changed();
}

void BarcodeGeneratorModel::chooseSample(const Sample& sample)
{
    setText(sample.code);
}

void BarcodeGeneratorModel::generate()
{
    if (isGenerateDisabled())
        return;
    m_state.isGenerating = true;
    changed();
    deliverResult(QtConcurrent::run([exporter = m_environment.exporter, text = m_state.text, include = m_state.includeText,
                                     palette = m_state.palette, ratio = m_devicePixelRatio]() -> BarcodeRunOutcome {
                      try {
                          const FileExportService output = exporter ? exporter() : FileExportService::live();
                          return {BarcodeService(output, ratio).generate(text, include, palette), output.directoryPath(), {}};
                      } catch (const ProcessingError& error) {
                          return {{}, {}, error};
                      } catch (const std::exception&) {
                          return {{}, {}, ProcessingError::unableToWrite()};
                      }
                  }),
                  this, [this](const BarcodeRunOutcome& outcome) {
                      m_state.isGenerating = false;
                      if (outcome.path) {
                          try {
                              if (HistoryContext* history = m_environment.history ? m_environment.history() : nullptr) {
                                  ProcessingHistoryStore(*history, outcome.outputFolder).record({*outcome.path}, toolID);
                                  if (m_environment.recordSuccessfulProcessing)
                                      m_environment.recordSuccessfulProcessing();
                              }
                          } catch (const std::exception&) {
                              // The barcode stands on its own; a history that refuses it is not the run's failure.
                          }
                          m_state.resultPath = outcome.path;
                      } else if (outcome.error) {
                          m_state.error = outcome.error;
                      }
                      changed();
                      emit generationFinished();
                  });
}

void BarcodeGeneratorModel::dismissError()
{
    if (!m_state.error)
        return;
    m_state.error.reset();
    changed();
}
