#pragma once

#include "Features/Conversion/TextEncoding/TextEncodingService.h"

#include <QAbstractButton>

// One sample card of the encoding converter: the encoding's name, the "recommended" badge
// when the reading looks like proper Chinese, and up to three lines of the reading.
// 170 × 95; outlined and washed in teal while selected.
class EncodingSampleCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit EncodingSampleCard(const EncodingSample& sample, QWidget* parent = nullptr);

    const EncodingSample& sample() const { return m_sample; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override { return {170, 95}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EncodingSample m_sample;
    bool m_selected = false;
};
