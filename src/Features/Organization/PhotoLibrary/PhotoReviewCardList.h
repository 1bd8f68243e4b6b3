#pragma once

#include "Core/Localization/AppLocalization.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/WidgetStyle.h"

#include <QHash>
#include <QLayout>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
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

// The group cards of a review screen, a page at a time: their container ("<name>", its cards
// 14 apart) and the button that shows the next page under it, both added to `body`. Pressing
// the button asks the screen to render again.
template <typename Group, typename Card>
class PhotoReviewGroupCards {
public:
    PhotoReviewGroupCards(const QString& name, QVBoxLayout* body, QWidget* owner, std::function<void()> render)
    {
        m_container = WidgetStyle::namedWidget(name, owner);
        WidgetStyle::columnLayout(m_container, 14);
        body->addWidget(m_container);
        m_loadMore = new QPushButton(owner);
        m_loadMore->setObjectName(QStringLiteral("photo-review-load-more-groups"));
        m_loadMore->setCursor(Qt::PointingHandCursor);
        QObject::connect(m_loadMore, &QPushButton::clicked, owner, [this, render = std::move(render)] {
            m_visible += PhotoReviewCardList::kGroupPageSize;
            render();
        });
        body->addWidget(m_loadMore);
    }

    QWidget* container() const { return m_container; }
    QList<Card>& cards() { return m_cards; }

    // Cards for the pages of `groups` shown so far, made again only for groups that changed;
    // returns the groups that have cards, in the cards' order.
    QList<Group> show(const QList<Group>& groups, const std::function<QString(const Group&)>& idOf,
                      const std::function<QWidget*(const Group&, Card&)>& make)
    {
        const QList<Group> shown = groups.mid(0, m_visible);
        PhotoReviewCardList::sync<Group, Card>(m_cards, m_cardGroups, shown, m_container, idOf, make);
        const qlonglong next =
            qlonglong(std::min<qsizetype>(groups.size() - shown.size(), PhotoReviewCardList::kGroupPageSize));
        m_loadMore->setVisible(next > 0);
        m_loadMore->setText(ButtonText::escaped(AppLocalization::formatCount(
            next, L10N_KEY("photo-review.load-more-groups.one.format"), L10N_KEY("加载更多 %lld 组"), {next})));
        return shown;
    }

private:
    QWidget* m_container;
    QPushButton* m_loadMore;
    int m_visible = PhotoReviewCardList::kGroupPageSize;
    QList<Card> m_cards;
    QList<Group> m_cardGroups;
};
