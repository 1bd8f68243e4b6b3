#pragma once

#include <QColor>
#include <QPointer>
#include <QString>

#include <functional>

class PhotoLibraryBulkSelectionControls;
class PrimaryToolActionButton;
class QLabel;
class QMessageBox;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The frame the photo review screens share: a vertical scroll page on the canvas colour and
// the cards it holds.
namespace PhotoReviewPage {

// The green of the photo screens' cards (the organisation accent).
QColor tint(double opacity = 1.0);

// Fills `owner` with a scroll area ("<name>-scroll") whose content ("<name>-page") is
// padded 20 on every side plus `extraBottom`, with 20 between items. Returns the column.
QVBoxLayout* build(QWidget* owner, const QString& name, int extraBottom);

// The "nothing here" card: a symbol, a title and a description (keys, looked up).
QWidget* unavailableCard(const QString& name, const QString& title, const QString& symbol, const QString& description,
                         QWidget* parent);

// A footnote in the muted colour, wrapping (a key, looked up).
QLabel* footnote(const QString& name, const QString& key, QWidget* parent);

// The card look without the lifted shadow, for cards that grow with a list: a shadow is drawn
// from an image as large as its card, which a list of thousands of photos would make
// hundreds of megabytes tall and redraw on every change of height.
void applyFlatSurface(QWidget* card);

// The 68-point tile with the screen's symbol at `points` in the green, on the green at 12%.
QWidget* symbolTile(const QString& symbol, double points, QWidget* parent);

// The screen's summary card, named `name`: the symbol tile beside a column of lines 4 apart,
// which the screen fills through `lines`.
QWidget* summaryCard(const QString& name, const QString& symbol, double points, QVBoxLayout** lines, QWidget* parent);
// The screen's own question before a deletion, window-modal and not blocking: a title, a
// message, one destructive button ("<name>-delete") and Cancel ("<name>-cancel", also Escape).
// Exactly one of the two actions runs, once; the box deletes itself when closed.
QMessageBox* askBeforeDeleting(QWidget* parent, const QString& name, const QString& title, const QString& message,
                               const QString& deleteTitle, std::function<void()> onDelete,
                               std::function<void()> onCancel);
// The same for a screen that keeps the open question in `question`: the screen forgets it
// before either action runs.
QMessageBox* askBeforeDeleting(QWidget* parent, const QString& name, const QString& title, const QString& message,
                               const QString& deleteTitle, QPointer<QMessageBox>& question,
                               std::function<void()> onDelete, std::function<void()> onCancel);

// The section shown while the library is closed to the program: the access button (its title
// a key) that runs `requestAccess`, in a section named `name` ("<name>-button" for the button).
QWidget* accessSection(const QString& name, const QString& buttonTitle, std::function<void()> requestAccess,
                       QWidget* parent, PrimaryToolActionButton** button = nullptr);

// The list's bulk controls: "select all" (its title a key), clear, and delete the selection.
PhotoLibraryBulkSelectionControls* bulkControls(const QString& selectAllTitle, std::function<void()> selectAll,
                                                std::function<void()> clearSelection, std::function<void()> askToDelete,
                                                QWidget* parent);

// The red "delete the selection" button under a list; pressing it runs `askToDelete`.
QPushButton* deleteButton(const QString& name, std::function<void()> askToDelete, QWidget* parent);

// Closes an open question from the screen's side (its state no longer asks), without running
// either of its actions.
void closeQuestion(QPointer<QMessageBox>& question);

} // namespace PhotoReviewPage
