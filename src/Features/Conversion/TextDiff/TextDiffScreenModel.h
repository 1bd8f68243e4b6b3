#pragma once

#include "Core/Services/CancellationToken.h"
#include "Core/Models/ToolStateModel.h"
#include "Features/Conversion/TextDiff/TextDiffService.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The two presentations of a result.
enum class DiffViewMode { Unified, SideBySide };

namespace DiffViewModes {
QString rawValue(DiffViewMode mode); // "unified", "sideBySide"
std::optional<DiffViewMode> fromRawValue(QStringView raw);
const QList<DiffViewMode>& allCases();
QString titleKey(DiffViewMode mode); // "text-diff.view-unified", "text-diff.view-side-by-side"
} // namespace DiffViewModes

// One row of the side-by-side presentation: indexes into the result's lines, old on the
// left and new on the right. An unchanged line fills both sides; within a changed stretch
// the n-th deleted line stands beside the n-th added one.
struct SideBySideRow {
    std::optional<qsizetype> left;
    std::optional<qsizetype> right;
    friend bool operator==(const SideBySideRow&, const SideBySideRow&) = default;
};

// The text comparison screen without its widgets: the two texts, the last result, the view
// mode, the copy confirmation and the running comparison. Comparisons and dropped-file reads
// run on worker threads; a newer comparison cancels the one before, and so does the model's
// end, so no result reaches a screen that has gone. Lives on the GUI thread; every change
// ends with stateChanged().
class TextDiffScreenModel : public ToolStateModel {
    Q_OBJECT
public:
    enum class Side { Original, Modified };

    struct State {
        QString originalText;
        QString modifiedText;
        std::shared_ptr<const DiffSummary> diffSummary;
        // Grows with every new result, so a view knows when to rebuild its list.
        int resultGeneration = 0;
        DiffViewMode viewMode = DiffViewMode::Unified;
        bool copiedReport = false;
        bool isComparing = false;
        // Why the last comparison or drop was refused, already in the chosen language.
        std::optional<QString> message;
    };

    explicit TextDiffScreenModel(QObject* parent = nullptr, TextDiffService service = TextDiffService());
    ~TextDiffScreenModel() override;

    const State& state() const { return m_state; }
    const TextDiffService& service() const { return m_service; }

    void setText(Side side, const QString& text);
    void clear(Side side) { setText(side, QString()); }
    // One non-empty text is enough.
    bool canCompare() const;
    // Compares the texts as they are now, replacing a comparison under way.
    void compare();
    // Stops a comparison under way; the earlier result stays.
    void cancelComparison();
    void setViewMode(DiffViewMode mode) { assign(m_state.viewMode, mode); }

    // "=== title ===", the counts, an empty line, then every line with "+ ", "- " or two
    // spaces before it, each ending in a line feed.
    static QString report(const DiffSummary& summary);
    // Puts the report on the clipboard and shows the confirmation for a while.
    void copyReport();
    void setCopiedResetInterval(int milliseconds) { m_copiedResetInterval = milliseconds; }

    // A dropped file replaces the side's text once read (its byte-order mark, else UTF-8,
    // else GB 18030); a file that is none of these, or not a regular file, changes nothing.
    // A file beyond the size limit gives the message instead.
    void dropFile(Side side, const QString& path);
    void dropText(Side side, const QString& text) { setText(side, text); }

    static QList<SideBySideRow> sideBySideRows(const DiffSummary& summary);

    // An editor lays out all of its text on the GUI thread, which stalls the window for
    // seconds on a long text or a very long line. Beyond these an editor shows an excerpt: the
    // first lines, each cut, with "…" where it is cut; the whole text is still compared.
    static constexpr qsizetype kEditorCharacters = 200'000;
    static constexpr qsizetype kEditorLineCharacters = 2'000;
    static constexpr int kExcerptLines = 400;
    static constexpr int kExcerptLineCharacters = 300;
    // The excerpt for `text`; none when an editor takes it whole.
    static std::optional<QString> editorExcerpt(const QString& text);
    // For texts whose lines are all the same: what differs in their line breaks, in the chosen
    // language; none when the line breaks are the same too.
    static std::optional<QString> lineBreaksNote(const DiffSummary& summary);

signals:
    // A dropped file's read has ended (applied or not); for tests and busy indicators.
    void dropFinished(Side side);

private:
    TextDiffService m_service;
    State m_state;
    int m_copiedResetInterval = 2000;
    quint64 m_compareGeneration = 0;
    CancellationToken m_compareToken;
    quint64 m_dropGeneration[2] = {0, 0};
};
