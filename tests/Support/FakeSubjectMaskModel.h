#pragma once

// A subject model whose answer is a fixture's alpha channel: the subjects are where the fixture
// is opaque. The mask is scaled to the picture asked about, so one fixture serves a photo stored
// turned. A fixture without a subject (a null image, or no opaque pixel) answers "no subject".

#include "Core/Services/SubjectMaskModel.h"

#include <QImage>

#include <atomic>
#include <functional>

class FakeSubjectMaskModel : public SubjectMaskModel {
public:
    explicit FakeSubjectMaskModel(const QImage& fixture = {})
    {
        if (fixture.isNull())
            return;
        m_mask = fixture.convertToFormat(QImage::Format_Alpha8);
        m_mask.reinterpretAsFormat(QImage::Format_Grayscale8);
        bool any = false;
        for (int y = 0; y < m_mask.height() && !any; ++y)
            for (int x = 0; x < m_mask.width() && !any; ++x)
                any = m_mask.constScanLine(y)[x] != 0;
        if (!any)
            m_mask = QImage();
    }

    std::optional<QImage> subjectMask(const QImage& image) const override
    {
        ++calls;
        if (beforeAnswer)
            beforeAnswer();
        if (m_mask.isNull())
            return std::nullopt;
        if (m_mask.size() == image.size())
            return m_mask;
        return m_mask.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_Grayscale8);
    }

    mutable std::atomic_int calls{0};
    // Runs on the worker before each answer (a test holds a run there).
    std::function<void()> beforeAnswer;

private:
    QImage m_mask;
};
