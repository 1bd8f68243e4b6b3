#pragma once

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/Composition/PhotoToolWidgets.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/ProcessingResultSlot.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QPointer>
#include <QStringList>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

class PrimaryToolActionButton;
class ProcessingResultCard;

// What every photo tool screen (collage, long image, grid slice, watermark, redaction,
// annotation) holds alike: the photo picker, the run button, the slot its result card appears
// in, and the error card that follows the model's error.
class PhotoToolScreen : public QWidget {
public:
    // The card of the last result, when one is shown.
    ProcessingResultCard* resultCard() const;

protected:
    using QWidget::QWidget;

    // The run button (the localised `titleKey` beside `symbol`, named `name`, running `action`),
    // made in `parent` and added to `column`.
    void addActionButton(QBoxLayout* column, const QString& titleKey, const QString& symbol, const QString& name,
                         std::function<void()> action, QWidget* parent);
    // The slot the result card appears in, made in `parent` and added to `column`.
    void addResultSlot(QBoxLayout* column, ProcessingResultSlot::WhenEmpty whenEmpty, QWidget* parent,
                       const QString& name = {});

    PhotoPickerCard* m_picker = nullptr;
    PrimaryToolActionButton* m_action = nullptr;
    ProcessingResultSlot* m_resultSlot = nullptr;
    QPointer<ProcessingErrorView> m_errorView;
};

// A photo tool screen over its `Model`: it owns the model (the caller's, or a live one picking
// through the file dialog), builds itself once and redraws whenever the model changes.
template <typename Model>
class PhotoToolView : public PhotoToolScreen {
public:
    Model* model() const { return m_model; }

protected:
    // `extra` goes to a live model's constructor before its parent (the redaction screen's
    // starting picture).
    template <typename... Extra>
    explicit PhotoToolView(Model* given, QWidget* parent, Extra&&... extra)
        : PhotoToolScreen(parent), m_model(PhotoToolWidgets::ownedModel(given, this, std::forward<Extra>(extra)...))
    {
    }

    // Called last by the screen's constructor: names and titles it (the localised `titleKey`),
    // builds it, and shows the model's state now and after every change.
    void present(const QString& name, const QString& titleKey)
    {
        setObjectName(name);
        setWindowTitle(AppLocalization::string(titleKey));
        build();
        connect(m_model, &Model::stateChanged, this, &PhotoToolView::render);
        render();
    }

    // The photo picker card (the localised `titleKey` over `subtitleKey`, named `name` when one is
    // given), added to `column`; pressing it asks the model to `pick`.
    void addPicker(QBoxLayout* column, const QString& titleKey, const QString& subtitleKey, void (Model::*pick)(),
                   QWidget* parent, const QString& name = {})
    {
        m_picker = new PhotoPickerCard(titleKey, subtitleKey, AppTheme::teal(), parent);
        if (!name.isEmpty())
            m_picker->setObjectName(name);
        connect(m_picker, &QAbstractButton::clicked, m_model, pick);
        column->addWidget(m_picker);
    }

    // Files dropped on the picker go to the model, except while `busy` is set in its state.
    void takeDrops(bool Model::State::*busy)
    {
        m_picker->acceptFileDrops([this](const QStringList& paths) { m_model->dropFiles(paths); },
                                  [this, busy] { return !(m_model->state().*busy); });
    }

    // Shows the model's error on the error card once; closing the card dismisses it.
    void followError() { ProcessingErrorView::follow(m_errorView, this, m_model->state().error, m_model); }

    virtual void build() = 0;
    virtual void render() = 0;

    Model* const m_model;
};
