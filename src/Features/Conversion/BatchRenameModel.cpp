#include "Features/Conversion/BatchRenameModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FutureDelivery.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/NaturalOrder.h"
#include "Core/Services/ProcessingHistoryStore.h"
#include "Core/Services/ReviewRequestService.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

namespace {

struct BatchRenameRunOutcome {
    QStringList copies;
    std::optional<ProcessingError> error;
};

} // namespace

BatchRenameModel::Environment BatchRenameModel::Environment::live()
{
    Environment environment;
    environment.exporter = &FileExportService::live;
    environment.history = &HistoryContainer::sharedMainContext;
    return environment;
}

BatchRenameModel::BatchRenameModel(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment))
{
    // The suggested word of new names, in the reader's language.
    m_state.config.prefix = AppLocalization::string(m_state.config.prefix);
}

void BatchRenameModel::setPaths(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    m_state.paths = paths;
    m_state.results.clear();
    changed();
}

void BatchRenameModel::sortByName(bool ascending)
{
    NaturalOrder::sortPathsByFileName(m_state.paths, ascending);
    changed();
}

void BatchRenameModel::removePath(const QString& path)
{
    m_state.paths.removeAll(path);
    if (m_state.paths.isEmpty())
        m_state.results.clear();
    changed();
}

void BatchRenameModel::clearAll()
{
    m_state.paths.clear();
    m_state.results.clear();
    changed();
}

void BatchRenameModel::toggleFileList()
{
    m_state.isFileListExpanded = !m_state.isFileListExpanded;
    changed();
}

void BatchRenameModel::setMode(BatchRenameMode mode)
{
    updateConfig([mode](BatchRenameConfiguration& config) { config.mode = mode; });
}

void BatchRenameModel::updateConfig(const std::function<void(BatchRenameConfiguration&)>& change)
{
    BatchRenameConfiguration config = m_state.config;
    change(config);
    if (config == m_state.config)
        return;
    m_state.config = config;
    changed();
}

void BatchRenameModel::setStartAtText(const QString& text)
{
    m_state.startAtText = text;
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const qint64 value = integer.match(text).hasMatch() ? text.toLongLong(&ok) : 0;
    if (ok && value >= 1)
        m_state.config.startAt = value;
    changed();
}

QStringList BatchRenameModel::namePreview() const
{
    if (m_state.paths.isEmpty())
        return {};
    try {
        return BatchRenameService::previewNames(m_state.paths.mid(0, previewCount), m_state.config);
    } catch (const ProcessingError&) {
        return {};
    }
}

void BatchRenameModel::rename()
{
    if (m_state.paths.isEmpty() || m_state.isProcessing)
        return;
    m_state.isProcessing = true;
    changed();
    QPointer<BatchRenameModel> self(this);
    // Ends on the application, so the copies are recorded even when the screen is gone.
    deliverResult(QtConcurrent::run([paths = m_state.paths, config = m_state.config, exporter = m_environment.exporter] {
                      BatchRenameRunOutcome outcome;
                      try {
                          outcome.copies = BatchRenameService(exporter()).rename(paths, config);
                      } catch (const ProcessingError& e) {
                          outcome.error = e;
                      } catch (const std::exception&) {
                          outcome.error = ProcessingError::unableToWrite();
                      }
                      return outcome;
                  }),
                  qApp, [self, history = m_environment.history](const BatchRenameRunOutcome& outcome) {
                      if (!outcome.error && history) {
                          if (HistoryContext* context = history()) {
                              try {
                                  ProcessingHistoryStore(*context).record(outcome.copies, toolID);
                                  ReviewRequestService::shared().recordSuccessfulProcessing();
                              } catch (const std::exception&) {
                                  // The copies stay on screen; the review count waits for a saved history.
                              }
                          }
                      }
                      if (!self)
                          return;
                      self->m_state.isProcessing = false;
                      if (outcome.error)
                          self->m_state.error = outcome.error;
                      else
                          self->m_state.results = outcome.copies;
                      self->changed();
                  });
}

void BatchRenameModel::dismissError()
{
    if (!m_state.error)
        return;
    m_state.error.reset();
    changed();
}
