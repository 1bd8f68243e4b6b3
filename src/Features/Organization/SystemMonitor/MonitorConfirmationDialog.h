#pragma once

#include "Features/Organization/SystemMonitor/MonitorActionConfirmationType.h"

#include <QDialog>

class QCheckBox;

// The explanatory confirmation before a memory boost or the jump to the junk cleaner: three
// question-and-answer cards, a safety badge and a "don't ask again" box. Accepting closes the
// sheet; the caller reads `rememberChoice()` and acts. Open it with `open()`.
class MonitorConfirmationDialog : public QDialog {
    Q_OBJECT
public:
    explicit MonitorConfirmationDialog(MonitorActionConfirmationType type, QWidget* parent = nullptr);

    MonitorActionConfirmationType type() const { return m_type; }
    bool rememberChoice() const;

private:
    MonitorActionConfirmationType m_type;
    QCheckBox* m_remember;
};
