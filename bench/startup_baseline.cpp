// The floor for the program's start-up time: a minimal Qt Widgets program that shows one window
// and quits after it was first painted, measured the same way as
// `nolvari-zadeduduro --exit-when-ready`.
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

class FirstPaintWindow final : public QWidget
{
protected:
    void paintEvent(QPaintEvent *event) override
    {
        QWidget::paintEvent(event);
        if (!m_painted) {
            m_painted = true;
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    FirstPaintWindow window;
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
