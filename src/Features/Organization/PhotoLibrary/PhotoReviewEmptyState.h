#pragma once

class QString;
class QWidget;

// The "nothing found" view of a review list: a check mark, a title and a description.
namespace PhotoReviewEmptyState {
// `title` and `description` are keys; the texts can be changed later with setTexts.
QWidget* create(const QString& title, const QString& description, QWidget* parent);
void setTexts(QWidget* emptyState, const QString& title, const QString& description);
} // namespace PhotoReviewEmptyState
