#pragma once

#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetPreview.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryDeleteTarget.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryReviewModel.h"
#include "Shared/Components/ProcessingErrorView.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class PhotoLibraryBulkSelectionControls;
class PhotoLibraryFloatingDeleteBar;
class PhotoLibrarySafeDeleteBanner;
class PhotoLibraryScanControlHeader;
class PrimaryToolActionButton;
class QLabel;
class QVBoxLayout;

// The frame every photo-review screen shares, drawn from its model's review state: the hero,
// a note, the banner after a deletion, the access button or the scan header, the screen's own
// list, the floating delete bar, the delete dialog, the error alert and the preview. A screen
// adds its list to `body()` and draws it in `renderBody()`.
class PhotoReviewScreen : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString toolID;
        QString title;
        QString subtitle;
        QString systemImage;
        QString startTitle;
        QString startIcon;
    };

    PhotoLibraryReviewModel* reviewModel() const { return m_model; }
    // The open delete dialog, if any.
    QMessageBox* deleteDialog() const { return m_dialog; }
    PhotoLibraryAssetPreview* openPreview() const { return m_preview; }
    // Draws the whole screen from the model.
    void render();

    // Opens the preview at `id`, paging through `all`; its marking button edits the selection.
    void showPreview(const QString& id, const QStringList& all);

protected:
    PhotoReviewScreen(PhotoLibraryReviewModel* model, const Texts& texts, QWidget* parent);

    // Widgets between the hero and the note (the burst screen's mode picker).
    QVBoxLayout* top() const { return m_top; }
    // The list area under the scan header.
    QVBoxLayout* body() const { return m_body; }
    void setNote(const QString& text);
    // The list's heading in `body()`, named `name`; the screen sets its text as it renders.
    QLabel* addHeading(const QString& name);
    // The list's bulk controls in `body()`: "select all" (its title a key) runs `selectAll`;
    // clear and delete act on the model's selection.
    PhotoLibraryBulkSelectionControls* addBulkControls(const QString& selectAllTitle, std::function<void()> selectAll);
    // The header's finished line: `formatKey` with the scanned total and `found`.
    QString scannedSummary(const QString& formatKey, qsizetype found) const;

    virtual void renderBody() = 0;
    // The second line of the header's finished card.
    virtual QString completedSummary() const = 0;
    // The dialog's destructive button and message for a target.
    virtual QString deleteButtonText(const PhotoLibraryDeleteTarget& target) const;
    virtual QString deleteMessage(const PhotoLibraryDeleteTarget& target, std::optional<qint64> bytes) const;

    void showEvent(QShowEvent* event) override;

private:
    void renderDialog();
    void renderError();

    PhotoLibraryReviewModel* m_model;
    QVBoxLayout* m_content;
    QVBoxLayout* m_top;
    QLabel* m_note;
    PhotoLibrarySafeDeleteBanner* m_banner;
    PrimaryToolActionButton* m_accessButton;
    PhotoLibraryScanControlHeader* m_header;
    QWidget* m_bodyWidget;
    QVBoxLayout* m_body;
    PhotoLibraryFloatingDeleteBar* m_deleteBar;
    QPointer<QMessageBox> m_dialog;
    std::optional<PhotoLibraryDeleteTarget> m_dialogTarget;
    QPointer<ProcessingErrorView> m_errorView;
    QPointer<PhotoLibraryAssetPreview> m_preview;
};
