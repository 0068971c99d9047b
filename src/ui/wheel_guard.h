#pragma once

class QApplication;
class QWidget;

// A mouse-wheel notch over a value input that does not have the keyboard focus scrolls the page
// instead of changing the value: a cashier who scrolls the summary must not turn "Cash" into
// "QRIS" on the way. Combo boxes, spin boxes and date and time inputs (and sliders) are guarded,
// everywhere in the program; once such an input has the focus, the wheel changes it as usual.
namespace WheelGuard {

// Installs the guard on the application; call once at start-up. Installing it again does
// nothing more.
void install(QApplication &app);

// Whether the widget is one whose value the wheel would change.
bool isGuarded(const QWidget *widget);

} // namespace WheelGuard
