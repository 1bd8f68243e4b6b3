#pragma once

// How screen readers are told about two kinds of widget that Qt's own reading gets wrong for
// this program: the container of a segmented control (a grouping named after its label, not a
// bare pane) and a combo box given an accessible name (its name, not its current value, which
// stays its value).
namespace AccessibleRoles {

// Installs the readings; later calls do nothing.
void install();

// Marks `container` as the grouping of a segmented control.
constexpr const char* kChoiceGroupProperty = "choiceGroup";

} // namespace AccessibleRoles
