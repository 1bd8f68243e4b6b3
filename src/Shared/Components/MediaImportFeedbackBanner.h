#pragma once

#include "Core/Services/ProcessingError.h"

#include <QWidget>

class QLabel;

// The warning row under a picker when only some of the picked items loaded. Hidden when
// everything loaded, and when nothing did (that case is the screen's error alert).
class MediaImportFeedbackBanner : public QWidget {
    Q_OBJECT
public:
    explicit MediaImportFeedbackBanner(const MediaImportFeedback& feedback = {}, QWidget* parent = nullptr);

    void setFeedback(const MediaImportFeedback& feedback);
    const MediaImportFeedback& feedback() const { return m_feedback; }
    // Whether the feedback is a partial import, the only case with a row.
    static bool isPartial(const MediaImportFeedback& feedback);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void drawSymbol();

    MediaImportFeedback m_feedback;
    QLabel* m_symbol;
    QLabel* m_text;
};
