/*
 * Builds the widgets of the GIF screen once and afterwards only refills and shows or hides them.
 * User input goes from a slider, button or drop straight to a setter, loadVideo(), generate() or
 * cancel() on the model, and render() copies the model's state back into the widgets. build() and
 * its card helpers fill the pointers that render() reads, so they have to run first. Sliders are
 * refilled with their signals blocked, which stops a redraw from being taken for user input. The
 * finished GIF is read from the model's state at the moment a result button is pressed.
 */
#include "Features/Enhancement/VideoToGIFView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/EnhancementScreen.h"
#include "Platform/Desktop/FileManagerReveal.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/ResultActionButtonStyle.h"
#include "Shared/Components/SegmentedControl.h"
#include "Shared/Components/DropZoneButton.h"
#include "Shared/Components/KeyboardAccess.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ShareSheet.h"
#include "Shared/Components/ToolScreenColumn.h"
#include "Shared/Components/ToolSurfaceCard.h"
#include "Shared/Components/WidgetStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace {

// The Chinese literals in this file serve as lookup keys as well as text, so changing one here
// also changes the key it is looked up by. The keys are UTF-8 bytes, hence fromUtf8 and not a
// Latin-1 conversion.
QString gifText(const char* key)
{
    return AppLocalization::string(QString::fromUtf8(key));
}

// A button reads a single & as the mark of its shortcut letter, so each one is doubled: "A & B"
// becomes "A && B" and is drawn as "A & B". Accessible names take the unescaped text. The
// parameter is a copy because replace() changes the string in place.
QString gifEscaped(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

// Slider positions in hundredths of a second.
constexpr int kGifSliderScale = 100;

// The empty screen's drop zone: a dashed, rounded outline around a symbol in a soft circle and
// two lines; a press opens the file dialog.
class GifDropZone : public DropZoneButton {
public:
    // The zone is a button without text of its own; what the user reads are child labels. The
    // title is therefore also set as the accessible name, or a screen reader would have nothing to
    // announce.
    explicit GifDropZone(QWidget* parent) : DropZoneButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        auto* column = WidgetStyle::columnLayout(this, 14, {16, 40, 16, 40});
        column->addWidget(WidgetStyle::symbolLabel(QStringLiteral("video.badge.plus"), 28, AppTheme::teal(), this), 0,
                          Qt::AlignHCenter);
        auto* title = WidgetStyle::textLabel(gifText("拖拽或点击选择视频"), AppFont::font(15, QFont::DemiBold),
                                             AppTheme::ink(), this);
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto* hint = WidgetStyle::textLabel(gifText("支持 macOS 屏幕录制 (MOV)、MP4、M4V 等格式"), AppFont::font(12),
                                            AppTheme::mutedInk(), this);
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        column->addWidget(hint);
        setAccessibleName(title->text());
    }

protected:
    // Paints the whole zone itself, in one of two looks chosen by isTargeted(): a faint teal fill
    // with a 2 px teal outline while a file hovers, otherwise the base colour with a thinner,
    // mostly transparent outline.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outline;
        // A pen is centred on its path, so a 2 px line reaches 1 px outwards. The inset of 1 px on
        // each side keeps that half inside the widget, where it would otherwise be cut off.
        outline.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
        QColor fill = AppTheme::teal();
        fill.setAlphaF(0.05);
        painter.fillPath(outline, isTargeted() ? fill : palette().color(QPalette::Base));
        QColor stroke = isTargeted() ? AppTheme::teal() : AppTheme::mutedInk();
        if (!isTargeted())
            stroke.setAlphaF(0.3);
        painter.setPen(dashedPen(stroke, isTargeted() ? 2.0 : 1.5));
        painter.drawPath(outline);
    }
};

// A slider under the label that reads its value out, both added to `column`.
QSlider* gifSlider(QVBoxLayout* column, QLabel*& label, const QColor& labelColor, const QString& name,
                   const QString& accessibleName, QWidget* parent)
{
    // The label is handed back through the reference parameter, so the caller's member points at
    // it. It starts empty; render() writes the text with the current value.
    label = WidgetStyle::textLabel({}, AppFont::font(12), labelColor, parent);
    column->addWidget(label);
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    slider->setAccessibleName(accessibleName);
    column->addWidget(slider);
    return slider;
}

// A card that opens with its bold title, its rows `spacing` apart.
ToolSurfaceCard* gifTitledCard(const QString& name, const QString& title, int spacing, QWidget* parent)
{
    // The title goes in first, so whatever the caller adds to contentLayout() later stands below
    // it.
    auto* card = EnhancementScreen::card(name, parent);
    card->contentLayout()->setSpacing(spacing);
    card->contentLayout()->addWidget(
        WidgetStyle::textLabel(title, AppFont::font(13, QFont::DemiBold), AppTheme::ink(), card));
    return card;
}

} // namespace

// The lambda makes the live model with the screen as its parent, so Qt deletes the two together.
VideoToGIFView::VideoToGIFView(VideoToGIFModel* model, QWidget* parent)
    : ToolScreenView(model, parent,
                     [](QWidget* screen) { return new VideoToGIFModel(VideoToGIFModel::Environment::live(), screen); })
{
    // Called in this constructor's body, where virtual calls already reach build() and render() of
    // this class; from the base constructor they would not.
    present(QStringLiteral("video-to-gif-view"), QStringLiteral("视频转 GIF"));
}

// Widgets appear from top to bottom in the order they are added to the column. Everything is
// created here, including the cards that do not apply yet; render() decides what is visible.
void VideoToGIFView::build()
{
    const auto [content, column] = ToolScreenColumn::make(
        this, QStringLiteral("video-to-gif-scroll"),
        {QStringLiteral("视频/录屏转高清 GIF"), QStringLiteral("截取 MOV/MP4 视频，自适应调色板生成轻量流畅的动图。"),
         QStringLiteral("play.rectangle.on.rectangle"), ToolCategory::Enhancement, VideoToGIFModel::toolID},
        80);

    auto* drop = new GifDropZone(content);
    drop->setObjectName(QStringLiteral("video-to-gif-drop"));
    // Qt delivers drag events only to a widget that accepts drops, so eventFilter() would see none
    // without this. The filter keeps the drop handling in the screen, next to the model, and the
    // zone only has to draw.
    drop->setAcceptDrops(true);
    drop->installEventFilter(this);
    connect(drop, &QAbstractButton::clicked, this, &VideoToGIFView::importFile);
    m_dropZone = drop;
    column->addWidget(drop);

    column->addWidget(buildSourceCard(content));
    column->addWidget(buildTrimCard(content));
    column->addWidget(buildPresetCard(content));

    m_action = PrimaryToolActionButton::named(
        QStringLiteral("video-to-gif-action"), QStringLiteral("开始生成 GIF 动图"),
        QStringLiteral("play.rectangle.on.rectangle"), AppTheme::teal(), [this] { m_model->generate(); }, content);
    column->addWidget(m_action);

    auto* progressCard = EnhancementScreen::card(QStringLiteral("video-to-gif-progress"), content);
    m_progress = new QProgressBar(progressCard);
    // The model reports progress as a fraction, while the bar takes whole numbers, so it counts in
    // thousandths: 0.456 is shown as 456 of 1000.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    const QString progressText = gifText("正在提取视频帧并编码高质量 GIF 调色板…");
    m_progress->setAccessibleName(progressText);
    progressCard->contentLayout()->addWidget(m_progress);
    auto* progressRow = new QHBoxLayout;
    auto* progressLabel = WidgetStyle::textLabel(progressText, AppFont::font(11), AppTheme::mutedInk(), progressCard);
    progressLabel->setWordWrap(true);
    // The stretch of 1 gives the spare width to the wrapping text and leaves the cancel button at
    // its natural size.
    progressRow->addWidget(progressLabel, 1);
    // The run can be stopped; it then leaves no file.
    auto* cancel = new QPushButton(gifEscaped(gifText("common.cancel")), progressCard);
    cancel->setObjectName(QStringLiteral("video-to-gif-cancel"));
    cancel->setAccessibleName(gifText("common.cancel"));
    connect(cancel, &QPushButton::clicked, m_model, &VideoToGIFModel::cancel);
    progressRow->addWidget(cancel);
    progressCard->contentLayout()->addLayout(progressRow);
    m_progressCard = progressCard;
    column->addWidget(progressCard);

    column->addWidget(buildResultCard(content));

    auto* errorCard = EnhancementScreen::card(QStringLiteral("video-to-gif-error"), content);
    auto* errorRow = new QHBoxLayout;
    errorRow->setSpacing(10);
    errorRow->addWidget(WidgetStyle::symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 16,
                                                 AppTheme::systemRed(), errorCard));
    m_errorText = EnhancementScreen::renderedLabel(QStringLiteral("video-to-gif-error-text"), AppFont::font(12),
                                                   AppTheme::systemRed(), errorCard, EnhancementScreen::Lines::Wrapped);
    // A label guesses by default whether its text is rich text. An error message may contain a
    // file name with angle brackets, which has to appear as typed and not be read as markup.
    m_errorText->setTextFormat(Qt::PlainText);
    errorRow->addWidget(m_errorText, 1);
    errorCard->contentLayout()->addLayout(errorRow);
    m_errorCard = errorCard;
    column->addWidget(errorCard);
    column->addStretch(1);
}

// The card has no details of its own until render() fills the title and the detail line from the
// model.
QWidget* VideoToGIFView::buildSourceCard(QWidget* parent)
{
    auto* card = EnhancementScreen::card(QStringLiteral("video-to-gif-source"), parent);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(WidgetStyle::symbolLabel(QStringLiteral("film"), 26, AppTheme::teal(), card));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = EnhancementScreen::renderedLabel(QStringLiteral("video-to-gif-title"), AppFont::font(14, QFont::Medium),
                                               AppTheme::ink(), card);
    // The title is not the program's own text, so it is kept from being interpreted as markup,
    // like the error text.
    m_title->setTextFormat(Qt::PlainText);
    // With the Ignored policy the label's preferred width does not count, so a very long title
    // cannot push the card wider than the window. render() puts the full title into the tooltip as
    // well.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_title);
    m_details = EnhancementScreen::renderedLabel(QStringLiteral("video-to-gif-details"), AppFont::font(12),
                                                 AppTheme::mutedInk(), card);
    texts->addWidget(m_details);
    row->addLayout(texts, 1);
    const QString changeText = gifText("更换视频");
    auto* change = new QPushButton(gifEscaped(changeText), card);
    change->setObjectName(QStringLiteral("video-to-gif-change"));
    change->setAccessibleName(changeText);
    connect(change, &QPushButton::clicked, this, &VideoToGIFView::importFile);
    row->addWidget(change);
    card->contentLayout()->addLayout(row);
    m_sourceCard = card;
    return card;
}

// No slider ranges are set here, because they depend on the length of the loaded video; render()
// sets them each time. Both sliders count in hundredths of a second.
QWidget* VideoToGIFView::buildTrimCard(QWidget* parent)
{
    auto* card = gifTitledCard(QStringLiteral("video-to-gif-trim"), gifText("截取区间"), 8, parent);
    QVBoxLayout* column = card->contentLayout();
    m_startSlider = gifSlider(column, m_startLabel, AppTheme::mutedInk(), QStringLiteral("video-to-gif-start"),
                              gifText("截取区间"), card);
    connect(m_startSlider, &QSlider::valueChanged, this,
            [this](int value) { m_model->setTrimStart(double(value) / kGifSliderScale); });
    m_lengthSlider = gifSlider(column, m_lengthLabel, AppTheme::mutedInk(), QStringLiteral("video-to-gif-length"),
                               gifText("截取区间"), card);
    connect(m_lengthSlider, &QSlider::valueChanged, this,
            [this](int value) { m_model->setTrimDuration(double(value) / kGifSliderScale); });
    m_trimCard = card;
    return card;
}

// Holds the preset segments, the custom sliders in a section of their own so that render() can
// hide them together, and the loop choice.
QWidget* VideoToGIFView::buildPresetCard(QWidget* parent)
{
    auto* card = gifTitledCard(QStringLiteral("video-to-gif-presets"), gifText("品质与规格"), 14, parent);
    QVBoxLayout* column = card->contentLayout();
    QStringList labels;
    // The raw value is the label; as a key it speaks the chosen language.
    for (const GIFQualityPreset preset : GIFQualityPresets::allCases())
        labels << AppLocalization::string(GIFQualityPresets::rawValue(preset));
    auto* segments = new SegmentedControl(QStringLiteral("video-to-gif-preset"), gifText("预设"), labels, card);
    // render() finds the button to check by the preset's position in allCases(), so the ids in
    // this group have to follow the order of the labels above.
    m_presetGroup = segments->group();
    // The segment number is turned back into a preset through the same allCases() list that
    // produced the labels. A new preset in the table therefore gets its segment without a change
    // here.
    connect(segments, &SegmentedControl::activated, m_model,
            [this](int i) { m_model->setPreset(GIFQualityPresets::allCases().value(i)); });
    column->addWidget(segments);

    m_customSection = WidgetStyle::namedWidget(QStringLiteral("video-to-gif-custom"), card);
    auto* custom = WidgetStyle::columnLayout(m_customSection, 8);
    m_fpsSlider = gifSlider(custom, m_fpsLabel, AppTheme::ink(), QStringLiteral("video-to-gif-fps"),
                            gifText("帧率 (FPS): %lld"), m_customSection);
    // The range has to be set before the connection below. A new slider stands at 0, so this call
    // moves it to 5 and emits valueChanged; connected earlier, that would overwrite the model's
    // frame rate. The limits lie within the 1…30 that VideoToGIFOptions::validated() accepts.
    m_fpsSlider->setRange(5, 24);
    connect(m_fpsSlider, &QSlider::valueChanged, m_model, &VideoToGIFModel::setCustomFPS);
    m_pixelSlider = gifSlider(custom, m_pixelLabel, AppTheme::ink(), QStringLiteral("video-to-gif-max-pixel"),
                              gifText("最大边长: %lld px"), m_customSection);
    // As with the frame rate, the range comes before the connection, since the jump from 0 to 6
    // would otherwise send 240 to the model. One step is 40 pixels, so position 16 means 640.
    m_pixelSlider->setRange(6, 27); // × 40: 240 … 1080
    connect(m_pixelSlider, &QSlider::valueChanged, this, [this](int value) { m_model->setCustomMaxPixel(value * 40); });
    column->addWidget(m_customSection);

    auto* loopRow = new QHBoxLayout;
    const QString loopText = gifText("循环播放模式");
    loopRow->addWidget(WidgetStyle::textLabel(loopText, AppFont::font(12), AppTheme::mutedInk(), card));
    loopRow->addStretch(1);
    m_loop = new QComboBox(card);
    m_loop->setObjectName(QStringLiteral("video-to-gif-loop"));
    m_loop->setAccessibleName(loopText);
    // The item data is the loop count itself, so the handler does not depend on the wording or the
    // order of the entries. render(), however, selects by index and expects endless at 0 and once
    // at 1.
    m_loop->addItem(gifText("无限循环"), 0);
    m_loop->addItem(gifText("只播放一次"), 1);
    // activated is emitted only when the user picks an entry. The setCurrentIndex() in render()
    // does not trigger it, so this box needs no signal blocker.
    connect(m_loop, &QComboBox::activated, this,
            [this](int index) { m_model->setLoopCount(m_loop->itemData(index).toInt()); });
    loopRow->addWidget(m_loop);
    column->addLayout(loopRow);
    m_presetCard = card;
    return card;
}

// Builds the summary of a finished run and its three actions. The labels stay empty until render()
// finds an export result.
QWidget* VideoToGIFView::buildResultCard(QWidget* parent)
{
    auto* card = EnhancementScreen::card(QStringLiteral("video-to-gif-result"), parent);
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(14);
    auto* head = new QHBoxLayout;
    head->addWidget(WidgetStyle::symbolLabel(QStringLiteral("checkmark.circle.fill"), 16, AppTheme::teal(), card));
    head->addWidget(WidgetStyle::textLabel(gifText("GIF 动图生成完毕"), AppFont::font(14, QFont::DemiBold),
                                           AppTheme::teal(), card));
    head->addStretch(1);
    m_resultSize = EnhancementScreen::renderedLabel(QStringLiteral("video-to-gif-result-size"),
                                                    AppFont::font(13, QFont::Medium), AppTheme::ink(), card);
    head->addWidget(m_resultSize);
    column->addLayout(head);
    auto* figures = new QHBoxLayout;
    figures->setSpacing(12);
    // The loop goes over the addresses of the member pointers, so that assigning through label
    // sets the members themselves and not copies of them.
    for (QLabel** label : {&m_resultDimensions, &m_resultFrames, &m_resultDuration}) {
        *label = WidgetStyle::textLabel({}, AppFont::font(11), AppTheme::mutedInk(), card);
        figures->addWidget(*label);
    }
    m_resultDimensions->setObjectName(QStringLiteral("video-to-gif-result-dimensions"));
    m_resultFrames->setObjectName(QStringLiteral("video-to-gif-result-frames"));
    figures->addStretch(1);
    column->addLayout(figures);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    const struct {
        const char* name;
        const char* symbol;
        const char* key;
    } actions[] = {{"video-to-gif-reveal", "folder", "在访达中显示"},
                   {"video-to-gif-copy", "doc.on.doc", "拷贝动图"},
                   {"video-to-gif-share", "square.and.arrow.up", "存储 / 分享"}};
    // One handler serves all three buttons and tells them apart by object name. A new row in the
    // table needs its own branch in the handler, or it falls through to sharing.
    for (const auto& a : actions) {
        const QString text = gifText(a.key);
        auto* button = new QPushButton(gifEscaped(text), card);
        button->setObjectName(QString::fromLatin1(a.name));
        button->setAccessibleName(text);
        // The result card's own action look; the first action is the prominent one.
        const bool prominent = &a == &actions[0];
        button->setIcon(SymbolImage::icon(QString::fromLatin1(a.symbol),
                                          ResultActionButtonStyle::labelColor(prominent, AppTheme::teal())));
        ResultActionButtonStyle::apply(button, prominent, AppTheme::teal());
        buttons->addWidget(button);
        // The name is copied into the handler because the actions table is a local array that no
        // longer exists when the button is clicked.
        const QString name = QString::fromLatin1(a.name);
        connect(button, &QPushButton::clicked, this, [this, name] {
            // The result is looked up at the click and not stored with the button, so a later
            // run's file is used. With no result in the state the click does nothing.
            const auto& result = m_model->state().exportResult;
            if (!result)
                return;
            if (name == QLatin1String("video-to-gif-reveal"))
                FileManagerReveal::reveal(result->filePath);
            else if (name == QLatin1String("video-to-gif-copy"))
                copyResult();
            else
                ShareSheet::present(this, {result->filePath});
        });
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    // The button is searched for by name when the lambda is called, so this string has to match
    // the first row of the actions table.
    KeyboardAccess::handToResultWhenShown(
        card, [card]() -> QWidget* { return card->findChild<QWidget*>(QStringLiteral("video-to-gif-reveal")); });
    m_resultCard = card;
    return card;
}

// Shared by the drop zone and the change button. Closing the dialog without a choice leaves the
// model, and so the current video, untouched.
void VideoToGIFView::importFile()
{
    QFileDialog dialog(this, gifText("file-tools.从文件选择视频"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Extensions are listed in both cases because name filters can be case-sensitive, depending on
    // the platform. A dropped file does not pass through this list.
    dialog.setNameFilter(
        gifText("photo-picker.videos")
        + QStringLiteral(" (*.mp4 *.mov *.m4v *.ts *.m2ts *.mts *.MP4 *.MOV *.M4V *.TS *.M2TS *.MTS)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    m_model->loadVideo(dialog.selectedFiles().first());
}

// Offers the GIF in two forms: its bytes as image/gif, for programs that paste pictures, and the
// file's URL, for those that paste files. The raw bytes keep the animation, which a QImage would
// lose because it holds a single frame.
void VideoToGIFView::copyResult()
{
    const auto& result = m_model->state().exportResult;
    if (!result)
        return;
    QFile file(result->filePath);
    // A GIF that cannot be read leaves the clipboard as it was.
    if (!file.open(QIODevice::ReadOnly))
        return;
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/gif"), file.readAll());
    data->setUrls({QUrl::fromLocalFile(result->filePath)});
    // The clipboard takes ownership of the data object, so it must not be deleted here. It is
    // created only after the file has been opened, so the early returns have nothing to free.
    QApplication::clipboard()->setMimeData(data);
}

// Handles drags over the drop zone on its behalf. Returning true ends the event here; whatever is
// not handled goes on to the zone, which still needs its paint and mouse events.
bool VideoToGIFView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_dropZone) {
        // Gives the first URL that points to a local file, or an empty string. From a web link
        // followed by two files it picks the first file; the second is ignored.
        auto firstFile = [](const QMimeData* mime) -> QString {
            if (!mime || !mime->hasUrls())
                return {};
            for (const QUrl& url : mime->urls())
                if (url.isLocalFile())
                    return url.toLocalFile();
            return {};
        };
        switch (event->type()) {
        case QEvent::DragEnter: {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            // A drag without a local file is neither accepted nor highlighted, so the zone does
            // not promise to take it.
            if (!firstFile(drag->mimeData()).isEmpty()) {
                drag->acceptProposedAction();
                m_model->setDropTargeted(true);
            }
            return true;
        }
        case QEvent::DragLeave:
            m_model->setDropTargeted(false);
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // A drop is not followed by a DragLeave, so the highlight has to be ended here too.
            m_model->setDropTargeted(false);
            const QString path = firstFile(drop->mimeData());
            if (!path.isEmpty())
                m_model->loadVideo(path);
            drop->acceptProposedAction();
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Copies the whole state into the widgets on every call instead of tracking what changed. It has
// to stay free of calls that change the model, since such a change would lead to another redraw.
void VideoToGIFView::render()
{
    const VideoToGIFModel::State& s = m_model->state();
    // The source path alone switches the screen: without one only the drop zone shows, with one
    // the zone gives way to the source, trim and preset cards and the action button.
    const bool hasSource = s.sourcePath.has_value();
    m_dropZone->setVisible(!hasSource);
    // The cast relies on build(), which stores a GifDropZone in this QAbstractButton pointer.
    static_cast<GifDropZone*>(m_dropZone)->setTargeted(s.isDropTargeted);
    m_sourceCard->setVisible(hasSource);
    m_trimCard->setVisible(hasSource);
    m_presetCard->setVisible(hasSource);
    m_action->setVisible(hasSource);

    m_title->setText(s.videoTitle);
    m_title->setToolTip(s.videoTitle);
    m_details->setText(m_model->sourceDetails());

    m_startLabel->setText(m_model->startText());
    m_lengthLabel->setText(m_model->lengthText());
    {
        // Both setRange() and setValue() can emit valueChanged, which would write the slider's
        // rounded or clamped position back to the model: a start of 1.234 s would return as 1.23.
        // The blockers last until the end of this scope.
        const QSignalBlocker blockStart(m_startSlider);
        const QSignalBlocker blockLength(m_lengthSlider);
        // The range is set before the value, because a value is clamped to the range in force:
        // with an old maximum of 500, a start of 1000 would end up at 500. lround is needed since
        // 0.29 × 100 is slightly below 29 in floating point and a plain cast would give 28.
        m_startSlider->setRange(0, int(std::lround(m_model->trimStartMaximum() * kGifSliderScale)));
        m_startSlider->setValue(int(std::lround(s.trimStart * kGifSliderScale)));
        // The lower end of 20 is 0.2 s, the shortest duration that validated() lets through. If
        // the maximum comes out smaller, QSlider makes 20 the only position.
        m_lengthSlider->setRange(20, int(std::lround(m_model->trimDurationMaximum() * kGifSliderScale)));
        m_lengthSlider->setValue(int(std::lround(s.trimDuration * kGifSliderScale)));
    }

    m_presetGroup->button(int(GIFQualityPresets::allCases().indexOf(s.selectedPreset)))->setChecked(true);
    m_customSection->setVisible(s.selectedPreset == GIFQualityPreset::Custom);
    m_fpsLabel->setText(AppLocalization::format(QStringLiteral("帧率 (FPS): %lld"), {qlonglong(s.customFPS)}));
    m_pixelLabel->setText(AppLocalization::format(QStringLiteral("最大边长: %lld px"), {qlonglong(s.customMaxPixel)}));
    {
        // Blocked for the same reason as the trim sliders: a model value that does not fall on a
        // slider position must not be replaced by the nearest one just because the screen was
        // redrawn.
        const QSignalBlocker blockFps(m_fpsSlider);
        const QSignalBlocker blockPixel(m_pixelSlider);
        m_fpsSlider->setValue(s.customFPS);
        // Integer division rounds down to a step: 640 gives 16, and 650 would too. The label above
        // shows the model's exact value.
        m_pixelSlider->setValue(s.customMaxPixel / 40);
    }
    // A loop count other than 1 is shown as endless, the entry at index 0.
    m_loop->setCurrentIndex(s.loopCount == 1 ? 1 : 0);

    m_action->setTitleText(m_model->actionTitle());
    // While a run is going on the button cannot start another; the progress card with its cancel
    // button appears instead.
    m_action->setActionDisabled(s.isProcessing);
    m_progressCard->setVisible(s.isProcessing);
    // Clamped first, so a fraction slightly outside 0…1 cannot leave the bar's range, where
    // setValue() would ignore it.
    m_progress->setValue(int(std::clamp(s.progress, 0.0, 1.0) * 1000));

    // Without a result the card is hidden and its labels keep their old text, which is replaced
    // before the card is shown again.
    m_resultCard->setVisible(s.exportResult.has_value());
    if (s.exportResult) {
        const GIFExportResult& r = *s.exportResult;
        m_resultSize->setText(ByteCountFormatter::fileString(r.fileSize));
        m_resultDimensions->setText(AppLocalization::format(
            QStringLiteral("尺寸: %lld×%lld"), {qlonglong(r.dimensions.width()), qlonglong(r.dimensions.height())}));
        m_resultFrames->setText(AppLocalization::format(QStringLiteral("总帧数: %lld 帧"), {qlonglong(r.frameCount)}));
        // asprintf formats in the C locale, so the decimal separator is a point in every language:
        // 2.04 seconds reads "2.0s". The finished text is then inserted as a string.
        m_resultDuration->setText(
            AppLocalization::format(QStringLiteral("时长: %@"), {QString::asprintf("%.1fs", r.duration)}));
    }
    m_errorCard->setVisible(s.errorMessage.has_value());
    // Without an error the text is emptied as well as hidden, so no old message stays behind in
    // the label.
    m_errorText->setText(s.errorMessage.value_or(QString()));
}
