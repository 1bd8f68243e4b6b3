/*
 * Lays out a percentage label on the left and a cancel button on the right, kept apart by a
 * stretch. Clicking the button emits cancelRequested() and does nothing else, so stopping the job
 * is up to whoever is connected.
 */
#include "Shared/Components/ProgressCancelRow.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

ProgressCancelRow::ProgressCancelRow(const QString& prefix, QWidget* parent) : QWidget(parent)
{
    setObjectName(prefix + QStringLiteral("-progress"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_text = WidgetStyle::textLabel({}, AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(), this);
    m_text->setObjectName(prefix + QStringLiteral("-progress-text"));
    row->addWidget(m_text);
    row->addStretch(1);
    m_cancel = new QPushButton(AppLocalization::string(QStringLiteral("common.cancel")), this);
    m_cancel->setObjectName(prefix + QStringLiteral("-cancel"));
    m_cancel->setAccessibleName(m_cancel->text());
    connect(m_cancel, &QPushButton::clicked, this, &ProgressCancelRow::cancelRequested);
    row->addWidget(m_cancel);
    setProgress(0);
}

void ProgressCancelRow::setProgress(double share)
{
    // NaN and both infinities show as 0%, and the check comes first because converting NaN to int
    // is undefined. The cast then cuts the fraction: 0.999 gives 99%, so 100% appears at a full
    // share.
    const double bounded = std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0.0;
    m_text->setText(QStringLiteral("%1%").arg(int(bounded * 100)));
}

QString ProgressCancelRow::text() const
{
    return m_text->text();
}
