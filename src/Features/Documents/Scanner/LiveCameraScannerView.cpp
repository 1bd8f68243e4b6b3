/*
 * Shows a camera scanner over the whole window and collects confirmed pages until the user
 * finishes or cancels. Showing the view asks for camera permission and starts the session; the
 * shutter takes a photo, looks for the sheet in it and opens the corner editor, which either adds
 * a page or returns to the camera. Library photos join the same path at the editor. The visible
 * page is derived from the session state, the open editor and the permission flag, and render()
 * brings the widgets in line with them, so code that changes local state must call it afterwards.
 */
#include "Features/Documents/Scanner/LiveCameraScannerView.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ProcessingError.h"
#include "Features/Documents/Scanner/CameraPreviewView.h"
#include "Features/Documents/Scanner/DocumentCameraSession.h"
#include "Features/Documents/Scanner/DocumentRectangleDetector.h"
#include "Features/Documents/Scanner/PerspectiveCropView.h"
#include "Features/Documents/Scanner/ScannerPanel.h"
#include "Platform/Camera/QtCameraSession.h"
#include "Platform/PhotoPicker/PhotoPicker.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/FileDialogPhotoPicker.h"
#include "Shared/Components/OverlayEscape.h"
#include "Shared/Components/WidgetStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFile>
#include <QFutureWatcher>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace {

QString scannerText(const QString& key)
{
    return AppLocalization::string(key);
}

QColor scannerAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

void paintScannerFocus(QPainter& painter, const QWidget* widget, const QRectF& shape)
{
    if (!widget->hasFocus())
        return;
    painter.setPen(QPen(AppTheme::teal(), 2));
    painter.setBrush(Qt::NoBrush);
    // The ring is drawn 1 inside the shape, so the pen of width 2 covers 0 to 2 from the edge and
    // is not cut off by the widget.
    painter.drawEllipse(shape.adjusted(1, 1, -1, -1));
}

// A turning arc, for waits without a known end.
class ScannerSpinner : public QWidget {
public:
    ScannerSpinner(const QColor& color, int side, QWidget* parent) : QWidget(parent), m_color(color)
    {
        setFixedSize(side, side);
        // The spinner can lie on a button, so mouse events have to pass through to the widget
        // below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Steps of 30 degrees each 50 ms make a full turn in 12 steps, or 0.6 s.
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

protected:
    // The timer runs only while the spinner is visible, so a hidden one causes no repaints.
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_color, 3, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise. The negated start
        // therefore turns the arc clockwise, and a span of 270 leaves a quarter of the circle
        // open. The inset of 3 keeps the thick pen inside the widget.
        painter.drawArc(QRectF(rect()).adjusted(3, 3, -3, -3), -m_angle * 16, 270 * 16);
    }

private:
    QColor m_color;
    QTimer m_timer;
    int m_angle = 0;
};

// A button over the picture, `side` points square, that it paints itself; Tab reaches it.
class ScannerPaintedButton : public QAbstractButton {
public:
    ScannerPaintedButton(int side, QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(side, side);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }
};

// A symbol on a black 0.45 circle, 44 × 44.
class ScannerRoundButton : public ScannerPaintedButton {
public:
    explicit ScannerRoundButton(QWidget* parent) : ScannerPaintedButton(44, parent) {}
    void setSymbol(const QString& symbol, const QColor& color)
    {
        m_symbol = symbol;
        m_color = color;
        update();
    }
    const QString& symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, qRound(0.45 * 255)));
        painter.drawEllipse(QRectF(rect()));
        // The icon is requested for the screen's pixel ratio but placed in logical units: 12 + 20
        // + 12 fills the 44 of the button.
        const QImage icon = SymbolImage::image(m_symbol, QSize(20, 20), m_color, devicePixelRatioF());
        painter.drawImage(QRectF(12, 12, 20, 20), icon);
        paintScannerFocus(painter, this, QRectF(rect()));
    }

private:
    QString m_symbol;
    QColor m_color = Qt::white;
};

// The shutter: a white ring around a white disc; a black spinner while a photo is taken.
class ScannerShutterButton : public ScannerPaintedButton {
public:
    explicit ScannerShutterButton(QWidget* parent) : ScannerPaintedButton(76, parent)
    {
        m_spinner = new ScannerSpinner(Qt::black, 28, this);
        // The spinner is centred by hand, as (76 - 28) / 2 = 24; a change of either size has to
        // change this too.
        m_spinner->move(24, 24);
        m_spinner->hide();
    }
    // The button is disabled along with showing the spinner, so a second click cannot ask for
    // another photo during a capture.
    void setBusy(bool busy)
    {
        m_spinner->setVisible(busy);
        setEnabled(!busy);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 4.5));
        painter.setBrush(Qt::NoBrush);
        // A pen of 4.5 centred 2.25 inside the edge covers 0 to 4.5, so the ring just touches the
        // bounds of the 76 square. The disc starts at 7, which leaves a gap of 2.5 between them.
        painter.drawEllipse(QRectF(2.25, 2.25, 71.5, 71.5));
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? QColor(220, 220, 220) : QColor(Qt::white));
        painter.drawEllipse(QRectF(7, 7, 62, 62));
        paintScannerFocus(painter, this, QRectF(rect()));
    }

private:
    ScannerSpinner* m_spinner;
};

// The last confirmed page, 48 × 48, with the page count on a teal badge.
class ScannerDoneButton : public ScannerPaintedButton {
public:
    explicit ScannerDoneButton(QWidget* parent) : ScannerPaintedButton(64, parent) {}

    void setPages(const QImage& last, int count)
    {
        // The thumbnail is kept at twice the drawn 48, so it stays sharp on a screen with a pixel
        // ratio of 2. Expanding makes the shorter side 96: a 3000 × 4000 page becomes 96 × 128.
        m_thumbnail = last.scaled(96, 96, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        m_count = count;
        update();
    }
    int count() const { return m_count; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The margin of 8 around the picture leaves room for the badge, which sticks out at the
        // top right.
        const QRectF frame(8, 8, 48, 48);
        QPainterPath shape;
        shape.addRoundedRect(frame, 8, 8);
        painter.save();
        painter.setClipPath(shape);
        if (!m_thumbnail.isNull()) {
            // The picture covers the frame and the clip cuts the excess. A 96 × 128 thumbnail is
            // drawn at 48 × 64, so centring it loses 8 at the top and 8 at the bottom.
            QRectF target(QPointF(0, 0),
                          QSizeF(m_thumbnail.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding));
            target.moveCenter(frame.center());
            painter.drawImage(target, m_thumbnail);
        }
        // Restoring removes the clip, which would otherwise cut the outer half of the border and
        // the part of the badge beyond the frame.
        painter.restore();
        painter.setPen(QPen(hasFocus() ? AppTheme::teal() : QColor(Qt::white), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);

        QFont font = AppFont::font(11, QFont::Bold);
        painter.setFont(font);
        const QString number = QString::number(m_count);
        const QFontMetricsF metrics(font);
        const QSizeF badge(metrics.horizontalAdvance(number) + 12, metrics.height() + 4);
        // The right edge stays fixed at 56 + 6 = 62 and the top at 2, so a count with more digits
        // widens the badge to the left and it does not run out of the widget on the right.
        QRectF badgeRect(QPointF(frame.right() + 6 - badge.width(), frame.top() - 6), badge);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::teal());
        painter.drawRoundedRect(badgeRect, badge.height() / 2, badge.height() / 2);
        painter.setPen(Qt::white);
        painter.drawText(badgeRect, Qt::AlignCenter, number);
    }

private:
    QImage m_thumbnail;
    int m_count = 0;
};

QString scannerCapsuleStyle(const QString& name, const QColor& fill, const QColor& ink)
{
    // The border is there but transparent without focus, so gaining focus changes only its colour
    // and the button keeps its size. The object name limits the rule to this one widget.
    return QStringLiteral("#%1 { background: %2; color: %3; border: 2px solid transparent; border-radius: 16px;"
                          " padding: 5px 14px; }"
                          "#%1:focus { border-color: %4; }")
        .arg(name, WidgetStyle::rgba(fill), WidgetStyle::rgba(ink), WidgetStyle::rgba(AppTheme::teal()));
}

// A control over the picture, named `objectName` and spoken as the text of `accessibleKey`.
template <class Button>
Button* scannerControl(const QString& objectName, const QString& accessibleKey, QWidget* parent)
{
    // Button must be constructible from a parent alone; that parent then owns the new control.
    auto* button = new Button(parent);
    button->setObjectName(objectName);
    button->setAccessibleName(scannerText(accessibleKey));
    return button;
}

} // namespace

// The parent is the anchor's window rather than the anchor, so the scanner covers the whole window
// and is owned by it. Without an anchor nothing is created and none of the callbacks is called.
LiveCameraScannerView* LiveCameraScannerView::present(QWidget* anchor, Callbacks callbacks,
                                                      std::unique_ptr<CameraSession> camera)
{
    if (!anchor)
        return nullptr;
    auto* view = new LiveCameraScannerView(std::move(callbacks), std::move(camera), nullptr, anchor->window());
    // Showing the view triggers showEvent, which starts the permission request. Raising puts it
    // above its siblings, and the focus lets it receive keys.
    view->show();
    view->raise();
    view->setFocus();
    return view;
}

LiveCameraScannerView::LiveCameraScannerView(Callbacks callbacks, std::unique_ptr<CameraSession> camera,
                                             std::shared_ptr<PhotoPicker> picker, QWidget* parent)
    : QWidget(parent), m_callbacks(std::move(callbacks)), m_picker(std::move(picker)),
      m_import(FileExportService::temporaryRoot())
{
    setObjectName(QStringLiteral("live-camera-scanner"));
    setAccessibleName(scannerText(QStringLiteral("scan.camera.title")));
    // paintEvent fills the whole rectangle, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    if (!camera)
        camera = std::make_unique<QtCameraSession>();
    if (!m_picker)
        m_picker = std::make_shared<FileDialogPhotoPicker>(this, FileDialogPhotoPicker::Media::Images);
    // The session has to exist before buildViewfinder, which takes the camera's video sink from it
    // and connects the torch button to it.
    m_session = std::make_unique<DocumentCameraSession>(std::move(camera));
    // The detector is held as a function, so the capture path calls whatever is stored here and
    // expects a future from it.
    m_captureDetector = [](const QImage& image, ScanMode mode) {
        return DocumentRectangleDetector::detectAsync(image, mode);
    };
    if (parent) {
        // A child widget without a layout does not follow its parent's size, so the view watches
        // the parent's resize events in eventFilter.
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    OverlayEscape::install(this, [this] { cancel(); });

    m_stack = new QStackedWidget(this);
    m_starting = buildStarting();
    m_notice = buildNotice();
    m_stack->addWidget(m_starting);
    m_stack->addWidget(m_notice);
    m_stack->addWidget(buildViewfinder());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    // The connection comes after the pages are built, because render uses their widgets without
    // checking for null. The direct call that follows sets the first page before any state change
    // arrives.
    connect(m_session.get(), &DocumentCameraSession::stateChanged, this, &LiveCameraScannerView::render);
    render();
}

LiveCameraScannerView::~LiveCameraScannerView()
{
    // The session is still alive in this body and goes with the members afterwards. Cutting the
    // connection first keeps a late state change from calling render on a view that is being taken
    // apart.
    disconnect(m_session.get(), nullptr, this, nullptr);
    // The editor's callbacks capture this view, so it is deleted while the members they use still
    // exist.
    if (m_editor)
        delete m_editor.data();
}

QWidget* LiveCameraScannerView::buildStarting()
{
    QWidget* page = WidgetStyle::namedWidget(QStringLiteral("live-camera-starting"), this);
    auto* column = new QVBoxLayout(page);
    auto* spinner = new ScannerSpinner(Qt::white, 36, page);
    spinner->setObjectName(QStringLiteral("live-camera-spinner"));
    spinner->setAccessibleName(scannerText(QStringLiteral("scan.camera.starting")));
    column->addStretch(1);
    column->addWidget(spinner, 0, Qt::AlignCenter);
    column->addStretch(1);
    return page;
}

QWidget* LiveCameraScannerView::buildNotice()
{
    QWidget* page = WidgetStyle::namedWidget(QStringLiteral("live-camera-unavailable"), this);
    QVBoxLayout* column = WidgetStyle::columnLayout(page, 20, {32, 0, 32, 0});
    column->addStretch(1);
    column->addWidget(WidgetStyle::symbolLabel(QStringLiteral("camera.fill"), 54, scannerAlpha(Qt::white, 0.8), page),
                      0, Qt::AlignCenter);
    QFont titleFont = AppFont::font(20, QFont::Bold);
    QLabel* title = WidgetStyle::textLabel(scannerText(QStringLiteral("scan.camera.unavailable.title")), titleFont,
                                           Qt::white, page);
    title->setObjectName(QStringLiteral("live-camera-unavailable-title"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel* message = WidgetStyle::textLabel(scannerText(QStringLiteral("scan.camera.unavailable.message")),
                                             AppFont::font(15), scannerAlpha(Qt::white, 0.75), page);
    message->setObjectName(QStringLiteral("live-camera-unavailable-message"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    // Full width (within the page's margins), so the wrapped lines get the height they need.
    column->addWidget(message);

    auto* import = new QPushButton(scannerText(QStringLiteral("导入相册")), page);
    import->setObjectName(QStringLiteral("live-camera-unavailable-import"));
    import->setAccessibleName(import->text());
    import->setIcon(SymbolImage::icon(QStringLiteral("photo.on.rectangle"), Qt::white));
    import->setFont(AppFont::font(15, QFont::DemiBold));
    import->setCursor(Qt::PointingHandCursor);
    import->setStyleSheet(scannerCapsuleStyle(import->objectName(), AppTheme::teal(), Qt::white));
    connect(import, &QPushButton::clicked, this, &LiveCameraScannerView::pickFromLibrary);
    column->addWidget(import, 0, Qt::AlignCenter);

    auto* cancel = new QPushButton(scannerText(QStringLiteral("取消")), page);
    cancel->setObjectName(QStringLiteral("live-camera-unavailable-cancel"));
    cancel->setAccessibleName(cancel->text());
    cancel->setFont(AppFont::font(13));
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(scannerCapsuleStyle(cancel->objectName(), Qt::transparent, scannerAlpha(Qt::white, 0.6)));
    connect(cancel, &QPushButton::clicked, this, &LiveCameraScannerView::cancel);
    column->addWidget(cancel, 0, Qt::AlignCenter);
    column->addStretch(1);
    return page;
}

QWidget* LiveCameraScannerView::buildViewfinder()
{
    m_preview = new CameraPreviewView(this);
    // Without a camera the preview gets a null sink, while the controls over it are still built.
    m_preview->setVideoSink(m_session->camera() ? m_session->camera()->videoSink() : nullptr);
    QVBoxLayout* column = WidgetStyle::columnLayout(m_preview, 8);

    QHBoxLayout* top = WidgetStyle::rowLayout(nullptr, 20, {20, 12, 20, 0});
    auto* close = scannerControl<ScannerRoundButton>(QStringLiteral("live-camera-close"),
                                                     QStringLiteral("scan.camera.close"), m_preview);
    close->setSymbol(QStringLiteral("xmark"), Qt::white);
    connect(close, &QAbstractButton::clicked, this, &LiveCameraScannerView::cancel);
    top->addWidget(close);
    top->addStretch(1);
    auto* torch = scannerControl<ScannerRoundButton>(QStringLiteral("live-camera-torch"),
                                                     QStringLiteral("scan.camera.torch"), m_preview);
    // The button talks to the session directly; its symbol changes only when render next reads
    // isTorchOn from the state.
    connect(torch, &QAbstractButton::clicked, m_session.get(), &DocumentCameraSession::toggleTorch);
    m_torch = torch;
    top->addWidget(torch);
    auto* grid = scannerControl<ScannerRoundButton>(QStringLiteral("live-camera-grid"),
                                                    QStringLiteral("scan.camera.grid"), m_preview);
    connect(grid, &QAbstractButton::clicked, this, [this] {
        // The grid is a setting of this view and not of the session, so no state signal follows
        // and render has to be called here.
        m_showGrid = !m_showGrid;
        render();
    });
    m_grid = grid;
    top->addWidget(grid);
    column->addLayout(top);

    auto* mode =
        scannerControl<QPushButton>(QStringLiteral("live-camera-mode"), QStringLiteral("scan.mode.title"), m_preview);
    mode->setFont(AppFont::font(12, QFont::DemiBold));
    mode->setCursor(Qt::PointingHandCursor);
    // The next mode is worked out from the session's current state, not from the label, so the two
    // cannot drift apart. The label follows through render.
    connect(mode, &QPushButton::clicked, this, [this] {
        m_session->setScanMode(m_session->state().scanMode == ScanMode::page ? ScanMode::document : ScanMode::page);
    });
    m_mode = mode;
    column->addWidget(mode, 0, Qt::AlignHCenter);

    QWidget* hint =
        ScannerPanel::styled(QStringLiteral("live-camera-hint"),
                             QStringLiteral("background: rgba(0, 0, 0, 0.6); border-radius: 15px;"), m_preview);
    QHBoxLayout* hintRow = WidgetStyle::rowLayout(hint, 6, {14, 7, 14, 7});
    // Icon and text stay empty here; render fills them from whether an outline is detected.
    m_hintIcon = new QLabel(hint);
    m_hintText = WidgetStyle::textLabel(QString(), AppFont::font(12, QFont::Medium), Qt::white, hint);
    m_hintText->setObjectName(QStringLiteral("live-camera-hint-text"));
    hintRow->addWidget(m_hintIcon);
    hintRow->addWidget(m_hintText);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    column->addStretch(1);

    QWidget* bottom = ScannerPanel::styled(QStringLiteral("live-camera-bottom"),
                                           QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                                                          " stop:0 rgba(0, 0, 0, 0), stop:1 rgba(0, 0, 0, 0.8));"),
                                           m_preview);

    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(28, 16, 28, 24);
    auto* import = new QToolButton(bottom);
    import->setObjectName(QStringLiteral("live-camera-import"));
    import->setText(scannerText(QStringLiteral("导入相册")));
    import->setAccessibleName(import->text());
    import->setIcon(SymbolImage::icon(QStringLiteral("photo.on.rectangle"), Qt::white));
    import->setIconSize(QSize(24, 24));
    import->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    import->setFont(AppFont::font(11, QFont::Medium));
    import->setFixedSize(64, 64);
    import->setCursor(Qt::PointingHandCursor);
    import->setStyleSheet(
        QStringLiteral("QToolButton { color: white; background: transparent; border: 2px solid transparent;"
                       " border-radius: 10px; } QToolButton:focus { border-color: %1; }")
            .arg(WidgetStyle::rgba(AppTheme::teal())));
    connect(import, &QToolButton::clicked, this, &LiveCameraScannerView::pickFromLibrary);
    row->addWidget(import);
    row->addStretch(1);
    auto* shutter = scannerControl<ScannerShutterButton>(QStringLiteral("live-camera-shutter"),
                                                         QStringLiteral("scan.camera.shutter"), bottom);
    connect(shutter, &QAbstractButton::clicked, this, &LiveCameraScannerView::captureAndProceed);
    // The pointer is stored under a base type; render casts it back to ScannerShutterButton, so
    // the class created here and the cast there must match. The same holds for the torch, grid and
    // done buttons.
    m_shutter = shutter;
    row->addWidget(shutter);
    row->addStretch(1);
    auto* done = scannerControl<ScannerDoneButton>(QStringLiteral("live-camera-done"), QStringLiteral("完成"), bottom);
    connect(done, &QAbstractButton::clicked, this, &LiveCameraScannerView::finishScanning);
    m_done = done;
    row->addWidget(done);
    // Keeps the shutter centred before the first page.
    m_donePlaceholder = WidgetStyle::namedWidget(QStringLiteral("live-camera-done-placeholder"), bottom);
    // This has the same 64 × 64 as the done button, so exchanging one for the other does not move
    // the row.
    m_donePlaceholder->setFixedSize(64, 64);
    row->addWidget(m_donePlaceholder);
    column->addWidget(bottom);
    return m_preview;
}

// This only reports the wish to leave. The view neither hides nor deletes itself, and the pages
// confirmed so far are not handed over.
void LiveCameraScannerView::cancel()
{
    if (m_callbacks.onCancel)
        m_callbacks.onCancel();
}

LiveCameraScannerView::Phase LiveCameraScannerView::phase() const

{
    // The order matters: an open editor wins over the camera state. Without authorization, the
    // flag tells a request still under way (starting) from one that has ended (unavailable).
    if (m_editor)
        return Phase::editing;
    if (m_session->state().isAuthorized)
        return Phase::viewfinder;
    return m_hasRequestedPermission ? Phase::unavailable : Phase::starting;
}

QWidget* LiveCameraScannerView::page(Phase phase) const
{
    switch (phase) {
    case Phase::starting:
        return m_starting;
    case Phase::unavailable:
        return m_notice;
    case Phase::viewfinder:
    case Phase::editing:
        break;
    }
    return m_preview; // the editor lies over the viewfinder
}

void LiveCameraScannerView::render()
{

    // All of the state is read afresh on each call, so callers need not say what changed and a
    // repeated call does no harm.
    const DocumentCameraSession::State& state = m_session->state();
    m_stack->setCurrentWidget(page(phase()));
    m_preview->setShowsGrid(m_showGrid);
    m_preview->setLiveQuad(state.detectedLiveQuad, state.liveQuadAspect);

    auto* torch = static_cast<ScannerRoundButton*>(m_torch);
    torch->setVisible(state.hasTorch);
    torch->setSymbol(state.isTorchOn ? QStringLiteral("flashlight.on.fill") : QStringLiteral("flashlight.off.fill"),
                     state.isTorchOn ? AppTheme::systemYellow() : QColor(Qt::white));
    static_cast<ScannerRoundButton*>(m_grid)->setSymbol(m_showGrid ? QStringLiteral("grid.circle.fill")
                                                                   : QStringLiteral("grid.circle"),
                                                        m_showGrid ? AppTheme::teal() : QColor(Qt::white));

    // Text, icon and style sheet are rebuilt only when the mode differs from the one last shown,
    // since render also runs for state changes that leave the mode alone, such as a new live
    // outline.
    if (m_shownMode != state.scanMode) {
        m_shownMode = state.scanMode;
        const bool page = state.scanMode == ScanMode::page;
        const QColor modeInk = page ? QColor(Qt::black) : QColor(Qt::white);
        m_mode->setText(scannerText(page ? QStringLiteral("scan.mode.page") : QStringLiteral("scan.mode.document")));
        m_mode->setIcon(SymbolImage::icon(page ? QStringLiteral("doc.text.page") : QStringLiteral("book"), modeInk));
        m_mode->setStyleSheet(
            scannerCapsuleStyle(m_mode->objectName(), page ? AppTheme::teal() : scannerAlpha(Qt::black, 0.6), modeInk));
    }

    // The hint turns to its confirmed form as soon as an outline is present, and is likewise
    // rebuilt only when that changes.
    const bool locked = state.detectedLiveQuad.has_value();
    if (m_shownLocked != locked) {
        m_shownLocked = locked;
        m_hintIcon->setPixmap(QPixmap::fromImage(SymbolImage::image(
            locked ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("viewfinder"), QSize(16, 16),
            locked ? AppTheme::systemGreen() : QColor(Qt::white), devicePixelRatioF())));
        m_hintText->setText(
            scannerText(locked ? QStringLiteral("scan.shutter.locked") : QStringLiteral("scan.shutter.hint")));
    }

    static_cast<ScannerShutterButton*>(m_shutter)->setBusy(state.isCapturing);
    const bool hasPages = !m_pages.isEmpty();
    // Exactly one of the two is visible, so the slot to the right of the shutter is filled with or
    // without pages.
    m_done->setVisible(hasPages);
    m_donePlaceholder->setVisible(!hasPages);
    if (hasPages)
        static_cast<ScannerDoneButton*>(m_done)->setPages(m_pages.last().processedImage, int(m_pages.size()));
}

void LiveCameraScannerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The counter tells one appearance from the next. Shown, hidden and shown again gives 1, 2 and
    // 3, so an answer to the first request still carries 1 and is ignored even though the view is
    // visible again.
    const quint64 appearance = ++m_appearance;
    // The answer may come after the view has been deleted, so the callback holds a guarded pointer
    // instead of a plain this.
    QPointer<LiveCameraScannerView> self(this);
    m_session->checkPermissionAndSetup([self, appearance] {
        // A setup that ends after the screen went away starts nothing.
        if (!self || appearance != self->m_appearance || !self->isVisible())
            return;
        self->m_session->start();
        // The flag is set whatever the answer was. If the session is still not authorized, phase()
        // now gives unavailable and the render below shows the notice in place of the spinner.
        self->m_hasRequestedPermission = true;
        self->render();
    });
}

void LiveCameraScannerView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Raising the counter makes a permission answer that is still pending stale, so it cannot
    // restart the camera behind a hidden view.
    ++m_appearance;
    m_session->stop();
}

bool LiveCameraScannerView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The event is passed on after the resize is copied, so the parent still handles it.
    return QWidget::eventFilter(watched, event);
}

void LiveCameraScannerView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

void LiveCameraScannerView::captureAndProceed()
{
    if (m_session->state().isCapturing || m_editor)
        return;
    // The live outline is saved before the photo is requested, because the session's state may
    // have moved on by the time the photo arrives.
    const std::optional<DocumentQuad> snapshot = m_session->state().detectedLiveQuad;
    m_session->capturePhoto(this, [this, snapshot](const std::optional<QImage>& photo) {
        if (!photo)
            return; // the camera keeps running
        const QImage image = *photo;
        auto* watcher = new QFutureWatcher<std::optional<DocumentQuad>>(this);
        // The connection is made before setFuture, as Qt advises, so a detection that ends at once
        // is not missed.
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, image, snapshot] {
            const QFuture<std::optional<DocumentQuad>> future = watcher->future();
            watcher->deleteLater();
            // A cancelled or failed detection leaves no result, and asking such a future for one
            // is not allowed, so it is treated as no outline found.
            const std::optional<DocumentQuad> detected = future.resultCount() > 0 ? future.result() : std::nullopt;
            m_session->stop();
            // The outline found in the photo itself comes first, then the live one saved at the
            // shutter press, and last a default inset of 0.06, so the editor opens with corners in
            // each case.
            openEditor(image, detected ? detected : snapshot ? snapshot : DocumentQuad::defaultInset(0.06));
        });
        // The mode is read when the photo has arrived, so a switch made during the capture applies
        // to this detection.
        watcher->setFuture(m_captureDetector(image, m_session->state().scanMode));
    });
}

void LiveCameraScannerView::openEditor(const QImage& image, const std::optional<DocumentQuad>& quad)
{
    if (m_editor)
        return;
    auto* model = new CornerEditorModel(image, quad, DocumentFilterMode::enhanced, QUuid::createUuid());
    // A detector set on this view replaces the model's own; otherwise the model keeps what it has.
    if (m_editorDetector)
        model->setDetector(m_editorDetector);
    model->onConfirmPage = [this](const ScannedDocumentPage& page) {
        // The page is added before the editor closes, because closeEditor calls render, which
        // takes the thumbnail and count from m_pages.
        m_pages.append(page);
        closeEditor();
    };
    // Retake and cancel do the same here: the photo is dropped, earlier pages stay and the camera
    // starts again.
    const auto back = [this] { closeEditor(); };
    model->onRetake = back;
    model->onCancel = back;
    m_editor = PerspectiveCropView::present(this, model);
    // With m_editor set, phase() is editing, which keeps the viewfinder as the page beneath the
    // editor.
    render();
}

void LiveCameraScannerView::closeEditor()
{
    if (m_editor) {
        m_editor->hide();
        // This runs inside a callback of the editor's own model, so the deletion is put off until
        // control is back in the event loop. Hiding it first makes it vanish at once.
        m_editor->deleteLater();
        // The pointer is cleared before render, since the object still exists until the deferred
        // deletion and phase() would go on reporting editing.
        m_editor = nullptr;
    }
    m_session->start();
    render();
}

void LiveCameraScannerView::finishScanning()
{
    // Both callbacks are served when set, first the full pages and then just their processed
    // images in the same order. The view stays open and keeps its pages; closing it is left to the
    // receiver.
    if (m_callbacks.onCompletePages)
        m_callbacks.onCompletePages(m_pages);
    if (m_callbacks.onComplete) {
        QList<QImage> images;
        for (const ScannedDocumentPage& page : m_pages)
            images.append(page.processedImage);
        m_callbacks.onComplete(images);
    }
}

void LiveCameraScannerView::pickFromLibrary()
{
    PhotoPicker::pickFor(m_picker.get(), this, 1,
                         {[this](const QList<PhotoPickerItemPtr>& items) {
                              // The pick is limited to one photo, so only the first item is used;
                              // first() needs a list that is not empty.
                              m_import.startPhoto<LibraryPhoto>(
                                  this, items.first(), QStringLiteral("camera-import"), QStringLiteral("img"),
                                  [](const QString& copy, LibraryPhoto& outcome) {
                                      try {
                                          // A ProcessingError is stored in the outcome instead of
                                          // leaving the lambda, and the image then stays null,
                                          // which the next step takes as the sign of failure.
                                          outcome.image = ImageFileRenderer::normalizedImage(copy);
                                      } catch (const ProcessingError& error) {
                                          outcome.error = error;
                                      }
                                      // The copy is deleted after a successful read and after a
                                      // ProcessingError alike, as the picture is by then in memory
                                      // or given up.
                                      QFile::remove(copy);
                                  },
                                  [this](const LibraryPhoto& outcome) {
                                      // A photo that cannot be read changes nothing; the camera keeps running.
                                      if (outcome.image.isNull() || m_editor)
                                          return;
                                      // The camera stops only once a usable picture is there, so a
                                      // failed import leaves the viewfinder running.
                                      m_session->stop();
                                      // No outline is passed for a library photo, unlike a
                                      // capture, because nothing has looked for a sheet in it
                                      // here.
                                      openEditor(outcome.image, std::nullopt);
                                  });
                          },
                          {}});
}
