#pragma once

#include "Shared/Components/WidgetStyle.h"

#include <QHash>
#include <QLayout>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

// The group cards of a review list. Cards are kept for groups that did not change, so a scan
// batch or a deletion does not make every card (and load every thumbnail) again; only the
// first page of groups gets cards, so a library with hundreds of groups stays light.
namespace PhotoReviewCardList {

inline constexpr int kGroupPageSize = 30;

// `cards` and `cardGroups` describe the cards in `container` (a vertical layout), in order.
// A Card carries a `widget` member; `make` builds the card of a group.
template <typename Group, typename Card>
void sync(QList<Card>& cards, QList<Group>& cardGroups, const QList<Group>& shown, QWidget* container,
          const std::function<QString(const Group&)>& idOf, const std::function<QWidget*(const Group&, Card&)>& make)
{
    QHash<QString, qsizetype> existing;
    for (qsizetype i = 0; i < cardGroups.size(); ++i)
        existing.insert(idOf(cardGroups[i]), i);
    QList<bool> kept(cards.size(), false);
    QList<Card> next;
    for (const Group& group : shown) {
        const auto found = existing.constFind(idOf(group));
        if (found != existing.cend() && !kept[*found] && cardGroups[*found] == group) {
            kept[*found] = true;
            next.append(cards[*found]);
            continue;
        }
        Card card;
        make(group, card);
        next.append(card);
    }
    QLayout* layout = container->layout();
    for (qsizetype i = 0; i < cards.size(); ++i) {
        layout->removeWidget(cards[i].widget);
        if (!kept[i])
            WidgetStyle::discard(cards[i].widget);
    }
    for (const Card& card : std::as_const(next)) {
        layout->removeWidget(card.widget);
        layout->addWidget(card.widget);
    }
    cards = next;
    cardGroups = shown;
}

} // namespace PhotoReviewCardList
