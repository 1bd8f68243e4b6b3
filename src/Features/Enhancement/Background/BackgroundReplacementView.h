#pragma once

#include "Features/Enhancement/Background/BackgroundReplacementModel.h"
#include "Features/Enhancement/Composition/PhotoToolScreen.h"

#include <QWidget>

#include <optional>

class PrimaryToolActionButton;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class TappableImagePreview;

// The cut-out over the chosen background, as the export will compose it, fitted into its box:
// colours, the gradient from top to bottom, the background photo filling the box (a grey
// placeholder until there is one), or the checkerboard for a transparent export.
class BackgroundLivePreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int boxHeight = 260;
    explicit BackgroundLivePreview(QWidget* parent = nullptr);
    void setContent(const QImage& cutout, BackgroundStyle style, const QImage& backgroundPhoto);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_cutout;
    BackgroundStyle m_style = BackgroundStyle::White;
    QImage m_photo;
};

// The screen of the "background-replacement" tool: pick a photo and cut its subject out (or
// start from a cut-out handed over by background removal), choose one of six backgrounds with a
// live preview, and export. A thin view over BackgroundReplacementModel.
class BackgroundReplacementView : public PhotoToolView<BackgroundReplacementModel> {
    Q_OBJECT
public:
    explicit BackgroundReplacementView(std::optional<QString> preloadedCutout = std::nullopt,
                                       QWidget* parent = nullptr);
    // A model of the caller's (tests); the view takes ownership.
    explicit BackgroundReplacementView(BackgroundReplacementModel* model, QWidget* parent = nullptr);

private:
    void build() override;
    QWidget* buildControls(QWidget* parent);
    void render() override;

    QWidget* m_subject = nullptr;
    QWidget* m_loaded = nullptr;
    TappableImagePreview* m_input = nullptr;
    PrimaryToolActionButton* m_cutoutAction = nullptr;
    QWidget* m_controls = nullptr;
    BackgroundLivePreview* m_preview = nullptr;
    QButtonGroup* m_styles = nullptr;
    QPushButton* m_backgroundPicker = nullptr;
    QLabel* m_note = nullptr;
    PrimaryToolActionButton* m_export = nullptr;
};
