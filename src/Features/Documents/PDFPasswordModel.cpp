#include "Features/Documents/PDFPasswordModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FutureDelivery.h"
#include "Core/Services/HistoryContainer.h"
#include "Core/Services/OutputRun.h"
#include "Core/Services/WorkingCopyFolder.h"
#include "Features/Documents/PDFPasswordService.h"
#include "Shared/ResultPreviewLayout.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

struct PDFPasswordModel::ImportOutcome : WorkingCopyImport::Outcome {
    bool locked = false;
    std::optional<PDFResultSummary> summary;
};

struct PDFPasswordModel::RunOutcome {
    std::optional<QString> output;
    std::optional<ProcessingError> error;
    bool refused = false;
};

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
    const int score = (characters >= 6 ? 1 : 0) + (characters >= 10 ? 1 : 0) + (digit && letter ? 1 : 0) + (mark ? 1 : 0);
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

PDFPasswordModel::Environment PDFPasswordModel::Environment::live()
{
    Environment environment;
    environment.exporter = &FileExportService::live;
    environment.history = &HistoryContainer::sharedMainContext;
    return environment;
}

PDFPasswordModel::PDFPasswordModel(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment)), m_import(m_environment.workingRoot)
{
}

PDFPasswordModel::~PDFPasswordModel()
{
    // A run under way keeps the working folder; it goes with the last job that holds it.
}

QString PDFPasswordModel::workingFolderPath() const
{
    return m_import.folderPath();
}

void PDFPasswordModel::importPDF(const QString& path)
{
    const bool started = m_import.start<ImportOutcome>(
        this, path, QStringLiteral("pdf-password-source"), QStringLiteral("pdf"),
        [](const QString& copy, ImportOutcome& outcome) {
            outcome.locked = PDFPasswordService::needsPassword(copy);
            outcome.summary = PDFResultSummary::read(copy);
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

void PDFPasswordModel::finishImport(const ImportOutcome& outcome)
{
    m_state.isImporting = false;
    if (outcome.error) {
        m_state.error = outcome.error;
        changed();
        return;
    }
    const std::optional<QString> previous = m_state.inputURL;
    m_state.inputURL = outcome.copy;
    m_state.inputName = outcome.name;
    m_state.inputSummary = outcome.summary;
    m_state.password.clear();
    m_state.confirmation.clear();
    m_state.resultURL.reset();
    m_state.validationMessage.reset();
    m_state.mode = outcome.locked ? PDFPasswordMode::Unlock : PDFPasswordMode::Protect;
    if (previous)
        releaseCopy(*previous);
    changed();
}

void PDFPasswordModel::releaseCopy(const QString& copy)
{
    if (m_state.inputURL == copy || m_runningInput == copy)
        return;
    QFile::remove(copy);
}

void PDFPasswordModel::importCancelled()
{
    dismissError();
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
    if (m_state.password == text)
        return;
    m_state.password = text;
    changed();
}

void PDFPasswordModel::setConfirmation(const QString& text)
{
    if (m_state.confirmation == text)
        return;
    m_state.confirmation = text;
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
    if (m_state.clipboardText == text)
        return;
    m_state.clipboardText = text;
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
            shown << QStringLiteral("“%1” (%2) → “%3”")
                         .arg(change.typed, codes.join(u' '), change.prepared);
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
    if (!m_state.inputURL || m_state.isProcessing)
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
    const QString input = *m_state.inputURL;
    m_state.isProcessing = true;
    m_runningInput = input;
    changed();

    QPointer<PDFPasswordModel> self(this);
    deliverResult(QtConcurrent::run([mode, input, password, exporter = m_environment.exporter, folder = m_import.folder()] {
                      RunOutcome outcome;
                      try {
                          const PDFPasswordService service(exporter());
                          outcome.output = mode == PDFPasswordMode::Protect ? service.protect(input, password)
                                                                            : service.unlock(input, password);
                      } catch (const PDFPasswordRefused& error) {
                          outcome.error = error;
                          outcome.refused = true;
                      } catch (const ProcessingError& error) {
                          outcome.error = error;
                      } catch (const std::exception&) {
                          outcome.error = ProcessingError::unableToWrite();
                      }
                      return outcome;
                  }),
                  qApp, [self, input, mode, history = m_environment.history](RunOutcome outcome) {
                      // A file the history could not take stays in the output folder, unshown.
                      if (outcome.output) {
                          if (auto error = OutputRun::recordOutputs({*outcome.output}, history, toolID)) {
                              outcome.error = std::move(error);
                              outcome.output.reset();
                          }
                      }
                      if (self)
                          self->finishRun(input, mode, outcome);
                  });
}

void PDFPasswordModel::finishRun(const QString& input, PDFPasswordMode mode, const RunOutcome& outcome)
{
    m_state.isProcessing = false;
    m_runningInput.reset();
    if (outcome.refused) {
        // Only a password the document refuses is shown inline; anything else is an alert.
        m_state.validationMessage = AppLocalization::string(QStringLiteral("pdf-password.invalid"));
        m_state.error.reset();
    } else if (outcome.error) {
        m_state.validationMessage.reset();
        m_state.error = outcome.error;
        WorkingCopyImport::nameAfterPick(m_state.error, m_state.inputURL, m_state.inputName);
    } else if (outcome.output && m_state.inputURL == input && m_state.mode == mode) {
        // A result belongs to the selection and mode it was made for; otherwise it is only recorded.
        m_state.resultURL = outcome.output;
        m_state.password.clear();
        m_state.confirmation.clear();
        m_state.validationMessage.reset();
    }
    releaseCopy(input);
    changed();
}

void PDFPasswordModel::dismissError()
{
    if (!m_state.error)
        return;
    m_state.error.reset();
    changed();
}

bool PDFPasswordModel::showsStrengthMeter() const
{
    return m_state.mode == PDFPasswordMode::Protect && !m_state.password.isEmpty();
}

double PDFPasswordModel::previewHeight() const
{
    return ResultPreviewLayout::pdfHeight(m_state.inputSummary);
}

QString PDFPasswordModel::importTitleKey() const
{
    return m_state.inputURL ? QStringLiteral("pdf-compression.replace-pdf") : QStringLiteral("pdf-compression.select-pdf");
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
    return AppLocalization::format(QStringLiteral("result.page-count.format"), {qlonglong(m_state.inputSummary->pageCount)});
}
