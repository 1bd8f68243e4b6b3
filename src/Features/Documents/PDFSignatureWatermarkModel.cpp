#include "Features/Documents/PDFSignatureWatermarkModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/CancellationToken.h"
#include "Core/Services/FutureDelivery.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/OutputRun.h"
#include "Core/Services/WorkingCopyFolder.h"
#include "Features/Documents/PDFService.h"
#include "Features/Documents/PDFStampService.h"
#include "Features/Documents/SignatureDrawing.h"
#include "Core/Services/SettingsStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <utility>

struct PDFSignatureWatermarkModel::ImportOutcome : WorkingCopyImport::Outcome {
    qint64 pageCount = 0;
};

struct PDFSignatureWatermarkModel::RunOutcome {
    QString output;
    std::optional<ProcessingError> error;
};

PDFSignatureWatermarkModel::Environment PDFSignatureWatermarkModel::Environment::live()
{
    Environment environment;
    environment.exporter = &FileExportService::live;
    environment.history = &HistoryContainer::sharedMainContext;
    return environment;
}

PDFSignatureWatermarkModel::PDFSignatureWatermarkModel(std::shared_ptr<PhotoPicker> picker, Environment environment,
                                                       QObject* parent)
    : QObject(parent), m_picker(std::move(picker)), m_environment(std::move(environment)),
      m_import(m_environment.workingRoot)
{
    reloadSavedSignature();
    // Decoded once per change of the stored data, not each time the screen is drawn.
    connect(&settings(), &SettingsStore::valueChanged, this, [this](const QString& key) {
        if (key == SavedSignature::settingsKey) {
            reloadSavedSignature();
            changed();
        }
    });
}

PDFSignatureWatermarkModel::~PDFSignatureWatermarkModel()
{
    // A run that outlives the screen holds the working folder; the copies go when it ends.
}

const QStringList& PDFSignatureWatermarkModel::watermarkPresets()
{
    static const QStringList presets = {QStringLiteral("仅供办理业务使用"), QStringLiteral("机密文件·严禁外传"),
                                        QStringLiteral("样本文件·严禁商用"), QStringLiteral("仅供资质审核")};
    return presets;
}

QStringList PDFSignatureWatermarkModel::watermarkPresetTexts()
{
    QStringList texts;
    for (const QString& preset : watermarkPresets())
        texts << AppLocalization::string(preset);
    return texts;
}

QString PDFSignatureWatermarkModel::workingFolderPath() const
{
    return m_import.folderPath();
}

SettingsStore& PDFSignatureWatermarkModel::settings() const
{
    return m_environment.settings ? *m_environment.settings : SettingsStore::shared();
}

void PDFSignatureWatermarkModel::reloadSavedSignature()
{
    m_savedSignature = SavedSignature::load(settings());
}

void PDFSignatureWatermarkModel::optionChanged()
{
    m_state.resultURL.reset();
    changed();
}

void PDFSignatureWatermarkModel::importPDF(const QString& path)
{
    const bool started =
        !path.isEmpty() &&
        m_import.start<ImportOutcome>(
            this, path, QStringLiteral("stamp-source"), QStringLiteral("pdf"),
            [](const QString& copy, ImportOutcome& outcome) {
                try {
                    outcome.pageCount = PDFService::checkedPageCount(copy);
                } catch (const ProcessingError& error) {
                    // A locked or empty file is refused at once; a damaged one is shown as a
                    // page that cannot be loaded, and a run says why.
                    if (error.errorCase() != ProcessingError::Case::InvalidPDF)
                        outcome.error = error;
                }
            },
            [this](const ImportOutcome& outcome) { finishImport(outcome); });
    if (!started) {
        m_state.error = ProcessingError::unreadableFile(path);
        changed();
        return;
    }
    m_state.isImporting = true;
    changed();
}

void PDFSignatureWatermarkModel::finishImport(const ImportOutcome& outcome)
{
    m_state.isImporting = false;
    if (outcome.error) {
        m_state.error = outcome.error;
        changed();
        return;
    }
    m_state.inputURL = outcome.copy;
    m_state.inputName = outcome.name;
    m_state.pageCount = outcome.pageCount;
    optionChanged();
}

void PDFSignatureWatermarkModel::setWatermark(const QString& text)
{
    if (m_state.watermark == text)
        return;
    m_state.watermark = text;
    optionChanged();
}

void PDFSignatureWatermarkModel::setWatermarkPosition(PDFWatermarkPosition position)
{
    if (m_state.watermarkPosition == position)
        return;
    m_state.watermarkPosition = position;
    optionChanged();
}

void PDFSignatureWatermarkModel::setWatermarkColor(PDFWatermarkColor color)
{
    if (m_state.watermarkColor == color)
        return;
    m_state.watermarkColor = color;
    optionChanged();
}

void PDFSignatureWatermarkModel::setWatermarkSize(double size)
{
    if (!std::isfinite(size) || m_state.watermarkSize == size)
        return;
    m_state.watermarkSize = size;
    optionChanged();
}

void PDFSignatureWatermarkModel::setWatermarkOpacity(double opacity)
{
    if (!std::isfinite(opacity) || m_state.watermarkOpacity == opacity)
        return;
    m_state.watermarkOpacity = opacity;
    optionChanged();
}

void PDFSignatureWatermarkModel::setRepeatsOnEveryPage(bool repeats)
{
    if (m_state.repeatsOnEveryPage == repeats)
        return;
    m_state.repeatsOnEveryPage = repeats;
    optionChanged();
}

void PDFSignatureWatermarkModel::setSignature(const QImage& image)
{
    if (image.isNull())
        return;
    ++m_photoGeneration;
    m_state.signature = image;
    optionChanged();
}

void PDFSignatureWatermarkModel::pickSignaturePhoto()
{
    if (!m_picker)
        return;
    QPointer<PDFSignatureWatermarkModel> self(this);
    m_picker->pick(1, [self](const PhotoPickerResult& result) {
        if (self && !result.items.isEmpty())
            self->loadSignaturePhoto(result.items.first());
    });
}

void PDFSignatureWatermarkModel::loadSignaturePhoto(const PhotoPickerItemPtr& item)
{
    if (!item || !m_import.ensureFolder())
        return;
    const quint64 generation = ++m_photoGeneration;
    deliverResult(QtConcurrent::run([item, folder = m_import.folder()]() -> std::optional<QImage> {
                      const QString copy = folder->newFilePath(QStringLiteral("stamp-picture"), QStringLiteral("img"));
                      std::optional<QImage> image;
                      if (item->copyTo(copy))
                          image = SharedImageProcessingContext::downsampledImage(copy, pickedSignatureMaxSide);
                      QFile::remove(copy);
                      if (image && image->isNull())
                          image.reset();
                      return image;
                  }),
                  this, [this, generation](const std::optional<QImage>& image) {
                      // A newer signature (drawn, picked or removed) replaced this one.
                      if (generation == m_photoGeneration && image) {
                          m_state.signature = image;
                          optionChanged();
                      }
                      emit signaturePhotoLoadFinished();
                  });
}

void PDFSignatureWatermarkModel::useSavedSignature()
{
    if (!offersSavedSignature())
        return;
    ++m_photoGeneration;
    m_state.signature = m_savedSignature;
    optionChanged();
}

void PDFSignatureWatermarkModel::removeSignature()
{
    ++m_photoGeneration;
    if (!m_state.signature && !m_state.signaturePlacement)
        return;
    m_state.signature.reset();
    m_state.signaturePlacement.reset();
    optionChanged();
}

void PDFSignatureWatermarkModel::chooseSignaturePosition(PDFSignaturePosition position)
{
    setSignaturePlacement(PDFSignaturePositions::placement(position));
}

void PDFSignatureWatermarkModel::setSignaturePlacement(const std::optional<SignatureRelativePlacement>& placement)
{
    if (placement && (!std::isfinite(placement->normalizedX) || !std::isfinite(placement->normalizedY)
                      || !std::isfinite(placement->relativeWidth)))
        return;
    if (m_state.signaturePlacement == placement)
        return;
    m_state.signaturePlacement = placement;
    optionChanged();
}

void PDFSignatureWatermarkModel::setSignatureOnLastPageOnly(bool lastPageOnly)
{
    if (m_state.signatureOnLastPageOnly == lastPageOnly)
        return;
    m_state.signatureOnLastPageOnly = lastPageOnly;
    optionChanged();
}

PDFStampOptions PDFSignatureWatermarkModel::stampOptions() const
{
    PDFStampOptions options;
    options.watermark = m_state.watermark;
    options.opacity = std::min(std::max(m_state.watermarkOpacity, 0.05), 0.8);
    options.relativeFontSize = std::min(std::max(m_state.watermarkSize, 0.03), 0.16);
    options.position = m_state.watermarkPosition;
    options.watermarkColor = m_state.watermarkColor;
    options.repeatsOnEveryPage = m_state.repeatsOnEveryPage;
    options.repeatsSignatureOnEveryPage = !m_state.signatureOnLastPageOnly;
    options.signaturePlacement = m_state.signaturePlacement;
    return options;
}

void PDFSignatureWatermarkModel::process()
{
    if (!m_state.inputURL || m_state.isProcessing || m_state.isImporting)
        return;
    const QString input = *m_state.inputURL;
    const PDFStampOptions options = stampOptions();
    const std::optional<QImage> signature = m_state.signature;
    m_state.isProcessing = true;
    m_state.pagesDone = 0;
    m_state.pagesTotal = m_state.pageCount;
    changed();

    QPointer<PDFSignatureWatermarkModel> self(this);
    PDFService::Control control;
    // Called on the worker; the count reaches the screen on the GUI thread while the run goes.
    control.progress = [self](qint64 done, qint64 total) {
        QMetaObject::invokeMethod(
            qApp,
            [self, done, total] {
                if (self && self->m_state.isProcessing) {
                    self->m_state.pagesDone = done;
                    self->m_state.pagesTotal = total;
                    self->changed();
                }
            },
            Qt::QueuedConnection);
    };
    // The job keeps the working folder and ends on the application, so it records its output
    // even when the screen is gone.
    deliverResult(QtConcurrent::run([input, options, signature, control, exporter = m_environment.exporter,
                                     folder = m_import.folder()] {
                      RunOutcome outcome;
                      try {
                          outcome.output = PDFStampService::stamp(input, signature, exporter(), options, control);
                      } catch (const ProcessingError& e) {
                          outcome.error = e;
                      } catch (const std::exception&) {
                          // The output folder could not be made or written.
                          outcome.error = ProcessingError::unableToWrite();
                      }
                      return outcome;
                  }),
                  qApp, [self, input, history = m_environment.history](RunOutcome outcome) {
                      // A file the history could not take stays in the output folder, unshown.
                      if (!outcome.output.isEmpty()) {
                          if (auto error = OutputRun::recordOutputs({outcome.output}, history, toolID)) {
                              outcome.error = std::move(error);
                              outcome.output.clear();
                          }
                      }
                      if (self)
                          self->finishRun(input, outcome);
                  });
}

void PDFSignatureWatermarkModel::finishRun(const QString& input, const RunOutcome& outcome)
{
    m_state.isProcessing = false;
    m_state.pagesDone = 0;
    if (outcome.error) {
        m_state.error = outcome.error;
        WorkingCopyImport::nameAfterPick(m_state.error, m_state.inputURL, m_state.inputName);
    }
    // The stamped copy of a document replaced meanwhile is in the history, not shown against the new one.
    else if (!outcome.output.isEmpty() && m_state.inputURL == input)
        m_state.resultURL = outcome.output;
    changed();
}

void PDFSignatureWatermarkModel::dismissError()
{
    if (!m_state.error)
        return;
    m_state.error.reset();
    changed();
}

QString PDFSignatureWatermarkModel::importTitle() const
{
    return m_state.inputURL ? QStringLiteral("pdf-compression.replace-pdf") : QStringLiteral("pdf-compression.select-pdf");
}

QString PDFSignatureWatermarkModel::exportTitle() const
{
    return m_state.isProcessing ? QStringLiteral("正在导出...") : QStringLiteral("pdf-stamp.export");
}

QString PDFSignatureWatermarkModel::drawButtonTitle() const
{
    return m_state.signature ? QStringLiteral("pdf-stamp.rewrite-signature") : QStringLiteral("pdf-stamp.add-signature");
}

QString PDFSignatureWatermarkModel::percentText(double value)
{
    const double percent = value * 100;
    if (!std::isfinite(percent))
        return QStringLiteral("0%");
    return QStringLiteral("%1%").arg(qint64(std::trunc(std::clamp(percent, -1e9, 1e9))));
}
