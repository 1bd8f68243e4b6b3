#pragma once

#include "Core/Localization/AppLocalization.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class PrimaryToolActionButton;
class QButtonGroup;
class QFont;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;
class SegmentedControl;

// The pieces the conversion and file-tool screens build the same way: cards, segmented pickers,
// headings, labels, actions, result retries and the running job's line.
namespace ConversionScreenParts {

// The text `textOf` gives each of `cases`, in their order.
template <typename Enum, typename TextOf>
QStringList textsOf(const QList<Enum>& cases, TextOf textOf)
{
    QStringList texts;
    for (Enum value : cases)
        texts << textOf(value);
    return texts;
}

// `pattern` with each index from 0 up to `count`: the names of a row of segments.
QStringList indexedNames(const QString& pattern, qsizetype count);

// A result card's retry: runs `run` on `model` again, unless the model is gone by then.
template <typename Model>
std::function<void()> rerun(Model* model, void (Model::*run)())
{
    return [model = QPointer<Model>(model), run] {
        if (model)
            (model.data()->*run)();
    };
}

// The conversion category's tint, which the screens' cards and headings take.
QColor accent();

// Gives `card` the tool-surface look and a column 16 px inside its outline whose rows stand
// `spacing` apart (none: the style's spacing).
QVBoxLayout* cardColumn(QWidget* card, const QColor& tint, std::optional<int> spacing = std::nullopt);

// The app's segmented control in `parent`, named `name` and spoken as `label`, with a segment
// per label (shown with its ampersands, spoken as it is) named after `names`; its group's ids
// are the indexes, and `chosen` hears the index the user clicks.
SegmentedControl* segments(const QString& name, const QString& label, const QStringList& labels,
                           const QStringList& names, std::function<void(int)> chosen, QWidget* parent);

// A card's heading: the symbol `symbol` at `side` pixels and the text of `key` in the bold
// headline font, both in `color`; the title takes the row's spare width.
QHBoxLayout* symbolHeading(const QString& symbol, int side, const QString& key, const QColor& color, QWidget* parent);

// The text of `key` as a card's bold headline in `color`.
QLabel* headline(const QString& key, const QColor& color, QWidget* parent);

// A file name in `font` and `color`, shown as plain text; a long name does not widen the screen.
QLabel* fileNameLabel(const QString& name, const QFont& font, const QColor& color, QWidget* parent);

// A flat button named `name` with a faint cross, spoken as "remove file".
QPushButton* removeFileButton(const QString& name, QWidget* parent);

// A thin bar in `accent` for a job's share done, from 0 to 1000, spoken as the text of
// `accessibleKey`.
QProgressBar* progressBar(const QColor& accent, const QString& accessibleKey, QWidget* parent);

// A label named `name`, empty until the screen draws its text.
QLabel* namedLabel(const QString& name, const QFont& font, const QColor& color, QWidget* parent);

// A footnote named `name` in `color` that wraps its lines, empty until the screen draws it.
QLabel* wrappedNote(const QString& name, const QColor& color, QWidget* parent);

// A running job's line named `name`: its progress text (named `name` + "-text") and a cancel
// button named "common.cancel"; the screen connects the button.
struct ProgressLine {
    QWidget* row;
    QLabel* text;
    QPushButton* cancel;
};
ProgressLine progressLine(const QString& name, QWidget* parent);

} // namespace ConversionScreenParts
