/*
 * Drives the comparison screen: keeps the texts, the result and the flags in one state, and turns
 * a result into what the screen shows. A comparison or a file read gets copies of its inputs and
 * runs through ToolRun; the worker part returns a small outcome without touching the model, and
 * the completion callback writes it into the state. Counters taken at the start tell that callback
 * whether its outcome is still wanted. The static functions work from their arguments alone, so
 * reports, rows, notes and excerpts are built afresh on each call.
 */
#include "Features/Conversion/TextDiff/TextDiffScreenModel.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolRun.h"
#include "Features/Conversion/TextEncoding/TextFileInput.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace {

// What a comparison on the worker ends with: the summary, or the message of a limit.
struct DiffOutcome {
    std::shared_ptr<const DiffSummary> summary;
    std::optional<QString> messageKey;
};

// What reading a dropped file ends with: its text, a message, or nothing at all.
struct DropOutcome {
    std::optional<QString> text;
    std::optional<QString> messageKey;
};

// Runs on a worker, so it reports through its return value: a decoded text, the key for a file
// over maxBytes, or two empty fields when reading fails with a ProcessingError.
DropOutcome readDroppedTextFile(const QString& path, qint64 maxBytes)
{
    try {
        const auto [bytes, tooLong] = TextFileInput::readWindow(path, maxBytes);
        if (tooLong)
            return {std::nullopt, QStringLiteral("text-diff.limit.file-too-large")};
        return {TextFileInput::decodeWithFallback(bytes), std::nullopt};
    } catch (const ProcessingError&) {
        return {};
    }
}

} // namespace

QString DiffViewModes::rawValue(DiffViewMode mode)
{
    return mode == DiffViewMode::Unified ? QStringLiteral("unified") : QStringLiteral("sideBySide");
}

std::optional<DiffViewMode> DiffViewModes::fromRawValue(QStringView raw)
{
    return caseForRawValue(allCases(), &DiffViewModes::rawValue, raw);
}

const QList<DiffViewMode>& DiffViewModes::allCases()
{
    static const QList<DiffViewMode> cases{DiffViewMode::Unified, DiffViewMode::SideBySide};
    return cases;
}

QString DiffViewModes::titleKey(DiffViewMode mode)
{
    return mode == DiffViewMode::Unified ? QStringLiteral("text-diff.view-unified")
                                         : QStringLiteral("text-diff.view-side-by-side");
}

TextDiffScreenModel::TextDiffScreenModel(QObject* parent, TextDiffService service)
    : ToolStateModel(parent), m_service(std::move(service))
{
}

TextDiffScreenModel::~TextDiffScreenModel()
{
    // The worker has its own copies of the service and the texts, so it is told to stop but not
    // waited for.
    m_compareToken.cancel();
}

void TextDiffScreenModel::setText(Side side, const QString& text)
{
    assign(side == Side::Original ? m_state.originalText : m_state.modifiedText, text);
}

bool TextDiffScreenModel::canCompare() const
{
    return !m_state.originalText.isEmpty() || !m_state.modifiedText.isEmpty();
}

void TextDiffScreenModel::compare()
{
    if (!canCompare())
        return;
    m_compareToken.cancel();
    // The cancelled token cannot serve again: the new run would stop at its first check.
    m_compareToken = CancellationToken();
    const quint64 generation = ++m_compareGeneration;
    m_state.isComparing = true;
    m_state.message.reset();
    changed();

    ToolRun::Options options;
    options.cancel = m_compareToken;
    options.cancelAfterWorkDiscards = false;
    ToolRun::start(
        this, {}, std::move(options),
        [service = m_service, original = m_state.originalText,
         modified = m_state.modifiedText](const ToolRun::Context& context) -> DiffOutcome {
            // Limits and lack of memory become message keys here, while a cancellation is not
            // caught and passes on to ToolRun.
            try {
                return {std::make_shared<const DiffSummary>(service.computeDiff(original, modified, context.cancel())),
                        {}};
            } catch (const TextDiffLimitExceeded& e) {
                return {nullptr, e.messageKey()};
            } catch (const std::bad_alloc&) {
                return {nullptr, QStringLiteral("text-diff.limit.text-too-long")};
            }
        },
        [this, generation](const ToolRun::Outcome<DiffOutcome>& outcome) {
            // cancelComparison() raises the counter too. If a run starts as 1 and is cancelled,
            // the counter is 2, and a late outcome of run 1 is dropped without touching
            // isComparing, which by then may belong to run 3.
            if (generation != m_compareGeneration)
                return; // a newer comparison replaced this one
            m_state.isComparing = false;
            if (outcome.result && outcome.result->summary) {
                m_state.diffSummary = outcome.result->summary;
                ++m_state.resultGeneration;
            } else if (outcome.result && outcome.result->messageKey) {
                m_state.message = AppLocalization::string(*outcome.result->messageKey);
            }
            changed();
        });
}

void TextDiffScreenModel::cancelComparison()
{
    if (!m_state.isComparing)
        return;
    m_compareToken.cancel();
    // Cancelling alone is not enough, since the outcome may already be finished and waiting for
    // its callback; the new number makes that callback return.
    ++m_compareGeneration;
    m_state.isComparing = false;
    changed();
}

namespace {

QString lineBreakStyle(const DiffTextLines::Breaks& breaks)
{
    // Each bool counts as 0 or 1, so LF together with CR LF gives 2 and is reported as mixed,
    // whichever kind is more frequent.
    const int kinds = int(breaks.lineFeed) + int(breaks.crLineFeed) + int(breaks.carriageReturn) + int(breaks.other);
    if (kinds == 0)
        return AppLocalization::string(QStringLiteral("text-diff.breaks.none"));
    if (kinds > 1)
        return AppLocalization::string(QStringLiteral("text-diff.breaks.mixed"));
    if (breaks.lineFeed)
        return AppLocalization::string(QStringLiteral("text-diff.breaks.lf"));
    if (breaks.crLineFeed)
        return AppLocalization::string(QStringLiteral("text-diff.breaks.crlf"));
    if (breaks.carriageReturn)
        return AppLocalization::string(QStringLiteral("text-diff.breaks.cr"));
    return AppLocalization::string(QStringLiteral("text-diff.breaks.other"));
}

} // namespace

std::optional<QString> TextDiffScreenModel::editorExcerpt(const QString& text)
{
    const DiffTextLines lines(text);
    // Size alone does not decide: 150,000 characters in short lines fit, but 5,000 characters in a
    // single line do not. Once fits is false the loop ends, so a text over the size limit is not
    // scanned line by line.
    bool fits = text.size() <= kEditorCharacters;
    for (qsizetype i = 0; fits && i < lines.size(); ++i)
        fits = lines.at(i).size() <= kEditorLineCharacters;
    if (fits)
        return std::nullopt;
    QString excerpt;
    const qsizetype shown = std::min<qsizetype>(lines.size(), kExcerptLines);
    excerpt.reserve(shown * (kExcerptLineCharacters + 2));
    for (qsizetype i = 0; i < shown; ++i) {
        const QStringView line = lines.at(i);
        excerpt += line.left(kExcerptLineCharacters);
        if (line.size() > kExcerptLineCharacters)
            excerpt += u'…';
        excerpt += u'\n';
    }
    if (lines.size() > shown)
        excerpt += u'…';
    return excerpt;
}

std::optional<QString> TextDiffScreenModel::lineBreaksNote(const DiffSummary& summary)
{
    if (!summary.lineBreaksOnly)
        return std::nullopt;
    const auto& [original, modified] = *summary.lineBreaksOnly;
    const QString originalStyle = lineBreakStyle(original);
    const QString modifiedStyle = lineBreakStyle(modified);
    // With the same lines, a text without any line break has one line, which the other ends.
    const auto hasBreaks = [](const DiffTextLines::Breaks& b) {
        return b.lineFeed || b.crLineFeed || b.carriageReturn || b.other;
    };
    // CR LF against LF names both styles. LF against a text with no breaks falls through, because
    // there only the final break differs.
    if (originalStyle != modifiedStyle && hasBreaks(original) && hasBreaks(modified))
        return AppLocalization::format(QStringLiteral("text-diff.line-breaks-only-format"),
                                       {originalStyle, modifiedStyle});
    return AppLocalization::string(original.atEnd ? QStringLiteral("text-diff.final-line-break-only-original")
                                                  : QStringLiteral("text-diff.final-line-break-only-modified"));
}

QString TextDiffScreenModel::report(const DiffSummary& summary)
{
    QString text = QStringLiteral("=== ") + AppLocalization::string(QStringLiteral("text-diff.report-title"))
                   + QStringLiteral(" ===\n");
    text += AppLocalization::format(QStringLiteral("text-diff.report-summary-format"),
                                    {summary.addedCount, summary.deletedCount, summary.unchangedCount});
    text += QStringLiteral("\n\n");
    for (const DiffLine& line : summary.lines) {
        switch (line.type) {
        case DiffLineType::Added:
            text += QStringLiteral("+ ");
            break;
        case DiffLineType::Deleted:
            text += QStringLiteral("- ");
            break;
        case DiffLineType::Unchanged:
            text += QStringLiteral("  ");
            break;
        }
        text += line.text;
        text += u'\n';
    }
    return text;
}

void TextDiffScreenModel::copyReport()
{
    if (!m_state.diffSummary)
        return;
    QGuiApplication::clipboard()->setText(report(*m_state.diffSummary));
    m_state.copiedReport = true;
    changed();
    // Every press schedules its own reset; a later press does not extend an earlier one.
    QTimer::singleShot(m_copiedResetInterval, this, [this] {
        // With the default 2000 ms, presses at 0 and 1500 clear the flag at 2000, and the second
        // timer clears it again at 3500. With `this` as context, no timer fires into a destroyed
        // model.
        m_state.copiedReport = false;
        changed();
    });
}

void TextDiffScreenModel::dropFile(Side side, const QString& path)
{
    // Each side has its own counter, so a drop on one side does not make a pending read for the
    // other stale.
    const quint64 generation = ++m_dropGeneration[side == Side::Original ? 0 : 1];
    // The character limit serves as a byte limit: UTF-8 never decodes to more UTF-16 units than it
    // has bytes.
    const qint64 maxBytes = m_service.limits().maxCharactersPerSide;
    ToolRun::start(
        this, {}, {}, [path, maxBytes](const ToolRun::Context&) { return readDroppedTextFile(path, maxBytes); },
        [this, side, generation](const ToolRun::Outcome<DropOutcome>& outcome) {
            if (outcome.result && generation == m_dropGeneration[side == Side::Original ? 0 : 1]) {
                if (outcome.result->text) {
                    QString& target = side == Side::Original ? m_state.originalText : m_state.modifiedText;
                    target = *outcome.result->text;
                    m_state.message.reset();
                    changed();
                } else if (outcome.result->messageKey) {
                    m_state.message = AppLocalization::string(*outcome.result->messageKey);
                    changed();
                }
            }
            // Sent for replaced and failed reads too, so a busy indicator is not left waiting for
            // them.
            emit dropFinished(side);
        });
}

QList<SideBySideRow> TextDiffScreenModel::sideBySideRows(const DiffSummary& summary)
{
    QList<SideBySideRow> rows;
    QList<qsizetype> deleted, added;
    auto flush = [&] {
        const qsizetype count = std::max(deleted.size(), added.size());
        for (qsizetype k = 0; k < count; ++k) {
            SideBySideRow row;
            if (k < deleted.size())
                row.left = deleted[k];
            if (k < added.size())
                row.right = added[k];
            rows.append(row);
        }
        deleted.clear();
        added.clear();
    };
    for (qsizetype index = 0; index < summary.lines.size(); ++index) {
        switch (summary.lines.typeAt(index)) {
        case DiffLineType::Deleted:
            deleted.append(index);
            break;
        case DiffLineType::Added:
            added.append(index);
            break;
        case DiffLineType::Unchanged:
            // The stretch must go out before the unchanged line, or its rows would land below it.
            flush();
            rows.append({index, index});
            break;
        }
    }
    // A result that ends in a change has no unchanged line to flush its last stretch.
    flush();
    return rows;
}
