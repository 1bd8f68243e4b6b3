/*
 * Keeps the choices for a Code 128 picture and turns them into a PNG, one run at a time. The
 * setters and chooseSample() only change the state, while generate() passes the gate, raises
 * isGenerating and hands copies of the choices to ToolRun. The completion lowers the flag, settles
 * path or error, and announces the new state before generationFinished().
 */
#include "Features/Conversion/QRCode/BarcodeGeneratorModel.h"

#include "Core/Services/ToolRun.h"
#include "Features/Conversion/QRCode/QRCodePayload.h"

BarcodeGeneratorModel::Environment BarcodeGeneratorModel::Environment::live()
{
    Environment environment;
    // Assigning through the base reference fills only the shared part, so
    // recordSuccessfulProcessing stays an empty function here.
    static_cast<ToolEnvironment&>(environment) = ToolEnvironment::live();
    return environment;
}

BarcodeGeneratorModel::BarcodeGeneratorModel(Environment environment, QObject* parent)
    : ToolStateModel(parent), m_environment(std::move(environment))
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
    // Goes by UTF-16 unit; both halves of a surrogate pair lie above 0x80, so an emoji is caught
    // too.
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return true;
    return false;
}

bool BarcodeGeneratorModel::isGenerateDisabled() const
{
    // A control character such as a tab inside the text passes this gate and is refused later by
    // BarcodeService::generate().
    return m_state.isGenerating || QRCodePayload::trimmed(m_state.text).isEmpty() || containsNonASCII(m_state.text);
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
    ToolRun::Options options;
    options.toolID = toolID;
    // The barcode stands on its own; a history that refuses it is not the run's failure.
    options.recordFailure = ToolRun::RecordFailure::Ignored;
    // The work captures values, not the model, so edits made during the run cannot alter the
    // picture.
    ToolRun::start(
        this, m_environment, std::move(options),
        [text = m_state.text, include = m_state.includeText, palette = m_state.palette,
         ratio = m_devicePixelRatio](const ToolRun::Context& context) {
            const QString path = BarcodeService(context.exporter(), ratio).generate(text, include, palette);
            context.addOutput(path);
            return path;
        },
        [this](ToolRun::Outcome<QString> outcome) {
            m_state.isGenerating = false;
            ToolRun::settle(outcome, m_environment.recordSuccessfulProcessing, m_state.resultPath, m_state.error);
            changed();
            emit generationFinished();
        });
}
