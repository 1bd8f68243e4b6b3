#pragma once

#include <QColor>
#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The pieces the watermark and redaction screens build alike.
namespace PrivacyWidgets {

// The tint of the screens' headings, cards and focus rings: the enhancement category's.
QColor accent();

// A card named `name` on the tool surface, without a layout yet.
QWidget* card(const QString& name, QWidget* parent);

// A button showing `text`, named `objectName` and spoken as its text, with a pointing cursor.
QPushButton* button(const QString& text, const QString& objectName, QWidget* parent);

// The section a picture preview stands in: its column (8 px apart), and in it a head of the
// symbol and the localised title in the accent; the caller adds the picture and whatever else
// the head shows.
struct PreviewSection {
    QWidget* widget = nullptr;
    QVBoxLayout* column = nullptr;
    QHBoxLayout* head = nullptr;
    QLabel* title = nullptr;
};
PreviewSection previewSection(const QString& name, const QString& symbol, const QString& titleKey, QWidget* parent);

} // namespace PrivacyWidgets
