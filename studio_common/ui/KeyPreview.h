#pragma once

class QEvent;
class QObject;
class QWidget;

namespace kelvo {

// Key preview for a form that filters the application's events: true for a
// key press at its first receiver in that form (the control with the focus,
// or the form itself), so a key that climbs to the parents is seen once.
bool isFirstKeyPress(const QWidget* form, const QObject* watched, const QEvent* event);

} // namespace kelvo
