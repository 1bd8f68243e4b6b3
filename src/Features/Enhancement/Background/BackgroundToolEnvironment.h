#pragma once

#include "Core/Services/SubjectMaskModel.h"
#include "Features/Enhancement/Composition/PickedPhotoCopies.h"

#include <memory>

// Where the background tools write, record and keep their copies, and the model that finds
// subjects (the shipped one unless given).
struct BackgroundToolEnvironment : CompositionEnvironment {
    std::shared_ptr<const SubjectMaskModel> maskModel;
    static BackgroundToolEnvironment live()
    {
        BackgroundToolEnvironment environment;
        static_cast<CompositionEnvironment&>(environment) = CompositionEnvironment::live();
        environment.maskModel = SubjectMaskModel::standard();
        return environment;
    }
};
