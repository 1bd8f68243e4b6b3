#include "Features/Documents/DocumentToolPage.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Documents/SinglePDFToolModel.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ProcessingResultCard.h"
#include "Shared/Components/ProgressCancelRow.h"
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
