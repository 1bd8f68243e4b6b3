/*
 * Shows one history record in a scroll area, either as a result card for its file or as a notice
 * that the file is unavailable. rebuild() checks the file and replaces the whole body; the
 * constructor runs it once, and showEvent() runs it again if availability has changed since.
 * Services handed in by the caller are kept, so that a card built later gets them too.
 */
#include "Features/Home/StoredResultDetailView.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/ToolDefinition.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/WidgetStyle.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

StoredResultDetailView::StoredResultDetailView(const ProcessedItemPtr& item, QWidget* parent)
    : QWidget(parent), m_item(item)
{
    setObjectName(QStringLiteral("stored-result-detail"));
    WidgetStyle::fillWithCanvas(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    // Lets the body follow the width of the viewport, which the word-wrapped description relies
    // on.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column->addWidget(m_scroll);
    rebuild();
}

QString StoredResultDetailView::navigationTitle() const
{
    if (const auto tool = ToolDefinition::lookup(m_item->toolID()))
        return AppLocalization::string(tool->titleKey);
    return m_item->fileName();
}

QString StoredResultDetailView::detailTitle() const
{
    if (const auto tool = ToolDefinition::lookup(m_item->toolID()))
        return AppLocalization::format(QStringLiteral("recent.result-suffix.format"),
                                       {AppLocalization::string(tool->titleKey)});
    return AppLocalization::string(QStringLiteral("recent.local-result"));
}

// Can be called with or without a card on the page: the stored copy serves the next card rebuild()
// makes, and a card already there is updated at once.
void StoredResultDetailView::setCardServices(const ProcessingResultCard::Services& services)
{
    m_services = services;
    if (m_card)
        m_card->setServices(services);
}

void StoredResultDetailView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_item->isFileAvailable() != m_shownAvailable)
        rebuild();
}

void StoredResultDetailView::rebuild()
{
    const bool available = m_item->isFileAvailable();
    // m_shownAvailable starts out false, so without m_built the first call for a missing file
    // would look already done and leave the page empty.
    if (m_built && available == m_shownAvailable)
        return;
    m_built = true;
    m_shownAvailable = available;
    // Made without a parent, because the scroll area takes ownership of it at the end.
    auto* body = WidgetStyle::namedWidget(QStringLiteral("stored-result-body"), nullptr);
    WidgetStyle::fillWithCanvas(body);
    auto* column = new QVBoxLayout(body);
    // The old card goes away with the old body, so the pointer is cleared first; card() then
    // returns null while the notice is shown.
    m_card = nullptr;
    if (available) {
        column->setContentsMargins(20, 20, 20, 20);
        // The body is the card's parent, so the next swap deletes both together.
        m_card = new ProcessingResultCard({m_item->filePath()}, detailTitle(), std::nullopt, {}, body);
        if (m_services)
            m_card->setServices(*m_services);
        column->addWidget(m_card);
        column->addStretch(1);
    } else {
        column->setContentsMargins(20, 80, 20, 20);
        column->setSpacing(10);
        auto* symbol = new QLabel(body);
        symbol->setPixmap(QPixmap::fromImage(SymbolImage::image(
            QStringLiteral("exclamationmark.triangle"), QSize(40, 40), AppTheme::mutedInk(), devicePixelRatioF())));
        auto* title = new QLabel(AppLocalization::string(QStringLiteral("recent.file-unavailable")), body);
        title->setObjectName(QStringLiteral("stored-result-unavailable"));
        title->setFont(AppFont::font(20, QFont::Bold));
        title->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::ink().name()));
        auto* description = new QLabel(AppLocalization::string(QStringLiteral("recent.file-cleaned")), body);
        description->setFont(AppFont::font(13));
        description->setWordWrap(true);
        description->setAlignment(Qt::AlignCenter);
        description->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::mutedInk().name()));
        column->addWidget(symbol, 0, Qt::AlignHCenter);
        column->addWidget(title, 0, Qt::AlignHCenter);
        column->addWidget(description);
        column->addStretch(1);
    }
    // Comes last because QScrollArea expects a widget's layout to be in place before it is handed
    // over.
    m_scroll->setWidget(body); // deletes the previous body
}
