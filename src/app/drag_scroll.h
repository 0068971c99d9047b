#pragma once

class QApplication;

// Lets every list and scrollable area be dragged with touch, pen and mouse as well as scrolled
// with the wheel and the scroll bars.
void installDesktopDragScroll(QApplication &app);
