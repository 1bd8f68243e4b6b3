/*
 * Drives the encoding converter screen: a worker reads a picked file into samples, a guessed
 * source, a preview and possible warnings, and another run converts it with the encodings set at
 * its start. Workers take copies of what they need, while m_state changes in the model's own
 * methods and completion callbacks, which then call changed(). Each pick raises m_readGeneration,
 * so a late result of an earlier pick is dropped. A foreign encoding sets awaitsSourceChoice,
 * which blocks convert() until chooseSample() or setSourceEncoding() clears it.
 */
#include "Features/Conversion/TextEncoding/TextEncodingConverterModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ToolRun.h"

#include <QFileInfo>

#include <memory>

namespace {

// What reading a picked file ends with.
struct EncodingFileReading {
    QList<EncodingSample> samples;
    std::optional<SupportedEncoding> source; // none: keep the current one
    QString preview;
    bool isNotText = false;
    std::optional<TextDecodingFault> fault; // of UTF-8 with a few invalid bytes
    QByteArray foreignCharset;              // the detector's encoding, which the converter does not read
};

// Goes from cheap to costly: the head alone can rule the file out, then the samples may settle the
// source, and whole-file detection comes last. current is a copy of the model's source, used where
// no source is found.
EncodingFileReading readPickedTextFile(const QString& path, SupportedEncoding current, const CancellationToken& token)
{
    EncodingFileReading reading;
    const QByteArray head = TextEncodingService::readHead(path);
    // A head as long as the window is taken as cut, even if the file happens to end right there.
    const bool headIsCut = head.size() >= TextEncodingService::kDetectorWindow;
    const TextHeadVerdict verdict = TextEncodingService::inspectHead(head, headIsCut);
    if (!verdict.isText) {
        reading.isNotText = true;
        // Samples, source and preview stay empty, so the callback keeps the source it had and
        // shows the not-text notice.
        return reading;
    }
    reading.fault = verdict.fault;
    reading.samples = TextEncodingService().generateSamples(path);
    reading.source = TextEncodingService::preselect(reading.samples, head);
    // Reached when the samples did not decide. The token lets a newer pick stop this longer read.
    if (!reading.source) {
        try {
            reading.source = TextEncodingService::detectFileEncoding(path, token);
        } catch (const ProcessingError&) {
            // Unreadable: the source stays as it is, without a message.
        }
    }
    // Read as one of ours, text in another encoding would come out garbled.
    if (!verdict.foreignCharset.isEmpty()
        && TextEncodingService::readsOtherwiseIn(head, headIsCut, verdict.foreignCharset,
                                                 reading.source.value_or(current)))
        reading.foreignCharset = verdict.foreignCharset;
    // With no source found, the preview is read in the encoding that was set when the file was
    // picked. If reading fails the preview stays empty, and the rest of the reading still counts.
    try {
        reading.preview = TextEncodingService::readPreview(path, reading.source.value_or(current),
                                                           TextEncodingConverterModel::kPreviewCharacters);
    } catch (const ProcessingError&) {
    }
    return reading;
}

} // namespace

TextEncodingConverterModel::Environment TextEncodingConverterModel::Environment::live()
{
    Environment environment;
    // Assigns the base part alone; recordSuccessfulProcessing stays an empty function until a
    // caller sets it.
    static_cast<ToolEnvironment&>(environment) = ToolEnvironment::live();
    return environment;
}

TextEncodingConverterModel::TextEncodingConverterModel(QObject* parent, Environment environment)
    : ToolStateModel(parent), m_environment(std::move(environment))
{
}

TextEncodingConverterModel::~TextEncodingConverterModel()
{
    // Running work is asked to stop but not waited for. It may outlive the model, which is why the
    // work lambdas capture copies and never this.
    m_readToken.cancel();
    m_convertToken.cancel();
}

const QList<SupportedEncoding>& TextEncodingConverterModel::targetChoices()
{
    static const QList<SupportedEncoding> choices{SupportedEncoding::Utf8, SupportedEncoding::Gb18030,
                                                  SupportedEncoding::Big5};
    return choices;
}

void TextEncodingConverterModel::selectFile(const QString& path)
{
    // The old read is told to stop, and the new one gets a token of its own so that this does not
    // reach it.
    m_readToken.cancel();
    m_readToken = CancellationToken();
    // Catches what cancelling cannot: a read that has finished but whose callback is still due. If
    // picks A and B get 1 and 2, A's callback compares 1 with 2 and returns.
    const quint64 generation = ++m_readGeneration;
    m_state.filePath = path;
    // Clears what was learned from the previous file. The encodings stay, and the source serves as
    // the fallback for this read.
    m_state.resultPath.reset();
    m_state.samples.clear();
    m_state.previewText.clear();
    m_state.isNotText = false;
    m_state.foreignEncoding.reset();
    m_state.awaitsSourceChoice = false;
    m_state.notice.reset();
    m_state.isReadingFile = true;
    changed();

    ToolRun::Options options;
    options.cancel = m_readToken;
    options.cancelAfterWorkDiscards = false;
    ToolRun::start(
        this, {}, std::move(options),
        [path, current = m_state.sourceEncoding](const ToolRun::Context& context) {
            try {
                return readPickedTextFile(path, current, context.cancel());
            } catch (const OperationCancelled&) {
                // This empty reading would look like a file in which nothing was found, but the
                // newer pick that cancelled it has also raised the generation, so the callback
                // drops it.
                return EncodingFileReading{};
            }
        },
        [this, generation](const ToolRun::Outcome<EncodingFileReading>& outcome) {
            if (!outcome.result || generation != m_readGeneration)
                return; // a newer pick replaced this file
            const EncodingFileReading& reading = *outcome.result;
            m_state.isReadingFile = false;
            m_state.samples = reading.samples;
            if (reading.source)
                m_state.sourceEncoding = *reading.source;
            m_state.previewText = reading.preview;
            m_state.isNotText = reading.isNotText;
            // filePath still names the file that was read: only selectFile() sets it, and that
            // would have changed the generation.
            const QString fileName = QFileInfo(*m_state.filePath).fileName();
            if (!reading.foreignCharset.isEmpty()) {
                m_state.foreignEncoding = QString::fromLatin1(reading.foreignCharset);
                // Holds convert() back although sourceEncoding already has a value, since that
                // value is a guess the detector contradicts.
                m_state.awaitsSourceChoice = true;
            }
            // One notice at most, in this order: a file with both a foreign charset and a UTF-8
            // fault shows the foreign one.
            if (reading.isNotText)
                m_state.notice = notTextNotice(fileName);
            else if (m_state.foreignEncoding)
                m_state.notice = foreignEncodingNotice(fileName, *m_state.foreignEncoding);
            else if (reading.fault)
                m_state.notice = invalidBytesNotice(fileName, SupportedEncoding::Utf8, *reading.fault);
            changed();
            emit fileRead();
        });
}

void TextEncodingConverterModel::pickerFailed()
{
    // There is no path to name, hence the empty string. A file picked earlier stays in place.
    m_state.error = ProcessingError::unreadableFile(QString());
    changed();
}

void TextEncodingConverterModel::chooseSample(SupportedEncoding encoding)
{
    // Reloads the preview even for the encoding already set, where setSourceEncoding() would
    // return early.
    m_state.awaitsSourceChoice = false;
    m_state.sourceEncoding = encoding;
    loadPreview();
}

void TextEncodingConverterModel::setSourceEncoding(SupportedEncoding encoding)
{
    // Reads and clears the flag in one step. If GB18030 is set while a foreign file waits, picking
    // GB18030 again leaves the preview as it is but must still signal, because convert() is now
    // allowed.
    const bool wasAwaiting = std::exchange(m_state.awaitsSourceChoice, false);
    if (m_state.sourceEncoding == encoding) {
        if (wasAwaiting)
            changed();
        return;
    }
    m_state.sourceEncoding = encoding;
    loadPreview();
}

void TextEncodingConverterModel::loadPreview()
{
    if (!m_state.filePath)
        return;
    // At most 16 KiB of a regular file: quick enough for the GUI thread.
    try {
        m_state.previewText =
            TextEncodingService::readPreview(*m_state.filePath, m_state.sourceEncoding, kPreviewCharacters);
    } catch (const ProcessingError&) {
        // Otherwise text decoded in the previous encoding would stand under the newly chosen one.
        m_state.previewText.clear();
    }
    changed();
}

void TextEncodingConverterModel::convert()
{
    if (!m_state.filePath || m_state.isProcessing || m_state.isNotText || m_state.awaitsSourceChoice)
        return;
    // Set before the run starts, so that a second call returns early until the callback resets it.
    m_state.isProcessing = true;
    changed();
    m_convertToken = CancellationToken();
    ToolRun::Options options;
    options.toolID = toolID;
    options.cancel = m_convertToken;
    // The converted file stands on its own; a history that refuses it is not the run's failure.
    options.recordFailure = ToolRun::RecordFailure::Ignored;
    options.cancelAfterWorkDiscards = false;
    // Where the file stops being valid, which the error itself does not carry.
    auto fault = std::make_shared<std::optional<TextDecodingFault>>();
    // Both lambdas share fault: the work writes it before it ends and the callback reads it
    // afterwards. Path and encodings are copied, so choices made on screen meanwhile do not reach
    // this run.
    ToolRun::start(
        this, m_environment, std::move(options),
        [fault, path = *m_state.filePath, from = m_state.sourceEncoding,
         to = m_state.targetEncoding](const ToolRun::Context& context) {
            try {
                const QString output =
                    TextEncodingService(context.exporter()).convert(path, from, to, context.cancel());
                context.addOutput(output);
                return output;
            } catch (const TextDecodingFailed& e) {
                *fault = e.fault();
                // Passed on as a plain ProcessingError, without the position, which fault already
                // holds.
                throw ProcessingError(e);
            }
        },
        [this, fault, from = m_state.sourceEncoding](ToolRun::Outcome<QString> outcome) {
            // Reset whatever the outcome, or convert() would ignore every later call. The notice
            // below names from, the encoding this run read with, because the user may have picked
            // another since.
            m_state.isProcessing = false;
            // Where the file stops being valid stays on the file card after the alert.
            if (*fault && m_state.filePath)
                m_state.notice = invalidBytesNotice(QFileInfo(*m_state.filePath).fileName(), from, **fault);
            ToolRun::settle(outcome, m_environment.recordSuccessfulProcessing, m_state.resultPath, m_state.error);
            changed();
            // Comes after changed(), so a listener finds the finished state in state().
            emit conversionFinished();
        });
}

QString TextEncodingConverterModel::notTextNotice(const QString& fileName)
{
    return AppLocalization::format(QStringLiteral("file-tools.encoding.not-text"), {fileName});
}

QString TextEncodingConverterModel::foreignEncodingNotice(const QString& fileName, const QString& encodingName)
{
    return AppLocalization::format(QStringLiteral("file-tools.encoding.foreign"), {fileName, encodingName});
}

QString TextEncodingConverterModel::invalidBytesNotice(const QString& fileName, SupportedEncoding encoding,
                                                       const TextDecodingFault& fault)
{
    // With a line of 0 or less the message gives the offset alone. Both messages take file name,
    // encoding and offset in the same order, and the line comes last.
    if (fault.line > 0)
        return AppLocalization::format(QStringLiteral("file-tools.encoding.invalid-byte-line"),
                                       {fileName, SupportedEncodings::displayName(encoding), fault.offset, fault.line});
    return AppLocalization::format(QStringLiteral("file-tools.encoding.invalid-byte"),
                                   {fileName, SupportedEncodings::displayName(encoding), fault.offset});
}
