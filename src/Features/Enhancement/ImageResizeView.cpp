#include "Features/Enhancement/ImageResizeView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/CropCanvas.h"
#include "Features/Enhancement/ImageResizeService.h"
#include "Platform/PhotoPicker/FileDialogPhotoPicker.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/ToolSurface.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>

namespace {
QColor resizeAccent() { return AppTheme::accent(ToolCategory::Enhancement); }

QWidget* resizeSurface(const QString& name, QWidget* parent)
{
    auto* card = new QWidget(parent);
    card->setObjectName(name);
    ToolSurface::apply(card, resizeAccent());
    return card;
}

QString chipStyle()
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
                          " padding: 5px 10px; }"
                          "QPushButton:checked { background: %4; color: white; border-color: %4; font-weight: 700; }")
        .arg(WidgetStyle::rgba(Qt::white, 0.7), WidgetStyle::rgba(AppTheme::ink()),
             WidgetStyle::rgba(AppTheme::ink(), 0.12), WidgetStyle::rgba(resizeAccent()));
}

// "&" in a data text would turn into a shortcut marker on a button.
QString resizeButtonText(const QString& text) { return QString(text).replace(u'&', QStringLiteral("&&")); }

struct ResizeChipRow {
    SocialCropPreset preset;
    const char* label;
};
const ResizeChipRow resizeSocialChips[] = {
    {SocialCropPreset::ThreeByFour, "3:4 小红书"}, {SocialCropPreset::FourByFive, "4:5 社群"},
    {SocialCropPreset::NineBySixteen, "9:16 全屏"}, {SocialCropPreset::SixteenByNine, "16:9 宽屏"},
    {SocialCropPreset::TwoByThree, "2:3 冲印"},   {SocialCropPreset::FourByThree, "4:3 相机"},
};
} // namespace

ImageResizeView::ImageResizeView(QWidget* parent) : ImageResizeView(nullptr, parent) {}

ImageResizeView::ImageResizeView(CropModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model ? model
                    : new CropModel(std::make_shared<FileDialogPhotoPicker>(this), CropModel::Environment::live(), this))
{
    m_model->setParent(this);
    setObjectName(QStringLiteral("image-resize-view"));
    setWindowTitle(AppLocalization::string(QStringLiteral("图片裁剪与尺寸")));
    build();
    connect(m_model, &CropModel::stateChanged, this, &ImageResizeView::render);
    render();
}

void ImageResizeView::build()
{
    auto* content = WidgetStyle::canvasScrollPage(this, QStringLiteral("image-resize-scroll"));
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(20, 20, 20, 120);
    m_column->setSpacing(20);

    m_column->addWidget(new ToolScreenHero(QStringLiteral("裁剪并调整图片尺寸"),
                                           QStringLiteral("支持旋转校正、自由交互裁切框与社交常用预设，本地高效导出。"),
                                           QStringLiteral("crop"), ToolCategory::Enhancement, std::nullopt,
                                           CropModel::toolID, content));
    m_picker = new PhotoPickerCard(QStringLiteral("选择一张图片"), QStringLiteral("选择后可设置输出尺寸、旋转或拖动裁切框"),
                                   AppTheme::teal(), content);
    connect(m_picker, &QAbstractButton::clicked, m_model, &CropModel::pickPhoto);
    m_column->addWidget(m_picker);

    m_editing = new QWidget(content);
    auto* editing = new QVBoxLayout(m_editing);
    editing->setContentsMargins(0, 0, 0, 0);
    editing->setSpacing(20);
    editing->addWidget(buildPreviewSection(m_editing));
    editing->addWidget(buildRotationRow(m_editing));
    editing->addWidget(buildPresetSection(m_editing));
    editing->addWidget(buildSizeSection(m_editing));
    m_action = new PrimaryToolActionButton(QStringLiteral("裁剪并导出 JPG"), QStringLiteral("crop"), AppTheme::teal(),
                                           m_editing);
    m_action->setObjectName(QStringLiteral("image-resize-action"));
    m_action->setAction([this] { m_model->resize(); });
    editing->addWidget(m_action);
    m_column->addWidget(m_editing);

    m_results = new QWidget(content);
    m_results->setObjectName(QStringLiteral("image-resize-results"));
    m_resultsLayout = new QVBoxLayout(m_results);
    m_resultsLayout->setContentsMargins(0, 0, 0, 0);
    m_resultsLayout->setSpacing(10);
    m_column->addWidget(m_results);
    m_column->addStretch(1);
}

QPushButton* ImageResizeView::chip(const QString& objectName, const QString& label, std::function<void()> action,
                                   QWidget* parent)
{
    auto* button = new QPushButton(resizeButtonText(AppLocalization::string(label)), parent);
    button->setObjectName(objectName);
    button->setAccessibleName(AppLocalization::string(label));
    button->setCheckable(true);
    button->setFont(AppFont::font(AppFont::kCaption));
    button->setStyleSheet(chipStyle());
    button->setCursor(Qt::PointingHandCursor);
    // The model decides what is selected; a click only runs the action.
    connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] {
        action();
        render();
    });
    return button;
}

QWidget* ImageResizeView::buildPreviewSection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("image-resize-preview-section"));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("实时裁切预览")),
                                             AppFont::font(AppFont::kCaption, QFont::DemiBold), resizeAccent(), section));
    header->addStretch(1);
    auto* recentre = new QPushButton(AppLocalization::string(QStringLiteral("恢复居中")), section);
    recentre->setObjectName(QStringLiteral("image-resize-recentre"));
    recentre->setFlat(true);
    connect(recentre, &QPushButton::clicked, m_model, &CropModel::recentre);
    header->addWidget(recentre);
    layout->addLayout(header);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    m_freeChip = chip(QStringLiteral("image-resize-chip-free"), QStringLiteral("自由比例"),
                      [this] { m_model->chooseFreeRatio(); }, section);
    m_originalChip = chip(QStringLiteral("image-resize-chip-original"), QStringLiteral("原图比例"),
                          [this] { m_model->applyOriginalRatio(); }, section);
    m_avatarChip = chip(QStringLiteral("image-resize-chip-avatar"), QStringLiteral("1:1 方形"),
                        [this] { m_model->applyAvatarPreset(); }, section);
    chips->addWidget(m_freeChip);
    chips->addWidget(m_originalChip);
    chips->addWidget(m_avatarChip);
    for (const ResizeChipRow& row : resizeSocialChips) {
        QPushButton* button = chip(QStringLiteral("image-resize-chip-%1").arg(SocialCropPresets::rawValue(row.preset)),
                                   QString::fromUtf8(row.label),
                                   [this, preset = row.preset] { m_model->applySocialPreset(preset); }, section);
        m_socialChips.append({row.preset, button});
        chips->addWidget(button);
    }
    chips->addStretch(1);
    auto* chipRow = new QWidget(section);
    chipRow->setLayout(chips);
    auto* chipScroll = new QScrollArea(section);
    chipScroll->setObjectName(QStringLiteral("image-resize-ratio-bar"));
    chipScroll->setWidget(chipRow);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setFixedHeight(chipRow->sizeHint().height() + 4);
    layout->addWidget(chipScroll);

    m_canvas = new CropCanvas(m_model, section);
    auto* canvasLayout = new QVBoxLayout(m_canvas);
    canvasLayout->setContentsMargins(0, 8, 0, 0);
    auto* zoomBar = new QWidget(m_canvas);
    zoomBar->setObjectName(QStringLiteral("image-resize-zoom-bar"));
    zoomBar->setStyleSheet(QStringLiteral("#image-resize-zoom-bar { background: %1; border-radius: 14px; }")
                               .arg(WidgetStyle::rgba(Qt::white, 0.85)));
    auto* zoom = new QHBoxLayout(zoomBar);
    zoom->setContentsMargins(12, 6, 12, 6);
    zoom->setSpacing(8);
    const auto zoomButton = [&](const QString& name, const QString& text, const QString& accessible, auto slot) {
        auto* button = new QPushButton(text, zoomBar);
        button->setObjectName(name);
        button->setAccessibleName(AppLocalization::string(accessible));
        button->setFlat(true);
        button->setFont(AppFont::font(AppFont::kCaption2, QFont::Medium));
        connect(button, &QPushButton::clicked, m_model, slot);
        zoom->addWidget(button);
        return button;
    };
    m_zoomOut = zoomButton(QStringLiteral("image-resize-zoom-out"), QStringLiteral("−"), QStringLiteral("缩小"),
                           &CropModel::zoomOut);
    m_zoomPercent = WidgetStyle::textLabel({}, AppFont::font(AppFont::kCaption2, QFont::DemiBold), AppTheme::ink(), zoomBar);
    m_zoomPercent->setObjectName(QStringLiteral("image-resize-zoom-percent"));
    m_zoomPercent->setMinimumWidth(36);
    m_zoomPercent->setAlignment(Qt::AlignCenter);
    zoom->addWidget(m_zoomPercent);
    m_zoomIn = zoomButton(QStringLiteral("image-resize-zoom-in"), QStringLiteral("+"), QStringLiteral("放大"),
                          &CropModel::zoomIn);
    m_zoomReset = zoomButton(QStringLiteral("image-resize-zoom-reset"), AppLocalization::string(QStringLiteral("缩放复位")),
                             QStringLiteral("缩放复位"), &CropModel::resetZoomAndPan);
    zoomButton(QStringLiteral("image-resize-fill"), AppLocalization::string(QStringLiteral("铺满全图")),
               QStringLiteral("铺满全图"), &CropModel::fillWholeImage);
    canvasLayout->addWidget(zoomBar, 0, Qt::AlignHCenter | Qt::AlignTop);
    canvasLayout->addStretch(1);
    layout->addWidget(m_canvas);

    m_hint = WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), section);
    m_hint->setObjectName(QStringLiteral("image-resize-hint"));
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint);
    return section;
}

QWidget* ImageResizeView::buildRotationRow(QWidget* parent)
{
    QWidget* row = resizeSurface(QStringLiteral("image-resize-rotation"), parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(12);
    layout->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("画面旋转")),
                                             AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(), row));
    layout->addStretch(1);
    auto* turn = new QPushButton(AppLocalization::string(QStringLiteral("顺时针 90°")), row);
    turn->setObjectName(QStringLiteral("image-resize-rotate"));
    connect(turn, &QPushButton::clicked, m_model, &CropModel::rotateClockwise);
    layout->addWidget(turn);
    m_resetRotation = new QPushButton(QStringLiteral("↺"), row);
    m_resetRotation->setObjectName(QStringLiteral("image-resize-rotate-reset"));
    m_resetRotation->setAccessibleName(AppLocalization::string(QStringLiteral("还原旋转")));
    connect(m_resetRotation, &QPushButton::clicked, m_model, &CropModel::resetRotation);
    layout->addWidget(m_resetRotation);
    return row;
}

QWidget* ImageResizeView::buildPresetSection(QWidget* parent)
{
    QWidget* section = resizeSurface(QStringLiteral("image-resize-presets"), parent);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("预设比例与规格")),
                                             AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(), section));
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    int index = 0;
    for (const SocialCropPreset preset : SocialCropPresets::allCases()) {
        const qint64 width = SocialCropPresets::outputWidth(preset);
        const QString text = QStringLiteral("%1\n%2\n%3\n%4")
                                 .arg(SocialCropPresets::ratioText(preset),
                                      AppLocalization::string(SocialCropPresets::cardTitle(preset)),
                                      AppLocalization::format(QStringLiteral("%lld×%lld px"),
                                                              {qlonglong(width),
                                                               qlonglong(SocialCropPresets::outputHeight(preset, width))}),
                                      AppLocalization::string(SocialCropPresets::subtitle(preset)));
        auto* card = new QPushButton(resizeButtonText(text), section);
        card->setObjectName(QStringLiteral("image-resize-preset-%1").arg(SocialCropPresets::rawValue(preset)));
        card->setAccessibleName(AppLocalization::string(SocialCropPresets::cardTitle(preset)));
        card->setCheckable(true);
        // Button texts do not wrap; the grid's two columns share the width instead of growing it.
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        card->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px; border-radius: 10px;"
                                           " background: %1; border: 1px solid %2; color: %3; }"
                                           "QPushButton:checked { background: %4; border: 1.5px solid %5; }")
                                .arg(WidgetStyle::rgba(Qt::white, 0.7), WidgetStyle::rgba(AppTheme::ink(), 0.08),
                                     WidgetStyle::rgba(AppTheme::ink()), WidgetStyle::rgba(resizeAccent(), 0.1),
                                     WidgetStyle::rgba(resizeAccent())));
        connect(card, &QPushButton::clicked, this, [this, preset] {
            m_model->applySocialPreset(preset);
            render();
        });
        m_cards.append({preset, card});
        grid->addWidget(card, index / 2, index % 2);
        ++index;
    }
    layout->addLayout(grid);
    m_footerTip = WidgetStyle::textLabel({}, AppFont::font(AppFont::kCaption2), AppTheme::mutedInk(), section);
    m_footerTip->setObjectName(QStringLiteral("image-resize-preset-tip"));
    layout->addWidget(m_footerTip);
    return section;
}

QWidget* ImageResizeView::buildSizeSection(QWidget* parent)
{
    QWidget* section = resizeSurface(QStringLiteral("image-resize-size"), parent);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);
    layout->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("输出尺寸（像素）")),
                                             AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(), section));
    layout->addWidget(WidgetStyle::textLabel(
        AppLocalization::format(QStringLiteral("image-resize.maximum-dimension.format"),
                                {qlonglong(ImageResizeService::maximumDimension)}),
        AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), section));
    auto* fields = new QHBoxLayout;
    fields->setSpacing(12);
    const auto field = [&](const QString& title, const QString& name) {
        auto* column = new QVBoxLayout;
        column->setSpacing(6);
        column->addWidget(WidgetStyle::textLabel(title, AppFont::font(AppFont::kSubheadline), AppTheme::ink(), section));
        auto* edit = new QLineEdit(section);
        edit->setObjectName(name);
        edit->setPlaceholderText(title);
        edit->setAccessibleName(title);
        column->addWidget(edit);
        fields->addLayout(column);
        return edit;
    };
    m_widthField = field(AppLocalization::string(QStringLiteral("宽度")), QStringLiteral("image-resize-width"));
    m_heightField = field(AppLocalization::string(QStringLiteral("高度")), QStringLiteral("image-resize-height"));
    // Only the user's edits reach the model; its own writes come back through render().
    connect(m_widthField, &QLineEdit::textEdited, m_model, &CropModel::editWidth);
    connect(m_heightField, &QLineEdit::textEdited, m_model, &CropModel::editHeight);
    layout->addLayout(fields);
    m_lock = new QCheckBox(AppLocalization::string(QStringLiteral("锁定裁切比例")), section);
    m_lock->setObjectName(QStringLiteral("image-resize-lock"));
    connect(m_lock, &QCheckBox::toggled, m_model, &CropModel::setKeepsAspectRatio);
    layout->addWidget(m_lock);
    m_lockNote = WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), section);
    m_lockNote->setWordWrap(true);
    layout->addWidget(m_lockNote);
    return section;
}

void ImageResizeView::render()
{
    const CropModel::State& s = m_model->state();
    const bool loaded = m_model->hasPhoto();
    m_picker->setTexts(AppLocalization::string(loaded ? QStringLiteral("更换图片") : QStringLiteral("选择一张图片")),
                       AppLocalization::string(QStringLiteral("选择后可设置输出尺寸、旋转或拖动裁切框")));
    m_editing->setVisible(loaded);
    if (loaded) {
        const QSizeF turned = m_model->turnedSize();
        m_canvas->setFixedHeight(turned.height() > turned.width() ? 420 : 280);
    }
    m_freeChip->setChecked(!s.keepsAspectRatio);
    m_originalChip->setVisible(loaded);
    m_originalChip->setChecked(s.keepsAspectRatio && m_model->isOriginalRatio());
    m_avatarChip->setChecked(m_model->isAvatarChipSelected());
    for (const auto& [preset, button] : std::as_const(m_socialChips))
        button->setChecked(m_model->isSocialChipSelected(preset));
    for (const auto& [preset, button] : std::as_const(m_cards))
        button->setChecked(m_model->isPresetCardSelected(preset));
    m_zoomOut->setEnabled(m_model->canZoomOut());
    m_zoomIn->setEnabled(m_model->canZoomIn());
    m_zoomReset->setEnabled(m_model->canResetZoom());
    m_zoomPercent->setText(m_model->zoomPercentText());
    m_hint->setText(AppLocalization::string(
        s.keepsAspectRatio ? QStringLiteral("已锁定比例：拖动四角等比缩放选区，拖动框内可移动位置；双指捏合可缩放底图。")
                           : QStringLiteral("自由比例：可拖动四角自由拉伸宽高，拖动框内可移动选区；双指捏合可缩放底图。")));
    m_resetRotation->setEnabled(s.rotationTurns != 0);
    m_footerTip->setText(m_model->footerTip());
    // The model's writes go in without signals, so they never come back as edits.
    for (auto [edit, text] : {std::pair{m_widthField, s.width}, std::pair{m_heightField, s.height}}) {
        if (edit->text() != text) {
            const QSignalBlocker blocker(edit);
            edit->setText(text);
        }
    }
    {
        const QSignalBlocker blocker(m_lock);
        m_lock->setChecked(s.keepsAspectRatio);
    }
    m_lockNote->setText(AppLocalization::string(
        s.keepsAspectRatio ? QStringLiteral("已锁定比例：裁切框保持当前设定宽高比，拖动四角等比缩放，拖动框内可移动区域。")
                           : QStringLiteral("自由比例：可自由拖动四角调整裁切宽高，按住框内可移动区域。")));
    m_action->setTitleText(m_model->actionTitle());
    m_action->setActionDisabled(s.isProcessing);

    m_results->setVisible(!s.resultPath.isEmpty());
    if (s.resultPath != m_shownResult) {
        m_shownResult = s.resultPath;
        delete m_resultCard;
        m_resultCard = nullptr;
        if (!s.resultPath.isEmpty()) {
            m_resultCard = new ProcessingResultCard({s.resultPath}, QStringLiteral("image-resize.complete"),
                                                    s.resultInputPath, [model = QPointer<CropModel>(m_model)] {
                                                        if (model)
                                                            model->resize();
                                                    },
                                                    m_results);
            m_resultsLayout->addWidget(m_resultCard);
        }
    }
    if (s.error && !m_errorView) {
        m_errorView = ProcessingErrorView::present(this, *s.error, [model = QPointer<CropModel>(m_model)] {
            if (model)
                model->dismissError();
        });
    }
}
