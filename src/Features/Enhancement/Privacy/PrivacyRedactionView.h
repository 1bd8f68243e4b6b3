#pragma once

#include "Features/Enhancement/Composition/PhotoToolScreen.h"
#include "Features/Enhancement/Privacy/PrivacyRedactionModel.h"

#include <QList>

class QButtonGroup;
class QLabel;
class QPushButton;
class QVBoxLayout;
class RedactionCanvas;

// The screen of the "privacy-redaction" tool: pick a screenshot, let detection find faces, codes
// and sensitive text lines, confirm, add, move and resize boxes on the live canvas, choose how
// they are covered and export a covered copy. A thin view over PrivacyRedactionModel; it owns the
// model and redraws whenever the model changes.
class PrivacyRedactionView : public PhotoToolView<PrivacyRedactionModel> {
    Q_OBJECT
public:
    // With `inputPath`, the screen starts with that picture and detects in it once shown.
    explicit PrivacyRedactionView(const QString& inputPath = {}, QWidget* parent = nullptr);
    // A model of the caller's (tests); the view takes ownership.
    explicit PrivacyRedactionView(PrivacyRedactionModel* model, QWidget* parent = nullptr);

    RedactionCanvas* canvas() const { return m_canvas; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build() override;
    QWidget* buildCanvasSection(QWidget* parent);
    QWidget* buildStyleCard(QWidget* parent);
    QWidget* buildListCard(QWidget* parent);
    void render() override;
    void renderRows();

    QWidget* m_editing = nullptr;
    QWidget* m_canvasSection = nullptr;
    RedactionCanvas* m_canvas = nullptr;
    QButtonGroup* m_styleGroup = nullptr;
    QWidget* m_detectingRow = nullptr;
    QLabel* m_textNotice = nullptr;
    QLabel* m_listTitle = nullptr;
    QLabel* m_listCount = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<RedactionCandidate> m_shownRows;
    QPushButton* m_selectAll = nullptr;
    QPushButton* m_clearSelection = nullptr;
    QLabel* m_exportHint = nullptr;
};
