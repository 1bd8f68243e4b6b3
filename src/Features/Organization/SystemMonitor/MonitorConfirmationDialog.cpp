/*
 * Builds the modal sheet that explains a memory boost or a junk clean and asks for consent.
 * values() chooses all texts, symbols and colours for the type, and the constructor lays them out
 * from top to bottom: header, cards, checkbox and buttons. The sheet is sized last, because its
 * height depends on how the finished text wraps. Cancel and confirm only reject or accept the
 * dialog; the action itself is not started here.
 */
#include "Features/Organization/SystemMonitor/MonitorConfirmationDialog.h"

#include "Core/Localization/AppLocalization.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/WidgetStyle.h"
#include "Shared/MonitorDisplay.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

// Card titles and contents are table keys, looked up when the sheet is built.
struct Card {
    QString icon;
    QColor color;
    QString title;
    QString content;
};

// Everything that differs between the two sheets; the constructor itself has no branch on the
// type. The colour serves the badge, at reduced opacity its background, and the left end of the
// confirm button's gradient.
struct Values {
    QColor color;
    QString symbol;
    QString title;
    QString subtitle;
    QString confirmSymbol;
    QString confirmText;
    QColor gradientEnd;
    QList<Card> cards;
};

using WidgetStyle::rgba;

// Both returns fill Values by position, so a field added in the middle of the struct has to be
// added at the same place in each. The title, subtitle and button text are already translated when
// they leave this function.
Values values(MonitorActionConfirmationType type)
{
    if (type == MonitorActionConfirmationType::MemoryBoost)
        return {MonitorDisplay::orange(),
                QStringLiteral("bolt.fill"),
                AppLocalization::string(QStringLiteral("极速释放内存说明与确认")),
                AppLocalization::string(QStringLiteral("智能回收非活跃缓存，加速前台应用响应")),
                QStringLiteral("bolt.fill"),
                AppLocalization::string(QStringLiteral("立即释放内存")),
                MonitorDisplay::red(),
                {{QStringLiteral("magnifyingglass.circle.fill"), MonitorDisplay::blue(),
                  QStringLiteral("1. 极速释放到底做了什么？"),
                  QStringLiteral("极速释放会向系统短暂申请一大块全新内存并立即归还，促使系统整理闲置的缓存页面。"
                                 "完成后会对比前后两次测量的已用内存，并如实显示其变化；"
                                 "内存是否回落由系统调度决定，本程序不会声称替您释放了内存。")},
                 {QStringLiteral("shield.lefthalf.filled"), MonitorDisplay::green(),
                  QStringLiteral("2. 会不会影响我的当前操作或丢失数据？"),
                  QStringLiteral("不会。本功能不会关闭任何正在运行的应用，也不会丢失正在编辑的文档或未保存的数据。"
                                 "长时间闲置的后台应用在切回时可能需要片刻重新载入。")},
                 {QStringLiteral("lightbulb.fill"), MonitorDisplay::orange(), QStringLiteral("3. 什么时候建议使用？"),
                  QStringLiteral("当您感觉系统响应变慢，或准备开启大型专业软件（如视频剪辑、大型游戏、图像处理、"
                                 "开发工具等）之前，可以试一试，并查看已用内存的实际变化。")}}};
    // Reached for JunkClean, and it would also be reached for any type added later without a
    // branch of its own.
    return {
        MonitorDisplay::purple(),
        QStringLiteral("trash.fill"),
        AppLocalization::string(QStringLiteral("系统垃圾清理说明与确认")),
        AppLocalization::string(QStringLiteral("深度扫描应用日志与缓存，安全释放磁盘空间")),
        QStringLiteral("arrow.right.circle.fill"),
        AppLocalization::string(QStringLiteral("前往安全清理")),
        MonitorDisplay::blue(),
        // What the junk cleaner really looks at and how it removes; a promise here is one
        // the cleaner keeps.
        {{QStringLiteral("magnifyingglass.circle.fill"), MonitorDisplay::purple(),
          AppLocalization::string(QStringLiteral("1. 清理垃圾到底清理了哪些内容？")),
          AppLocalization::string(QStringLiteral(
              "整机扫描只查看这几处：应用缓存、运行与崩溃日志、废纸篓、开发工具的构建缓存，以及“下载”文件夹中的安装包与未下载完的临时文件。清理时安装包会移到废纸篓，其余所选项目将被永久删除。您的文档、照片、应用设置和系统文件都不在扫描范围内。"))},
         {QStringLiteral("shield.lefthalf.filled"), MonitorDisplay::green(),
          AppLocalization::string(QStringLiteral("2. 清理过程是否安全？是否可以随时复核？")),
          AppLocalization::string(QStringLiteral(
              "点击确认后，将为您打开系统垃圾清理器并扫描您的主文件夹。扫描出的每一项都会按类型列出并标明体积，您可以展开查看具体文件路径，或取消勾选任何单项；确认之前不会删除任何文件。"))},
         {QStringLiteral("lightbulb.fill"), MonitorDisplay::blue(),
          AppLocalization::string(QStringLiteral("3. 什么时候建议使用？")),
          AppLocalization::string(QStringLiteral(
              "当磁盘可用空间报警、应用体积莫名膨胀，或者电脑长期未做维护时，进行一次深度安全清理通常可轻松为您释放数 GB 乃至数十 GB 的宝贵磁盘空间。"))}}};
}

// The parent owns the label. The background is set to transparent so that the tint of a card or
// badge shows through behind the text.
QLabel* dialogLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(rgba(color)));
    return label;
}

// Takes the pixel ratio from the parent, for the rendering as well as for the pixmap. Without the
// ratio on the pixmap, Qt would count each image pixel as a logical one, and a 40-pixel image
// meant for a side of 20 on a 2x screen would appear at double size.
QLabel* dialogSymbolLabel(const QString& name, int side, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    QPixmap pixmap =
        QPixmap::fromImage(SymbolImage::image(name, QSize(side, side), color, parent->devicePixelRatioF()));
    pixmap.setDevicePixelRatio(parent->devicePixelRatioF());
    label->setPixmap(pixmap);
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    return label;
}

QWidget* dialogDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(60,60,67,0.18);"));
    return line;
}

} // namespace

// Every widget is created with the dialog or one of its descendants as parent, so all of them are
// destroyed with it and nothing needs deleting by hand.
MonitorConfirmationDialog::MonitorConfirmationDialog(MonitorActionConfirmationType type, QWidget* parent)
    : QDialog(parent), m_type(type)
{
    // The style sheet below selects by this name, which limits the white background to the sheet
    // itself rather than handing it down to the child widgets. Renaming one means renaming the
    // other.
    setObjectName(QStringLiteral("monitor-confirmation"));
    // Makes the type readable as text through the property system, without a cast to this class.
    setProperty("confirmationType", MonitorActionConfirmation::rawValue(type));
    setModal(true);
    setWindowTitle(AppLocalization::string(QStringLiteral("mac.system-monitor.title")));
    // These two limits are read again at the end of the constructor, where they bound the width
    // for which the height is computed.
    setMinimumWidth(500);
    setMaximumWidth(540);
    setStyleSheet(QStringLiteral("#monitor-confirmation { background: white; }"));
    const Values v = values(type);

    auto* column = WidgetStyle::columnLayout(this, 18, {22, 22, 22, 22});

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* badge = dialogSymbolLabel(v.symbol, 20, v.color, this);
    // Half of the 44-pixel side is the radius of 22 below, which turns the square into a circle.
    // The two numbers have to change together.
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    // Replaces the transparent style sheet that dialogSymbolLabel() set on the label.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 22px;").arg(rgba(v.color, 0.15)));
    header->addWidget(badge);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    // Translated titles may be longer than the row: they wrap rather than run under the badge.
    for (QLabel* text : {dialogLabel(v.title, AppFont::font(17, QFont::Bold), AppTheme::ink(), this),
                         dialogLabel(v.subtitle, AppFont::font(12), AppTheme::mutedInk(), this)}) {
        text->setWordWrap(true);
        titles->addWidget(text);
    }
    // The stretch gives the titles the spare width, while the safety badge keeps its natural size
    // at the right edge.
    header->addLayout(titles, 1);
    auto* safety = WidgetStyle::namedWidget(QStringLiteral("monitor-confirmation-safety"), this);
    // Tells Qt to paint the style sheet's background for this container; the rounded tint depends
    // on it.
    safety->setAttribute(Qt::WA_StyledBackground);
    safety->setStyleSheet(QStringLiteral("#monitor-confirmation-safety { background: %1; border-radius: 10px; }")
                              .arg(rgba(MonitorDisplay::green(), 0.10)));
    auto* safetyRow = WidgetStyle::rowLayout(safety, 4, {8, 4, 8, 4});
    safetyRow->addWidget(
        dialogSymbolLabel(QStringLiteral("checkmark.shield.fill"), 11, MonitorDisplay::green(), safety));
    safetyRow->addWidget(dialogLabel(AppLocalization::string(QStringLiteral("100% 数据安全保障")),
                                     AppFont::font(11, QFont::DemiBold), MonitorDisplay::green(), safety));
    header->addWidget(safety, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(dialogDivider(this));

    auto* cards = new QVBoxLayout;
    cards->setSpacing(10);
    for (const Card& card : v.cards) {
        auto* frame = new QFrame(this);
        // The cards share one object name on purpose. The rule is set on each frame separately and
        // matches by name, so the labels inside do not pick up the grey background.
        frame->setObjectName(QStringLiteral("monitor-confirmation-card"));
        frame->setStyleSheet(
            QStringLiteral("#monitor-confirmation-card { background: rgb(242,242,247); border-radius: 8px; }"));
        auto* row = WidgetStyle::rowLayout(frame, 10, {10, 10, 10, 10});
        auto* icon = dialogSymbolLabel(card.icon, 15, card.color, frame);
        // A fixed box wider than the 15-pixel symbol makes the texts of all cards start at the
        // same left edge.
        icon->setFixedSize(20, 20);
        icon->setAlignment(Qt::AlignCenter);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(
            dialogLabel(AppLocalization::string(card.title), AppFont::font(12, QFont::Bold), AppTheme::ink(), frame));
        auto* content =
            dialogLabel(AppLocalization::string(card.content), AppFont::font(11), AppTheme::mutedInk(), frame);
        // Wrapping makes the card's height depend on its width, which is why the sheet's size has
        // to be worked out at the end.
        content->setWordWrap(true);
        texts->addWidget(content);
        row->addLayout(texts, 1);
        cards->addWidget(frame);
    }
    column->addLayout(cards);
    column->addWidget(dialogDivider(this));

    // Qt reads an ampersand in a button or checkbox text as a shortcut marker, so the translated
    // texts pass through ButtonText::escaped() first.
    m_remember = new QCheckBox(
        ButtonText::escaped(AppLocalization::string(QStringLiteral("我已了解上述说明，下次不再提示（直接执行）"))),
        this);
    m_remember->setObjectName(QStringLiteral("monitor-confirmation-remember"));
    m_remember->setFont(AppFont::font(12));
    // Starts unticked, so skipping the sheet next time takes a deliberate tick.
    m_remember->setChecked(false);
    column->addWidget(m_remember);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto* cancel = new QPushButton(ButtonText::escaped(AppLocalization::string(QStringLiteral("取消"))), this);
    cancel->setObjectName(QStringLiteral("monitor-confirmation-cancel"));
    cancel->setFont(AppFont::font(13, QFont::Medium));
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: rgba(118,118,128,0.12); border: none;"
                                         " border-radius: 8px; padding: 9px; }")
                              .arg(rgba(AppTheme::mutedInk())));
    auto* confirm = new QPushButton(ButtonText::escaped(v.confirmText), this);
    confirm->setObjectName(QStringLiteral("monitor-confirmation-confirm"));
    confirm->setFont(AppFont::font(13, QFont::Bold));
    confirm->setIcon(SymbolImage::icon(v.confirmSymbol, Qt::white));
    // The gradient runs from left to right because only x changes between its start and end
    // points: orange to red for the memory boost, purple to blue for the junk clean.
    confirm->setStyleSheet(
        QStringLiteral("QPushButton { color: white; border: none; border-radius: 8px; padding: 9px;"
                       " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2); }")
            .arg(rgba(v.color), rgba(v.gradientEnd, 0.85)));
    // Return accepts the sheet, unless another auto-default button such as cancel has the focus.
    confirm->setDefault(true);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(confirm, 1);
    column->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);

    // The cards wrap their text: the sheet takes the height its bounded width needs, so no
    // card is cut short (the plain size hint measures the text at a wider width).
    const int width = qBound(minimumWidth(), sizeHint().width(), maximumWidth());
    const int height = std::max(column->totalHeightForWidth(width), sizeHint().height());
    // The minimum height also keeps the user from dragging the sheet smaller than its text needs.
    setMinimumHeight(height);
    resize(width, height);
}

// Reports the box alone and not how the sheet was closed. It is also true after a tick followed by
// cancel, so the caller has to check for acceptance as well.
bool MonitorConfirmationDialog::rememberChoice() const
{
    return m_remember->isChecked();
}
