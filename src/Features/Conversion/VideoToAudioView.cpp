/*
 * Lays out the video-to-audio screen in build() and copies the model's state into it in render().
 * Clicks change nothing here directly: they call the model (pickFromLibrary, chooseFile,
 * setFormat, extract), and the new state comes back through render(). render() works on the widget
 * pointers that build() fills in, so build() has to run first. The two cards and the action button
 * appear once a video is chosen, so the screen starts with just the two source buttons under its
 * heading.
 */
#include "Features/Conversion/VideoToAudioView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Conversion/ConversionScreenParts.h"
#include "Shared/Components/SegmentedControl.h"
#include "Shared/Components/FileDialogPhotoPicker.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/ToolScreenColumn.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace {

// The keys hold Chinese characters, so the bytes are decoded as UTF-8; read as Latin-1 they would
// form another key and match no translation.
QString audioViewText(const char* key)
{
    return AppLocalization::string(QString::fromUtf8(key));
}

} // namespace

// Hands the base class the model, or null, with a factory for the live one. The factory gets the
// screen so that both the picker's dialog and the model can hang on it.
VideoToAudioView::VideoToAudioView(VideoToAudioModel* model, QWidget* parent)
    : ToolScreenView(model, parent, [](QWidget* screen) {
          // The screen goes in as the model's QObject parent, so a model made here is deleted
          // together with the screen.
          return new VideoToAudioModel(
              std::make_shared<FileDialogPhotoPicker>(screen, FileDialogPhotoPicker::Media::Videos),
              VideoToAudioModel::Environment::live(), screen);
      })
{
    // From this body on, virtual calls reach this class's build() and render(); during the base
    // constructor they would not.
    present(QStringLiteral("video-to-audio-view"), QStringLiteral("file-tools.视频提取音频"));
}

void VideoToAudioView::build()
{
    // `content` is the parent of the widgets below and `column` the layout that stacks them, so
    // the order of the add calls is the order on screen.
    const auto [content, column] = ToolScreenColumn::make(
        this, QStringLiteral("video-to-audio-scroll"),
        {QStringLiteral("file-tools.视频提取音频"),
         QStringLiteral("file-tools.提取视频中的纯音频轨道，导出为高清 M4A 或无损 WAV 文件。"),
         QStringLiteral("waveform.badge.plus"), ToolCategory::Conversion, VideoToAudioModel::toolID});
    const QColor accent = ConversionScreenParts::accent();

    auto* sources = new QHBoxLayout;
    sources->setSpacing(12);
    m_libraryButton = new QPushButton(content);
    m_libraryButton->setObjectName(QStringLiteral("video-to-audio-library"));
    // A little space between the symbol and the title.
    m_libraryButton->setIcon(
        WidgetStyle::symbolWithGap(QStringLiteral("photo.on.rectangle"), 18, 8, Qt::white, devicePixelRatioF()));
    // The width is the 18 px symbol plus the 8 px gap, 26 in all; a narrower size would scale the
    // icon down and shrink the gap with it.
    m_libraryButton->setIconSize(QSize(26, 18));
    m_libraryButton->setFont(AppFont::font(AppFont::kHeadline, QFont::DemiBold));
    m_libraryButton->setMinimumHeight(52);
    m_libraryButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px; "
                       "padding: 0 14px; }"
                       "QPushButton:pressed { background: %2; }")
            .arg(WidgetStyle::rgba(AppTheme::teal()), WidgetStyle::rgba(AppTheme::teal(), 0.8)));
    connect(m_libraryButton, &QPushButton::clicked, m_model, &VideoToAudioModel::pickFromLibrary);
    // Stretch 1 gives this button all the width that the file button leaves over.
    sources->addWidget(m_libraryButton, 1);
    auto* fileButton = new QPushButton(content);
    fileButton->setObjectName(QStringLiteral("video-to-audio-file"));
    fileButton->setIcon(SymbolImage::icon(QStringLiteral("folder"), AppTheme::teal()));
    fileButton->setIconSize(QSize(22, 22));
    fileButton->setMinimumSize(52, 52);
    // The button shows only a symbol, so its meaning has to come from the accessible name and the
    // tooltip, which share one text.
    fileButton->setAccessibleName(audioViewText("file-tools.从文件选择视频"));
    fileButton->setToolTip(fileButton->accessibleName());
    connect(fileButton, &QPushButton::clicked, this, &VideoToAudioView::chooseFile);
    sources->addWidget(fileButton);
    column->addLayout(sources);

    m_selectedCard = WidgetStyle::namedWidget(QStringLiteral("video-to-audio-selected"), content);
    auto* selected = ConversionScreenParts::cardColumn(m_selectedCard, accent, 6);
    selected->addLayout(ConversionScreenParts::symbolHeading(
        QStringLiteral("video.fill"), 18, QStringLiteral("file-tools.已选视频"), accent, m_selectedCard));
    m_fileName = ConversionScreenParts::namedLabel(QStringLiteral("video-to-audio-file-name"),
                                                   AppFont::font(AppFont::kSubheadline, QFont::DemiBold),
                                                   AppTheme::ink(), m_selectedCard);
    // A file name is the user's text: with automatic detection a name such as "<b>a</b>.mp4" could
    // be rendered as markup instead of shown as it is.
    m_fileName->setTextFormat(Qt::PlainText);
    m_fileName->setWordWrap(true);
    selected->addWidget(m_fileName);
    m_duration =
        ConversionScreenParts::namedLabel(QStringLiteral("video-to-audio-duration"), AppFont::font(AppFont::kCaption),
                                          AppTheme::mutedInk(), m_selectedCard);
    selected->addWidget(m_duration);
    column->addWidget(m_selectedCard);

    m_settingsCard = WidgetStyle::namedWidget(QStringLiteral("video-to-audio-settings"), content);
    auto* settings = ConversionScreenParts::cardColumn(m_settingsCard, accent, 12);
    const QString formatKey = QStringLiteral("file-tools.导出格式");
    settings->addWidget(ConversionScreenParts::headline(formatKey, AppTheme::ink(), m_settingsCard));
    // Both lists are filled in the order of allCases(), so position i means the same format in the
    // labels, the object names and the button ids that render() looks up.
    QStringList labels, names;
    for (AudioExportFormat format : AudioExportFormats::allCases()) {
        // The raw value is the label; it is a key too, so it speaks the chosen language.
        labels << AppLocalization::string(AudioExportFormats::rawValue(format));
        names << QStringLiteral("video-to-audio-format-") + AudioExportFormats::fileExtension(format);
    }
    // The id is the segment's position, turned back into a format through the same allCases()
    // list. The lambda holds `this`, so the control must not outlive the view.
    SegmentedControl* segments = ConversionScreenParts::segments(
        QStringLiteral("video-to-audio-format"), AppLocalization::string(formatKey), labels, names,
        [this](int id) { m_model->setFormat(AudioExportFormats::allCases().value(id)); }, m_settingsCard);
    // Kept so that render() can check the segment of the model's current format.
    m_formatGroup = segments->group();
    settings->addWidget(segments);
    auto* note = WidgetStyle::textLabel(
        audioViewText("file-tools.M4A 格式兼容性极佳且体积小巧，适合传输与听录音；WAV 格式保留原始最高音频质量。"),
        AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), m_settingsCard);
    note->setWordWrap(true);
    settings->addWidget(note);
    column->addWidget(m_settingsCard);

    m_action = PrimaryToolActionButton::named(
        QStringLiteral("video-to-audio-action"), QStringLiteral("file-tools.提取并导出音频"),
        QStringLiteral("waveform"), AppTheme::teal(), [this] { m_model->extract(); }, content);
    column->addWidget(m_action);

    // The slot hides while it is empty, which goes with the empty path that render() passes when
    // there is no result.
    addResultSlot(column, ProcessingResultSlot::WhenEmpty::Hides, content);
    column->addStretch(1);
}

// Runs the dialog modally and reports exactly one outcome to the model: a path, or a cancelled
// choice.
void VideoToAudioView::chooseFile()
{
    QFileDialog dialog(this, audioViewText("file-tools.从文件选择视频"));
    dialog.setObjectName(QStringLiteral("video-to-audio-file-dialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Qt reads the patterns from the parentheses, separated by spaces, as in "Videos (*.mp4
    // *.mov)".
    dialog.setNameFilter(AppLocalization::string(QStringLiteral("photo-picker.videos")) + QStringLiteral(" (")
                         + PhotoPicker::videoNameFilters().join(u' ') + u')');
    // An accepted dialog with an empty selection counts as cancelled too; first() below needs at
    // least one entry.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        m_model->fileChoiceCancelled();
        return;
    }
    m_model->chooseFile(dialog.selectedFiles().first());
}

// Sets every changing part from the state on each call, without looking at what changed, so it may
// be called at any time after build().
void VideoToAudioView::render()
{
    const VideoToAudioModel::State& s = m_model->state();
    const QString pickerTitle = m_model->pickerTitle();
    // In a button's text a single & marks a shortcut letter and disappears, so "A & B" is passed
    // as "A && B". The accessible name below takes the plain text.
    m_libraryButton->setText(QString(pickerTitle).replace(u'&', QStringLiteral("&&")));
    m_libraryButton->setAccessibleName(pickerTitle);
    const bool hasVideo = s.videoPath.has_value();
    m_selectedCard->setVisible(hasVideo);
    m_settingsCard->setVisible(hasVideo);
    m_action->setVisible(hasVideo);
    m_fileName->setText(hasVideo ? QFileInfo(*s.videoPath).fileName() : QString());
    // A video can be there without a duration. The label is hidden then, so the text it keeps from
    // an earlier video is not seen.
    m_duration->setVisible(s.videoDuration.has_value());
    if (s.videoDuration)
        m_duration->setText(AppLocalization::format(QStringLiteral("file-tools.audio.duration"), {*s.videoDuration}));
    // Relies on button ids being positions in allCases(), and on the state's format being in that
    // list; otherwise button() would return null.
    m_formatGroup->button(int(AudioExportFormats::allCases().indexOf(s.format)))->setChecked(true);
    m_action->setTitleText(m_model->actionTitle());
    // This only shows that a run is going on; the model itself also ignores extract() during one.
    m_action->setActionDisabled(s.isProcessing);

    // An empty path stands for no result. The rerun action calls the same extract() as the main
    // button.
    m_resultSlot->present(s.resultPath.value_or(QString()), QStringLiteral("file-tools.音频提取成功"), std::nullopt,
                          ConversionScreenParts::rerun(m_model, &VideoToAudioModel::extract),
                          QStringLiteral("video-to-audio-result"));
    followError();
}
