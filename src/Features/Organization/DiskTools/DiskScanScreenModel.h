#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Core/Services/CancellationToken.h"

#include <QObject>

#include <memory>

// What the disk tools' screen models (`Model`) share about their scans: the handle a worker's
// reports reach the model through (empty once the model is gone), and the generation and
// cancellation of the scan under way, so a newer scan drops an older one's late reports.
template <typename Model>
class DiskScanScreenModel : public ToolStateModel {
protected:
    explicit DiskScanScreenModel(QObject* parent) : ToolStateModel(parent), m_self(std::make_shared<Model*>(nullptr)) {}

    // A scan still running when the model goes is cancelled, and its reports find no model.
    ~DiskScanScreenModel() override
    {
        *m_self = nullptr;
        m_scanCancel.cancel();
    }

    // Cancels the scan under way and gives the generation of the next one. The handle points at
    // the model from here on: only a built model can be named as its own type.
    int beginScan()
    {
        *m_self = static_cast<Model*>(this);
        m_scanCancel.cancel();
        m_scanCancel = CancellationToken();
        return ++m_scanGeneration;
    }

    int m_scanGeneration = 0;
    CancellationToken m_scanCancel;
    std::shared_ptr<Model*> m_self;
};
