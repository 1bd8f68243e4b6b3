#include "Features/Documents/DocumentToolPage.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Documents/SinglePDFToolModel.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/DocumentImportActionButton.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/ProgressCancelRow.h"
#include "Shared/Components/ToolSurface.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QFileDialog>

void DocumentToolPage::adoptModel(QWidget* view, QObject* model, const QString& objectName, const QString& titleKey)
{
    model->setParent(view);
    view->setObjectName(objectName);
    view->setWindowTitle(AppLocalization::string(titleKey));
}

QVBoxLayout* DocumentToolPage::column(QWidget* view, const QString& scrollName, int bottom, int spacing)
{
    auto* column = new QVBoxLayout(WidgetStyle::canvasScrollPage(view, scrollName));
    column->setContentsMargins(20, 20, 20, bottom);
    column->setSpacing(spacing);
    return column;
}

DocumentToolPage::PickSection DocumentToolPage::addPickSection(QVBoxLayout* column, QWidget* view,
                                                               SinglePDFToolModel* model, const QString& symbol,
                                                               const QString& prefix, const QColor& tint,
                                                               int fileSpacing)
{
    QWidget* content = column->parentWidget();
    PickSection section;
    section.import = new DocumentImportActionButton(
        model->importTitleKey(), symbol, [view, model] { pickPDF(view, model); }, content);
    section.import->setObjectName(prefix + QStringLiteral("-import"));
    column->addWidget(section.import);

    section.selection = new QWidget(content);
    section.selection->setObjectName(prefix + QStringLiteral("-selection"));
    section.cards = new QVBoxLayout(section.selection);
    section.cards->setContentsMargins(0, 0, 0, 0);
    section.cards->setSpacing(20);

    section.file = new QWidget(section.selection);
    section.file->setObjectName(prefix + QStringLiteral("-file"));
    ToolSurface::apply(section.file, tint);
    section.fileLayout = new QVBoxLayout(section.file);
    section.fileLayout->setContentsMargins(16, 16, 16, 16);
    section.fileLayout->setSpacing(fileSpacing);
    section.cards->addWidget(section.file);
    return section;
}

void DocumentToolPage::renderPick(const SinglePDFToolModel* model, DocumentImportActionButton* import,
                                  QWidget* selection)
{
    import->setTitle(model->importTitleKey());
    import->setLoading(model->selection().isImporting);
    selection->setVisible(model->selection().inputURL.has_value());
}

void DocumentToolPage::pickPDF(QWidget* owner, SinglePDFToolModel* model)
{
    const QString path = QFileDialog::getOpenFileName(owner, AppLocalization::string(model->importTitleKey()), {},
                                                      QStringLiteral("PDF (*.pdf *.PDF)"));
    if (path.isEmpty()) {
        model->importCancelled();
        return;
    }
    model->importPDF(path);
}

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
    footer.resultHost = new QVBoxLayout;
    footer.resultHost->setContentsMargins(0, 0, 0, 0);
    column->addLayout(footer.resultHost);
    column->addStretch(1);
    return footer;
}

ProcessingResultCard* DocumentToolPage::showResult(QWidget* view, QVBoxLayout* host, std::optional<QString>& shown,
                                                   ProcessingResultCard* card, const std::optional<QString>& result,
                                                   const QString& title, const QString& cardName,
                                                   std::function<void()> again)
{
    if (shown == result)
        return card;
    shown = result;
    WidgetStyle::discard(card);
    if (!result)
        return nullptr;
    card = new ProcessingResultCard({*result}, title, std::nullopt, std::move(again), view);
    card->setObjectName(cardName);
    host->addWidget(card);
    return card;
}
