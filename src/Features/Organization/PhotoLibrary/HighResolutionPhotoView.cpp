/*
 * Shows the state of a HighResolutionPhotoModel as widgets and hands the user's actions back to
 * it. build() creates the widgets once; render() runs at construction and on every changed(), and
 * sets texts, visibility and enabled states afresh. Clicks call the model rather than altering
 * widgets, so what is on screen follows from the state alone. Being shown starts a new reading of
 * the library. The delete question and the error view are held in guarded pointers, which lets
 * repeated renders see that one is already open.
 */
#include "Features/Organization/PhotoLibrary/HighResolutionPhotoView.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/ToolDefinition.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryBulkSelectionControls.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewItemRow.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewPage.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewText.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/WidgetStyle.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

HighResolutionPhotoView::HighResolutionPhotoView(QWidget* parent)
    : HighResolutionPhotoView(new HighResolutionPhotoModel(), parent)
{
}

HighResolutionPhotoView::HighResolutionPhotoView(HighResolutionPhotoModel* model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    // The view takes ownership: the model is destroyed with it, so a model passed in must live on
    // the heap and must not be deleted by the caller as well.
    m_model->setParent(this);
    setObjectName(QString::fromLatin1(HighResolutionPhotoModel::kToolID));
    // build() has to come before the first render(), which uses the labels, sections and row list
    // without checking them for null.
    build();
    connect(m_model, &HighResolutionPhotoModel::changed, this, &HighResolutionPhotoView::render);
    render();
}

void HighResolutionPhotoView::build()
{
    const QString toolID = QString::fromLatin1(HighResolutionPhotoModel::kToolID);
    // The lookup may find no definition; each use of it below therefore carries its own fallback
    // text.
    const std::optional<ToolDefinition> tool = ToolDefinition::lookup(toolID);
    const QString titleKey = tool ? tool->titleKey : QStringLiteral("tool.high-resolution-photos.title");
    setWindowTitle(AppLocalization::string(titleKey));

    QVBoxLayout* column = PhotoReviewPage::build(this, QStringLiteral("high-resolution"), 100);
    // The page's column belongs to an inner widget, and the sections take that widget as parent
    // instead of the view itself.
    QWidget* content = column->parentWidget();
    column->addWidget(new ToolScreenHero(
        tool ? tool->titleKey : QStringLiteral("超大像素照片整理"),
        tool ? tool->subtitleKey : QStringLiteral("按图像分辨率筛选超清与高像素照片，帮助你判断哪些内容值得整理。"),
        QStringLiteral("photo.badge.magnifyingglass"), ToolCategory::Organization, std::nullopt, toolID, content));

    m_accessSection = PhotoReviewPage::accessSection(
        QStringLiteral("high-resolution-access"), QStringLiteral("high-resolution.auth.button"),
        [this] { m_model->requestAccess(); }, content);
    // The cast is unchecked: it relies on accessSection() giving its widget a vertical box layout.
    // Another kind of layout there would make the calls below undefined behaviour.
    auto* access = static_cast<QVBoxLayout*>(m_accessSection->layout());
    access->setSpacing(20);
    access->addWidget(PhotoReviewPage::footnote(QStringLiteral("high-resolution-access-hint"),
                                                QStringLiteral("high-resolution.auth.hint"), m_accessSection));
    column->addWidget(m_accessSection);

    m_contentSection = WidgetStyle::namedWidget(QStringLiteral("high-resolution-content"), content);
    auto* body = WidgetStyle::columnLayout(m_contentSection, 20);

    // summaryCard() fills this pointer with the layout for the card's texts, so nothing can be
    // added to it before that call.
    QVBoxLayout* texts = nullptr;
    auto* summary =
        PhotoReviewPage::summaryCard(QStringLiteral("high-resolution-summary"),
                                     QStringLiteral("photo.badge.magnifyingglass"), 29, &texts, m_contentSection);
    // The text stays empty here because render() sets it from the state, as it does for the
    // scanned count.
    m_countLabel =
        WidgetStyle::textLabel(QString(), AppFont::font(AppFont::kTitle3, QFont::Bold), AppTheme::ink(), summary);
    m_countLabel->setObjectName(QStringLiteral("high-resolution-count"));
    texts->addWidget(m_countLabel);
    texts->addWidget(PhotoReviewPage::footnote(QStringLiteral("high-resolution-standard"),
                                               QStringLiteral("high-resolution.standard"), summary));
    m_scannedLabel =
        WidgetStyle::textLabel(QString(), AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), summary);
    m_scannedLabel->setObjectName(QStringLiteral("high-resolution-scanned"));
    texts->addWidget(m_scannedLabel);
    body->addWidget(summary);

    m_empty = PhotoReviewPage::unavailableCard(QStringLiteral("high-resolution-empty"),
                                               QStringLiteral("high-resolution.empty.title"), QStringLiteral("photo"),
                                               QStringLiteral("high-resolution.empty.desc"), m_contentSection);
    body->addWidget(m_empty);

    m_listCard = WidgetStyle::namedWidget(QStringLiteral("high-resolution-list"), m_contentSection);
    PhotoReviewPage::applyFlatSurface(m_listCard);
    auto* list = WidgetStyle::columnLayout(m_listCard, 12, {18, 18, 18, 18});
    auto* title =
        WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("high-resolution.list.title")),
                               AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(), m_listCard);
    list->addWidget(title);
    // Deleting from these controls and from the button under the list both lead to askToDelete(),
    // so neither way skips the confirmation.
    m_bulk = PhotoReviewPage::bulkControls(
        QStringLiteral("high-resolution.select-all"), [this] { m_model->selectAll(); },
        [this] { m_model->clearSelection(); }, [this] { m_model->askToDelete(); }, m_listCard);
    list->addWidget(m_bulk);
    // The rows get a layout of their own below the title and the bulk controls, and the row list
    // is given only this one to work on.
    auto* rows = new QVBoxLayout;
    rows->setSpacing(12);
    list->addLayout(rows);
    m_rows = std::make_unique<PhotoReviewItemList>(rows, m_listCard, PhotoReviewItemRow::Look{52, false, false});
    body->addWidget(m_listCard);

    m_deleteButton = PhotoReviewPage::deleteButton(
        QStringLiteral("high-resolution-delete"), [this] { m_model->askToDelete(); }, m_contentSection);
    body->addWidget(m_deleteButton);

    auto* tip = PhotoReviewPage::footnote(QStringLiteral("high-resolution-tip"),
                                          QStringLiteral("high-resolution.review.tip"), m_contentSection);
    // The selector goes by object name, so it has to change together with the name given to the
    // footnote above. It also keeps the background and padding off other widgets.
    tip->setStyleSheet(QStringLiteral("#high-resolution-tip { background: %1; border-radius: 18px; padding: 16px; }")
                           .arg(WidgetStyle::rgba(PhotoReviewPage::tint(0.08))));
    body->addWidget(tip);
    column->addWidget(m_contentSection);
    // The stretch takes the spare height, which keeps the sections at the top when the content is
    // short.
    column->addStretch(1);
}

void HighResolutionPhotoView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Only a show made by the application itself reads the library again.
    if (!event->spontaneous())
        m_model->refreshCandidates();
}

void HighResolutionPhotoView::render()
{
    const HighResolutionPhotoModel::State& state = m_model->state();
    // Exactly one of the two sections is visible, depending on access.
    m_accessSection->setVisible(!state.hasAccess());
    m_contentSection->setVisible(state.hasAccess());
    m_countLabel->setText(AppLocalization::format(QStringLiteral("high-resolution.candidate-count.format"),
                                                  {qlonglong(state.candidates.size())}));
    m_scannedLabel->setText(AppLocalization::format(QStringLiteral("high-resolution.scanned-count.format"),
                                                    {qlonglong(state.scannedCount)}));
    const bool hasItems = !state.candidates.isEmpty();
    m_empty->setVisible(!hasItems);
    // The empty card says what was looked at: nothing at all, or the photos counted above.
    m_scannedLabel->setVisible(state.scannedCount > 0);
    // The label is looked up by its object name, and the text is simply left alone if there is
    // none. With 0 images scanned it says there are no photos; with 320 scanned and none large
    // enough it says that 320 were checked.
    if (auto* description = m_empty->findChild<QLabel*>(QStringLiteral("high-resolution-empty-description")))
        description->setText(state.scannedCount == 0
                                 ? AppLocalization::string(QStringLiteral("high-resolution.empty.no-photos"))
                                 : AppLocalization::formatCount(state.scannedCount,
                                                                L10N_KEY("high-resolution.empty.checked.one"),
                                                                L10N_KEY("high-resolution.empty.checked.format"),
                                                                {qlonglong(state.scannedCount)}));
    m_listCard->setVisible(hasItems);
    m_deleteButton->setVisible(hasItems);
    m_bulk->showSelection(state.selectedIDs);
    m_deleteButton->setText(ButtonText::escaped(
        state.isDeleting ? AppLocalization::string(QStringLiteral("high-resolution.deleting"))
                         : AppLocalization::format(QStringLiteral("high-resolution.delete-selected.format"),
                                                   {qlonglong(state.selectedIDs.size())})));
    // Mirrors the model, which ignores a request with an empty selection and starts no second
    // deletion while one is running.
    m_deleteButton->setEnabled(!state.selectedIDs.isEmpty() && !state.isDeleting);
    renderRows();
    renderConfirmation();
    // render() can run many times while the same error is in the state; the pointer check keeps it
    // from being presented again each time. The guarded pointer turns null once the view is
    // destroyed, so a later error can be shown.
    if (state.error && !m_errorView)
        m_errorView = ProcessingErrorView::present(this, *state.error, [this] { m_model->dismissError(); });
}

void HighResolutionPhotoView::renderRows()
{
    const HighResolutionPhotoModel::State& state = m_model->state();
    QStringList ids;
    for (const HighResolutionPhoto& photo : state.candidates)
        ids.append(photo.id);
    // The index given to the text function counts along ids, which was filled from candidates in
    // the same order. Filtering or sorting one without the other would put the wrong size and date
    // on a row.
    m_rows->show(
        ids,
        [&state](qsizetype i) {
            const HighResolutionPhoto& photo = state.candidates[i];
            // A photo without a creation date gets an empty second text.
            return std::make_pair(PhotoReviewText::pixelSizeWithMegapixels(photo.width, photo.height),
                                  photo.creationDate ? PhotoReviewText::date(photo.creationDate, false) : QString());
        },
        [this](PhotoReviewItemRow* row) {
            // The row only asks for the change; the model holds the selection, and the next render
            // passes it back to the rows.
            connect(row, &PhotoReviewItemRow::toggleRequested, m_model, &HighResolutionPhotoModel::toggle);
        },
        state.selectedIDs);
}

void HighResolutionPhotoView::renderConfirmation()
{
    const HighResolutionPhotoModel::State& state = m_model->state();
    // The question follows the flag in the state, so whatever lowers the flag also closes the
    // question at the next render.
    if (!state.showingDeleteConfirmation)
        return PhotoReviewPage::closeQuestion(m_confirmation);
    // The question is already open; another changed() must not put a second one on top of it.
    if (m_confirmation)
        return;
    // Both answers go to model methods that lower showingDeleteConfirmation. If an answer left it
    // raised, the next render would find no open question and ask again.
    m_confirmation = PhotoReviewPage::askBeforeDeleting(
        this, QStringLiteral("high-resolution-confirm"),
        AppLocalization::string(QStringLiteral("high-resolution.delete.confirm")),
        AppLocalization::string(QStringLiteral("high-resolution.delete.warning")),
        AppLocalization::format(QStringLiteral("high-resolution.delete-count.format"),
                                {qlonglong(state.selectedIDs.size())}),
        m_confirmation, [this] { m_model->deleteSelected(); }, [this] { m_model->cancelDelete(); });
}
