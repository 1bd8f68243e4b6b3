/*
 * Builds the parts that PDF tool screens are put together from and keeps them in line with a
 * model. column() or heroColumn() makes the scrolling page, the add functions append to it in call
 * order, and renderPick(), syncPagePreview() and showResult() are meant to be called again as the
 * state changes. What has to be remembered between those calls stays with the caller, in a
 * ResultPlace or a QPointer to the open preview. Several functions take the parent of new widgets
 * from column->parentWidget(), so the layout passed in must already be installed on a widget.
 */
#include "Features/Documents/DocumentToolPage.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Documents/PDFPagePreviewDialog.h"
#include "Features/Documents/SinglePDFToolModel.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/DocumentImportActionButton.h"
#include "Shared/Components/MediaImportFeedbackBanner.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/ProgressCancelRow.h"
#include "Shared/Components/SegmentedControl.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/ToolSurface.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

QColor DocumentToolPage::tint()
{
    return AppTheme::accent(ToolCategory::Documents);
}

QWidget* DocumentToolPage::surfaceCard(const QString& name, const QColor& tint, QWidget* parent)
{
    QWidget* card = WidgetStyle::namedWidget(name, parent);
    ToolSurface::apply(card, tint);
    return card;
}

// Returns the control together with its button group, so a caller can reach the single segments
// without asking the control again.
DocumentToolPage::Choices DocumentToolPage::choiceRow(const QString& name, const QString& label,
                                                      const QStringList& titles, QWidget* parent,
                                                      const QStringList& segmentNames)
{
    auto* control = new SegmentedControl(name, label, titles, parent, segmentNames);
    return Choices{control, control->group()};
}

// Adds the move and remove buttons of one list row. The first row gets no up button and the last
// no down button: with a count of 3, index 0 has down and remove, index 1 has all three. A single
// row has only remove.
void DocumentToolPage::addRowButtons(QHBoxLayout* row, int index, int count, const QString& prefix, QWidget* parent,
                                     QObject* context, const std::function<void()>& up,
                                     const std::function<void()>& down, const std::function<void()>& remove)
{
    // Captures by reference, which is fine because it is used only during this call; connect()
    // keeps its own copy of the action.
    const auto add = [&](const QString& symbol, const QColor& color, const QString& key, const QString& name,
                         const std::function<void()>& action) {
        // The object name is made of prefix, action and row, such as "files-up-1" for the prefix
        // "files". It carries the row's index, so rows have to be rebuilt when the order changes.
        QPushButton* button = WidgetStyle::iconButton(symbol, color, key,
                                                      QStringLiteral("%1-%2-%3").arg(prefix, name).arg(index), parent);
        // With `context` as receiver the connection ends when that object is destroyed, not only
        // when the button is.
        QObject::connect(button, &QPushButton::clicked, context, action);
        row->addWidget(button);
    };
    if (index >= 1)
        add(QStringLiteral("arrow.up"), tint(), QStringLiteral("上移"), QStringLiteral("up"), up);
    if (index + 1 < count)
        add(QStringLiteral("arrow.down"), tint(), QStringLiteral("下移"), QStringLiteral("down"), down);
    add(QStringLiteral("trash"), AppTheme::mutedInk(), QStringLiteral("移除"), QStringLiteral("remove"), remove);
}

// Replaces the chips of a row. The number paired with each title goes into the object name only;
// `chosen` gets the chip's position. A first chip with the number 5 is named "…-chip-5" but
// reports 0.
void DocumentToolPage::fillQuickSelectChips(QHBoxLayout* row, const QList<std::pair<QString, int>>& chips,
                                            const QString& prefix, const std::function<void(int)>& chosen)
{
    WidgetStyle::clearLayout(row);
    for (int i = 0; i < chips.size(); ++i) {
        const QString title = AppLocalization::string(chips[i].first);
        // The label has to be escaped so that an & in it is shown and not taken for a shortcut
        // mark; the accessible name keeps the plain title.
        auto* button = new QPushButton(ButtonText::escaped(title), row->parentWidget());
        button->setObjectName(QStringLiteral("%1-chip-%2").arg(prefix).arg(chips[i].second));
        button->setAccessibleName(title);
        button->setFont(AppFont::font(AppFont::kCaption, QFont::Medium));
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: white; border: 1px solid %1; border-radius: 12px; "
                           "padding: 5px 10px; color: %2; }")
                .arg(WidgetStyle::rgba(tint(), 0.2), WidgetStyle::rgba(AppTheme::ink())));
        // `chosen` is captured by value, since the reference passed in may be gone by the time of
        // the click.
        QObject::connect(button, &QPushButton::clicked, button, [chosen, i] { chosen(i); });
        row->addWidget(button);
    }
    // Clearing the row removed the old stretch too, so it is added again to keep the chips at the
    // left.
    row->addStretch(1);
}

// Opens or closes the preview to match `page`, and can be called on every state change. While a
// preview is open, a different page or path does not replace it.
void DocumentToolPage::syncPagePreview(QWidget* view, QPointer<PDFPagePreviewDialog>& shown,
                                       const std::optional<QString>& path, std::optional<qint64> page, int quarterTurns,
                                       QObject* context, const std::function<void()>& closed)
{
    if (!page) {
        // Closing a visible dialog emits finished(), so `closed` runs here too, just as when the
        // user closes the preview.
        if (shown)
            shown->close();
        return;
    }
    if (shown || !path)
        return;
    shown = new PDFPagePreviewDialog(*path, *page, quarterTurns, view);
    // The dialog deletes itself once closed, and the QPointer then turns null by itself, which is
    // what allows the next preview to open.
    shown->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(shown, &QDialog::finished, context, closed);
    // open() returns at once, so the caller's update goes on while the preview is shown; exec()
    // would hold it up until the dialog closes.
    shown->open();
}

PrimaryToolActionButton* DocumentToolPage::addActionButton(QLayout* layout, const QString& name, const QString& title,
                                                           const QString& symbol, const QColor& tint,
                                                           std::function<void()> action, QWidget* parent)
{
    auto* button = PrimaryToolActionButton::named(name, title, symbol, tint, std::move(action), parent);
    layout->addWidget(button);
    return button;
}

// Adds an import banner and a red notice line below it. Both start without content and are
// returned for the caller to fill.
DocumentToolPage::ImportNotices DocumentToolPage::addImportNotices(QVBoxLayout* column, const QString& prefix)
{
    QWidget* content = column->parentWidget();
    ImportNotices notices;
    notices.feedback = new MediaImportFeedbackBanner({}, content);
    notices.feedback->setObjectName(prefix + QStringLiteral("-import-feedback"));
    column->addWidget(notices.feedback);
    notices.pickerNotice = addWrappedLabel(column, prefix + QStringLiteral("-picker-notice"), {},
                                           AppFont::font(AppFont::kFootnote), AppTheme::systemRed(), content);
    return notices;
}

QLabel* DocumentToolPage::addWrappedLabel(QLayout* layout, const QString& name, const QString& text, const QFont& font,
                                          const QColor& color, QWidget* parent)
{
    QLabel* label = WidgetStyle::textLabel(text, font, color, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
}

// Puts a fixed title at the left and an empty caption at the right. Only the caption is returned,
// since its text is left to the caller.
QLabel* DocumentToolPage::addTitledHeader(QVBoxLayout* layout, const QString& titleKey, const QString& captionName,
                                          QWidget* card)
{
    auto* header = new QHBoxLayout;
    header->addWidget(WidgetStyle::textLabel(
        AppLocalization::string(titleKey), AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::ink(), card));
    header->addStretch(1);
    QLabel* caption =
        WidgetStyle::textLabel({}, AppFont::font(AppFont::kCaption, QFont::Medium), AppTheme::mutedInk(), card);
    caption->setObjectName(captionName);
    header->addWidget(caption);
    layout->addLayout(header);
    return caption;
}

// The returned layout sits on the scroll page's content widget, not on `view`; its parentWidget()
// is the right parent for what is added. Only the bottom margin varies, the other three are 20.
QVBoxLayout* DocumentToolPage::column(QWidget* view, const QString& scrollName, int bottom, int spacing)
{
    return WidgetStyle::columnLayout(WidgetStyle::canvasScrollPage(view, scrollName), spacing,
                                     QMargins(20, 20, 20, bottom));
}

QVBoxLayout* DocumentToolPage::heroColumn(QWidget* view, const QString& scrollName, const QString& title,
                                          const QString& subtitle, const QString& symbol, const QString& toolID,
                                          int bottom, int spacing)
{
    QVBoxLayout* layout = column(view, scrollName, bottom, spacing);
    layout->addWidget(new ToolScreenHero(title, subtitle, symbol, ToolCategory::Documents, std::nullopt, toolID,
                                         layout->parentWidget()));
    return layout;
}

// Adds the import button and, below it, a selection area with the file card. Further cards belong
// in section.cards, so that renderPick() shows and hides them together with the file.
DocumentToolPage::PickSection DocumentToolPage::addPickSection(QVBoxLayout* column, QWidget* view,
                                                               SinglePDFToolModel* model, const QString& symbol,
                                                               const QString& prefix, const QColor& tint,
                                                               int fileSpacing)
{
    QWidget* content = column->parentWidget();
    PickSection section;
    // The click handler keeps plain pointers to the view and the model, so both have to live as
    // long as the button.
    section.import = new DocumentImportActionButton(
        model->importTitleKey(), symbol, [view, model] { pickPDF(view, model); }, content);
    section.import->setObjectName(prefix + QStringLiteral("-import"));
    column->addWidget(section.import);

    section.selection = WidgetStyle::namedWidget(prefix + QStringLiteral("-selection"), content);
    section.cards = WidgetStyle::columnLayout(section.selection, 20);

    section.file = surfaceCard(prefix + QStringLiteral("-file"), tint, section.selection);
    section.fileLayout = WidgetStyle::columnLayout(section.file, fileSpacing, QMargins(16, 16, 16, 16));
    section.cards->addWidget(section.file);
    return section;
}

// Expects the import button and the selection widget that addPickSection() returned.
void DocumentToolPage::renderPick(const SinglePDFToolModel* model, DocumentImportActionButton* import,
                                  QWidget* selection)
{
    import->setTitle(model->importTitleKey());
    import->setLoading(model->selection().isImporting);
    // Hiding the container hides every card in it, so the cards need no check of their own for a
    // missing file.
    selection->setVisible(model->selection().inputURL.has_value());
}

// Blocks in the file dialog, then makes exactly one call to the model: importPDF() with the path
// or importCancelled().
void DocumentToolPage::pickPDF(QWidget* owner, SinglePDFToolModel* model)
{
    // The pattern is given in both cases because matching can be case-sensitive; the import
    // button's title also serves as the dialog's title.
    const QString path = QFileDialog::getOpenFileName(owner, AppLocalization::string(model->importTitleKey()), {},
                                                      QStringLiteral("PDF (*.pdf *.PDF)"));
    // getOpenFileName() reports a cancelled dialog as an empty string.
    if (path.isEmpty()) {
        model->importCancelled();
        return;
    }
    model->importPDF(path);
}

// Adds the action button, the progress row and the place for the result, in that order. It ends
// the column with a stretch, so cards that belong above the button have to be added before this
// call.
DocumentToolPage::RunFooter DocumentToolPage::addRunFooter(QVBoxLayout* column, const QString& title,
                                                           const QString& symbol, const QString& actionName,
                                                           const QString& progressName)
{
    QWidget* content = column->parentWidget();
    RunFooter footer;
    footer.action = new PrimaryToolActionButton(title, symbol, AppTheme::teal(), content);
    footer.action->setObjectName(actionName);
    column->addWidget(footer.action);
    footer.progress = new ProgressCancelRow(progressName, content);
    column->addWidget(footer.progress);
    // Starts empty and holds the place between the progress row and the stretch, so a result card
    // added much later still appears there.
    footer.resultHost = new QVBoxLayout;
    footer.resultHost->setContentsMargins(0, 0, 0, 0);
    column->addLayout(footer.resultHost);
    column->addStretch(1);
    return footer;
}

// Keeps at most one result card in `place` and builds a new one only when the result differs from
// the one on show.
void DocumentToolPage::showResult(QWidget* view, ResultPlace& place, const std::optional<QString>& result,
                                  const QString& title, const QString& cardName, std::function<void()> again)
{
    // A state change that leaves the result alone stops here, so the card is not rebuilt on every
    // update. At the start both sides are empty and nothing happens.
    if (place.shown == result)
        return;
    place.shown = result;
    WidgetStyle::discard(place.card);
    // Cleared at once so that no pointer to the discarded card is left behind when there is no new
    // result.
    place.card = nullptr;
    if (!result)
        return;
    place.card = new ProcessingResultCard({*result}, title, std::nullopt, std::move(again), view);
    place.card->setObjectName(cardName);
    // Adding the card to the layout also moves it from `view` to the widget the layout belongs to.
    place.host->addWidget(place.card);
}
