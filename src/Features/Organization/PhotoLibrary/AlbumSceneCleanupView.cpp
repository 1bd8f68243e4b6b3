/*
 * Builds the cleanup page for one scene and keeps it in line with its model. Widgets are created
 * once in build; after that, user actions call the model, the model emits changed, and render
 * reapplies the whole state to the existing widgets. The error view, the preview and the delete
 * question are separate windows or overlays, so render opens them only when the state asks for one
 * and none is open yet. Their closing is reported back to the model, which keeps state and screen
 * from drifting apart.
 */
#include "Features/Organization/PhotoLibrary/AlbumSceneCleanupView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/PhotoLibrary/AlbumSceneScanRunner.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetPreview.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryBulkSelectionControls.h"
#include "Features/Organization/PhotoLibrary/PhotoLibrarySafeDeleteBanner.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanControlHeader.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewItemRow.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewPage.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewText.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/WidgetStyle.h"
#include "Platform/Symbols/SymbolImage.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

// The texts are returned as localization keys, not as translated strings, so a caller that shows
// one directly has to look it up first, as the constructor does for the window title. A value
// outside the listed cases falls through to three empty strings.
AlbumSceneCleanupView::SceneText AlbumSceneCleanupView::sceneText(AlbumSceneFilter filter)
{
    switch (filter) {
    case AlbumSceneFilter::screenRecordings:
        return {L10N_KEY("录屏"), L10N_KEY("筛出系统相册中的屏幕录制视频。"), QStringLiteral("record.circle")};
    case AlbumSceneFilter::shortVideos:
        return {L10N_KEY("超短视频"), L10N_KEY("找出时长不超过 5 秒的视频，方便快速回顾。"), QStringLiteral("timer")};
    case AlbumSceneFilter::qrCodes:
        return {L10N_KEY("二维码和条码"), L10N_KEY("只显示本机 Vision 识别出二维码或条码的图片。"),
                QStringLiteral("qrcode.viewfinder")};
    case AlbumSceneFilter::documents:
        return {L10N_KEY("票据与证件"), L10N_KEY("从本机文字信号中找出可能的票据、快递单和证件照片。"),
                QStringLiteral("doc.text.viewfinder")};
    case AlbumSceneFilter::selfies:
        return {L10N_KEY("自拍"), L10N_KEY("使用系统相册的自拍分类，不上传人脸信息。"),
                QStringLiteral("person.crop.circle")};
    case AlbumSceneFilter::recentScreenshots:
        return {L10N_KEY("近 30 天截图"), L10N_KEY("集中查看最近 30 天的截图。"), QStringLiteral("camera.viewfinder")};
    }
    return {};
}

// The model is created without a parent here; the constructor it is handed to adopts it.
AlbumSceneCleanupView::AlbumSceneCleanupView(AlbumSceneFilter filter, QWidget* parent)
    : AlbumSceneCleanupView(new AlbumSceneCleanupModel(filter), parent)
{
}

AlbumSceneCleanupView::AlbumSceneCleanupView(AlbumSceneCleanupModel* model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    // The view takes ownership of the model, including one passed in by a caller. It is destroyed
    // with the view, so it must be allocated with new and not deleted separately.
    m_model->setParent(this);
    setObjectName(QStringLiteral("album-scene-cleanup"));
    setProperty("albumScene", AlbumSceneFilters::rawValue(m_model->state().filter));
    setWindowTitle(AppLocalization::string(sceneText(m_model->state().filter).title));
    // The order matters: render uses the widgets without null checks, so build has to come before
    // the connection and the first call. That first call is explicit because changed only
    // announces later changes and the model already holds a state.
    build();
    connect(m_model, &AlbumSceneCleanupModel::changed, this, &AlbumSceneCleanupView::render);
    render();
}

QWidget* AlbumSceneCleanupView::create(AlbumSceneFilter filter, QWidget* parent)
{
    return new AlbumSceneCleanupView(filter, parent);
}

// Widgets are added in the order they appear from top to bottom. The access section and the
// content section are siblings, so render can swap one for the other, while header, failure text,
// list and empty card sit inside the content section and disappear with it.
void AlbumSceneCleanupView::build()
{
    const SceneText text = sceneText(m_model->state().filter);
    QVBoxLayout* column = PhotoReviewPage::build(this, QStringLiteral("album-scene-cleanup"), 100);
    // The page builder returns only the layout; the widget that carries it is needed as the parent
    // of everything placed in it.
    QWidget* content = column->parentWidget();
    column->addWidget(new ToolScreenHero(text.title, text.subtitle, text.symbol, ToolCategory::Organization,
                                         std::nullopt, {}, content));
    column->addWidget(PhotoReviewPage::footnote(
        QStringLiteral("album-scene-cleanup-note"),
        QStringLiteral("所有识别与筛选都在本机完成，会分批检查完整相册；结果仅供检查，应用不会自动删除照片或视频。"),
        content));

    m_banner = new PhotoLibrarySafeDeleteBanner(content);
    // The banner does not decide on its own visibility: dismissing it clears the flag in the
    // model, and the render that follows passes that flag back to it.
    m_banner->setOnDismiss([this] { m_model->dismissBanner(); });
    column->addWidget(m_banner);

    m_accessSection = PhotoReviewPage::accessSection(
        QStringLiteral("album-scene-cleanup-access"), QStringLiteral("允许访问相册"),
        [this] { m_model->requestAccess(); }, content, &m_accessButton);
    column->addWidget(m_accessSection);

    m_contentSection = WidgetStyle::namedWidget(QStringLiteral("album-scene-cleanup-content"), content);
    auto* body = WidgetStyle::columnLayout(m_contentSection, 20);
    m_header = new PhotoLibraryScanControlHeader(m_contentSection);
    m_header->setStartTitle(QStringLiteral("开始筛选全部相册"));
    m_header->setStartIcon(QStringLiteral("magnifyingglass"));
    // The header gets callbacks and no access to the model. Start and resume share one entry
    // point, and the model decides from the runner's state what a press means.
    m_header->setOnStartOrResume([this] { m_model->startOrResume(); });
    m_header->setOnPause([this] { m_model->pause(); });
    m_header->setOnRescan([this] { m_model->rescan(); });
    body->addWidget(m_header);
    m_failure =
        WidgetStyle::textLabel(QString(), AppFont::font(AppFont::kFootnote), AppTheme::systemRed(), m_contentSection);
    m_failure->setObjectName(QStringLiteral("album-scene-cleanup-failure"));
    m_failure->setWordWrap(true);
    body->addWidget(m_failure);

    m_listSection = WidgetStyle::namedWidget(QStringLiteral("album-scene-cleanup-list"), m_contentSection);
    auto* list = WidgetStyle::columnLayout(m_listSection, 12);
    m_listTitle = WidgetStyle::textLabel(QString(), AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(),
                                         m_listSection);
    m_listTitle->setObjectName(QStringLiteral("album-scene-cleanup-list-title"));
    list->addWidget(m_listTitle);
    // Both this control and the button below the rows lead to askToDelete, so no path from the
    // list deletes without the question.
    m_bulk = PhotoReviewPage::bulkControls(
        QStringLiteral("全选当前结果"), [this] { m_model->selectAll(); }, [this] { m_model->clearSelection(); },
        [this] { m_model->askToDelete(); }, m_listSection);
    list->addWidget(m_bulk);
    // The layout is created without a parent because it is nested into the list's layout on the
    // next line. The row list then fills it, which keeps the rows between the bulk controls and
    // the delete button however many there are.
    auto* rows = WidgetStyle::columnLayout(nullptr, 12);
    list->addLayout(rows);
    m_rows = std::make_unique<PhotoReviewItemList>(rows, m_listSection, PhotoReviewItemRow::Look{58, true, true});
    m_deleteButton = PhotoReviewPage::deleteButton(
        QStringLiteral("album-scene-cleanup-delete"), [this] { m_model->askToDelete(); }, m_listSection);
    list->addWidget(m_deleteButton);
    body->addWidget(m_listSection);

    m_empty = PhotoReviewPage::unavailableCard(QStringLiteral("album-scene-cleanup-empty"),
                                               QStringLiteral("没有找到候选内容"), QStringLiteral("checkmark.circle"),
                                               QStringLiteral("你可以稍后再次筛选，或在系统相册中继续整理。"),
                                               m_contentSection);
    body->addWidget(m_empty);
    column->addWidget(m_contentSection);
    column->addStretch(1);
}

void AlbumSceneCleanupView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Only a show made by the program counts as a visit; otherwise each restore would
    // read the saved scan again.
    if (!event->spontaneous())
        m_model->appear();
}

// Runs on every changed signal, often several times for one action, so each step must be
// repeatable: it sets values on existing widgets and guards whatever opens a window.
void AlbumSceneCleanupView::render()
{
    const AlbumSceneCleanupModel::State& state = m_model->state();
    const bool access = state.hasAccess();

    m_banner->showDeletion(state.showSafeDeleteBanner, state.lastDeletedCount, state.lastDeletedBytes);
    m_accessSection->setVisible(!access);
    m_contentSection->setVisible(access);

    m_header->setScanning(state.isScanning);
    m_header->setScanProgress(state.scanProgress);
    m_header->setCurrentTotalCount(state.currentTotalCount);
    m_header->setCompletedSummary(QStringLiteral("已扫描全部 %lld 项内容 · 找到 %lld 项候选"),
                                  {qlonglong(state.scanProgress.totalCount), qlonglong(state.assets.size())});
    m_failure->setVisible(state.scanFailure.has_value());
    // Without a failure the text is emptied too, so an old message does not linger in the hidden
    // label.
    m_failure->setText(state.scanFailure.value_or(QString()));

    const bool hasItems = !state.assets.isEmpty();
    m_listSection->setVisible(hasItems);
    // An empty list alone does not mean that nothing was found. Before the first completed scan
    // didScan is false, and during a scan hits may still come, so the card stays hidden in both
    // cases.
    m_empty->setVisible(!hasItems && state.didScan && !state.isScanning);
    m_listTitle->setText(AppLocalization::format(QStringLiteral("album-cleanup.candidate-count.format"),
                                                 {qlonglong(state.assets.size())}));
    m_bulk->showSelection(state.selectedIDs);
    m_deleteButton->setText(ButtonText::escaped(AppLocalization::format(
        QStringLiteral("album-cleanup.delete-selected-count.format"), {qlonglong(state.selectedIDs.size())})));
    // These are the same two conditions askToDelete checks, so the button is enabled exactly when
    // a press would open the question.
    m_deleteButton->setEnabled(!state.selectedIDs.isEmpty() && !state.isDeleting);
    renderRows();
    renderConfirmation();

    // The guarded pointer becomes null when the error view is destroyed. Until then further
    // renders with the same error open no second view, and afterwards a new error can be shown.
    if (state.error && !m_errorView)
        m_errorView = ProcessingErrorView::present(this, *state.error, [this] { m_model->dismissError(); });
    if (state.previewingItem && !m_preview) {
        AlbumSceneCleanupModel* model = m_model;
        // The preview reads and writes the model's selection directly and keeps no copy through
        // this binding. A mark set there passes through setSelection, so the rows, the count and
        // the measured size behind it follow at once.
        PhotoLibrarySelectionBinding binding{[model] { return model->state().selectedIDs; },
                                             [model](const QSet<QString>& ids) { model->setSelection(ids); }};
        auto* preview = PhotoLibraryAssetPreview::present(*state.previewingItem, binding, this);
        // However the dialog is closed, finished clears the previewed item in the model. If it
        // stayed set, the first render after the dialog is gone would open the preview again.
        connect(preview, &QDialog::finished, m_model, &AlbumSceneCleanupModel::closePreview);
        m_preview = preview;
    }
}

// Hands the row list the ids in the order of the assets, a function giving the texts for an index,
// a function that wires up a row, and the current selection.
void AlbumSceneCleanupView::renderRows()
{
    const AlbumSceneCleanupModel::State& state = m_model->state();
    QStringList ids;
    ids.reserve(state.assets.size());
    for (const AlbumSceneAsset& asset : state.assets)
        ids.append(asset.id);
    m_rows->show(
        ids,
        [&state](qsizetype i) {
            // The index is valid for both lists because ids was filled from assets in the same
            // order, with nothing skipped. Filtering or sorting one of them alone would put texts
            // on the wrong rows.
            const AlbumSceneAsset& asset = state.assets[i];
            // Only videos get a second text, as duration and measured size mean nothing for a
            // photo; its detail stays empty.
            return std::make_pair(PhotoReviewText::date(asset.creationDate, true),
                                  asset.mediaKind == PhotoMediaKind::video
                                      ? PhotoReviewText::videoDetail(asset.duration, asset.byteCount)
                                      : QString());
        },
        [this](PhotoReviewItemRow* row) {
            connect(row, &PhotoReviewItemRow::previewRequested, m_model, &AlbumSceneCleanupModel::openPreview);
            connect(row, &PhotoReviewItemRow::toggleRequested, m_model, &AlbumSceneCleanupModel::toggle);
        },
        state.selectedIDs);
}

QString AlbumSceneCleanupView::confirmationMessage() const
{
    const qint64 bytes = m_model->state().estimatedBytes;
    // An estimate of 0 means that no size is known, for example because the measurement has not
    // finished. The message then says so instead of promising 0 bytes; from 1 byte up the
    // formatted size is shown.
    if (bytes < 1)
        return AppLocalization::string(QStringLiteral("album-cleanup.release-space-unknown"));
    return AppLocalization::format(QStringLiteral("album-cleanup.release-space.format"),
                                   {ByteCountFormatter::fileString(bytes)});
}

// Brings the question in line with the state in three ways: it closes when the flag is off, opens
// when the flag is on and no box exists, and otherwise keeps the open box and refreshes only its
// message.
void AlbumSceneCleanupView::renderConfirmation()
{
    const AlbumSceneCleanupModel::State& state = m_model->state();
    if (!state.showingDeleteConfirmation)
        return PhotoReviewPage::closeQuestion(m_confirmation);
    const QString action = AppLocalization::format(QStringLiteral("album-cleanup.delete-count.format"),
                                                   {qlonglong(state.selectedIDs.size())});
    if (!m_confirmation) {
        const QString title = AppLocalization::string(QStringLiteral("从系统相册删除所选内容？"));
        // Both answers go to the model, and both clear the flag there. A box that closed without
        // doing so would be opened again by the next render.
        m_confirmation = PhotoReviewPage::askBeforeDeleting(
            this, QStringLiteral("album-scene-cleanup-confirm"), title, confirmationMessage(), action, m_confirmation,
            [this] { m_model->deleteSelected(); }, [this] { m_model->cancelDelete(); });
        return;
    }
    // A measurement that ends while the question is open updates its message.
    m_confirmation->setInformativeText(confirmationMessage());
}
