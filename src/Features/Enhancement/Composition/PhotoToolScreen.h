#pragma once

#include "Core/Localization/AppLocalization.h"
#include "Features/Enhancement/Composition/PhotoToolWidgets.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/PhotoPickerCard.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ToolScreen.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QPointer>
#include <QStringList>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

// A photo tool screen (collage, long image, grid slice, watermark, redaction, annotation) over
// its `Model`: a tool screen whose live model picks through the file dialog, with the teal run
// button and the photo picker card those screens share.
template <typename Model>
class PhotoToolView : public ToolScreenView<Model> {
protected:
    // `extra` goes to a live model's constructor before its parent (the redaction screen's
    // starting picture).
    template <typename... Extra>
    explicit PhotoToolView(Model* given, QWidget* parent, Extra&&... extra)
        : ToolScreenView<Model>(given, parent, [&](QWidget* screen) {
              return PhotoToolWidgets::ownedModel<Model>(nullptr, screen, std::forward<Extra>(extra)...);
          })
    {
    }

    // The run button (the localised `titleKey` beside `symbol`, named `name`, running `action`),
    // made in `parent` and added to `column`.
    void addActionButton(QBoxLayout* column, const QString& titleKey, const QString& symbol, const QString& name,
                         std::function<void()> action, QWidget* parent)
    {
        this->m_action =
            PrimaryToolActionButton::named(name, titleKey, symbol, AppTheme::teal(), std::move(action), parent);
        column->addWidget(this->m_action);
    }

    // The photo picker card (the localised `titleKey` over `subtitleKey`, named `name` when one is
    // given), added to `column`; pressing it asks the model to `pick`.
    void addPicker(QBoxLayout* column, const QString& titleKey, const QString& subtitleKey, void (Model::*pick)(),
                   QWidget* parent, const QString& name = {})
    {
        this->m_picker = new PhotoPickerCard(titleKey, subtitleKey, AppTheme::teal(), parent);
        if (!name.isEmpty())
            this->m_picker->setObjectName(name);
        QObject::connect(this->m_picker, &QAbstractButton::clicked, this->m_model, pick);
        column->addWidget(this->m_picker);
    }

    // Files dropped on the picker go to the model, except while `busy` is set in its state.
    void takeDrops(bool Model::State::*busy)
    {
        this->m_picker->acceptFileDrops([this](const QStringList& paths) { this->m_model->dropFiles(paths); },
                                        [this, busy] { return !(this->m_model->state().*busy); });
    }
};
