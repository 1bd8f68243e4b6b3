/*
 * Shows the recently deleted album as a modal sheet with a row for each item, to be restored or
 * removed for good. present keeps a single sheet open; reload and finishAction read the album into
 * m_state and render rebuilds the rows from it. An action looks its item up by id, calls the album
 * and ends in finishAction, so the list shows what the album holds afterwards. Thumbnails arrive
 * by callback: m_thumbnails keeps finished pictures across rebuilds, while m_thumbnailLabels knows
 * the labels of the current rows that still show a placeholder.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryRecentlyDeletedView.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/DirectoryHandle.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryLookups.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewPage.h"
#include "Platform/PhotoLibrary/PhotoFileMetadata.h"
#include "Platform/PhotoLibrary/PhotoLibrary.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/WidgetStyle.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int kThumbnailSide = 64;
constexpr qreal kThumbnailCorner = 8;

using WidgetStyle::rgba;
using WidgetStyle::textLabel;

// Zero and negative values share one text, so an item past its time shows no negative number. One
// day has its own text for the singular; from 2 on the number is put into the general one.
QString daysLeftText(int days)
{
    if (days <= 0)
        return AppLocalization::string(QStringLiteral("photo.recently-deleted.days-left.none"));
    if (days == 1)
        return AppLocalization::string(QStringLiteral("photo.recently-deleted.days-left.one"));
    return AppLocalization::format(QStringLiteral("photo.recently-deleted.days-left"), {days});
}

// The moment is converted to local time before the date is taken, since the two can differ: 23:30
// UTC on the 1st is already the 2nd in a zone eight hours ahead. The date is written in the way of
// the language chosen in the app.
QString deletedOnText(const QDateTime& deletedAt)
{
    const QString date =
        AppLocalization::selectedLocale().toString(deletedAt.toLocalTime().date(), QLocale::ShortFormat);
    return AppLocalization::format(QStringLiteral("photo.recently-deleted.deleted-on"), {date});
}

// The folder an item came from, for the row's second line; the library itself when none.
QString originText(const QString& originalPath)
{
    // For "trip/day/a.jpg" this gives "trip/day"; for a bare "a.jpg" Qt gives ".", which is
    // treated as no folder.
    const QString folder = QFileInfo(originalPath).path();
    if (folder.isEmpty() || folder == u".")
        return AppLocalization::string(QStringLiteral("photo.recently-deleted.from-library"));
    return AppLocalization::format(QStringLiteral("photo.recently-deleted.from"), {folder});
}

// A clear square of `side` points at the screen's `ratio`, for a thumbnail to be drawn on.
QPixmap clearSquare(int side, qreal ratio)
{
    // The pixmap has side times ratio pixels: 64 points at 1.5 make 96 pixels. With the ratio set,
    // a painter on it still works in points from 0 to 64.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// The picture with rounded corners, cropped to a square.
QPixmap roundedSquare(const QImage& image, int side, qreal ratio)
{
    QPixmap pixmap = clearSquare(side, ratio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), kThumbnailCorner, kThumbnailCorner);
    // The clip has to be set before the image is drawn; it is what rounds the corners.
    painter.setClipPath(clip);
    // Scales the picture so that it covers the square, then takes the middle. For a 200 by 100
    // image, side 64 and ratio 2, the square is 128 pixels, the scaled picture 256 by 128, and the
    // source rectangle starts at x = (256 - 128) / 2 = 64, y = 0, so 64 pixels fall away on each
    // side.
    const QSize scaled = image.size().scaled(QSize(side, side) * ratio, Qt::KeepAspectRatioByExpanding);
    // The proportions are already in `scaled`, so the image is brought to exactly that size.
    const QImage fitted = image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QRect source((fitted.width() - int(side * ratio)) / 2, (fitted.height() - int(side * ratio)) / 2,
                       int(side * ratio), int(side * ratio));
    // The target is in points and the source in pixels of `fitted`; both describe the same square
    // at the pixmap's ratio, so the picture isn't resampled to another size.
    painter.drawImage(QRectF(0, 0, side, side), fitted, source);
    return pixmap;
}

// Stands in for a picture that has not arrived or cannot be made. It has the same size and corners
// as roundedSquare, so the row doesn't move when the picture replaces it.
QPixmap placeholder(bool video, int side, qreal ratio)
{
    QPixmap pixmap = clearSquare(side, ratio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PhotoReviewPage::tint(0.09));
    painter.drawRoundedRect(QRectF(0, 0, side, side), kThumbnailCorner, kThumbnailCorner);
    // The symbol takes half the side and is centred: 32 of 64 points, starting at 16.
    const int symbolSide = side / 2;
    const QImage symbol = SymbolImage::image(video ? QStringLiteral("video") : QStringLiteral("photo"),
                                             QSize(symbolSide, symbolSide), PhotoReviewPage::tint(0.7), ratio);
    painter.drawImage(QRectF((side - symbolSide) / 2.0, (side - symbolSide) / 2.0, symbolSide, symbolSide), symbol);
    return pixmap;
}

QPushButton* actionButton(const QString& text, const QString& objectName, bool destructive, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // a row's restore or delete button.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(AppFont::font(AppFont::kFootnote, QFont::Medium));
    // One tint, red for the destructive button, gives the text colour and, at 10 and 18 percent,
    // the normal and hover backgrounds.
    const QColor tint = destructive ? AppTheme::systemRed() : PhotoReviewPage::tint();
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 6px;"
                                         " padding: 5px 12px; }"
                                         "QPushButton:hover { background: %3; }")
                              .arg(rgba(tint), rgba(tint, 0.1), rgba(tint, 0.18)));
    return button;
}

} // namespace

// build must come before reload, which ends in render and writes to the widgets. The album is used
// without a check from here on, so it must not be null; present makes sure of that before it
// creates a sheet.
PhotoLibraryRecentlyDeletedView::PhotoLibraryRecentlyDeletedView(
    std::shared_ptr<PhotoLibraryRecentlyDeletedAlbum> album, QWidget* parent)
    : QDialog(parent), m_album(std::move(album))
{
    setObjectName(QStringLiteral("photo-recently-deleted-sheet"));
    setWindowTitle(AppLocalization::string(QStringLiteral("photo.recently-deleted.title")));
    setAccessibleName(windowTitle());
    setModal(true);
    resize(620, 560);
    build();
    reload();
}

// Returns false, showing nothing, when there is no library or it has no recently deleted album.
// Otherwise a sheet is on screen afterwards, new or already open, and the result is true.
bool PhotoLibraryRecentlyDeletedView::present()
{
    // A QPointer becomes null by itself when the sheet is deleted on closing, so the next call
    // creates a new one and doesn't touch the old.
    static QPointer<PhotoLibraryRecentlyDeletedView> open;
    const std::shared_ptr<PhotoLibrary> library = PhotoLibrary::shared();
    std::shared_ptr<PhotoLibraryRecentlyDeletedAlbum> album = library ? library->recentlyDeletedAlbum() : nullptr;
    if (!album)
        return false;
    if (open) {
        open->reload();
        open->raise();
        open->activateWindow();
        return true;
    }
    auto* sheet = new PhotoLibraryRecentlyDeletedView(std::move(album), QApplication::activeWindow());
    // Nobody else deletes the sheet, which is shown with open and not held on the stack by exec.
    // With this attribute it goes away when it is closed, also through the Done button's accept.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    open = sheet;
    sheet->open();
    return true;
}

// Creates the fixed parts: the title bar, the message line, the scrolling list and the text for an
// empty album. The rows are not made here but by each render.
void PhotoLibraryRecentlyDeletedView::build()
{
    auto* column = WidgetStyle::columnLayout(this, 0);

    auto* bar = new QWidget(this);
    auto* barLayout = WidgetStyle::rowLayout(bar, 10, {20, 16, 16, 12});
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = textLabel(windowTitle(), AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(), bar);
    title->setObjectName(QStringLiteral("recently-deleted-title"));
    auto* subtitle = textLabel(AppLocalization::string(QStringLiteral("photo.recently-deleted.subtitle")),
                               AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), bar);
    subtitle->setObjectName(QStringLiteral("recently-deleted-subtitle"));
    subtitle->setWordWrap(true);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    barLayout->addLayout(titles, 1);

    auto* folderButton =
        new QPushButton(AppLocalization::string(QStringLiteral("photo.recently-deleted.show-in-file-manager")), bar);
    folderButton->setObjectName(QStringLiteral("recently-deleted-show-folder"));
    folderButton->setAccessibleName(folderButton->text());
    folderButton->setAutoDefault(false);
    folderButton->setFlat(true);
    folderButton->setCursor(Qt::PointingHandCursor);
    folderButton->setFont(AppFont::font(AppFont::kFootnote, QFont::Medium));
    folderButton->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 4px 6px; }")
            .arg(rgba(PhotoReviewPage::tint())));
    connect(folderButton, &QPushButton::clicked, this, &PhotoLibraryRecentlyDeletedView::showInFileManager);
    auto* done = new QPushButton(AppLocalization::string(QStringLiteral("common.done")), bar);
    done->setObjectName(QStringLiteral("recently-deleted-done"));
    done->setAccessibleName(done->text());
    done->setAutoDefault(false);
    done->setCursor(Qt::PointingHandCursor);
    done->setFont(AppFont::font(AppFont::kSubheadline, QFont::DemiBold));
    done->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                                       " border-radius: 6px; padding: 5px 16px; }")
                            .arg(rgba(PhotoReviewPage::tint())));
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    barLayout->addWidget(folderButton, 0, Qt::AlignTop);
    barLayout->addWidget(done, 0, Qt::AlignTop);
    column->addWidget(bar);

    m_message = textLabel(QString(), AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), this);
    m_message->setObjectName(QStringLiteral("recently-deleted-message"));
    m_message->setWordWrap(true);
    m_message->setContentsMargins(20, 0, 20, 8);
    column->addWidget(m_message);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("recently-deleted-scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_list = WidgetStyle::namedWidget(QStringLiteral("recently-deleted-list"), m_scroll);
    m_rows = WidgetStyle::columnLayout(m_list, 8, {16, 4, 16, 16});
    m_scroll->setWidget(m_list);
    // The list and the empty text below have the same stretch; render shows one of the two, and
    // that one fills the space under the bar.
    column->addWidget(m_scroll, 1);

    m_empty = textLabel(AppLocalization::string(QStringLiteral("photo.recently-deleted.empty")),
                        AppFont::font(AppFont::kSubheadline), AppTheme::mutedInk(), this);
    m_empty->setObjectName(QStringLiteral("recently-deleted-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(32, 32, 32, 48);
    column->addWidget(m_empty, 1);
}

QDateTime PhotoLibraryRecentlyDeletedView::now() const
{
    // A time given through setNow replaces the clock, which makes the days left predictable. An
    // invalid m_now, as in a new sheet, means the current time.
    return m_now.isValid() ? m_now : QDateTime::currentDateTimeUtc();
}

void PhotoLibraryRecentlyDeletedView::setNow(const QDateTime& now)
{
    m_now = now;
    // The days left are worked out while a row is made, so a new time needs the rows rebuilt but
    // not the album read again.
    render();
}

// The message is cleared before the reading, because readItems may set an error that has to remain
// visible.
void PhotoLibraryRecentlyDeletedView::reload()
{
    m_state.message.clear();
    m_state.messageIsError = false;
    readItems();
    render();
}

// Replaces the list in m_state, which ends the validity of pointers returned by find. If the album
// can't be read, the list becomes empty and the message turns into the error; on success the
// message is left alone, so the outcome of an action survives.
void PhotoLibraryRecentlyDeletedView::readItems()
{
    QString error;
    const std::optional<QList<Item>> items = m_album->items(&error);
    m_state.items = items.value_or(QList<Item>{});
    if (!items) {
        m_state.message = AppLocalization::format(QStringLiteral("photo.recently-deleted.error.list"), {error});
        m_state.messageIsError = true;
    }
}

// The common end of restoring and removing, whether it worked or not. The item's cached picture is
// dropped; if the item is still listed, its new row asks for the picture again. The message is set
// before the reading, so an error while listing takes precedence over the outcome of the action.
void PhotoLibraryRecentlyDeletedView::finishAction(const QString& itemId, const QString& message, bool isError)
{
    m_thumbnails.remove(itemId);
    m_state.message = message;
    m_state.messageIsError = isError;
    readItems();
    render();
}

// The result points into m_state.items and holds only until the next readItems. Callers copy what
// they need for their message first. Null means that the item has left the list since its row was
// made.
const PhotoLibraryRecentlyDeletedView::Item* PhotoLibraryRecentlyDeletedView::find(const QString& itemId) const
{
    for (const Item& item : m_state.items) {
        if (item.id == itemId)
            return &item;
    }
    return nullptr;
}

// Throws the rows away and makes them again from m_state, so each change of the state takes the
// same path. It doesn't read the album.
void PhotoLibraryRecentlyDeletedView::render()
{
    m_message->setText(m_state.message);
    m_message->setVisible(!m_state.message.isEmpty());
    WidgetStyle::setTextColor(m_message, m_state.messageIsError ? AppTheme::systemRed() : AppTheme::mutedInk());

    // takeAt hands the layout item over, so it is deleted here, but not the widget in it. The row
    // is deleted later because render may be running inside a click of one of its own buttons. The
    // stretch at the end has no widget and loses just its item.
    while (QLayoutItem* child = m_rows->takeAt(0)) {
        if (QWidget* widget = child->widget())
            widget->deleteLater();
        delete child;
    }
    // The old labels are about to be deleted. Without this, a thumbnail that arrives later could
    // be written to one of them.
    m_thumbnailLabels.clear();
    for (const Item& item : std::as_const(m_state.items))
        m_rows->addWidget(makeRow(item));
    // Keeps a short list at the top. The loop above removes this stretch on the next render.
    m_rows->addStretch(1);

    const bool empty = m_state.items.isEmpty();
    m_scroll->setVisible(!empty);
    m_empty->setVisible(empty);
}

// Makes one row from the item and the current time. The shown name comes from the original path,
// while item.name decides whether the item counts as a video.
QWidget* PhotoLibraryRecentlyDeletedView::makeRow(const Item& item)
{
    const QString name = QFileInfo(item.originalPath).fileName();
    const QString deletedOn = deletedOnText(item.deletedAt);
    const QString daysLeft = daysLeftText(item.daysLeft(now()));

    auto* row = WidgetStyle::namedWidget(QStringLiteral("recently-deleted-row"), m_list);
    row->setProperty("itemId", item.id);
    row->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the white background to the row itself; its labels and buttons inherit
    // nothing from it.
    row->setStyleSheet(QStringLiteral("#recently-deleted-row { background: white; border-radius: 10px; }"));
    row->setAccessibleName(QStringLiteral("%1, %2, %3").arg(name, deletedOn, daysLeft));
    auto* layout = WidgetStyle::rowLayout(row, 12, {10, 8, 12, 8});

    auto* thumbnail = new QLabel(row);
    thumbnail->setObjectName(QStringLiteral("recently-deleted-thumbnail"));
    thumbnail->setFixedSize(kThumbnailSide, kThumbnailSide);
    thumbnail->setAccessibleName(AppLocalization::format(QStringLiteral("photo.recently-deleted.thumbnail"), {name}));
    // A picture loaded earlier is used at once. Otherwise the row starts with a placeholder, and
    // the label is registered before the request so that the callback can find it by the item's
    // id.
    const auto cached = m_thumbnails.constFind(item.id);
    if (cached != m_thumbnails.constEnd()) {
        thumbnail->setPixmap(*cached);
        thumbnail->setProperty("loaded", true);
    } else {
        thumbnail->setPixmap(
            placeholder(PhotoFileMetadata::isVideoFileName(item.name), kThumbnailSide, devicePixelRatioF()));
        m_thumbnailLabels.insert(item.id, thumbnail);
        requestThumbnail(item);
    }
    layout->addWidget(thumbnail);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* title = textLabel(name, AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(), row);
    title->setObjectName(QStringLiteral("recently-deleted-name"));
    auto* origin =
        textLabel(originText(item.originalPath), AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), row);
    origin->setObjectName(QStringLiteral("recently-deleted-origin"));
    auto* dates = new QHBoxLayout;
    dates->setSpacing(8);
    auto* deleted = textLabel(deletedOn, AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), row);
    deleted->setObjectName(QStringLiteral("recently-deleted-date"));
    auto* left = textLabel(daysLeft, AppFont::font(AppFont::kCaption2, QFont::Bold), PhotoReviewPage::tint(), row);
    left->setObjectName(QStringLiteral("recently-deleted-days-left"));
    left->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 1px 7px; }")
                            .arg(rgba(PhotoReviewPage::tint(0.12))));
    dates->addWidget(deleted);
    dates->addWidget(left);
    dates->addStretch(1);
    lines->addWidget(title);
    lines->addWidget(origin);
    lines->addLayout(dates);
    layout->addLayout(lines, 1);

    auto* restoreButton = actionButton(AppLocalization::string(QStringLiteral("photo.recently-deleted.restore")),
                                       QStringLiteral("recently-deleted-restore"), false, row);
    restoreButton->setAccessibleName(
        AppLocalization::format(QStringLiteral("photo.recently-deleted.restore.accessible"), {name}));
    auto* deleteButton = actionButton(AppLocalization::string(QStringLiteral("photo.recently-deleted.delete-now")),
                                      QStringLiteral("recently-deleted-delete-now"), true, row);
    deleteButton->setAccessibleName(
        AppLocalization::format(QStringLiteral("photo.recently-deleted.delete-now.accessible"), {name}));
    // The buttons keep a copy of the id, not the item: `item` refers into m_state.items, which is
    // replaced at the next reading, while a click can come at any time.
    const QString id = item.id;
    connect(restoreButton, &QPushButton::clicked, this, [this, id] { restore(id); });
    connect(deleteButton, &QPushButton::clicked, this, [this, id] { deleteNow(id); });
    layout->addWidget(restoreButton, 0, Qt::AlignVCenter);
    layout->addWidget(deleteButton, 0, Qt::AlignVCenter);
    return row;
}

// Asks for the picture and returns; the row shows its placeholder until the callback runs. An item
// without a source keeps the placeholder, and nothing is counted as pending for it.
void PhotoLibraryRecentlyDeletedView::requestThumbnail(const Item& item)
{
    const QString source = m_album->thumbnailSource(item);
    if (source.isEmpty())
        return;
    const bool video = PhotoFileMetadata::isVideoFileName(item.name);
    const qreal ratio = devicePixelRatioF();
    // The size asked for is in pixels: 64 points at a ratio of 1.5 are 96. The same ratio goes
    // into the callback, so the pixmap matches the size that was requested.
    const QSize target = QSize(kThumbnailSide, kThumbnailSide) * ratio;
    ++m_pendingThumbnails;
    const QString id = item.id;
    PhotoLibraryLookups::thumbnail(this, source, video, target, [this, id, ratio](const QImage& image) {
        // Counted down before the check for a null image, so a failed picture doesn't stay
        // pending.
        --m_pendingThumbnails;
        if (image.isNull())
            return;
        const QPixmap pixmap = roundedSquare(image, kThumbnailSide, ratio);
        m_thumbnails.insert(id, pixmap);
        // The label is looked up by id and not captured, as the rows may have been rebuilt
        // meanwhile. value gives null when no current row waits for this item; the picture is then
        // just cached.
        if (QLabel* label = m_thumbnailLabels.value(id)) {
            label->setPixmap(pixmap);
            label->setProperty("loaded", true);
        }
    });
}

void PhotoLibraryRecentlyDeletedView::restore(const QString& itemId)
{
    const Item* item = find(itemId);
    if (!item)
        return;
    // Copied before the album is changed and the list read again, after which `item` would point
    // to nothing.
    const QString place = item->originalPath;
    const PhotoLibraryRecentlyDeletedAlbum::Restoration restored = m_album->restore(itemId);
    using Failure = PhotoLibraryRecentlyDeletedAlbum::Restoration::Failure;
    if (restored.ok) {
        finishAction(itemId, AppLocalization::format(QStringLiteral("photo.recently-deleted.restored"), {place}),
                     false);
        return;
    }
    QString reason;
    // Each known cause has its own text, with the original place where that helps. The remaining
    // values share a general text that carries the album's error.
    switch (restored.failure) {
    case Failure::placeTaken:
        reason = AppLocalization::format(QStringLiteral("photo.recently-deleted.error.place-taken"), {place});
        break;
    case Failure::outsideLibrary:
        reason = AppLocalization::format(QStringLiteral("photo.recently-deleted.error.outside"), {place});
        break;
    case Failure::notFound:
        reason = AppLocalization::string(QStringLiteral("photo.recently-deleted.error.not-found"));
        break;
    case Failure::none:
    case Failure::other:
        reason = AppLocalization::format(QStringLiteral("photo.recently-deleted.error.restore"), {restored.error});
        break;
    }
    // A failure also rereads the album, so an item that is no longer there loses its row while the
    // reason stays on screen.
    finishAction(itemId, reason, true);
}

// Asks for confirmation, then removes the item from the album. The name is taken before the
// question: exec runs its own event loop, during which the list may be read again, and `item`
// isn't used after it.
void PhotoLibraryRecentlyDeletedView::deleteNow(const QString& itemId)
{
    const Item* item = find(itemId);
    if (!item)
        return;
    const QString name = QFileInfo(item->originalPath).fileName();

    QMessageBox box(this);
    box.setObjectName(QStringLiteral("recently-deleted-confirm"));
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(AppLocalization::string(QStringLiteral("photo.recently-deleted.confirm.title")));
    box.setText(AppLocalization::string(QStringLiteral("photo.recently-deleted.confirm.title")));
    box.setInformativeText(AppLocalization::format(QStringLiteral("photo.recently-deleted.confirm.message"), {name}));
    box.setTextFormat(Qt::PlainText);
    QPushButton* remove = box.addButton(AppLocalization::string(QStringLiteral("photo.recently-deleted.delete-now")),
                                        QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("recently-deleted-confirm-delete"));
    remove->setAccessibleName(remove->text());
    QPushButton* cancel =
        box.addButton(AppLocalization::string(QStringLiteral("common.cancel")), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("recently-deleted-confirm-cancel"));
    cancel->setAccessibleName(cancel->text());
    // Cancel answers both Enter and Escape, so removing needs a deliberate press of the other
    // button.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Any end other than that button, closing the box included, leaves the item and the sheet as
    // they were.
    if (box.clickedButton() != remove)
        return;

    const PhotoLibraryRecentlyDeletedAlbum::Removal removal = m_album->remove({itemId});
    // remove takes a list of ids, here with one entry, and reports failures as texts. No text
    // means success; several are joined with "; " into one message.
    if (removal.errors.isEmpty())
        finishAction(itemId, AppLocalization::format(QStringLiteral("photo.recently-deleted.removed"), {name}), false);
    else
        finishAction(itemId,
                     AppLocalization::format(QStringLiteral("photo.recently-deleted.error.remove"),
                                             {removal.errors.join(QStringLiteral("; "))}),
                     true);
}

void PhotoLibraryRecentlyDeletedView::showInFileManager()
{
    // Made when nothing was deleted yet, so the user still lands there; never through a link.
    const QString folder = m_album->folderPath();
    const DirectoryHandle handle = DirectoryHandle::openOrCreate(folder, 0777);
    // The folder is opened only if the handle could be had; a failure of either step gives the
    // same message. render is called alone, since the items have not changed and the message must
    // stay.
    if (!handle.isOpen() || !QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) {
        m_state.message = AppLocalization::format(QStringLiteral("photo.recently-deleted.error.show-folder"),
                                                  {QDir::toNativeSeparators(folder)});
        m_state.messageIsError = true;
        render();
    }
}
