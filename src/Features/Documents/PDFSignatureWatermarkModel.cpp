/*
 * Keeps the choices made on the stamp screen and runs the jobs that use them. Setters store a
 * value and, when it changed, drop the shown result, because a finished file no longer matches the
 * new options. Import, photo decoding and stamping each hand work to a background job and write to
 * m_state from a completion callback. m_photoGeneration is shared by everything that sets or
 * clears the signature, so a slow photo cannot overwrite a later choice. A run works on copies of
 * the options and the signature taken when it starts.
 */
#include "Features/Documents/PDFSignatureWatermarkModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/WorkingCopyFolder.h"
#include "Features/Documents/PDFService.h"
#include "Features/Documents/PDFStampService.h"
#include "Features/Documents/SignatureDrawing.h"
#include "Core/Services/SettingsStore.h"
#include "Core/Models/StateField.h"

#include <QFile>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>

// Carries the page count from the import work to its completion callback, so the work itself
// leaves m_state alone.
struct PDFSignatureWatermarkModel::ImportOutcome : WorkingCopyImport::Outcome {
    qint64 pageCount = 0;
};

PDFSignatureWatermarkModel::Environment PDFSignatureWatermarkModel::Environment::live()
{
    Environment environment;
    // Only the base part is assigned from the live tool environment. The settings pointer stays
    // null, which makes settings() fall back to the shared store.
    static_cast<ToolEnvironment&>(environment) = ToolEnvironment::live();
    return environment;
}

PDFSignatureWatermarkModel::PDFSignatureWatermarkModel(std::shared_ptr<PhotoPicker> picker, Environment environment,
                                                       QObject* parent)
    : SinglePDFToolModel(environment, toolID, m_state, parent), m_picker(std::move(picker)),
      m_settings(environment.settings)
{
    reloadSavedSignature();
    // Decoded once per change of the stored data, not each time the screen is drawn.
    connect(&settings(), &SettingsStore::valueChanged, this, [this](const QString& key) {
        // This is the one place the cached signature is refreshed after construction;
        // keepDrawnSignature writes to the store and relies on this signal.
        if (key == SavedSignature::settingsKey) {
            reloadSavedSignature();
            // Plain changed() keeps the shown result: a new saved signature only affects what is
            // offered, not the options of the finished file.
            changed();
        }
    });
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

SettingsStore& PDFSignatureWatermarkModel::settings() const
{
    return m_settings ? *m_settings : SettingsStore::shared();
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
    startImport<ImportOutcome>(
        path, QStringLiteral("stamp-source"),
        [](const QString& copy, ImportOutcome& outcome) {
            // A damaged file is shown as a page that cannot be loaded.
            outcome.pageCount = pageCountLettingDamageThrough(copy, outcome);
        },
        [this](const ImportOutcome& outcome) {
            // The count and the cleared result are set together, so the new document is not shown
            // beside the output of the previous one.
            m_state.pageCount = outcome.pageCount;
            m_state.resultURL.reset();
        });
}

void PDFSignatureWatermarkModel::setWatermark(const QString& text)
{
    if (StateField::assign(m_state.watermark, text))
        optionChanged();
}

void PDFSignatureWatermarkModel::setWatermarkPosition(PDFWatermarkPosition position)
{
    if (StateField::assign(m_state.watermarkPosition, position))
        optionChanged();
}

void PDFSignatureWatermarkModel::setWatermarkColor(PDFWatermarkColor color)
{
    if (StateField::assign(m_state.watermarkColor, color))
        optionChanged();
}

void PDFSignatureWatermarkModel::setWatermarkSize(double size)
{
    // NaN is unequal to itself, so without the finite check it would count as a change on every
    // call. The range is not enforced here: a size of 0.2 stays in the state and stampOptions
    // turns it into 0.16.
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
    if (StateField::assign(m_state.repeatsOnEveryPage, repeats))
        optionChanged();
}

void PDFSignatureWatermarkModel::setSignature(const QImage& image)
{
    // A null image inside the optional would still count as a signature: the card would open with
    // an empty thumbnail and the saved signature would not be offered.
    if (image.isNull())
        return;
    // Outdates a photo that is still being decoded, so it cannot replace this picture when it
    // finishes.
    ++m_photoGeneration;
    m_state.signature = image;
    optionChanged();
}

void PDFSignatureWatermarkModel::keepDrawnSignature(const QImage& image)
{
    if (image.isNull())
        return;
    SavedSignature::store(settings(), image);
    setSignature(image);
}

void PDFSignatureWatermarkModel::pickSignaturePhoto()
{
    if (!m_picker)
        return;
    // The picker may answer after the screen has closed, so the callback checks that the model
    // still exists. An empty answer leaves the current signature alone.
    QPointer<PDFSignatureWatermarkModel> self(this);
    m_picker->pick(1, [self](const PhotoPickerResult& result) {
        if (self && !result.items.isEmpty())
            self->loadSignaturePhoto(result.items.first());
    });
}

void PDFSignatureWatermarkModel::loadSignaturePhoto(const PhotoPickerItemPtr& item)
{
    // Without an item or a working folder nothing starts, and signaturePhotoLoadFinished is not
    // emitted either.
    const std::shared_ptr<WorkingCopyFolder> folder = item ? workingFolder() : nullptr;
    if (!folder)
        return;
    // The number identifies this load. If a first pick gets 1 and a second gets 2, the first one
    // finishing last finds 1 against 2 and is dropped.
    const quint64 generation = ++m_photoGeneration;
    ToolRun::start(
        this, environment(), {},
        [item, folder](const ToolRun::Context&) -> std::optional<QImage> {
            // The job captures the shared folder pointer, so the folder object lives until the job
            // is done even if the model goes away.
            const QString copy = folder->newFilePath(QStringLiteral("stamp-picture"), QStringLiteral("img"));
            std::optional<QImage> image;
            if (item->copyTo(copy))
                image = SharedImageProcessingContext::downsampledImage(copy, pickedSignatureMaxSide);
            // The copy is needed only for decoding, so it is removed whether that worked or not.
            QFile::remove(copy);
            // A null image is folded into "no image", leaving the callback one kind of failure to
            // test.
            if (image && image->isNull())
                image.reset();
            return image;
        },
        [this, generation](const ToolRun::Outcome<std::optional<QImage>>& outcome) {
            // A newer signature (drawn, picked or removed) replaced this one.
            if (generation == m_photoGeneration && outcome.result && *outcome.result) {
                // Reached only when the job delivered a result, that result holds an image and no
                // later signature action took place.
                m_state.signature = *outcome.result;
                optionChanged();
            }
            // Emitted for failed and outdated loads as well, so a listener hears the end of every
            // started job whose callback runs.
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
    // Counted up before the early return: a photo may still be loading while no signature is set,
    // and it must not appear after the user chose to remove it.
    ++m_photoGeneration;
    if (!m_state.signature && !m_state.signaturePlacement)
        return;
    m_state.signature.reset();
    // Unlike setSignature, removal also forgets the position, so the next signature starts at the
    // default corner.
    m_state.signaturePlacement.reset();
    optionChanged();
}

void PDFSignatureWatermarkModel::chooseSignaturePosition(PDFSignaturePosition position)
{
    setSignaturePlacement(PDFSignaturePositions::placement(position));
}

void PDFSignatureWatermarkModel::setSignaturePlacement(const std::optional<SignatureRelativePlacement>& placement)
{
    // No placement at all passes this check, since that is how the position is reset. One NaN or
    // infinite coordinate rejects the whole placement and keeps the old one.
    if (placement
        && (!std::isfinite(placement->normalizedX) || !std::isfinite(placement->normalizedY)
            || !std::isfinite(placement->relativeWidth)))
        return;
    if (StateField::assign(m_state.signaturePlacement, placement))
        optionChanged();
}

void PDFSignatureWatermarkModel::setSignatureOnLastPageOnly(bool lastPageOnly)
{
    if (StateField::assign(m_state.signatureOnLastPageOnly, lastPageOnly))
        optionChanged();
}

PDFStampOptions PDFSignatureWatermarkModel::stampOptions() const
{
    PDFStampOptions options;
    options.watermark = m_state.watermark;
    // The inner max lifts low values and the outer min cuts high ones: 0.9 becomes 0.8 and 0.01
    // becomes 0.05. The setters refuse NaN, so it does not reach these comparisons.
    options.opacity = std::min(std::max(m_state.watermarkOpacity, 0.05), 0.8);
    options.relativeFontSize = std::min(std::max(m_state.watermarkSize, 0.03), 0.16);
    options.position = m_state.watermarkPosition;
    options.watermarkColor = m_state.watermarkColor;
    options.repeatsOnEveryPage = m_state.repeatsOnEveryPage;
    // The screen asks for "last page only" while the stamp options ask for "every page", hence the
    // negation.
    options.repeatsSignatureOnEveryPage = !m_state.signatureOnLastPageOnly;
    options.signaturePlacement = m_state.signaturePlacement;
    return options;
}

void PDFSignatureWatermarkModel::process()
{
    if (!canRun() || m_state.isImporting)
        return;
    m_state.pagesDone = 0;
    // The imported count serves as the total until the first progress report brings its own.
    m_state.pagesTotal = m_state.pageCount;
    ToolRun::Options options;
    options.onProgress = [this](qint64 done, qint64 total) {
        // A report that arrives after processing has ended must not bring the old counts back.
        if (m_state.isProcessing) {
            m_state.pagesDone = done;
            m_state.pagesTotal = total;
            changed();
        }
    };
    // Options and signature are captured by value, so moving a slider during the run does not
    // alter the file being written.
    startRun(
        std::move(options),
        [options = stampOptions(), signature = m_state.signature](const ToolRun::Context& context,
                                                                  const QString& input) {
            PDFService::Control control;
            // Capturing the context by reference works because the control is used only by the
            // stamp call below, which returns before the context goes out of scope.
            control.progress = [&context](qint64 done, qint64 total) { context.progress(done, total); };
            const QString output = PDFStampService::stamp(input, signature, context.exporter(), options, control);
            context.addOutput(output);
            return output;
        },
        [this](const QString& input, const ToolRun::Outcome<QString>& outcome) {
            m_state.pagesDone = 0;
            // The stamped copy of a document replaced meanwhile is in the history, not shown
            // against the new one.
            if (!outcome.error && outcome.result && m_state.inputURL == input)
                m_state.resultURL = outcome.result;
        });
}

QString PDFSignatureWatermarkModel::exportTitle() const
{
    return m_state.isProcessing ? QStringLiteral("正在导出...") : QStringLiteral("pdf-stamp.export");
}

QString PDFSignatureWatermarkModel::drawButtonTitle() const
{
    return m_state.signature ? QStringLiteral("pdf-stamp.rewrite-signature")
                             : QStringLiteral("pdf-stamp.add-signature");
}

QString PDFSignatureWatermarkModel::percentText(double value)
{
    // Finiteness is tested after multiplying, since a huge value can overflow only then. The clamp
    // keeps the number inside what qint64 can hold, and 0.095 gives 9.5, shown as "9%".
    const double percent = value * 100;
    if (!std::isfinite(percent))
        return QStringLiteral("0%");
    return QStringLiteral("%1%").arg(qint64(std::trunc(std::clamp(percent, -1e9, 1e9))));
}
