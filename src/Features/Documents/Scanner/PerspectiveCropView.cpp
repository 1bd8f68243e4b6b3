/*
 * Lays the corner editor's widgets over a window and ties them to the model. Button clicks go
 * straight to the model's slots, and its stateChanged signal comes back to render(), which redraws
 * the filter chips and the busy layer from the model's state. The constructor has to build the
 * bars and the busy layer before it calls render(), because render() uses m_filters, m_busy and
 * m_busyText without a null check. Showing the view calls the model's appear(). An event filter on
 * the window keeps the view at the window's size.
 */
#include "Features/Documents/Scanner/PerspectiveCropView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Documents/Scanner/CornerEditorCanvas.h"
#include "Features/Documents/Scanner/ScannerPanel.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/OverlayEscape.h"
#include "Shared/Components/WidgetStyle.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace {

QString text(const QString& key)
{
    return AppLocalization::string(key);
}

// Bare declarations without a selector: ScannerPanel::styled wraps them in a rule for the named
// bar.
QString barStyle()
{
    return QStringLiteral("background: rgba(0, 0, 0, 0.85);");
}

// Starts at the pseudo-state so that the caller puts the widget type in front: "QPushButton" plus
// this text reads "QPushButton:focus { ... }".
QString focusRing()
{
    return QStringLiteral(":focus { border: 2px solid %1; }").arg(WidgetStyle::rgba(AppTheme::teal()));
}

} // namespace

PerspectiveCropView* PerspectiveCropView::present(QWidget* anchor, CornerEditorModel* model)
{
    // Without an anchor or a model no view is built, and a model that was passed in keeps the
    // owner it had.
    if (!anchor || !model)
        return nullptr;
    // Read before the view takes the focus below; the anchor stands in when no widget of the
    // application has it.
    QWidget* focused = QApplication::focusWidget();
    auto* view = new PerspectiveCropView(model, anchor->window());
    view->m_returnFocus = focused ? focused : anchor;
    // In a visible window this delivers showEvent at once, so the model's appear() runs before
    // present() returns.
    view->show();
    view->raise();
    view->setFocus();
    return view;
}

PerspectiveCropView::PerspectiveCropView(CornerEditorModel* model, QWidget* window) : QWidget(window), m_model(model)
{
    // As a child of the view the model is deleted with it, so the plain m_model pointer needs no
    // deletion here. A caller that removes the view ends the model too.
    m_model->setParent(this);
    setObjectName(QStringLiteral("corner-editor"));
    setAccessibleName(text(QStringLiteral("scan.crop.title")));
    // close() is enough to remove the editor: Qt then deletes the view, and the destructor hands
    // the focus back.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    if (window) {
        // The view lies in no layout of the window, so nothing resizes it by itself. setGeometry()
        // gives the first size and eventFilter() follows later changes.
        window->installEventFilter(this);
        setGeometry(window->rect());
    }
    // Escape cancels the editor, never the tool under it.
    OverlayEscape::install(this, [this] { m_model->cancel(); });

    QVBoxLayout* column = WidgetStyle::columnLayout(this, 0);
    column->addWidget(buildTopBar());
    m_canvas = new CornerEditorCanvas(m_model, this);
    // The stretch factor gives the canvas the height the two bars leave over.
    column->addWidget(m_canvas, 1);
    column->addWidget(buildBottomBar());
    // Kept out of the column, since it has to cover the bars and the canvas; render() and
    // resizeEvent() set its geometry instead.
    m_busy = buildBusyLayer();

    connect(m_model, &CornerEditorModel::stateChanged, this, &PerspectiveCropView::render);
    // The signal reports later changes only, so the state the model already has needs one render
    // by hand.
    render();
}

PerspectiveCropView::~PerspectiveCropView()
{
    // The QPointer is null by now if that widget was deleted while the editor was open, and then
    // the focus is left alone.
    if (m_returnFocus)
        m_returnFocus->setFocus();
}

QWidget* PerspectiveCropView::buildTopBar()
{
    QWidget* bar = ScannerPanel::styled(QStringLiteral("corner-editor-top-bar"), barStyle(), this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);

    auto* cancel = new QPushButton(text(QStringLiteral("common.cancel")), bar);
    cancel->setObjectName(QStringLiteral("corner-editor-cancel"));
    cancel->setAccessibleName(cancel->text());
    cancel->setFont(AppFont::font(17));
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: rgba(255, 255, 255, 0.9); background: transparent;"
                                         " border: none; border-radius: 8px; padding: 8px 12px; } QPushButton")
                          + focusRing());
    connect(cancel, &QPushButton::clicked, m_model, &CornerEditorModel::cancel);
    row->addWidget(cancel);
    // This stretch and the equal one after the title centre it between the two buttons, not in the
    // bar: with buttons of different widths it sits off the bar's middle.
    row->addStretch(1);

    QLabel* title = WidgetStyle::textLabel(text(QStringLiteral("scan.crop.title")), AppFont::font(17, QFont::DemiBold),
                                           Qt::white, bar);
    title->setObjectName(QStringLiteral("corner-editor-title"));
    row->addWidget(title);
    row->addStretch(1);

    auto* done = new QPushButton(text(QStringLiteral("common.done")), bar);
    done->setObjectName(QStringLiteral("corner-editor-done"));
    done->setAccessibleName(done->text());
    done->setFont(AppFont::font(15, QFont::DemiBold));
    done->setLayoutDirection(Qt::RightToLeft); // the check mark after the word
    done->setIcon(SymbolImage::icon(QStringLiteral("checkmark"), Qt::white));
    done->setIconSize(QSize(int(AppFont::scaled(12)), int(AppFont::scaled(12))));
    done->setCursor(Qt::PointingHandCursor);
    done->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 16px;"
                                       " padding: 8px 16px; } QPushButton:focus { border: 2px solid white; }")
                            .arg(WidgetStyle::rgba(AppTheme::teal())));
    connect(done, &QPushButton::clicked, m_model, &CornerEditorModel::applyCropAndFinish);
    row->addWidget(done);
    return bar;
}

QWidget* PerspectiveCropView::buildBottomBar()
{
    QWidget* bar = ScannerPanel::styled(QStringLiteral("corner-editor-bottom-bar"), barStyle(), this);
    QVBoxLayout* column = WidgetStyle::columnLayout(bar, 12, {16, 12, 16, 24});

    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    chips->addStretch(1);
    m_filters = new QButtonGroup(bar);
    // At most one chip is checked, and a click on the checked chip leaves it checked.
    m_filters->setExclusive(true);
    for (const DocumentFilterMode mode : DocumentFilterModes::allCases()) {
        const QString title = DocumentFilterModes::title(mode);
        // "Black & White": a lone "&" would be read as a mnemonic marker and vanish.
        auto* chip = new QPushButton(QString(title).replace(u'&', QStringLiteral("&&")), bar);
        chip->setObjectName(QStringLiteral("corner-editor-filter-") + DocumentFilterModes::rawValue(mode));
        // Takes the plain title, because the doubled "&&" is meant for the button's label only.
        chip->setAccessibleName(title);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setIconSize(QSize(int(AppFont::scaled(11)), int(AppFont::scaled(11))));
        // Chips keep the size of their content, so the stretches at both ends of the row take the
        // spare width and keep the chips centred.
        chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The idle chip already has a 1px border, only transparent, so checking it colours the
        // border without making it wider.
        chip->setStyleSheet(
            QStringLiteral("QPushButton { color: rgba(255, 255, 255, 0.8); background: rgba(255, 255, 255, 0.1);"
                           " border: 1px solid transparent; border-radius: 13px; padding: 6px 8px; }"
                           "QPushButton:checked { color: %1; background: %2; border-color: %1; }"
                           "QPushButton:focus { border: 2px solid white; }")
                .arg(WidgetStyle::rgba(AppTheme::teal()), WidgetStyle::rgba(AppTheme::teal(), 0.2)));
        // The mode's number serves as the button id, which the click handler and render() cast
        // back to a mode. It must not be -1, because QButtonGroup then assigns an id of its own.
        m_filters->addButton(chip, int(mode));
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    // idClicked comes from clicks and not from the setChecked() call in render(), so a render does
    // not select the filter again.
    connect(m_filters, &QButtonGroup::idClicked, m_model,
            [this](int id) { m_model->selectFilter(DocumentFilterMode(id)); });
    column->addLayout(chips);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(24);
    actions->addStretch(1);
    QAbstractButton* detect =
        actionButton(QStringLiteral("sparkles.rectangle.stack"), QStringLiteral("scan.crop.auto-detect"),
                     QStringLiteral("corner-editor-auto-detect"), 1.0);
    connect(detect, &QAbstractButton::clicked, m_model, &CornerEditorModel::runAutoDetection);
    actions->addWidget(detect);
    QAbstractButton* full =
        actionButton(QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("scan.crop.full-bounds"),
                     QStringLiteral("corner-editor-full-bounds"), 1.0);
    connect(full, &QAbstractButton::clicked, m_model, &CornerEditorModel::setFullBounds);
    actions->addWidget(full);
    QAbstractButton* rotate = actionButton(QStringLiteral("rotate.right"), QStringLiteral("scan.crop.rotate"),
                                           QStringLiteral("corner-editor-rotate"), 1.0);
    connect(rotate, &QAbstractButton::clicked, m_model, &CornerEditorModel::rotateClockwise);
    actions->addWidget(rotate);
    // Read once, while the bar is built: setting onRetake later adds no button.
    if (m_model->onRetake) {
        QAbstractButton* retake =
            actionButton(QStringLiteral("arrow.counterclockwise"), QStringLiteral("scan.crop.retake"),
                         QStringLiteral("corner-editor-retake"), 0.8);
        connect(retake, &QAbstractButton::clicked, m_model, &CornerEditorModel::retake);
        actions->addWidget(retake);
    }
    actions->addStretch(1);
    column->addLayout(actions);
    return bar;
}

QAbstractButton* PerspectiveCropView::actionButton(const QString& symbol, const QString& key, const QString& name,
                                                   double opacity)
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(text(key));
    button->setAccessibleName(button->text());
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QColor color(Qt::white);
    // One colour serves both the icon and the label, so an opacity of 0.8 dims them alike.
    color.setAlphaF(float(opacity));
    button->setIcon(SymbolImage::icon(symbol, color));
    button->setIconSize(QSize(int(AppFont::scaled(20)), int(AppFont::scaled(20))));
    button->setFont(AppFont::font(11));
    button->setCursor(Qt::PointingHandCursor);
    // The transparent border holds the room for the focus ring: focus changes its colour only, and
    // the button keeps its size.
    button->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; background: transparent; border: 2px solid transparent;"
                       " border-radius: 8px; padding: 2px 4px; }"
                       "QToolButton:focus { border-color: %2; }")
            .arg(WidgetStyle::rgba(color), WidgetStyle::rgba(AppTheme::teal())));
    return button;
}

// Returns the layer hidden and with an empty text; render() fills in the text and decides when the
// layer shows.
QWidget* PerspectiveCropView::buildBusyLayer()
{
    // A plain widget on top takes every press, so nothing under it can be used.
    QWidget* layer = ScannerPanel::styled(QStringLiteral("corner-editor-busy"),
                                          QStringLiteral("background: rgba(0, 0, 0, 0.4);"), this);
    auto* centre = new QVBoxLayout(layer);
    QWidget* card =
        ScannerPanel::styled(QStringLiteral("corner-editor-busy-card"),
                             QStringLiteral("background: rgba(60, 60, 60, 0.85); border-radius: 16px;"), layer);
    QVBoxLayout* cardColumn = WidgetStyle::columnLayout(card, 12, {24, 24, 24, 24});

    auto* spinner = new QProgressBar(card);
    // A range from 0 to 0 turns the bar into a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(160, 6);
    spinner->setStyleSheet(
        QStringLiteral("QProgressBar { border: none; border-radius: 3px; background: rgba(255, 255, "
                       "255, 0.2); } QProgressBar::chunk { border-radius: 3px; background: white; }"));
    cardColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    m_busyText = WidgetStyle::textLabel(QString(), AppFont::font(15, QFont::Medium), Qt::white, card);
    m_busyText->setObjectName(QStringLiteral("corner-editor-busy-text"));
    m_busyText->setAlignment(Qt::AlignCenter);
    spinner->setAccessibleName(QString());
    cardColumn->addWidget(m_busyText);
    centre->addWidget(card, 0, Qt::AlignCenter);
    // Showing a parent also shows the children that were not hidden explicitly, so the layer is
    // hidden here by name.
    layer->hide();
    return layer;
}

// Runs in the constructor and on each stateChanged. It only reads the model and writes to the
// widgets, so it can be repeated at any time once they are built.
void PerspectiveCropView::render()
{
    // Follows a filter the model holds without a click, such as the first one, as no chip is
    // checked when it is built. The exclusive group unchecks the previous chip, and a mode without
    // a chip gives a null button and is skipped.
    if (QAbstractButton* chip = m_filters->button(int(m_model->selectedFilter())); chip && !chip->isChecked())
        chip->setChecked(true);
    for (QAbstractButton* chip : m_filters->buttons()) {
        const auto mode = DocumentFilterMode(m_filters->id(chip));
        const bool selected = mode == m_model->selectedFilter();
        QColor color = selected ? AppTheme::teal() : QColor(Qt::white);
        if (!selected)
            color.setAlphaF(0.8f);
        // A style sheet colours the label but not the icon, so the icon is drawn anew in the
        // matching colour: teal when selected, else white at 0.8.
        chip->setIcon(SymbolImage::icon(DocumentFilterModes::systemImage(mode), color));
        chip->setFont(AppFont::font(12, selected ? QFont::Bold : QFont::Medium));
    }
    // Covers detection as well as the final correction. When neither runs, the correction text is
    // still set below, but on a hidden layer.
    const bool busy = m_model->isBusy();
    // Detection wins when both run.
    m_busyText->setText(text(m_model->isDetecting() ? QStringLiteral("正在智能识别纸张边缘...")
                                                    : QStringLiteral("正在校正透视与优化画质...")));
    m_busyText->setAccessibleName(m_busyText->text());
    m_busy->setVisible(busy);
    if (busy) {
        m_busy->setGeometry(rect());
        // Puts the layer above its siblings again, including widgets added to the view after it.
        m_busy->raise();
    }
}

void PerspectiveCropView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the view becomes visible, so hiding and showing it calls
    // appear() again.
    m_model->appear();
}

void PerspectiveCropView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // m_busy is set by now, although the constructor calls setGeometry() before building it: Qt
    // holds the resize event of a hidden widget back until it is shown.
    m_busy->setGeometry(rect());
}

// WA_OpaquePaintEvent tells Qt that the view paints all its pixels itself, so the whole rect has
// to be filled. The translucent bars blend over this black.
void PerspectiveCropView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

bool PerspectiveCropView::eventFilter(QObject* watched, QEvent* event)
{
    // The window already has its new size when its resize event arrives, so rect() can be copied
    // directly.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The event is only observed: the base class returns false, and the window still handles its
    // own resize.
    return QWidget::eventFilter(watched, event);
}
