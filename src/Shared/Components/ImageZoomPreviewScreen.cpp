/*
 * Covers a window with a black child widget that shows one image, or a notice when decoding gives
 * none. present() creates and focuses the screen, and the constructor builds the children and
 * starts the decode on a worker thread. The result comes back to a callback that fills the view or
 * swaps in the notice, then emits loaded(). An event filter on the window keeps the size in step,
 * and closing hands the focus back and deletes the screen.
 */
#include "Shared/Components/ImageZoomPreviewScreen.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FutureDelivery.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/Components/OverlayEscape.h"
#include "Shared/Components/ZoomableImageView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {
constexpr int kCloseSide = 42;
constexpr int kCloseTrailing = 20;
constexpr int kCloseTop = 18;
} // namespace

ImageZoomPreviewScreen* ImageZoomPreviewScreen::present(QWidget* anchor, const QString& path)
{
    if (!anchor)
        return nullptr;
    // Read before the screen takes the focus; later it would name the screen itself as the widget
    // to return to.
    QWidget* focused = QApplication::focusWidget();
    auto* screen = new ImageZoomPreviewScreen(path, anchor->window());
    // With no focused widget the anchor gets the keyboard instead. The QPointer turns null if that
    // widget is destroyed meanwhile, which closeEvent() checks for.
    screen->m_returnFocus = focused ? focused : anchor;
    screen->show();
    screen->raise();
    screen->setFocus();
    return screen;
}

ImageZoomPreviewScreen::ImageZoomPreviewScreen(const QString& path, QWidget* window)
    : QWidget(window), m_path(path), m_imageView(new ZoomableImageView(QImage(), this)),
      m_unavailableNotice(new QWidget(this)), m_closeButton(new QPushButton(this))
{
    setObjectName(QStringLiteral("image-zoom-preview-screen"));
    // Closing destroys the object, so a caller that keeps the pointer from present() must not use
    // it after that.
    setAttribute(Qt::WA_DeleteOnClose);
    // Qt skips erasing the background, which relies on paintEvent() filling the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    if (window)
        window->installEventFilter(this);
    // Escape closes this screen, never the tool under it.
    OverlayEscape::install(this, [this] { close(); });

    auto* noticeLayout = new QVBoxLayout(m_unavailableNotice);
    noticeLayout->setSpacing(10);
    auto* noticeSymbol = new QLabel(m_unavailableNotice);
    const int symbolSide = int(AppFont::scaled(40));
    noticeSymbol->setPixmap(QPixmap::fromImage(SymbolImage::image(
        QStringLiteral("exclamationmark.triangle"), QSize(symbolSide, symbolSide), Qt::white, devicePixelRatioF())));
    noticeSymbol->setAlignment(Qt::AlignCenter);
    auto* noticeText =
        new QLabel(AppLocalization::string(QStringLiteral("result.unable-to-open-image")), m_unavailableNotice);
    noticeText->setObjectName(QStringLiteral("image-zoom-unavailable"));
    noticeText->setFont(AppFont::font(22, QFont::Bold));
    noticeText->setStyleSheet(QStringLiteral("color: white;"));
    noticeText->setAlignment(Qt::AlignCenter);
    noticeText->setWordWrap(true);
    noticeLayout->addStretch();
    noticeLayout->addWidget(noticeSymbol);
    noticeLayout->addWidget(noticeText);
    noticeLayout->addStretch();
    m_unavailableNotice->hide();

    m_closeButton->setObjectName(QStringLiteral("image-zoom-close"));
    m_closeButton->setAccessibleName(AppLocalization::string(QStringLiteral("result.close-preview")));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setFixedSize(kCloseSide, kCloseSide);
    const int iconSide = int(AppFont::scaled(17));
    m_closeButton->setIcon(SymbolImage::icon(QStringLiteral("xmark"), Qt::white));
    m_closeButton->setIconSize(QSize(iconSide, iconSide));
    // Half of the 42 pixel side is a radius of 21, which makes the square button a circle.
    m_closeButton->setStyleSheet(QStringLiteral("QPushButton { background: rgba(0, 0, 0, 0.55); border: none;"
                                                " border-radius: %1px; }"
                                                "QPushButton:pressed { background: rgba(60, 60, 60, 0.75); }")
                                     .arg(kCloseSide / 2));
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);

    if (window)
        setGeometry(window->rect());
    // A widget that is not shown yet gets its resize event only on show, so the children are
    // placed here by hand.
    layoutChildren();

    // Screen size is enough for the fitted picture and keeps a 50-megapixel file cheap.
    QScreen* screen = window ? window->screen() : nullptr;
    const QSize screenSize = screen ? screen->size() : QSize(1920, 1080);
    // The longer side counts, in device pixels: a 1920 x 1080 screen at ratio 1.5 gives 2880. The
    // same 1920 x 1080 stands in when there is no screen.
    const double dimension = std::max(screenSize.width(), screenSize.height()) * devicePixelRatioF();
    // The worker's lambda holds copies of the path and the dimension and not `this`, so it touches
    // no widget from its thread.
    deliverResult(QtConcurrent::run(
                      [path, dimension] { return SharedImageProcessingContext::downsampledImage(path, dimension); }),
                  this, [this](const std::optional<QImage>& image) {
                      // An absent result and a null image both count as a failure.
                      if (image && !image->isNull()) {
                          m_imageView->setImage(*image);
                      } else {
                          m_unavailable = true;
                          m_imageView->hide();
                          m_unavailableNotice->show();
                      }
                      m_closeButton->raise();
                      // Set after a failure too, so loaded means finished and isUnavailable()
                      // tells the outcome. Both flags are final before the signal, so slots can
                      // read them.
                      m_loaded = true;
                      emit loaded();
                  });
}

void ImageZoomPreviewScreen::layoutChildren()
{
    m_imageView->setGeometry(rect());
    m_unavailableNotice->setGeometry(rect());
    // In a window 800 wide the button starts at 800 - 20 - 42 = 738. The raise keeps it clickable
    // above the two children that fill the screen.
    m_closeButton->move(width() - kCloseTrailing - kCloseSide, kCloseTop);
    m_closeButton->raise();
}

void ImageZoomPreviewScreen::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

void ImageZoomPreviewScreen::closeEvent(QCloseEvent* event)
{
    // The keyboard goes back to where it was when the screen opened.
    if (m_returnFocus)
        m_returnFocus->setFocus(Qt::OtherFocusReason);
    QWidget::closeEvent(event);
}

// Only reads the window's events: the base class returns false, so the window still handles its
// own resize.
bool ImageZoomPreviewScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Follow the window so the screen keeps covering all of it.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ImageZoomPreviewScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}
