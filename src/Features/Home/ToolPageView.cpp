/*
 * Lays out the bar and a stack of screens for one tool, then pushes the tool's own screen as the
 * bottom of that stack. Pushing and popping both end in showScreenTitle, which copies the visible
 * screen's window title into the bar. An event filter on each pushed screen does the same when a
 * title changes later. The back button tries popScreen first and emits backRequested only when
 * nothing is left to pop.
 */
#include "Features/Home/ToolPageView.h"

#include "Features/ToolDestinationRouter.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/WidgetStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

ToolPageView::ToolPageView(const QString& toolID, const QString& backButtonLabel, QWidget* parent)
    : QWidget(parent), m_toolID(toolID)
{
    setObjectName(QStringLiteral("tool-page"));
    auto* column = WidgetStyle::columnLayout(this, 0);

    auto* bar = WidgetStyle::rowLayout(nullptr, 8, {20, 12, 20, 6});
    m_back = new QPushButton(ButtonText::escaped(backButtonLabel), this);
    m_back->setObjectName(QStringLiteral("tool-back-button"));
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setFont(AppFont::font(12, QFont::Medium));
    m_back->setIcon(SymbolImage::icon(QStringLiteral("chevron.left"), AppTheme::teal()));
    const int glyph = int(AppFont::scaled(11));
    m_back->setIconSize(QSize(glyph, glyph));
    m_back->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: rgba(5,171,161,0.10); border: none;"
                                         " border-radius: %2px; padding: 5px 10px; }"
                                         "QPushButton:hover { background: rgba(5,171,161,0.18); }")
                              .arg(AppTheme::teal().name())
                              .arg(int(AppFont::scaled(12))));
    // With two screens stacked, the first click pops back to the tool's own screen; the second
    // finds a depth of one, gets false and emits backRequested.
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (!popScreen())
            emit backRequested();
    });
    bar->addWidget(m_back);
    // The screen's navigation title (its window title), where a navigation stack shows it.
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("tool-page-title"));
    m_title->setFont(AppFont::font(13, QFont::DemiBold));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::ink().name()));
    m_title->setTextFormat(Qt::PlainText);
    bar->addWidget(m_title);
    bar->addStretch(1);
    column->addLayout(bar);

    auto* centred = new QHBoxLayout;
    centred->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("tool-page-stack"));
    m_stack->setMaximumWidth(860);
    // The label and the stack must both exist by now, because pushScreen adds to the stack and
    // then writes the title.
    pushScreen(ToolDestinationRouter::destination(toolID, this));
    centred->addStretch(0);
    centred->addWidget(m_stack, 1);
    centred->addStretch(0);
    column->addLayout(centred, 1);
}

QWidget* ToolPageView::screen() const
{
    return m_stack->currentWidget();
}

int ToolPageView::depth() const
{
    return m_stack->count();
}

void ToolPageView::pushScreen(QWidget* screen)
{
    screen->installEventFilter(this);
    m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
    showScreenTitle();
}

bool ToolPageView::popScreen()
{
    if (m_stack->count() <= 1)
        return false;
    QWidget* top = m_stack->widget(m_stack->count() - 1);
    m_stack->removeWidget(top);
    // removeWidget takes the page out of the stack without deleting it, so it has to be deleted
    // here. Deferring that lets a pop started from the screen's own signal handler return before
    // the screen is destroyed.
    top->deleteLater();
    // The count has already dropped: with three screens, index 2 was removed and index 1 becomes
    // current.
    m_stack->setCurrentIndex(m_stack->count() - 1);
    showScreenTitle();
    return true;
}

bool ToolPageView::eventFilter(QObject* watched, QEvent* event)
{
    // A covered screen may rename itself without touching the bar; its title is read when it comes
    // back into view.
    if (watched == screen() && event->type() == QEvent::WindowTitleChange)
        showScreenTitle();
    return QWidget::eventFilter(watched, event);
}

void ToolPageView::showScreenTitle()
{
    const QString title = screen() ? screen()->windowTitle() : QString();
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
}
