#pragma once

#include "Core/Services/ProcessingError.h"
#include "Shared/Components/ProcessingErrorView.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class DocumentImportActionButton;
class PrimaryToolActionButton;
class QColor;
class ProcessingResultCard;
class ProgressCancelRow;
class QObject;
class QVBoxLayout;
class QWidget;
class SinglePDFToolModel;

// The pieces the Documents screens are built from alike.
namespace DocumentToolPage {

// A screen takes its model (which goes with it) and its name and window title (a key).
void adoptModel(QWidget* view, QObject* model, const QString& objectName, const QString& titleKey);

// The scrolling column a screen lays its cards in: 20 points at the sides and top, `bottom`
// below (room for what floats over the end), `spacing` between cards. The column's widget is
// the page's content.
QVBoxLayout* column(QWidget* view, const QString& scrollName, int bottom = 100, int spacing = 20);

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

// Puts the card of `result` (one file) into `host` when it is not the one `shown`, removing the
// earlier card; `card` is the card shown, if any. The card's run-again button calls `again`.
ProcessingResultCard* showResult(QWidget* view, QVBoxLayout* host, std::optional<QString>& shown,
                                 ProcessingResultCard* card, const std::optional<QString>& result, const QString& title,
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

// Presents the model's error while none is shown; closing it dismisses the error on the model.
template <typename Model>
void showError(QWidget* view, QPointer<ProcessingErrorView>& shown, Model* model,
               const std::optional<ProcessingError>& error)
{
    if (!error || shown)
        return;
    shown = ProcessingErrorView::present(view, *error, guarded(model, &Model::dismissError));
}

} // namespace DocumentToolPage
