/*
 * Builds the widgets of the images-to-PDF screen once and then keeps them in step with
 * ImageToPDFModel. Most clicks go straight to the model's methods; the file dialog and the option
 * segments pass through this class first. The way back is render(), which reads the model's state
 * and writes it into the widgets made by build(), so build() has to come first. The image rows are
 * the exception: renderRows() makes them anew when the list differs from m_shownRows. Thumbnails
 * arrive later, through the loader's ready signal, and are matched to rows by path.
 */
#include "Features/Documents/ImageToPDFView.h"

#include "Features/Documents/DocumentToolPage.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/Components/FileThumbnailLoader.h"
#include "Shared/Components/FileDialogPhotoPicker.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/DocumentImportActionLabel.h"
#include "Shared/Components/MediaImportFeedbackBanner.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProgressCancelRow.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>

namespace {

// The accessible name takes the plain title and the button text the escaped one, because
// QPushButton reads an ampersand in its text as a shortcut mark.
QPushButton* imageToPDFSmallButton(const QString& key, const QString& objectName, QWidget* parent)
{
    const QString title = AppLocalization::string(key);
    auto* button = new QPushButton(ButtonText::escaped(title), parent);
    button->setObjectName(objectName);
    button->setAccessibleName(title);
    button->setFont(AppFont::font(AppFont::kCaption2));
    return button;
}

// A row of segments; exactly the current value's segment is checked (none for a value that no
// segment has).
QButtonGroup* imageToPDFSegments(const QStringList& titles, const QString& objectName, const QString& accessibleKey,
                                 QWidget* parent, QVBoxLayout* into)
{
    const DocumentToolPage::Choices choices =
        DocumentToolPage::choiceRow(objectName, AppLocalization::string(accessibleKey), titles, parent);
    // An exclusive QButtonGroup always keeps one button checked once there is one, so it could not
    // show "no segment fits". With exclusivity off, a click toggles just the clicked button and
    // leaves the others as they were, so every click handler has to call renderOptions()
    // afterwards to put the checks right.
    choices.group->setExclusive(false);
    into->addWidget(choices.row);
    return choices.group;
}

// Visits all buttons, since the non-exclusive group does not uncheck the previous one itself. An
// id of -1 matches no button and clears the row. setChecked() does not emit idClicked, so calling
// this from a click handler does not start the handler again.
void imageToPDFCheckOnly(QButtonGroup* group, int id)
{
    for (QAbstractButton* button : group->buttons())
        button->setChecked(group->id(button) == id);
}

// The row picture: filled into 44 × 56, clipped to rounded corners.
QPixmap imageToPDFRowPicture(const QImage& image, qreal ratio)
{
    const QSize box(44, 56);
    // The pixmap is sized in device pixels, 88 × 112 at a ratio of 2. Setting the ratio on it
    // before the painter starts lets all the drawing below use the logical 44 × 56 coordinates.
    QPixmap pixmap(box * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new QPixmap has undefined content, and the corners outside the clip are never painted, so
    // they must be made transparent first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(box)), 8, 8);
    painter.setClipPath(clip);
    // Scales until both sides cover the box, then centres the picture so that the surplus is cut
    // evenly. A 400 × 300 image becomes about 74.7 × 56 and is drawn at x = -15.3, y = 0, losing
    // the same strip left and right.
    const QSizeF filled = QSizeF(image.size()).scaled(QSizeF(box), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRectF((box.width() - filled.width()) / 2, (box.height() - filled.height()) / 2, filled.width(),
                             filled.height()),
                      image);
    return pixmap;
}

} // namespace

// The factory takes the arguments by reference and moves the owner out of its parameter, so it
// must run at most once and before this constructor returns.
ImageToPDFView::ImageToPDFView(const QList<PickedFile>& initialImages, QWidget* parent,
                               std::shared_ptr<void> handedFilesOwner)
    : ToolScreenView(nullptr, parent,
                     [&](QWidget* screen) {
                         // The picker opens its dialog over this screen, so it is made once the screen exists.
                         return new ImageToPDFModel(initialImages, std::make_shared<FileDialogPhotoPicker>(screen),
                                                    ImageToPDFModel::Environment::live(), std::move(handedFilesOwner));
                     }),
      m_thumbnails(new FileThumbnailLoader(this))
{
    // Called in the body, when m_thumbnails already exists; build() connects to that loader.
    present(QStringLiteral("image-to-pdf-view"), QStringLiteral("图片转 PDF"));
}

ImageToPDFView::ImageToPDFView(ImageToPDFModel* model, QWidget* parent)
    : ToolScreenView(model, parent,
                     [](QWidget* screen) {
                         // No images and no owner of handed files: a model made here starts with
                         // an empty list.
                         return new ImageToPDFModel({}, std::make_shared<FileDialogPhotoPicker>(screen),
                                                    ImageToPDFModel::Environment::live());
                     }),
      m_thumbnails(new FileThumbnailLoader(this))
{
    present(QStringLiteral("image-to-pdf-view"), QStringLiteral("图片转 PDF"));
}

// Creates everything in the order it appears from top to bottom, including the parts that are
// hidden while the list is empty. Visibility and changing texts are left to render(). Connections
// to the model are made here once, so m_model must be set by then.
void ImageToPDFView::build()
{
    auto* column = DocumentToolPage::heroColumn(
        this, QStringLiteral("image-to-pdf-scroll"), QStringLiteral("把图片变成一份文件"),
        QStringLiteral("所有图片仅在本机处理，不会上传。"), QStringLiteral("doc.fill"), ImageToPDFModel::toolID, 120);
    // The widget that carries the column; the new widgets are given it as parent.
    QWidget* content = column->parentWidget();

    auto* imports = new QHBoxLayout;
    imports->setSpacing(10);
    // A button without text of its own: the label laid out inside it is what the user sees, and
    // the button supplies the click and the accessible name, which render() sets.
    m_pickPhotos = new QPushButton(content);
    m_pickPhotos->setObjectName(QStringLiteral("image-to-pdf-pick-photos"));
    m_pickPhotos->setFlat(true);
    m_pickPhotos->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; background: transparent; }"));
    auto* pickLayout = new QVBoxLayout(m_pickPhotos);
    pickLayout->setContentsMargins(0, 0, 0, 0);
    auto* pickLabel = new DocumentImportActionLabel(QStringLiteral("image-to-pdf.select-images"),
                                                    QStringLiteral("photo.on.rectangle.angled"), m_pickPhotos);
    pickLayout->addWidget(pickLabel);
    // QPushButton works out its size from its own text and icon and ignores a layout inside it.
    // Without this minimum the row could squeeze the button and cut the label off.
    m_pickPhotos->setMinimumHeight(pickLabel->sizeHint().height());
    connect(m_pickPhotos, &QPushButton::clicked, m_model, &ImageToPDFModel::pickPhotos);
    imports->addWidget(m_pickPhotos, 1);
    const QString fromFiles = AppLocalization::string(QStringLiteral("从文件选择"));
    auto* files = new QPushButton(ButtonText::escaped(fromFiles), content);
    files->setObjectName(QStringLiteral("image-to-pdf-pick-files"));
    files->setAccessibleName(fromFiles);
    // A little space between the symbol and the title.
    files->setIcon(
        WidgetStyle::symbolWithGap(QStringLiteral("folder.badge.plus"), 16, 6, AppTheme::teal(), devicePixelRatioF()));
    files->setIconSize(QSize(22, 16));
    files->setFont(AppFont::font(AppFont::kSubheadline, QFont::DemiBold));
    // Takes the label's height so that both import buttons match, but never less than 44: a label
    // of 60 gives 60, one of 30 gives 44.
    files->setMinimumHeight(std::max(44, pickLabel->sizeHint().height()));
    files->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 10px;"
                       " padding: 6px 12px; }")
            .arg(WidgetStyle::rgba(AppTheme::teal()), WidgetStyle::rgba(AppTheme::teal(), 0.12),
                 WidgetStyle::rgba(AppTheme::teal(), 0.3)));
    // Goes to the view and not to the model, because the file dialog needs a widget as its parent.
    connect(files, &QPushButton::clicked, this, &ImageToPDFView::pickFiles);
    imports->addWidget(files, 1);
    column->addLayout(imports);

    const DocumentToolPage::ImportNotices notices =
        DocumentToolPage::addImportNotices(column, QStringLiteral("image-to-pdf"));
    m_feedback = notices.feedback;
    m_pickerNotice = notices.pickerNotice;

    m_orderCard = buildOrderCard(content);
    column->addWidget(m_orderCard);
    m_optionsCard = buildOptionsCard(content);
    column->addWidget(m_optionsCard);
    m_emptyHint = DocumentToolPage::addWrappedLabel(
        column, QStringLiteral("image-to-pdf-hint"),
        AppLocalization::string(QStringLiteral("可一次选择多张照片或文件，将按选择顺序生成 PDF 页面。")),
        AppFont::font(AppFont::kSubheadline), AppTheme::mutedInk(), content);

    const DocumentToolPage::RunFooter footer =
        DocumentToolPage::addRunFooter(column, QStringLiteral("image-to-pdf.generate"), QStringLiteral("doc.fill"),
                                       QStringLiteral("image-to-pdf-generate"), QStringLiteral("image-to-pdf"));
    m_action = footer.action;
    m_action->setAction([this] { m_model->generatePDF(); });
    m_progressRow = footer.progress;
    connect(m_progressRow, &ProgressCancelRow::cancelRequested, m_model, &ImageToPDFModel::cancel);
    m_result.host = footer.resultHost;
    // The loader reports a path, not a row. The loop goes on after a match because the same file
    // may stand in several rows, and a path whose row has gone in the meantime matches nothing and
    // is dropped.
    connect(m_thumbnails, &FileThumbnailLoader::ready, this, [this](const QString& path) {
        for (int i = 0; i < m_shownRows.size(); ++i)
            if (m_shownRows[i].path == path)
                showThumbnail(i);
    });
}

// Builds the frame of the list: the count line, the toolbar and an empty place for the rows. The
// toolbar buttons act on the model directly; the new order comes back through render().
QWidget* ImageToPDFView::buildOrderCard(QWidget* parent)
{
    QWidget* card =
        DocumentToolPage::surfaceCard(QStringLiteral("image-to-pdf-order"), DocumentToolPage::tint(), parent);
    auto* layout = WidgetStyle::columnLayout(card, 10, QMargins(16, 16, 16, 16));
    auto* countLine = new QHBoxLayout;
    // Blank until render() fills in the model's page count text.
    m_count = WidgetStyle::textLabel({}, AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(), card);
    m_count->setObjectName(QStringLiteral("image-to-pdf-page-count"));
    countLine->addWidget(m_count);
    countLine->addStretch(1);
    countLine->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("按列表顺序生成页面")),
                                                AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), card));
    layout->addLayout(countLine);
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    auto* sort = imageToPDFSmallButton(QStringLiteral("按名称A-Z"), QStringLiteral("image-to-pdf-sort"), card);
    connect(sort, &QPushButton::clicked, m_model, &ImageToPDFModel::sortByName);
    toolbar->addWidget(sort);
    auto* reverse = imageToPDFSmallButton(QStringLiteral("倒序排列"), QStringLiteral("image-to-pdf-reverse"), card);
    connect(reverse, &QPushButton::clicked, m_model, &ImageToPDFModel::reverse);
    toolbar->addWidget(reverse);
    toolbar->addStretch(1);
    auto* clear = imageToPDFSmallButton(QStringLiteral("清空列表"), QStringLiteral("image-to-pdf-clear"), card);
    clear->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(WidgetStyle::rgba(AppTheme::systemRed())));
    connect(clear, &QPushButton::clicked, m_model, &ImageToPDFModel::clearAll);
    toolbar->addWidget(clear);
    layout->addLayout(toolbar);
    // Stays empty here; renderRows() fills and clears this layout, so nothing else may be put into
    // it.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(6);
    layout->addLayout(m_rows);
    return card;
}

// Builds the quality, paper and margin segments. The titles are added in the order of the lists
// they come from, and the click handlers use the button id as an index into the same lists, so
// titles and values have to keep one order.
QWidget* ImageToPDFView::buildOptionsCard(QWidget* parent)
{
    QWidget* card =
        DocumentToolPage::surfaceCard(QStringLiteral("image-to-pdf-options"), DocumentToolPage::tint(), parent);
    auto* layout = WidgetStyle::columnLayout(card, 14, QMargins(16, 16, 16, 16));

    auto* quality = new QVBoxLayout;
    quality->setSpacing(6);
    quality->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("画质与文件大小")),
                                              AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(),
                                              card));
    QStringList qualityTitles;
    for (const ImagePDFLayout::Quality q : ImagePDFLayout::allQualities())
        qualityTitles << AppLocalization::string(ImagePDFLayout::rawValue(q));
    m_quality = imageToPDFSegments(qualityTitles, QStringLiteral("image-to-pdf-quality"),
                                   QStringLiteral("画质与文件大小"), card, quality);
    // The redraw is needed even when the value stays the same: clicking the segment that is
    // already checked unchecks it in a non-exclusive group, and renderOptions() checks it again.
    connect(m_quality, &QButtonGroup::idClicked, this, [this](int id) {
        m_model->setQuality(ImagePDFLayout::allQualities()[id]);
        renderOptions();
    });
    m_qualityHint = DocumentToolPage::addWrappedLabel(quality, QStringLiteral("image-to-pdf-quality-hint"), {},
                                                      AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), card);
    layout->addLayout(quality);

    auto* divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: rgba(0,0,0,0.1);"));
    layout->addWidget(divider);

    auto* paper = new QVBoxLayout;
    paper->setSpacing(6);
    paper->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("页面尺寸")),
                                            AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(), card));
    QStringList paperTitles;
    for (const ImagePDFLayout::Paper p : ImagePDFLayout::allPapers())
        paperTitles << ImagePDFLayout::title(p);
    m_paper =
        imageToPDFSegments(paperTitles, QStringLiteral("image-to-pdf-paper"), QStringLiteral("纸张大小"), card, paper);
    // Besides restoring the checks, the redraw shows or hides the margin row and renews the
    // description, as both depend on the paper.
    connect(m_paper, &QButtonGroup::idClicked, this, [this](int id) {
        m_model->setPaper(ImagePDFLayout::allPapers()[id]);
        renderOptions();
    });
    QStringList marginTitles;
    for (int i = 0; i < ImageToPDFModel::marginValues().size(); ++i)
        marginTitles << AppLocalization::string(ImageToPDFModel::marginTitleKey(i));
    auto* marginHolder = new QVBoxLayout;
    m_margin = imageToPDFSegments(marginTitles, QStringLiteral("image-to-pdf-margin"), QStringLiteral("页面边距"), card,
                                  marginHolder);
    // imageToPDFSegments() returns just the group, so the row widget is reached through its first
    // button. This needs at least one margin value. The whole row is kept so that renderOptions()
    // can hide it.
    m_marginRow = m_margin->buttons().first()->parentWidget();
    // The id picks the value from marginValues(): segment 1 sets 18 points.
    connect(m_margin, &QButtonGroup::idClicked, this, [this](int id) {
        m_model->setMargin(ImageToPDFModel::marginValues()[id]);
        renderOptions();
    });
    paper->addLayout(marginHolder);
    m_paperDescription =
        DocumentToolPage::addWrappedLabel(paper, QStringLiteral("image-to-pdf-paper-description"), {},
                                          AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), card);
    layout->addLayout(paper);
    return card;
}

// Runs the dialog modally and hands the chosen paths to the model, which copies the files itself;
// no file is opened here.
void ImageToPDFView::pickFiles()
{
    // Qt expects a filter as a title followed by the patterns in brackets, parted by spaces, which
    // is why the list is joined with a space.
    QStringList filters = PhotoPicker::imageNameFilters();
    const QStringList paths = QFileDialog::getOpenFileNames(
        this, AppLocalization::string(QStringLiteral("从文件选择")), {},
        QStringLiteral("%1 (%2)").arg(AppLocalization::string(QStringLiteral("图片")), filters.join(u' ')));
    // A closed dialog clears a shown error and changes nothing else.
    if (paths.isEmpty()) {
        m_model->importCancelled();
        return;
    }
    m_model->importFiles(paths);
}

// Writes the whole state into the widgets on each call, so it does not matter which field changed.
// The two parts that would create widgets, the picker label and the rows, first compare with what
// is shown and do nothing when it is the same; progress updates therefore do not rebuild the list.
void ImageToPDFView::render()
{
    const ImageToPDFModel::State& s = m_model->state();
    const bool hasImages = !s.images.isEmpty();
    const QString pickTitle = m_model->pickerTitle();
    if (auto* label = m_pickPhotos->findChild<DocumentImportActionLabel*>(); label && label->text() != pickTitle) {
        // The label looks its key up itself; rebuilt when the title changes.
        auto* replacement = new DocumentImportActionLabel(m_model->pickerTitleKey(),
                                                          QStringLiteral("photo.on.rectangle.angled"), m_pickPhotos);
        m_pickPhotos->layout()->replaceWidget(label, replacement);
        // Deleted at once and not later, so that the next findChild() can find only the
        // replacement.
        delete label;
    }
    m_pickPhotos->setAccessibleName(pickTitle);
    // An absent feedback is passed on as an empty one. The line below asks isPartial() only when
    // there is a value, so the optional is never read while empty.
    m_feedback->setFeedback(s.importFeedback.value_or(MediaImportFeedback{}));
    m_feedback->setVisible(s.importFeedback && MediaImportFeedbackBanner::isPartial(*s.importFeedback));
    m_pickerNotice->setVisible(s.pickerNotice.has_value());
    m_pickerNotice->setText(s.pickerNotice.value_or(QString()));

    // The order card, the options card and the generate button appear together once there is an
    // image; the hint takes their place while there is none.
    m_orderCard->setVisible(hasImages);
    m_optionsCard->setVisible(hasImages);
    m_emptyHint->setVisible(!hasImages);
    m_count->setText(m_model->pageCountText());
    renderRows();
    renderOptions();

    m_action->setVisible(hasImages);
    m_action->setTitleText(m_model->generateTitle());
    m_action->setLoading(s.isProcessing);
    m_progressRow->setVisible(s.isProcessing);
    m_progressRow->setProgress(s.progress);
    renderResult();

    followError();
}

// Rebuilds all rows when the list has changed in content or order. Each row's names and buttons
// carry the index it was built with, so a partial update would leave buttons that act on the wrong
// image.
void ImageToPDFView::renderRows()
{
    const QList<PickedFile>& images = m_model->state().images;
    if (images == m_shownRows)
        return;
    // Must be set before the loop, since showThumbnail() takes the path from m_shownRows.
    m_shownRows = images;
    WidgetStyle::clearLayout(m_rows);
    // These labels belonged to the old rows. The list is refilled in row order, so that index i
    // means the same row here and in m_shownRows.
    m_rowThumbnails.clear();
    QWidget* card = m_orderCard;
    for (int i = 0; i < images.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* thumbnail = new QLabel(card);
        thumbnail->setObjectName(QStringLiteral("image-to-pdf-thumbnail-%1").arg(i));
        thumbnail->setFixedSize(44, 56);
        // Hidden until there is a picture; a hidden widget takes no space in the layout, so the
        // texts begin at the left edge meanwhile.
        thumbnail->hide();
        row->addWidget(thumbnail);
        m_rowThumbnails << thumbnail;
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* page = WidgetStyle::textLabel(ImageToPDFModel::pageNumberText(i),
                                            AppFont::font(AppFont::kSubheadline, QFont::Medium), AppTheme::ink(), card);
        page->setObjectName(QStringLiteral("image-to-pdf-page-%1").arg(i));
        texts->addWidget(page);
        auto* name =
            WidgetStyle::textLabel(images[i].name, AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), card);
        name->setObjectName(QStringLiteral("image-to-pdf-file-%1").arg(i));
        // With the Ignored policy the name's length does not count for the width, so a long file
        // name cannot widen the card. The tooltip gives the name in full.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name->setToolTip(name->text());
        texts->addWidget(name);
        row->addLayout(texts, 1);
        DocumentToolPage::addRowButtons(row, i, int(images.size()), QStringLiteral("image-to-pdf"), card, m_model,
                                        &ImageToPDFModel::moveUp, &ImageToPDFModel::moveDown, &ImageToPDFModel::remove);
        m_rows->addLayout(row);
        // Comes after the label was added to m_rowThumbnails, or the range check in
        // showThumbnail() would turn this row away.
        showThumbnail(i);
    }
}

// Called while a row is built and again when the loader reports its file. The first call may find
// no picture yet and leaves the label hidden; the later one fills it. The range is checked against
// the labels, because during a rebuild m_shownRows is already complete while the labels are still
// being added.
void ImageToPDFView::showThumbnail(int row)
{
    if (row < 0 || row >= m_rowThumbnails.size())
        return;
    // Decoded once per file off the GUI thread; a file that does not decode has no picture.
    const std::optional<QImage> image = m_thumbnails->thumbnail(m_shownRows[row].path);
    QLabel* label = m_rowThumbnails[row];
    if (!image) {
        label->hide();
        return;
    }
    // The ratio is held at 1 or more, so the picture has at least 44 × 56 pixels.
    label->setPixmap(imageToPDFRowPicture(*image, std::max<qreal>(1.0, devicePixelRatioF())));
    label->show();
}

// Sets the checks from the model and not from the clicked button, so the segments show what the
// model holds. A value that is missing from its list gives the index -1, which checks nothing.
void ImageToPDFView::renderOptions()
{
    const ImageToPDFModel::State& s = m_model->state();
    imageToPDFCheckOnly(m_quality, int(ImagePDFLayout::allQualities().indexOf(s.quality)));
    m_qualityHint->setText(ImageToPDFModel::qualityHint(s.quality));
    imageToPDFCheckOnly(m_paper, int(ImagePDFLayout::allPapers().indexOf(s.paper)));
    const bool standardPaper = s.paper != ImagePDFLayout::Paper::Original;
    // The margin can be chosen just for a fixed paper size; with the Original paper the row is
    // hidden, while the margin in the state is left alone.
    m_marginRow->setVisible(standardPaper);
    // The initial margin of 24 belongs to no segment and arrives as -1, so the row is shown with
    // nothing checked; 18 checks segment 1.
    imageToPDFCheckOnly(m_margin, m_model->selectedMarginSegment().value_or(-1));
    m_paperDescription->setText(m_model->paperDescription());
}

// Uses the host that build() stored in m_result. The same m_result is passed on each call, and
// resultCard() reads the card from it.
void ImageToPDFView::renderResult()
{
    DocumentToolPage::showResult(this, m_result, m_model->state().resultURL,
                                 AppLocalization::string(QStringLiteral("image-to-pdf.result-title")),
                                 QStringLiteral("image-to-pdf-result"),
                                 DocumentToolPage::guarded(m_model, &ImageToPDFModel::generatePDF));
}
