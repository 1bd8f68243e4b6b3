/*
 * Builds the common frame of a review screen and keeps it in step with the review model. User
 * actions go to the model, whose stateChanged signal triggers a full redraw from its current
 * state; the widgets decide nothing themselves. Subclasses add their list to the body area and
 * fill it in renderBody(), which runs only while there is access to the library. The delete dialog
 * and the error alert are also driven by that state, so a redraw opens them when needed and leaves
 * an open one for the same request in place.
 */
#include "Features/Organization/PhotoLibrary/PhotoReviewScreen.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetPreview.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryBulkSelectionControls.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryFloatingDeleteBar.h"
#include "Features/Organization/PhotoLibrary/PhotoLibrarySafeDeleteBanner.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanControlHeader.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewPage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/WidgetStyle.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

PhotoReviewScreen::PhotoReviewScreen(PhotoLibraryReviewModel* model, const Texts& texts, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    // The screen takes ownership, so the model must be allocated on the heap and is destroyed
    // along with the screen.
    model->setParent(this);
    setObjectName(texts.toolID);
    setWindowTitle(AppLocalization::string(texts.title));
    WidgetStyle::fillWithCanvas(this);

    auto* outer = WidgetStyle::columnLayout(this, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(texts.toolID + QStringLiteral("-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = WidgetStyle::namedWidget(QStringLiteral("photo-review-content"), scroll);
    content->setStyleSheet(
        QStringLiteral("#photo-review-content { background: %1; }").arg(WidgetStyle::rgba(AppTheme::canvas())));
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // The bottom margin of 60 is only the starting value; render() changes it with the selection.
    m_content = WidgetStyle::columnLayout(content, 20, {20, 20, 20, 60});
    m_content->addWidget(new ToolScreenHero(texts.title, texts.subtitle, texts.systemImage, ToolCategory::Organization,
                                            std::nullopt, texts.toolID, content));
    // Stays empty unless a subclass adds widgets to it through top().
    m_top = new QVBoxLayout;
    m_top->setSpacing(12);
    m_content->addLayout(m_top);
    m_note = WidgetStyle::textLabel(QString(), AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), content);
    m_note->setObjectName(QStringLiteral("photo-review-note"));
    m_note->setWordWrap(true);
    m_content->addWidget(m_note);

    m_banner = new PhotoLibrarySafeDeleteBanner(content);
    m_banner->setOnDismiss([this] { m_model->dismissBanner(); });
    m_banner->hide();
    m_content->addWidget(m_banner);

    m_accessButton = new PrimaryToolActionButton(QStringLiteral("允许访问相册"), QStringLiteral("photo.on.rectangle"),
                                                 PhotoReviewPage::tint(), content);
    m_accessButton->setObjectName(QStringLiteral("photo-review-access-button"));
    m_accessButton->setAction([this] { m_model->requestAccess(); });
    m_content->addWidget(m_accessButton);

    m_header = new PhotoLibraryScanControlHeader(content);
    m_header->setStartTitle(texts.startTitle);
    m_header->setStartIcon(texts.startIcon);
    m_header->setOnStartOrResume([this] { m_model->startOrResume(); });
    m_header->setOnPause([this] { m_model->pause(); });
    m_header->setOnRescan([this] { m_model->rescan(); });
    m_content->addWidget(m_header);

    m_bodyWidget = WidgetStyle::namedWidget(QStringLiteral("photo-review-body"), content);
    m_body = WidgetStyle::columnLayout(m_bodyWidget, 12);
    m_content->addWidget(m_bodyWidget);
    // Absorbs spare height, so a short list stays at the top instead of being spread over the
    // page.
    m_content->addStretch(1);

    // The bar belongs to the outer column and not to the scrolled content, so it stays in view
    // while the list moves.
    m_deleteBar = new PhotoLibraryFloatingDeleteBar(this);
    m_deleteBar->setToolID(QStringLiteral("similar-photos"));
    // The selection is read when the button is pressed, not when the action is set up, so the
    // request covers what is marked at that moment.
    m_deleteBar->setDeleteAction(
        [this] { m_model->requestDelete(PhotoLibraryDeleteTarget::all(m_model->review().selectedIDs)); });
    outer->addWidget(m_deleteBar);

    // render() is not called here because it reaches pure virtual functions, which must not run
    // before the subclass is constructed. The first drawing comes from a state change or from an
    // explicit call.
    connect(model, &PhotoLibraryReviewModel::stateChanged, this, &PhotoReviewScreen::render);
}

// The text is shown as given; a caller with a key has to look it up first.
void PhotoReviewScreen::setNote(const QString& text)
{
    m_note->setText(text);
}

// Adding the heading to the body layout moves it from this screen into the body widget, so it
// disappears with the list while access is missing.
QLabel* PhotoReviewScreen::addHeading(const QString& name)
{
    auto* heading =
        WidgetStyle::textLabel(QString(), AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(), this);
    heading->setObjectName(name);
    m_body->addWidget(heading);
    return heading;
}

// Only "select all" is left to the caller, since the subclass knows which photos its list offers.
// The controls are appended, so the order of calls in the subclass is the order on the page.
PhotoLibraryBulkSelectionControls* PhotoReviewScreen::addBulkControls(const QString& selectAllTitle,
                                                                      std::function<void()> selectAll)
{
    auto* controls = PhotoReviewPage::bulkControls(
        selectAllTitle, std::move(selectAll), [this] { m_model->clearSelection(); },
        [this] { m_model->requestDelete(PhotoLibraryDeleteTarget::all(m_model->review().selectedIDs)); }, this);
    m_body->addWidget(controls);
    return controls;
}

// The arguments are positional: the scanned total comes first and the number found second, and the
// format text must expect that order.
QString PhotoReviewScreen::scannedSummary(const QString& formatKey, qsizetype found) const
{
    return AppLocalization::format(formatKey, {qlonglong(m_model->review().scanProgress.totalCount), qlonglong(found)});
}

void PhotoReviewScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window restored from the task bar is not a new visit of the screen.
    if (!event->spontaneous())
        m_model->appear();
}

// The preview gets functions instead of a copy of the selection. Its reads see the model's current
// marks, and its changes go through setSelection like any other. An empty `all` becomes a list of
// just `id`, so there is always a page to show.
void PhotoReviewScreen::showPreview(const QString& id, const QStringList& all)
{
    const PhotoLibrarySelectionBinding binding{[this] { return m_model->review().selectedIDs; },
                                               [this](const QSet<QString>& ids) { m_model->setSelection(ids); }};
    m_preview = PhotoLibraryAssetPreview::present(PhotoLibraryPreviewItem{id, all.isEmpty() ? QStringList{id} : all},
                                                  binding, this);
}

// Redraws everything from the current state and can be repeated at will. Without access the scan
// header and body are hidden and renderBody() is skipped, while the dialog and the error are still
// handled.
void PhotoReviewScreen::render()
{
    const PhotoLibraryReviewModel::ReviewState& review = m_model->review();
    const bool access = review.hasAccess();
    m_accessButton->setVisible(!access);
    m_header->setVisible(access);
    m_bodyWidget->setVisible(access);

    m_banner->setDeletedCount(review.lastDeletedCount);
    m_banner->setDeletedBytes(review.lastDeletedBytes);
    // isVisibleTo asks whether the banner would show if this screen did. Plain isVisible would be
    // false for as long as the screen itself is hidden and would not reflect the banner's own
    // state.
    if (review.showSafeDeleteBanner != m_banner->isVisibleTo(this))
        m_banner->setVisible(review.showSafeDeleteBanner);

    m_header->setScanning(review.isScanning);
    m_header->setScanProgress(review.scanProgress);
    m_header->setCurrentTotalCount(review.currentTotalCount);
    m_header->setCompletedSummary(completedSummary());

    const bool selected = !review.selectedIDs.isEmpty();
    m_deleteBar->setVisible(selected);
    m_deleteBar->setSelectedCount(int(review.selectedIDs.size()));
    m_deleteBar->setSelectedBytes(review.selectedBytes);
    m_deleteBar->setMeasuring(review.isMeasuringSelection);
    // Extra room below the list while the delete bar is showing: 120 with a selection, 60 without.
    m_content->setContentsMargins(20, 20, 20, selected ? 120 : 60);

    if (access)
        renderBody();
    renderDialog();
    renderError();
}

// For a group the count is passed twice: once to choose between the singular and plural format and
// once as the number to print. Subclasses may override the wording.
QString PhotoReviewScreen::deleteButtonText(const PhotoLibraryDeleteTarget& target) const
{
    if (target.kind == PhotoLibraryDeleteTarget::Kind::group)
        return AppLocalization::formatCount(
            qlonglong(target.ids.size()), L10N_KEY("photo-review.delete-group-count.one.format"),
            L10N_KEY("photo-review.delete-group-count.format"), {qlonglong(target.ids.size())});
    return AppLocalization::format(QStringLiteral("high-resolution.delete-count.format"),
                                   {qlonglong(target.ids.size())});
}

// Tells three cases apart: no value means the size is still being measured, a value below 1 means
// it could not be determined, and anything from 1 up is printed as a file size.
QString PhotoReviewScreen::deleteMessage(const PhotoLibraryDeleteTarget&, std::optional<qint64> bytes) const
{
    if (!bytes)
        return AppLocalization::string(QStringLiteral("正在计算释放空间…"));
    if (*bytes < 1)
        return AppLocalization::string(QStringLiteral("quality-review.release-space-unknown"));
    return AppLocalization::format(QStringLiteral("quality-review.release-space.format"),
                                   {ByteCountFormatter::fileString(*bytes)});
}

// Brings the dialog in line with the model's delete target. While the target is unchanged the
// dialog stays open and only its message is refreshed, so a size measured later replaces the
// "calculating" text under the user's eyes.
void PhotoReviewScreen::renderDialog()
{
    const auto& target = m_model->review().deleteTarget;
    if (!target) {
        PhotoReviewPage::closeQuestion(m_dialog);
        m_dialogTarget.reset();
        return;
    }
    if (!m_dialog || m_dialogTarget != target) {
        if (m_dialog)
            m_dialog->close();
        auto* dialog = new QMessageBox(this);
        // The dialog deletes itself when closed, and the QPointer in m_dialog then turns null
        // instead of dangling.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setObjectName(QStringLiteral("photo-review-delete-dialog"));
        dialog->setIcon(QMessageBox::Warning);
        const QString title = AppLocalization::string(target->kind == PhotoLibraryDeleteTarget::Kind::group
                                                          ? QStringLiteral("从系统相册删除本组选中的照片？")
                                                          : QStringLiteral("从系统相册删除所选照片？"));
        dialog->setWindowTitle(title);
        dialog->setText(title);
        QPushButton* destroy =
            dialog->addButton(ButtonText::escaped(deleteButtonText(*target)), QMessageBox::DestructiveRole);
        destroy->setObjectName(QStringLiteral("photo-review-delete-confirm"));
        QPushButton* cancel =
            dialog->addButton(AppLocalization::string(QStringLiteral("common.cancel")), QMessageBox::RejectRole);
        cancel->setObjectName(QStringLiteral("photo-review-delete-cancel"));
        // Enter falls on Cancel, so a hasty key press doesn't delete photos.
        dialog->setDefaultButton(cancel);
        // Reported before the dialog closes, so the target is still open when it is confirmed.
        connect(dialog, &QMessageBox::buttonClicked, this, [this, destroy](QAbstractButton* button) {
            if (button == destroy)
                m_model->confirmDelete();
        });
        connect(dialog, &QDialog::finished, this, [this, dialog] {
            // Closed without the destructive button: nothing is deleted.
            if (m_dialog == dialog) {
                // Cleared before the model is told, so a redraw set off by cancelDelete() finds no
                // dialog to close a second time.
                m_dialog = nullptr;
                m_model->cancelDelete();
            }
        });
        // The dialog and a copy of its target are recorded before it opens, so a redraw that
        // happens meanwhile recognises it and doesn't build another. The copy is needed for
        // comparison once the model has moved on to a different target.
        m_dialog = dialog;
        m_dialogTarget = target;
        dialog->setWindowModality(Qt::WindowModal);
        // Returns at once instead of waiting for an answer; the result arrives through the two
        // connections above.
        dialog->open();
    }
    m_dialog->setInformativeText(deleteMessage(*target, m_model->review().deleteTargetBytes));
}

// Opens at most one alert at a time. The state still holds the error on later redraws, and without
// the check on m_errorView each of them would open another alert. Closing the alert is reported
// back through dismissError().
void PhotoReviewScreen::renderError()
{
    const auto& error = m_model->review().error;
    if (!error || m_errorView)
        return;
    m_errorView = ProcessingErrorView::present(this, *error, [this] { m_model->dismissError(); });
    const QString detail = m_model->review().errorDetail;
    // Replaces the informative text, which is why the description is repeated in front of the
    // detail, with an empty line between them.
    if (!detail.isEmpty())
        m_errorView->setInformativeText(error->errorDescription() + QStringLiteral("\n\n") + detail);
}
