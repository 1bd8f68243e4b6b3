#include "Features/Conversion/QRCode/CodeGeneratorParts.h"

#include "Shared/AppTheme.h"
#include "Shared/Components/ChoiceGroup.h"
#include "Shared/Components/WidgetStyle.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

QVBoxLayout* CodeGeneratorParts::pageColumn(QWidget* view, const QString& scrollName)
{
    return WidgetStyle::columnLayout(WidgetStyle::canvasScrollPage(view, scrollName), 20, {20, 20, 20, 120});
}

QWidget* CodeGeneratorParts::paletteSegments(const QString& objectName, const QString& caption,
                                             const QStringList& titles, const QStringList& names,
                                             const std::function<void(int)>& choose, QList<QPushButton*>& buttons,
                                             QWidget* parent)
{
    QWidget* segments = WidgetStyle::namedWidget(objectName, parent);
    segments->setAccessibleName(caption);
    segments->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
                                .arg(objectName, WidgetStyle::rgba(AppTheme::mutedInk(), 0.12)));
    QHBoxLayout* row = WidgetStyle::rowLayout(segments, 2, {2, 2, 2, 2});
    QList<QPushButton*> made;
    for (int k = 0; k < titles.size(); ++k) {
        QPushButton* button = ChoiceGroup::segment(titles[k], segments);
        button->setObjectName(names[k]);
        button->setAccessibleName(titles[k]);
        QObject::connect(button, &QPushButton::clicked, button, [choose, k] { choose(k); });
        row->addWidget(button, 1);
        made << button;
    }
    buttons << made;
    ChoiceGroup::present(segments, made, caption);
    return segments;
}

CodeResultSlot::CodeResultSlot(const QString& objectName, const QString& titleKey, const QString& cardName,
                               std::function<void()> generateAgain, QWidget* parent)
    : QWidget(parent), m_titleKey(titleKey), m_cardName(cardName), m_generateAgain(std::move(generateAgain))
{
    setObjectName(objectName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void CodeResultSlot::setServices(ProcessingResultCard::Services services)
{
    m_services = std::move(services);
    if (m_card)
        m_card->setServices(*m_services);
}

void CodeResultSlot::follow(const std::optional<QString>& path)
{
    if (path == m_shown)
        return;
    WidgetStyle::discard(m_card);
    m_card = nullptr;
    if (path) {
        m_card = new ProcessingResultCard({*path}, m_titleKey, std::nullopt, m_generateAgain, this);
        m_card->setObjectName(m_cardName);
        if (m_services)
            m_card->setServices(*m_services);
        layout()->addWidget(m_card);
    }
    m_shown = path;
}
