#pragma once

#include "Shared/Components/ToolScreen.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class DocumentImportActionButton;
class MediaImportFeedbackBanner;
class PDFPagePreviewDialog;
class PrimaryToolActionButton;
class ProcessingResultCard;
class ProgressCancelRow;
class QButtonGroup;
class QColor;
class QFont;
class QHBoxLayout;
class QLabel;
class QLayout;
class QObject;
class QVBoxLayout;
class QWidget;
class SinglePDFToolModel;

// The pieces the Documents screens are built from alike.
namespace DocumentToolPage {

// The documents accent the screens tint their cards, actions and list buttons with.
QColor tint();

// A white tool-surface card named `name` in `parent`; its layout is the caller's.
QWidget* surfaceCard(const QString& name, const QColor& tint, QWidget* parent);

// A row of joined checkable buttons of which one is chosen, named `name` and read as `label`:
// a segment a title (shown as given), named as `segmentNames` says or else "<name>-<index>".
// A segment's id in the group is its index; the caller listens to the group's idClicked.
struct Choices {
    QWidget* row = nullptr;
    QButtonGroup* group = nullptr;
};
Choices choiceRow(const QString& name, const QString& label, const QStringList& titles, QWidget* parent,
                  const QStringList& segmentNames = {});

// A screen's main action button: its title (a key), symbol and tint, named `name`, added to
// `layout` (`parent` holds it); a press calls `action`.
PrimaryToolActionButton* addActionButton(QLayout* layout, const QString& name, const QString& title,
                                         const QString& symbol, const QColor& tint, std::function<void()> action,
                                         QWidget* parent);

// What a screen that imports photos shows under its import buttons, added to `column`: the
// import feedback banner and the photo picker's notice, named "<prefix>-import-feedback" and
// "<prefix>-picker-notice".
struct ImportNotices {
    MediaImportFeedbackBanner* feedback = nullptr;
    QLabel* pickerNotice = nullptr;
};
ImportNotices addImportNotices(QVBoxLayout* column, const QString& prefix);

// A label in `font` and `color` that wraps its text, named `name`, added to `layout` (`parent`
// holds it).
QLabel* addWrappedLabel(QLayout* layout, const QString& name, const QString& text, const QFont& font,
                        const QColor& color, QWidget* parent);

// A card's header line: its title in the headline font and, at the far end, a caption (named
// `captionName`) the screen fills in. Added to `layout`; returns the caption.
QLabel* addTitledHeader(QVBoxLayout* layout, const QString& titleKey, const QString& captionName, QWidget* card);

// The buttons at the end of list row `index` of `count`: up (from the second row on), down (up to
// the last but one) and remove, named "<prefix>-up-<index>", "-down-" and "-remove-"; a click
// calls `up`, `down` or `remove` while `context` lives. The template calls the model's actions
// with the row's index.
void addRowButtons(QHBoxLayout* row, int index, int count, const QString& prefix, QWidget* parent, QObject* context,
                   const std::function<void()>& up, const std::function<void()>& down,
                   const std::function<void()>& remove);
template <typename Model>
void addRowButtons(QHBoxLayout* row, int index, int count, const QString& prefix, QWidget* parent, Model* model,
                   void (Model::*up)(int), void (Model::*down)(int), void (Model::*remove)(int))
{
    addRowButtons(
        row, index, count, prefix, parent, model, [model, up, index] { (model->*up)(index); },
        [model, down, index] { (model->*down)(index); }, [model, remove, index] { (model->*remove)(index); });
}

// Fills `row` (cleared first) with a chip a quick selection, titled by its key and named
// "<prefix>-chip-<id>", then a stretch; a click on one tells `chosen` its place in the list.
void fillQuickSelectChips(QHBoxLayout* row, const QList<std::pair<QString, int>>& chips, const QString& prefix,
                          const std::function<void(int)>& chosen);

// Shows the model's quick selections `chips` as chips in `row` unless they are the ones `shown`
// (see fillQuickSelectChips); a click selects on the model. True when the row was refilled.
template <typename Chip, typename Model>
bool showQuickSelectChips(QHBoxLayout* row, QList<Chip>& shown, const QList<Chip>& chips, Model* model,
                          const QString& prefix)
{
    if (chips == shown)
        return false;
    shown = chips;
    QList<std::pair<QString, int>> titles;
    for (const Chip chip : chips)
        titles.append({Model::quickSelectionTitle(chip), int(chip)});
    fillQuickSelectChips(row, titles, prefix, [model, chips](int i) { model->quickSelect(chips[i]); });
    return true;
}

// Keeps a page preview in step with the model: closes `shown` when no page is asked for, and opens
// one on page `page` of `path`, turned `quarterTurns`, when one is and none shows; its closing
// tells `closed`.
void syncPagePreview(QWidget* view, QPointer<PDFPagePreviewDialog>& shown, const std::optional<QString>& path,
                     std::optional<qint64> page, int quarterTurns, QObject* context,
                     const std::function<void()>& closed);

// The scrolling column a screen lays its cards in: 20 points at the sides and top, `bottom`
// below (room for what floats over the end), `spacing` between cards. The column's widget is
// the page's content.
QVBoxLayout* column(QWidget* view, const QString& scrollName, int bottom = 100, int spacing = 20);

// That column opened by the tool's hero: its title and subtitle (keys), symbol and tool id.
QVBoxLayout* heroColumn(QWidget* view, const QString& scrollName, const QString& title, const QString& subtitle,
                        const QString& symbol, const QString& toolID, int bottom = 100, int spacing = 20);

// The pick of a screen that works on one PDF: the import button (added to the column now) and
// what shows once a PDF is picked — a column of cards, added to the column by the caller once
// filled, whose first card is the file's. Named "<prefix>-import", "-selection" and "-file".
struct PickSection {
    DocumentImportActionButton* import = nullptr;
    QWidget* selection = nullptr;
    QVBoxLayout* cards = nullptr;
    QWidget* file = nullptr;
    QVBoxLayout* fileLayout = nullptr;
};
PickSection addPickSection(QVBoxLayout* column, QWidget* view, SinglePDFToolModel* model, const QString& symbol,
                           const QString& prefix, const QColor& tint, int fileSpacing);
// The import button's title and loading state and whether the selection shows, from the model.
void renderPick(const SinglePDFToolModel* model, DocumentImportActionButton* import, QWidget* selection);

// Asks for one PDF with the file dialog, titled as the model's import button; a dialog closed
// without a file only clears a shown error.
void pickPDF(QWidget* owner, SinglePDFToolModel* model);

// The end of a screen that runs: its action button, the progress row with its cancel (both
// named after `name`), and the place the result card goes.
struct RunFooter {
    PrimaryToolActionButton* action = nullptr;
    ProgressCancelRow* progress = nullptr;
    QVBoxLayout* resultHost = nullptr;
};
RunFooter addRunFooter(QVBoxLayout* column, const QString& title, const QString& symbol, const QString& actionName,
                       const QString& progressName);

// Where a screen's result card goes, the card shown there (if any) and the result it shows.
struct ResultPlace {
    QVBoxLayout* host = nullptr;
    ProcessingResultCard* card = nullptr;
    std::optional<QString> shown;
};

// Puts the card of `result` (one file) into the place when it is not the one shown, removing the
// earlier card. The card is named `cardName`; its run-again button calls `again`.
void showResult(QWidget* view, ResultPlace& place, const std::optional<QString>& result, const QString& title,
                const QString& cardName, std::function<void()> again);

// `action` on `model` while the model lives, for buttons that may outlast it.
template <typename Model, typename Owner>
std::function<void()> guarded(Model* model, void (Owner::*action)())
{
    return [model = QPointer<Model>(model), action] {
        if (model)
            (model->*action)();
    };
}

} // namespace DocumentToolPage

// A documents screen over its `Model`, whose live model works in the live environment.
template <typename Model>
class DocumentToolView : public ToolScreenView<Model> {
protected:
    DocumentToolView(Model* given, QWidget* parent)
        : ToolScreenView<Model>(given, parent,
                                [](QWidget* screen) { return new Model(Model::Environment::live(), screen); })
    {
    }
};
