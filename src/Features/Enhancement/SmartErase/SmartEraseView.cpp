/*
 * Draws the erase screen from the model's state and sends what the user does back to the model.
 * build() creates the widgets, with buildResult() for the comparison and export part, and has to
 * run before render(), which uses them unchecked. render() then sets visibility, enabled state,
 * texts and picture from State. The remembered input path, result path and picture key limit
 * scrolling and picture scaling to real changes. renderAlert() keeps the message box in step with
 * the model's messages, and closing the box dismisses the message there.
 */
#include "Features/Enhancement/SmartErase/SmartEraseView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/EnhancementScreen.h"
#include "Features/Enhancement/SmartErase/SmartEraseCanvas.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/JunkActivitySpinner.h"
#include "Shared/Components/KeyboardAccess.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/SegmentedControl.h"
#include "Shared/Components/ShareSheet.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/ToolSurface.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

QColor eraseResultAccent()
{
    return AppTheme::accent(ToolCategory::Enhancement);
}

// A text button of the screen, named `objectName` and read out by its text, with a hand cursor.
QPushButton* eraseButton(const QString& objectName, const QString& textKey, QWidget* parent)
{
    auto* button = new QPushButton(AppLocalization::string(textKey), parent);
    button->setObjectName(objectName);
    button->setAccessibleName(button->text());
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The press-and-hold control: the photo shows while it is held down.
class EraseHoldControl : public QLabel {
public:
    // The callback is called without a check for emptiness, so it has to hold a function.
    EraseHoldControl(std::function<void(bool)> held, QWidget* parent) : QLabel(parent), m_held(std::move(held))
    {
        setObjectName(QStringLiteral("smart-erase-hold"));
        setText(AppLocalization::string(QStringLiteral("按住查看原图")));
        setAccessibleName(text());
        setAlignment(Qt::AlignCenter);
        setMinimumHeight(44);
        setFont(AppFont::font(AppFont::kCaption, QFont::Medium));
        QColor fill = AppTheme::teal();
        fill.setAlphaF(0.12f);
        setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; color: %2; }")
                          .arg(WidgetStyle::rgba(fill), WidgetStyle::rgba(AppTheme::ink())));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The press is accepted here, so Qt sends the following moves and the release to this label
    // even when the pointer has left it. That is how letting go elsewhere still reports false.
    void mousePressEvent(QMouseEvent*) override { m_held(true); }
    // Mouse tracking is off by default, so moves arrive while a button is down; the callback can
    // get true many times during one hold.
    void mouseMoveEvent(QMouseEvent*) override { m_held(true); }
    void mouseReleaseEvent(QMouseEvent*) override { m_held(false); }

private:
    std::function<void(bool)> m_held;
};

// A picture scaled to the width it is given, aspect kept.
class EraseComparisonPicture : public QLabel {
public:
    explicit EraseComparisonPicture(QWidget* parent) : QLabel(parent)
    {
        setObjectName(QStringLiteral("smart-erase-comparison-picture"));
        setMinimumHeight(1);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    void setPicture(const QImage& image)
    {
        // A reduced copy: a large result is not scaled down again on every paint.
        constexpr int maxSide = 2048;
        // A 4096×3072 image becomes 2048×1536; a smaller one, or a null one, is kept as it is.
        m_image = std::max(image.width(), image.height()) > maxSide
                      ? image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                      : image;
        fitHeight();
        update();
    }
    const QImage& picture() const { return m_image; }
    bool hasHeightForWidth() const override { return true; }
    // For a 2048×1536 image, width 400 gives 400 × 1536 / 2048 = 300; fractions are cut off.
    int heightForWidth(int w) const override
    {
        return m_image.isNull() ? 0 : int(double(w) * m_image.height() / std::max(1, m_image.width()));
    }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // A new width calls for a new height.
        fitHeight();
    }
    void paintEvent(QPaintEvent*) override
    {
        // QLabel's own painting is left out, so a null image leaves the widget blank.
        if (m_image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Since heightForWidth() cuts off fractions, the picture is fitted again into the actual
        // size: 1000×333 at width 400 gets height 133 and is drawn 399×133.
        const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(QPoint(0, 0), fitted), m_image);
    }

private:
    // As tall as the picture is at this width; no picture, no height.
    void fitHeight()
    {
        // Without a picture heightForWidth() gives 0, which is raised to 1, the minimum set in the
        // constructor.
        const int height = std::max(1, heightForWidth(width()));
        // setFixedHeight() also sets the minimum, so minimumHeight() tells the height set last.
        // Acting on a difference alone keeps resizeEvent() from asking for a new layout again and
        // again.
        if (height != minimumHeight())
            setFixedHeight(height);
    }

    QImage m_image;
};

} // namespace

SmartEraseView::SmartEraseView(SmartEraseModel* model, QWidget* parent) : PhotoToolView(model, parent)
{
    present(QStringLiteral("smart-erase-view"), QStringLiteral("智能消除"));
}

// Runs at every show, not just the first, so prepareTestingPreset() can be called repeatedly.
void SmartEraseView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model->prepareTestingPreset();
}

void SmartEraseView::build()
{
    QWidget* content = WidgetStyle::canvasScrollPage(this, QStringLiteral("smart-erase-scroll"));
    // Found by the name passed to canvasScrollPage() above, so the two literals must stay the
    // same; scrollTo() does nothing if the search fails.
    m_scroll = findChild<QScrollArea*>(QStringLiteral("smart-erase-scroll"));
    auto* column = WidgetStyle::columnLayout(content, 20, {20, 20, 20, 100});

    m_hero = new ToolScreenHero(QStringLiteral("智能消除"),
                                QStringLiteral("涂抹多余内容，在本机生成自然背景。照片不会上传。"),
                                QStringLiteral("eraser.line.dashed"), ToolCategory::Enhancement, std::nullopt,
                                SmartEraseModel::toolID, content);
    column->addWidget(m_hero);

    addPicker(column, QStringLiteral("image-compress.select"), QStringLiteral("原图不会被修改，也不会上传"),
              &SmartEraseModel::pickPhoto, content, QStringLiteral("选择图片"));
    takeDrops(&SmartEraseModel::State::isProcessing);
    m_replace = eraseButton(QStringLiteral("更换图片"), QStringLiteral("image-compress.replace"), content);
    m_replace->setIcon(
        WidgetStyle::symbolWithGap(QStringLiteral("photo"), 16, 4, AppTheme::teal(), devicePixelRatioF()));
    connect(m_replace, &QPushButton::clicked, m_model, &SmartEraseModel::pickPhoto);
    column->addWidget(m_replace, 0, Qt::AlignLeft);

    m_editor = WidgetStyle::namedWidget(QStringLiteral("smart-erase-editor-section"), content);
    auto* editor = WidgetStyle::columnLayout(m_editor, 20);
    m_canvas = new SmartEraseCanvas(m_editor);
    m_canvas->setObjectName(QStringLiteral("smart-erase-editor"));
    // Edits go from the canvas to the model, and render() hands the model's mask and brush width
    // back through setState(); this view keeps no copy of either.
    connect(m_canvas, &SmartEraseCanvas::maskChanged, m_model, &SmartEraseModel::setMask);
    connect(m_canvas, &SmartEraseCanvas::brushWidthChanged, m_model, &SmartEraseModel::setBrushWidth);
    editor->addWidget(m_canvas);

    m_progress = WidgetStyle::namedWidget(QStringLiteral("smart-erase-progress"), m_editor);
    auto* progress = new QHBoxLayout(m_progress);
    // Equal stretches at both ends keep the spinner and its text centred.
    progress->addStretch(1);
    progress->addWidget(new JunkActivitySpinner(16, AppTheme::teal(), m_progress));
    progress->addWidget(
        WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("正在本机消除，首次处理可能稍久…")),
                               AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), m_progress));
    progress->addStretch(1);
    editor->addWidget(m_progress);

    addActionButton(
        editor, QStringLiteral("smart-erase.start"), QStringLiteral("eraser.line.dashed"),
        QStringLiteral("smart-erase-start"), [this] { m_model->beginProcessing(); }, m_editor);
    column->addWidget(m_editor);

    m_result = buildResult(content);
    column->addWidget(m_result);
    // Takes up the spare height, so the parts above stay together at the top when some are hidden.
    column->addStretch(1);
}

QWidget* SmartEraseView::buildResult(QWidget* parent)
{
    auto* result = WidgetStyle::namedWidget(QStringLiteral("smart-erase-result-area"), parent);
    auto* column = WidgetStyle::columnLayout(result, 20);

    m_comparisonCard = WidgetStyle::namedWidget(QStringLiteral("smart-erase-result"), result);
    ToolSurface::apply(m_comparisonCard, eraseResultAccent());
    auto* card = WidgetStyle::columnLayout(m_comparisonCard, 12, {14, 14, 14, 14});
    // The order of the segments matters: index 0 is the photo and 1 the result, both in the
    // handler below and in render().
    m_comparison = new SegmentedControl(
        QStringLiteral("smart-erase-comparison"), AppLocalization::string(QStringLiteral("图片对比")),
        {AppLocalization::string(QStringLiteral("原图")), AppLocalization::string(QStringLiteral("消除后"))},
        m_comparisonCard);
    connect(m_comparison, &SegmentedControl::activated, this, [this](int index) {
        m_model->setComparison(index == 0 ? SmartEraseModel::Comparison::original
                                          : SmartEraseModel::Comparison::result);
    });
    card->addWidget(m_comparison);
    // The member is declared as a plain QLabel because this class is local to the file; render()
    // casts it back, so the object has to stay of this type.
    m_picture = new EraseComparisonPicture(m_comparisonCard);
    card->addWidget(m_picture);
    card->addWidget(new EraseHoldControl([this](bool held) { m_model->setShowsOriginal(held); }, m_comparisonCard));
    column->addWidget(m_comparisonCard);

    m_continue = eraseButton(QStringLiteral("smart-erase-continue"), QStringLiteral("继续消除"), result);
    connect(m_continue, &QPushButton::clicked, m_model, &SmartEraseModel::continueOnResult);
    column->addWidget(m_continue, 0, Qt::AlignLeft);
    KeyboardAccess::handToResultWhenShown(result, [next = m_continue]() -> QWidget* { return next; });

    m_share = eraseButton(QStringLiteral("smart-erase-share"), QStringLiteral("smart-erase.share"), result);
    m_share->setIcon(
        WidgetStyle::symbolWithGap(QStringLiteral("square.and.arrow.up"), 16, 6, AppTheme::ink(), devicePixelRatioF()));
    ToolSurface::apply(m_share, eraseResultAccent());
    // setStyleSheet() replaces the whole sheet, so the rules already on the button are read and
    // extended. This has to follow apply() to keep what it set.
    m_share->setStyleSheet(m_share->styleSheet() + QStringLiteral(" QPushButton { text-align: left; padding: 16px; }"));
    connect(m_share, &QPushButton::clicked, this, [this] {
        // The path is read at the click, since the result changes after the button is built; with
        // no result the click does nothing.
        if (!m_model->state().resultPath.isEmpty())
            ShareSheet::present(m_share, {m_model->state().resultPath});
    });
    column->addWidget(m_share);

    m_save = PrimaryToolActionButton::named(
        QStringLiteral("smart-erase-save"), QStringLiteral("smart-erase.export"),
        QStringLiteral("square.and.arrow.down"), AppTheme::teal(), [this] { m_model->exportResult(); }, result);
    column->addWidget(m_save);
    return result;
}

// The jump waits for the event loop, so the anchor is held in a QPointer and checked when the
// timer fires. With this view as the context object, the call is dropped if the view is destroyed
// first.
void SmartEraseView::scrollTo(QWidget* anchor)
{
    // After the layout has placed the parts just shown or hidden; the anchor goes to the top.
    QTimer::singleShot(0, this, [this, anchor = QPointer<QWidget>(anchor)] {
        if (!anchor || !m_scroll || !m_scroll->widget())
            return;
        // Showing or hiding a widget may leave the layout pending; activating it now makes the
        // anchor's position current before it is measured.
        if (QLayout* layout = m_scroll->widget()->layout())
            layout->activate();
        // The scroll bar limits the value to its range: an anchor at 900 with a maximum of 700
        // scrolls to 700.
        m_scroll->verticalScrollBar()->setValue(anchor->mapTo(m_scroll->widget(), QPoint(0, 0)).y());
        m_scroll->ensureWidgetVisible(anchor, 0, 0);
    });
}

void SmartEraseView::render()
{
    const SmartEraseModel::State& s = m_model->state();
    // Decides between the two faces of the screen: hero and picker without a photo, replace button
    // and editor with one.
    const bool hasPhoto = !s.inputImage.isNull();
    m_hero->setVisible(!hasPhoto);
    m_picker->setVisible(!hasPhoto);
    m_replace->setVisible(hasPhoto);
    m_picker->setEnabled(!s.isProcessing);
    m_replace->setEnabled(!s.isProcessing);

    m_editor->setVisible(hasPhoto);
    // Called without a photo too, so the canvas also learns that the photo was cleared.
    m_canvas->setState(s.inputImage, s.photoID, s.mask, s.brushWidth);
    m_canvas->setEnabled(!s.isProcessing);
    m_progress->setVisible(s.isProcessing);
    m_action->setTitleText(m_model->startTitle());
    // A start needs at least one stroke, and neither a run nor a load under way.
    m_action->setActionDisabled(s.isProcessing || s.mask.strokes.isEmpty() || s.isLoading);

    m_result->setVisible(!s.resultPath.isEmpty());
    m_comparison->setCurrentIndex(s.comparison == SmartEraseModel::Comparison::original ? 0 : 1);
    // With no result the picture is null, which empties the comparison instead of leaving the
    // previous image there.
    const QImage picture = s.resultPath.isEmpty() ? QImage() : m_model->comparisonImage();
    // Images sharing the same data have the same key, so an unchanged picture is not scaled again.
    // A null image has key 0 while the member starts at -1, so the first render also goes through
    // setPicture().
    if (picture.cacheKey() != m_shownPictureKey) {
        m_shownPictureKey = picture.cacheKey();
        static_cast<EraseComparisonPicture*>(m_picture)->setPicture(picture);
    }
    m_continue->setEnabled(!s.isProcessing);
    m_save->setTitleText(m_model->exportTitle());
    m_save->setActionDisabled(s.isExporting);

    // An empty path is remembered too, so choosing the same photo after clearing it counts as a
    // change and scrolls to the canvas again.
    if (s.inputPath != m_shownInput) {
        m_shownInput = s.inputPath;
        if (!s.inputPath.isEmpty())
            scrollTo(m_canvas);
    }
    // Scrolls when a new result path arrives; renders for other changes leave the user's scroll
    // position alone.
    if (s.resultPath != m_shownResult) {
        m_shownResult = s.resultPath;
        if (!s.resultPath.isEmpty())
            scrollTo(m_comparisonCard);
    }
    renderAlert();
}

void SmartEraseView::renderAlert()
{
    const SmartEraseModel::State& s = m_model->state();
    // An error goes before an export message, which waits for a render without an error.
    const bool isError = s.errorMessage.has_value();
    const std::optional<QString>& message = isError ? s.errorMessage : s.exportMessage;
    if (!message) {
        if (m_alert) {
            // close() runs the finished handler at once. Clearing the member first means that a
            // render started from there finds no alert to close a second time.
            QMessageBox* alert = m_alert;
            m_alert = nullptr;
            alert->close();
        }
        return;
    }
    // Renders come for many reasons; an open alert with the same text is left standing.
    if (m_alert && m_alertText == *message)
        return;
    if (m_alert)
        m_alert->close();
    auto* alert = new QMessageBox(this);
    // The box deletes itself once closed, and the QPointer member then turns null by itself.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setObjectName(isError ? QStringLiteral("smart-erase-error-alert")
                                 : QStringLiteral("smart-erase-export-alert"));
    const QString title = AppLocalization::string(isError ? QStringLiteral("智能消除") : QStringLiteral("导出新图片"));
    alert->setWindowTitle(title);
    alert->setText(title);
    alert->setInformativeText(*message);
    alert->setIcon(isError ? QMessageBox::Warning : QMessageBox::Information);
    QPushButton* ok = alert->addButton(AppLocalization::string(QStringLiteral("知道了")), QMessageBox::RejectRole);
    ok->setObjectName(QStringLiteral("smart-erase-alert-ok"));
    // Escape and closing the window count as this button, so they also reach the finished handler.
    alert->setEscapeButton(ok);
    // isError is captured by value, so the handler dismisses the kind of message this box was
    // opened for, whatever the state says by then.
    connect(alert, &QDialog::finished, this, [this, alert, isError] {
        if (m_alert == alert)
            m_alert = nullptr;
        if (isError)
            m_model->dismissError();
        else
            m_model->dismissExportMessage();
    });
    m_alert = alert;
    m_alertText = *message;
    alert->setWindowModality(Qt::WindowModal);
    // open() returns at once, so render() is not held up; the answer comes through the finished
    // signal.
    alert->open();
}
