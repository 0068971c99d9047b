#include <QApplication>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel window(u"NOLVARI ZADEDUDURO SYSTEM"_s);
    window.setWindowTitle(u"NOLVARI Zadeduduro System"_s);
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
