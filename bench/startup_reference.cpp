// A second reference for start-up: the two things every start of the program has to do before its
// first screen takes input, and nothing else. It reads the stored pairing from the secret store
// through the same keychain library, service and key as the program (SecurePairingStore), shows
// its window only once the store has answered, as the program does, and draws a few lines of
// text in two weights and sizes, the kind of text the login screen shows. Measured like the
// floor (bench/startup.sh), it tells how much of the program's start-up any such program pays.
#include "first_paint_window.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <qt6keychain/keychain.h>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    FirstPaintWindow window;
    auto *layout = new QVBoxLayout(&window);
    const QStringList lines{u"NOLVARI ZADEDUDURO SYSTEM"_s, u"Login Karyawan"_s,
                            u"Masuk menggunakan ID Karyawan dan password akun karyawan."_s,
                            u"ID Karyawan"_s, u"Password"_s, u"Ganti Klinik / Reset"_s};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto *label = new QLabel(lines.at(i));
        QFont font = label->font();
        font.setBold(i % 2 == 1);
        font.setPointSize(i < 2 ? 14 : 10);
        label->setFont(font);
        layout->addWidget(label);
    }
    window.resize(1280, 800);

    auto *read = new QKeychain::ReadPasswordJob(u"NOLVARI Zadeduduro System"_s);
    read->setKey(u"nolvari.ms.pairing.token.v1"_s);
    QObject::connect(read, &QKeychain::Job::finished, &window, &QWidget::show);
    read->start();
    return app.exec();
}
