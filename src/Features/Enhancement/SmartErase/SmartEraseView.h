#pragma once

#include "Features/Enhancement/SmartErase/SmartEraseModel.h"
#include "Features/Enhancement/Composition/PhotoToolScreen.h"

#include <QPointer>
#include <QWidget>

class PrimaryToolActionButton;
class QLabel;
class QMessageBox;
class QPushButton;
class QScrollArea;
class SegmentedControl;
class SmartEraseCanvas;

// The screen of the "smart-erase" tool: pick a photo, paint over what should go, erase, compare
// the result with the photo (a switch and a press-and-hold control), continue on the result,
// share it or save it to the photo library. A thin view over SmartEraseModel.
class SmartEraseView : public PhotoToolView<SmartEraseModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit SmartEraseView(SmartEraseModel* model = nullptr, QWidget* parent = nullptr);

    SmartEraseCanvas* canvas() const { return m_canvas; }
    QMessageBox* alert() const { return m_alert; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build() override;
    QWidget* buildResult(QWidget* parent);
    void render() override;
    void renderAlert();
    void scrollTo(QWidget* anchor);

    QScrollArea* m_scroll = nullptr;
    QWidget* m_hero = nullptr;
    QPushButton* m_replace = nullptr;
    QWidget* m_editor = nullptr;
    SmartEraseCanvas* m_canvas = nullptr;
    QWidget* m_progress = nullptr;
    QWidget* m_result = nullptr;
    QWidget* m_comparisonCard = nullptr;
    SegmentedControl* m_comparison = nullptr;
    QLabel* m_picture = nullptr;
    QPushButton* m_continue = nullptr;
    QPushButton* m_share = nullptr;
    PrimaryToolActionButton* m_save = nullptr;
    QPointer<QMessageBox> m_alert;
    QString m_alertText;
    QString m_shownInput;
    QString m_shownResult;
    qint64 m_shownPictureKey = -1;
};
