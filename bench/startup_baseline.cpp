// The floor for the program's start-up time: a minimal Qt Widgets program that shows one window
// and quits after it was first painted, measured the same way as
// `nolvari-zadeduduro --exit-when-ready`.
#include "first_paint_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    FirstPaintWindow window;
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
