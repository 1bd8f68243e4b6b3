#pragma once

#include "Features/Organization/PhotoLibrary/ScreenshotReviewModel.h"

#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class PhotoLibraryBulkSelectionControls;
class PhotoLibraryFloatingDeleteBar;
class PhotoLibrarySafeDeleteBanner;
class QAbstractButton;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The "screenshot-review" tool: how many screenshots the library holds, and the card in which
// the user works through them by month, as a grid or a list, narrowed by age; selection with a
// floating delete bar, deletion of the selection or of one month after a confirmation, the
// banner afterwards. A thin view over ScreenshotReviewModel.
class ScreenshotReviewView : public QWidget {
    Q_OBJECT
public:
    explicit ScreenshotReviewView(QWidget* parent = nullptr);
    // For tests: a model over another library or settings.
    ScreenshotReviewView(ScreenshotReviewModel* model, QWidget* parent);

    ScreenshotReviewModel& model() const { return *m_model; }
    QMessageBox* confirmation() const { return m_confirmation; }
    // The month sections as drawn, newest first (their tiles come as they near the screen).
    QList<QWidget*> monthSections() const { return m_sections; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    QWidget* buildListCard(QWidget* parent);
    void render();
    void renderSections();
    void renderSelection();
    void renderConfirmation();
    QWidget* makeSection(const PhotoLibraryMonthGroup& group);
    // Month sections get their tiles or rows only when they near the visible part of the page.
    void populateSection(qsizetype index);
    void populateNearbySections();

    ScreenshotReviewModel* m_model;
    PhotoLibrarySafeDeleteBanner* m_banner = nullptr;
    QWidget* m_accessSection = nullptr;
    QWidget* m_contentSection = nullptr;
    QLabel* m_countLabel = nullptr;
    QPushButton* m_rescan = nullptr; // shown while nothing is listed
    QWidget* m_listCard = nullptr;
    QLabel* m_filteredCount = nullptr;
    QPushButton* m_layoutButton = nullptr;
    QList<QPushButton*> m_filterButtons;
    PhotoLibraryBulkSelectionControls* m_bulk = nullptr;
    QVBoxLayout* m_sectionsLayout = nullptr;
    QList<QWidget*> m_sections;
    // What the sections were drawn from: the filtered ids in order and the layout.
    QStringList m_drawnIDs;
    bool m_drawnGrid = true;
    QList<PhotoLibraryMonthGroup> m_drawnGroups;
    PhotoLibraryFloatingDeleteBar* m_deleteBar = nullptr;
    QPointer<QMessageBox> m_confirmation;
    std::optional<PhotoLibraryDeleteTarget> m_confirmedTarget;
    QPointer<QWidget> m_errorView;
    QPointer<QWidget> m_preview;
};
