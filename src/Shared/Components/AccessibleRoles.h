#pragma once

// How screen readers are told about two kinds of widget that Qt's own reading gets wrong for
// this program: the container of a segmented control (a grouping named after its label, not a
// bare pane) and a combo box given an accessible name (its name, not its current value, which
// stays its value).
class QWidget;

namespace AccessibleRoles {

// Installs the readings; later calls do nothing.
void install();

// Drops a reading Qt made of `widget` before it became one of the two kinds (Qt keeps the first
// reading it makes, e.g. when a name is set), so the next reading is the right one.
void refresh(QWidget* widget);

// Marks `container` as the grouping of a segmented control.
constexpr const char* kChoiceGroupProperty = "choiceGroup";

} // namespace AccessibleRoles
