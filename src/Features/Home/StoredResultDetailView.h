#pragma once

#include "Core/Models/ProcessedItem.h"
#include "Shared/Components/ProcessingResultCard.h"

#include <QWidget>

class QScrollArea;

// The page of one history record: the stored file in the result card a tool shows after a
// run, or a file-unavailable message when the file is gone. Decided from the file system
// each time the page is shown.
class StoredResultDetailView : public QWidget {
    Q_OBJECT
public:
    explicit StoredResultDetailView(const ProcessedItemPtr& item, QWidget* parent = nullptr);

    // The page title: the tool's title, or the file name for an unknown tool.
    QString navigationTitle() const;
    // The card title: "<tool> result", or the local-result text.
    QString detailTitle() const;
    // The card, while the file exists.
    ProcessingResultCard* card() const { return m_card; }
    // Card services (tests replace the platform's).
    void setCardServices(const ProcessingResultCard::Services& services);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    ProcessedItemPtr m_item;
    QScrollArea* m_scroll;
    ProcessingResultCard* m_card = nullptr;
    std::optional<ProcessingResultCard::Services> m_services;
    bool m_shownAvailable = false;
    bool m_built = false;
};
