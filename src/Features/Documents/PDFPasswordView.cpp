/*
 * Builds the password screen once and then keeps its widgets in step with PDFPasswordModel.
 * build() creates the controls and stores them in members, and render() copies the model's state
 * into them, so it can run only after build(). User actions go the other way: clicks, edits and
 * clipboard changes call the model, and the handlers here leave the widgets as they are. render()
 * may run after a single keystroke, so the steps that would disturb the user or repeat work
 * (setting a field's text, loading the preview, making the result card) first compare the new
 * value with what is shown.
 */
#include "Features/Documents/PDFPasswordView.h"

#include "Features/Documents/DocumentToolPage.h"

#include "Core/Localization/AppLocalization.h"
#include "Platform/Notifications/ToolFileHandoff.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/DocumentImportActionButton.h"
#include "Shared/Components/PDFPreview.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPdfView>
#include <QPainter>
#include <QPushButton>

#include <cmath>

namespace {

// The strength title and the bar both take their colour from here, so the two match for a given
// tone.
QColor passwordToneColor(PDFPasswordStrength::Tone tone)
{
    switch (tone) {
    case PDFPasswordStrength::Tone::Gray:
        return QColor(142, 142, 147);
    case PDFPasswordStrength::Tone::Red:
        return AppTheme::systemRed();
    case PDFPasswordStrength::Tone::Orange:
        return AppTheme::srgb(0.82, 0.45, 0.05);
    case PDFPasswordStrength::Tone::Blue:
        return AppTheme::systemBlue();
    case PDFPasswordStrength::Tone::Green:
        return AppTheme::systemGreen();
    }
    // Reached only by a value that matches no case above; without it the function would end
    // without returning a colour.
    return AppTheme::mutedInk();
}

// The strength meter's bar: a track with the strength's share filled in its colour.
class PasswordStrengthBar : public QWidget {
public:
    // The height of 4 goes with the corner radius of 2 used in paintEvent(), which makes the ends
    // half circles.
    explicit PasswordStrengthBar(QWidget* parent) : QWidget(parent) { setFixedHeight(4); }
    void setStrength(const PDFPasswordStrength& strength)
    {
        // The strength is copied because painting happens later: update() only schedules a paint
        // event, which then reads m_strength.
        m_strength = strength;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        WidgetStyle::paintBarTrack(painter, rect(), 0.15, 2);
        // Only the brush is set here; the pen and render hints are whatever paintBarTrack() left
        // on the painter. The ratio is used unclamped, so it has to lie between 0 and 1: at a
        // width of 200, a ratio of 0.25 fills 50 pixels.
        painter.setBrush(passwordToneColor(m_strength.tone));
        painter.drawRoundedRect(QRectF(0, 0, width() * m_strength.ratio, height()), 2, 2);
    }

private:
    PDFPasswordStrength m_strength;
};

// A password field with its eye button, on a white rounded field.
QWidget* passwordFieldRow(const QString& placeholder, const QString& name, QLineEdit** field, QPushButton** eye,
                          QWidget* parent)
{
    // Returns the row and hands the line edit and the button back through `field` and `eye`, which
    // must not be null. The row owns both. Object names derive from `name`: "pdf-password-field"
    // also gives "pdf-password-field-row" and "pdf-password-field-eye".
    auto* row = new QWidget(parent);
    row->setObjectName(name + QStringLiteral("-row"));
    // Lets a plain QWidget draw the background its style sheet describes.
    row->setAttribute(Qt::WA_StyledBackground);
    // The rule is tied to the row's object name, so the border and white fill are not inherited by
    // the line edit and the button inside it. A changed name suffix has to be changed in both
    // places.
    row->setStyleSheet(QStringLiteral("#%1-row { background: white; border: 1px solid %2; border-radius: 10px; }")
                           .arg(name, WidgetStyle::rgba(AppTheme::mutedInk(), 0.2)));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 10, 10, 10);
    *field = new QLineEdit(row);
    (*field)->setObjectName(name);
    (*field)->setPlaceholderText(AppLocalization::string(placeholder));
    (*field)->setAccessibleName(AppLocalization::string(placeholder));
    (*field)->setFrame(false);
    (*field)->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    (*field)->setEchoMode(QLineEdit::Password);
    (*field)->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    layout->addWidget(*field, 1);
    *eye = new QPushButton(row);
    (*eye)->setObjectName(name + QStringLiteral("-eye"));
    (*eye)->setFlat(true);
    (*eye)->setCursor(Qt::PointingHandCursor);
    // The button has no icon or accessible name yet; renderPasswordCard() sets them, as they
    // depend on whether the password is visible.
    layout->addWidget(*eye);
    return row;
}

} // namespace

PDFPasswordView::PDFPasswordView(PDFPasswordModel* model, QWidget* parent) : DocumentToolView(model, parent)
{
    present(QStringLiteral("pdf-password-view"), QStringLiteral("PDF 密码"));
    // The paste button follows the clipboard, read when it changes rather than on every redraw.
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        const auto readClipboard = [this, clipboard] { m_model->setClipboardText(clipboard->text()); };
        // Passing `this` as the context ends the connection with the view, so the lambda cannot
        // run on a destroyed one.
        connect(clipboard, &QClipboard::dataChanged, this, readClipboard);
        // dataChanged reports later changes only, so text copied before the view opened has to be
        // read once here.
        readClipboard();
    }
    // A locked file another PDF tool refused arrives here to be unlocked.
    if (const std::optional<QString> handed = ToolFileHandoff::take(QStringLiteral("pdf-password"))) {
        // The mode is set before the import, so the file is taken in with unlocking already
        // chosen.
        m_model->setMode(PDFPasswordMode::Unlock);
        m_model->importPDF(*handed);
    }
}

// Widgets are added in the order they appear: mode choice, the selection (file, password card,
// validation message, action button), results, notice. Texts that depend on the state stay empty
// or provisional until render() fills them.
void PDFPasswordView::build()
{
    auto* column = DocumentToolPage::heroColumn(this, QStringLiteral("pdf-password-scroll"),
                                                QStringLiteral("给 PDF 设置或解除打开密码"),
                                                QStringLiteral("密码只用于当前处理，不会上传或保存在应用内。"),
                                                QStringLiteral("lock.document.fill"), PDFPasswordModel::toolID);
    // The cards below are children of the widget that holds the column, not of the view itself.
    QWidget* content = column->parentWidget();

    QStringList modes;
    QStringList modeNames;
    // Titles and names are collected in the order of allCases(). The click handler below and
    // render() both treat a button's id as a position in that list, so the order must be the same
    // in all three.
    for (const PDFPasswordMode mode : PDFPasswordModes::allCases()) {
        modes << AppLocalization::string(PDFPasswordModes::titleKey(mode));
        modeNames << PDFPasswordModes::rawValue(mode);
    }
    const DocumentToolPage::Choices choices =
        DocumentToolPage::choiceRow(QStringLiteral("pdf-password-mode"),
                                    AppLocalization::string(QStringLiteral("处理方式")), modes, content, modeNames);
    m_modes = choices.group;
    connect(m_modes, &QButtonGroup::idClicked, this,
            [this](int i) { m_model->setMode(PDFPasswordModes::allCases()[i]); });
    column->addWidget(choices.row);

    const DocumentToolPage::PickSection pick =
        DocumentToolPage::addPickSection(column, this, m_model, QStringLiteral("lock.doc"),
                                         QStringLiteral("pdf-password"), DocumentToolPage::tint(), 12);
    m_import = pick.import;
    m_selection = pick.selection;
    QVBoxLayout* selection = pick.cards;
    QWidget* file = pick.file;
    QVBoxLayout* fileLayout = pick.fileLayout;
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(WidgetStyle::symbolLabel(QStringLiteral("doc.fill"), 16, AppTheme::ink(), file));
    m_fileName = WidgetStyle::textLabel({}, AppFont::font(AppFont::kSubheadline, QFont::Medium), AppTheme::ink(), file);
    m_fileName->setObjectName(QStringLiteral("pdf-password-file-name"));
    // With an ignored size hint a long file name cannot widen the card: the label takes the width
    // left over, and the tooltip set in render() holds the full name.
    m_fileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fileRow->addWidget(m_fileName, 1);
    m_pageCount =
        WidgetStyle::textLabel({}, AppFont::font(AppFont::kCaption, QFont::Medium), AppTheme::mutedInk(), file);
    m_pageCount->setObjectName(QStringLiteral("pdf-password-page-count"));
    fileRow->addWidget(m_pageCount);
    fileLayout->addLayout(fileRow);
    // Starts without a document; render() supplies the path once a file is picked.
    m_preview = new PDFPreview({}, QPdfView::PageMode::MultiPage, file);
    m_preview->setObjectName(QStringLiteral("pdf-password-preview"));
    // Pages on the card's own surface (a locked copy shows no page at all).
    QPalette clear = m_preview->view()->palette();
    // QPdfView fills the area around the pages with the palette's Dark colour, so that is the role
    // to replace.
    clear.setColor(QPalette::Dark, AppTheme::canvas());
    m_preview->view()->setPalette(clear);
    m_preview->view()->setFrameShape(QFrame::NoFrame);
    fileLayout->addWidget(m_preview);

    selection->addWidget(buildPasswordCard(m_selection));

    m_validation = WidgetStyle::namedWidget(QStringLiteral("pdf-password-validation"), m_selection);
    auto* validation = new QHBoxLayout(m_validation);
    validation->setContentsMargins(0, 0, 0, 0);
    validation->addWidget(WidgetStyle::symbolLabel(QStringLiteral("exclamationmark.circle.fill"), 14,
                                                   AppTheme::systemRed(), m_validation));
    m_validationText =
        WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote), AppTheme::systemRed(), m_validation);
    m_validationText->setObjectName(QStringLiteral("pdf-password-validation-text"));
    m_validationText->setWordWrap(true);
    validation->addWidget(m_validationText, 1);
    selection->addWidget(m_validation);

    // The Protect title and symbol are only starting values; render() replaces them with those of
    // the current mode.
    m_action = DocumentToolPage::addActionButton(
        selection, QStringLiteral("pdf-password-action"), PDFPasswordModes::actionTitleKey(PDFPasswordMode::Protect),
        PDFPasswordModes::actionSymbol(PDFPasswordMode::Protect), AppTheme::teal(), [this] { m_model->process(); },
        m_selection);
    column->addWidget(m_selection);

    m_results = WidgetStyle::namedWidget(QStringLiteral("pdf-password-results"), content);
    // Results have a container of their own, so renderResult() can empty this layout without
    // touching the rest of the column.
    m_resultsLayout = new QVBoxLayout(m_results);
    m_resultsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_results);

    QWidget* notice =
        DocumentToolPage::surfaceCard(QStringLiteral("pdf-password-notice"), DocumentToolPage::tint(), content);
    auto* noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(16, 16, 16, 16);
    // Aligned to the top so the symbol stays beside the first line when the notice wraps.
    noticeRow->addWidget(WidgetStyle::symbolLabel(QStringLiteral("hand.raised.fill"), 14, AppTheme::mutedInk(), notice),
                         0, Qt::AlignTop);
    auto* noticeText =
        WidgetStyle::textLabel(AppLocalization::string(QStringLiteral(
                                   "仅处理你有权使用的文件。请妥善保管密码；若遗忘密码，应用无法恢复文件内容。")),
                               AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), notice);
    noticeText->setWordWrap(true);
    noticeRow->addWidget(noticeText, 1);
    column->addWidget(notice);
    // Takes up spare height, which keeps the cards together at the top.
    column->addStretch(1);
}

// One card serves both modes. It creates all the controls, and renderPasswordCard() later hides
// the ones that do not apply.
QWidget* PDFPasswordView::buildPasswordCard(QWidget* parent)
{
    QWidget* card =
        DocumentToolPage::surfaceCard(QStringLiteral("pdf-password-card"), DocumentToolPage::tint(), parent);
    auto* layout = WidgetStyle::columnLayout(card, 12, QMargins(16, 16, 16, 16));

    auto* header = new QHBoxLayout;
    m_cardHeader =
        WidgetStyle::textLabel({}, AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(), card);
    m_cardHeader->setObjectName(QStringLiteral("pdf-password-card-header"));
    header->addWidget(m_cardHeader);
    header->addStretch(1);
    const QString pasteText = AppLocalization::string(QStringLiteral("填入剪贴板"));
    m_paste = new QPushButton(ButtonText::escaped(pasteText), card);
    m_paste->setObjectName(QStringLiteral("pdf-password-paste"));
    // The accessible name takes the plain text, since only the button's label reads "&" as a
    // shortcut mark.
    m_paste->setAccessibleName(pasteText);
    m_paste->setFlat(true);
    m_paste->setCursor(Qt::PointingHandCursor);
    m_paste->setIcon(SymbolImage::icon(QStringLiteral("doc.on.clipboard"), DocumentToolPage::tint()));
    m_paste->setFont(AppFont::font(AppFont::kCaption, QFont::Medium));
    m_paste->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; }").arg(WidgetStyle::rgba(DocumentToolPage::tint())));
    connect(m_paste, &QPushButton::clicked, m_model, &PDFPasswordModel::paste);
    header->addWidget(m_paste);
    layout->addLayout(header);

    layout->addWidget(passwordFieldRow(QStringLiteral("密码"), QStringLiteral("pdf-password-field"), &m_password,
                                       &m_passwordEye, card));
    // textEdited fires for the user's edits but not for setText(), so text that
    // renderPasswordCard() writes into the field is not sent back to the model.
    connect(m_password, &QLineEdit::textEdited, m_model, &PDFPasswordModel::setPassword);
    connect(m_passwordEye, &QPushButton::clicked, m_model, &PDFPasswordModel::togglePasswordVisible);

    // Title and bar share one parent, so a single setVisible() hides the whole meter.
    m_meter = WidgetStyle::namedWidget(QStringLiteral("pdf-password-strength"), card);
    auto* meter = WidgetStyle::columnLayout(m_meter, 4);
    m_strengthTitle =
        WidgetStyle::textLabel({}, AppFont::font(AppFont::kCaption2, QFont::Medium), AppTheme::mutedInk(), m_meter);
    m_strengthTitle->setObjectName(QStringLiteral("pdf-password-strength-title"));
    meter->addWidget(m_strengthTitle);
    // PasswordStrengthBar is local to this source file, so the member is a plain QWidget pointer;
    // renderPasswordCard() casts it back and relies on this being the type stored.
    m_strengthBar = new PasswordStrengthBar(m_meter);
    m_strengthBar->setObjectName(QStringLiteral("pdf-password-strength-bar"));
    meter->addWidget(m_strengthBar);
    layout->addWidget(m_meter);

    m_confirmationRow = passwordFieldRow(QStringLiteral("再次输入密码"), QStringLiteral("pdf-password-confirmation"),
                                         &m_confirmation, &m_confirmationEye, card);
    connect(m_confirmation, &QLineEdit::textEdited, m_model, &PDFPasswordModel::setConfirmation);
    connect(m_confirmationEye, &QPushButton::clicked, m_model, &PDFPasswordModel::toggleConfirmationVisible);
    layout->addWidget(m_confirmationRow);
    return card;
}

void PDFPasswordView::render()
{
    const PDFPasswordModel::State& s = m_model->state();
    // Every mode has to be in allCases(), as indexOf() would otherwise give -1, for which there is
    // no button. setChecked() does not emit idClicked, so this does not call setMode() again.
    m_modes->button(int(PDFPasswordModes::allCases().indexOf(s.mode)))->setChecked(true);
    DocumentToolPage::renderPick(m_model, m_import, m_selection);
    if (s.inputURL) {
        m_fileName->setText(s.inputName);
        m_fileName->setToolTip(m_fileName->text());
        m_pageCount->setText(m_model->pageCountText());
        // The count is hidden until the summary of the input is there.
        m_pageCount->setVisible(s.inputSummary.has_value());
        // Compared by path, so a redraw caused by typing does not set the same document again.
        if (m_preview->path() != *s.inputURL)
            m_preview->setPath(*s.inputURL, s.inputName);
        // Rounded to the nearest pixel: 199.6 becomes 200, where a bare cast would give 199.
        m_preview->setFixedHeight(int(std::lround(m_model->previewHeight())));
    }
    renderPasswordCard();
    m_validation->setVisible(s.validationMessage.has_value());
    m_validationText->setText(s.validationMessage.value_or(QString()));
    m_action->setTitleText(m_model->actionTitle());
    m_action->setSystemImage(PDFPasswordModes::actionSymbol(s.mode));
    m_action->setLoading(s.isProcessing);
    renderResult();
    followError();
}

void PDFPasswordView::renderPasswordCard()
{
    const PDFPasswordModel::State& s = m_model->state();
    const bool protecting = s.mode == PDFPasswordMode::Protect;
    m_cardHeader->setText(AppLocalization::string(PDFPasswordModes::cardHeader(s.mode)));
    m_paste->setVisible(m_model->canPaste());
    // setText() moves the cursor to the end, so it is called only when the texts differ. Typing x
    // into the middle of "abcd" makes both sides "abxcd" and the cursor stays put; a paste through
    // the model differs and is written. The confirmation below works the same way.
    if (m_password->text() != s.password)
        m_password->setText(s.password);
    if (m_confirmation->text() != s.confirmation)
        m_confirmation->setText(s.confirmation);
    m_password->setEchoMode(s.isPasswordVisible ? QLineEdit::Normal : QLineEdit::Password);
    m_confirmation->setEchoMode(s.isConfirmationVisible ? QLineEdit::Normal : QLineEdit::Password);
    // The icon and the name tell what a click will do, not the present state: a visible password
    // shows the crossed-out eye and the text for hiding it.
    const auto eye = [](QPushButton* button, bool visible) {
        button->setIcon(
            SymbolImage::icon(visible ? QStringLiteral("eye.slash") : QStringLiteral("eye"), AppTheme::mutedInk()));
        button->setAccessibleName(
            AppLocalization::string(visible ? QStringLiteral("隐藏密码") : QStringLiteral("显示密码")));
        button->setToolTip(button->accessibleName());
    };
    eye(m_passwordEye, s.isPasswordVisible);
    eye(m_confirmationEye, s.isConfirmationVisible);

    const PDFPasswordStrength strength = m_model->strength();
    m_meter->setVisible(m_model->showsStrengthMeter());
    m_strengthTitle->setText(
        AppLocalization::format(QStringLiteral("密码强度: %@"), {AppLocalization::string(strength.title)}));
    WidgetStyle::setTextColor(m_strengthTitle, passwordToneColor(strength.tone));
    // The cast holds because buildPasswordCard() stores nothing but a PasswordStrengthBar in this
    // member.
    static_cast<PasswordStrengthBar*>(m_strengthBar)->setStrength(strength);
    // Only the row is hidden when unlocking; the confirmation's text and echo mode are still kept
    // up to date above.
    m_confirmationRow->setVisible(protecting);
}

void PDFPasswordView::renderResult()
{
    const PDFPasswordModel::State& s = m_model->state();
    // Set before the early return, so visibility follows the state even when the card is kept.
    m_results->setVisible(s.resultURL.has_value());
    // The mode is compared as well because the card's title depends on it: the same path under
    // another mode needs a new card. Two empty results count as equal, so nothing is rebuilt
    // before the first one.
    if (m_shownResult == s.resultURL && m_shownResultMode == s.mode)
        return;
    // Remembered before the check for an empty result. If a path went away and then came back
    // unrecorded, the comparison above would find it unchanged and leave the cleared layout empty.
    m_shownResult = s.resultURL;
    m_shownResultMode = s.mode;
    WidgetStyle::clearLayout(m_resultsLayout);
    // The old card left with the layout, so the pointer is reset to keep resultCard() from
    // returning it when there is no new result.
    m_resultCard = nullptr;
    if (!s.resultURL)
        return;
    m_resultCard = new ProcessingResultCard({*s.resultURL}, PDFPasswordModes::resultTitleKey(s.mode), std::nullopt,
                                            DocumentToolPage::guarded(m_model, &PDFPasswordModel::process), m_results);
    m_resultCard->setObjectName(QStringLiteral("pdf-password-result-card"));
    m_resultsLayout->addWidget(m_resultCard);
}
