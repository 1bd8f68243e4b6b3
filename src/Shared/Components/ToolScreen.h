#pragma once

#include "Core/Localization/AppLocalization.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultSlot.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class PhotoPickerCard;
class PrimaryToolActionButton;
class ProcessingResultCard;
class QBoxLayout;

// What every tool screen holds alike: the card that picks its input (when it picks photos or
// files), its run button, the slot its result card appears in, and the error card that follows
// its model's error.
class ToolScreen : public QWidget {
public:
    // The card of the last result, when one is shown.
    ProcessingResultCard* resultCard() const;

protected:
    using QWidget::QWidget;

    // The slot the result card appears in, made in `parent` and added to `column`.
    void addResultSlot(QBoxLayout* column, ProcessingResultSlot::WhenEmpty whenEmpty, QWidget* parent,
                       const QString& name = {});

    PhotoPickerCard* m_picker = nullptr;
    PrimaryToolActionButton* m_action = nullptr;
    ProcessingResultSlot* m_resultSlot = nullptr;
    QPointer<ProcessingErrorView> m_errorView;
};

// A tool screen over its `Model`, which it owns: the caller's (tests) or a live one that
// `makeLive` makes for the screen. It builds itself once and redraws whenever the model tells of a
// change (the model's stateChanged()).
template <typename Model>
class ToolScreenView : public ToolScreen {
public:
    Model* model() const { return m_model; }

protected:
    template <typename MakeLive>
    ToolScreenView(Model* given, QWidget* parent, MakeLive makeLive)
        : ToolScreen(parent), m_model(given ? given : makeLive(static_cast<QWidget*>(this)))
    {
        m_model->setParent(this);
    }

    // Called last by the screen's constructor: names and titles it (the localised `titleKey`),
    // builds it, and shows the model's state now and after every change.
    void present(const QString& name, const QString& titleKey)
    {
        setObjectName(name);
        setWindowTitle(AppLocalization::string(titleKey));
        build();
        connect(m_model, &Model::stateChanged, this, &ToolScreenView::render);
        render();
    }

    // Shows the model's error on the error card once; closing the card dismisses it.
    void followError() { ProcessingErrorView::follow(m_errorView, this, m_model->state().error, m_model); }

    virtual void build() = 0;
    virtual void render() = 0;

    Model* const m_model;
};
