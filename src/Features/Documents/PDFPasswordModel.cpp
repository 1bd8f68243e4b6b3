#include "Features/Documents/PDFPasswordModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Documents/PDFPasswordService.h"
#include "Core/Models/StateField.h"
#include "Shared/ResultPreviewLayout.h"

#include <QTextBoundaryFinder>

#include <utility>

struct PDFPasswordModel::ImportOutcome : WorkingCopyImport::Outcome {
    bool locked = false;
    std::optional<PDFResultSummary> summary;
};

namespace {

struct RunOutcome {
    std::optional<QString> output;
    bool refused = false; // the document did not take the password
};

} // namespace

namespace {

// User-perceived characters, as the strength rule and the paste limit count them.
int passwordGraphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

const QList<PDFPasswordMode>& PDFPasswordModes::allCases()
{
    static const QList<PDFPasswordMode> cases = {PDFPasswordMode::Protect, PDFPasswordMode::Unlock};
    return cases;
}

QString PDFPasswordModes::rawValue(PDFPasswordMode mode)
{
    return mode == PDFPasswordMode::Protect ? QStringLiteral("protect") : QStringLiteral("unlock");
}

QString PDFPasswordModes::titleKey(PDFPasswordMode mode)
{
    return QStringLiteral("pdf-password.") + rawValue(mode);
}

QString PDFPasswordModes::actionTitleKey(PDFPasswordMode mode)
{
    return titleKey(mode) + QStringLiteral("-action");
}

QString PDFPasswordModes::cardHeader(PDFPasswordMode mode)
{
    return mode == PDFPasswordMode::Protect ? QStringLiteral("设置打开密码") : QStringLiteral("输入已知密码");
}

QString PDFPasswordModes::actionSymbol(PDFPasswordMode mode)
{
    return mode == PDFPasswordMode::Protect ? QStringLiteral("lock.fill") : QStringLiteral("lock.open.fill");
}

QString PDFPasswordModes::resultTitleKey(PDFPasswordMode mode)
{
    return mode == PDFPasswordMode::Protect ? QStringLiteral("pdf-password.protected-result")
                                            : QStringLiteral("pdf-password.unlocked-result");
}

PDFPasswordStrength PDFPasswordStrength::of(const QString& password)
{
    const QString trimmed = PDFPasswordService::trimmedPassword(password);
    if (trimmed.isEmpty())
        return {QStringLiteral("无"), Tone::Gray, 0};
    const int characters = passwordGraphemeCount(trimmed);
    bool digit = false;
    bool letter = false;
    bool mark = false;
    for (const char32_t c : trimmed.toUcs4()) {
        digit = digit || QChar::isDigit(c);
        letter = letter || QChar::isLetter(c) || QChar::isMark(c);
        mark = mark || QChar::isPunct(c) || QChar::isSymbol(c);
    }
    const int score =
        (characters >= 6 ? 1 : 0) + (characters >= 10 ? 1 : 0) + (digit && letter ? 1 : 0) + (mark ? 1 : 0);
    switch (score) {
    case 0:
    case 1:
        return {QStringLiteral("较弱"), Tone::Red, 0.25};
    case 2:
        return {QStringLiteral("一般"), Tone::Orange, 0.5};
    case 3:
        return {QStringLiteral("良好"), Tone::Blue, 0.75};
    default:
        return {QStringLiteral("强韧"), Tone::Green, 1.0};
    }
}

PDFPasswordModel::PDFPasswordModel(Environment environment, QObject* parent)
    : SinglePDFToolModel(environment, toolID, m_state, parent)
{
}

void PDFPasswordModel::importPDF(const QString& path)
{
    startImport<ImportOutcome>(
        path, QStringLiteral("pdf-password-source"),
        [](const QString& copy, ImportOutcome& outcome) {
            outcome.locked = PDFPasswordService::needsPassword(copy);
            outcome.summary = PDFResultSummary::read(copy);
        },
        [this](const ImportOutcome& outcome) {
            m_state.inputSummary = outcome.summary;
            m_state.password.clear();
            m_state.confirmation.clear();
            m_state.resultURL.reset();
            m_state.validationMessage.reset();
            m_state.mode = outcome.locked ? PDFPasswordMode::Unlock : PDFPasswordMode::Protect;
        });
}

void PDFPasswordModel::setMode(PDFPasswordMode mode)
{
    if (m_state.mode == mode)
        return;
    m_state.mode = mode;
    m_state.resultURL.reset();
    m_state.validationMessage.reset();
    changed();
}

void PDFPasswordModel::setPassword(const QString& text)
{
    if (StateField::assign(m_state.password, text))
        changed();
}

void PDFPasswordModel::setConfirmation(const QString& text)
{
    if (StateField::assign(m_state.confirmation, text))
        changed();
}

void PDFPasswordModel::togglePasswordVisible()
{
    m_state.isPasswordVisible = !m_state.isPasswordVisible;
    changed();
}

void PDFPasswordModel::toggleConfirmationVisible()
{
    m_state.isConfirmationVisible = !m_state.isConfirmationVisible;
    changed();
}

void PDFPasswordModel::setClipboardText(const QString& text)
{
    if (StateField::assign(m_state.clipboardText, text))
        changed();
}

bool PDFPasswordModel::canPaste() const
{
    return !m_state.clipboardText.isEmpty() && passwordGraphemeCount(m_state.clipboardText) <= kMaxPasteCharacters;
}

void PDFPasswordModel::paste()
{
    if (!canPaste())
        return;
    // As read: trimming happens at the run.
    m_state.password = m_state.clipboardText;
    if (m_state.mode == PDFPasswordMode::Protect)
        m_state.confirmation = m_state.clipboardText;
    changed();
}

std::optional<QString> PDFPasswordModel::protectRefusal(const PDFPasswordPreparation& preparation)
{
    using Refusal = PDFPasswordPreparation::Refusal;
    if (preparation.refusal == Refusal::MixedDirection)
        return AppLocalization::string(QStringLiteral("pdf-password.mixed-direction"));
    if (!preparation.prepared)
        return AppLocalization::string(QStringLiteral("pdf-password.unusable-characters"));
    if (!preparation.changes.isEmpty()) {
        // Each as typed, with its code points (a no-break space looks like a space), and what
        // readers that prepare passwords make of it.
        QStringList shown;
        for (const PDFPasswordPreparation::Change& change : preparation.changes) {
            QStringList codes;
            for (char32_t c : change.typed.toUcs4())
                codes << QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
            shown << QStringLiteral("“%1” (%2) → “%3”").arg(change.typed, codes.join(u' '), change.prepared);
        }
        return AppLocalization::format(QStringLiteral("pdf-password.changed-characters"),
                                       {shown.join(QStringLiteral(", "))});
    }
    if (preparation.prepared->size() > PDFPasswordService::kMaxProtectPasswordBytes)
        return AppLocalization::string(QStringLiteral("pdf-password.too-long"));
    return std::nullopt;
}

void PDFPasswordModel::process()
{
    if (!canRun())
        return;
    const QString password = PDFPasswordService::trimmedPassword(m_state.password);
    if (password.isEmpty()) {
        m_state.validationMessage = AppLocalization::string(QStringLiteral("pdf-password.empty"));
        changed();
        return;
    }
    const PDFPasswordMode mode = m_state.mode;
    if (mode == PDFPasswordMode::Protect && PDFPasswordService::trimmedPassword(m_state.confirmation) != password) {
        m_state.validationMessage = AppLocalization::string(QStringLiteral("pdf-password.mismatch"));
        changed();
        return;
    }
    if (mode == PDFPasswordMode::Protect) {
        if (auto refusal = protectRefusal(PDFPasswordService::prepare(password))) {
            m_state.validationMessage = std::move(refusal);
            changed();
            return;
        }
    }
    startRun(
        {},
        [mode, password](const ToolRun::Context& context, const QString& input) {
            RunOutcome outcome;
            try {
                const PDFPasswordService service(context.exporter());
                outcome.output = mode == PDFPasswordMode::Protect ? service.protect(input, password)
                                                                  : service.unlock(input, password);
                context.addOutput(*outcome.output);
            } catch (const PDFPasswordRefused&) {
                // Told apart from other refusals, which the run's error carries.
                outcome.refused = true;
            }
            return outcome;
        },
        [this, mode](const QString& input, const ToolRun::Outcome<RunOutcome>& outcome) {
            if (outcome.result && outcome.result->refused) {
                // Only a password the document refuses is shown inline; anything else is an alert.
                m_state.validationMessage = AppLocalization::string(QStringLiteral("pdf-password.invalid"));
                m_state.error.reset();
            } else if (outcome.error) {
                m_state.validationMessage.reset();
            } else if (outcome.result && outcome.result->output && m_state.inputURL == input && m_state.mode == mode) {
                // A result belongs to the selection and mode it was made for; otherwise it is only recorded.
                m_state.resultURL = outcome.result->output;
                m_state.password.clear();
                m_state.confirmation.clear();
                m_state.validationMessage.reset();
            }
        });
}

bool PDFPasswordModel::showsStrengthMeter() const
{
    return m_state.mode == PDFPasswordMode::Protect && !m_state.password.isEmpty();
}

double PDFPasswordModel::previewHeight() const
{
    return ResultPreviewLayout::pdfHeight(m_state.inputSummary);
}

QString PDFPasswordModel::actionTitle() const
{
    return AppLocalization::string(m_state.isProcessing ? QStringLiteral("正在处理...")
                                                        : PDFPasswordModes::actionTitleKey(m_state.mode));
}

QString PDFPasswordModel::pageCountText() const
{
    if (!m_state.inputSummary)
        return {};
    return AppLocalization::format(QStringLiteral("result.page-count.format"),
                                   {qlonglong(m_state.inputSummary->pageCount)});
}
