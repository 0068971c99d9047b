// The patient card as the receptionist meets it: opening the card dialog (identity from the
// preferences, QR code, card drawn on screen) and saving the 2880-pixel PNG (capture, PNG
// encoding, written to the disk), plus the PDF that printing and sharing build.

#include "bench_support.h"
#include "documents/patient_kib_card.h"
#include "documents/patient_kip_identity.h"
#include "documents/patient_kip_printing.h"
#include "ui/patient_card_dialog.h"
#include "ui/patient_card_view.h"

#include <QCoroTask>
#include <QSettings>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

PatientKipIdentityStore store()
{
    const QString file = folder().filePath(u"prefs.ini"_s);
    return PatientKipIdentityStore([file] { return std::make_unique<QSettings>(file, QSettings::IniFormat); });
}

PatientKipData patient(const QString &recordNumber)
{
    PatientKipData data;
    data.patientId = u"4"_s;
    data.medicalRecordNumber = recordNumber;
    data.patientName = u"Siti Nur Aisyah binti Ahmad"_s;
    data.birthDate = u"2019-08-05"_s;
    data.phone = u"0812-3456-7890"_s;
    return data;
}

// The dialog as showPatientKipDialog opens it, drawn once on screen.
void openDialog(QWidget &screen, const PatientKipData &data)
{
    const PatientKipIdentity identity = QCoro::waitFor(store().ensure(u"NVR0001"_s, data));
    PatientKipDialog dialog(u"Klinik Tumbuh Kembang NOLVARI"_s, data, identity, &screen);
    dialog.show();
    dialog.repaint();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(dialog.cardView());
}

// A patient who already has a card on this computer: the token is read.
void BM_OpenCardDialog(benchmark::State &state)
{
    QWidget screen;
    const PatientKipData data = patient(u"240004"_s);
    QCoro::waitFor(store().ensure(u"NVR0001"_s, data));
    for (auto _ : state)
        openDialog(screen, data);
}
BENCHMARK(BM_OpenCardDialog)->Unit(benchmark::kMillisecond);

// The first card of a patient: a token is made and written before the card shows.
void BM_OpenCardDialogFirstTime(benchmark::State &state)
{
    QWidget screen;
    int next = 0;
    for (auto _ : state)
        openDialog(screen, patient(u"NEW-"_s + QString::number(++next)));
}
BENCHMARK(BM_OpenCardDialogFirstTime)->Unit(benchmark::kMillisecond);

// "Simpan PNG": capture at 4 pixels per logical pixel, encode, write and sync.
void BM_SaveCardPng(benchmark::State &state)
{
    QWidget screen;
    const PatientKipData data = patient(u"RM/001"_s);
    const PatientKipIdentity identity = QCoro::waitFor(store().ensure(u"NVR0001"_s, data));
    PatientKipDialog dialog(u"Klinik Tumbuh Kembang NOLVARI"_s, data, identity, &screen);
    dialog.show();
    QCoreApplication::processEvents();
    const QString out = folder().filePath(u"export"_s);
    for (auto _ : state) {
        const QByteArray png = dialog.cardView()->capturePng();
        benchmark::DoNotOptimize(PatientKipPrinting::saveKipPng(png, data, out));
    }
}
BENCHMARK(BM_SaveCardPng)->Unit(benchmark::kMillisecond);

// The drawing alone, at the screen's ratio and at the export's.
void BM_DrawCard(benchmark::State &state)
{
    const PatientKibCard card(u"Klinik Tumbuh Kembang NOLVARI"_s, patient(u"RM/001"_s),
                              PatientKipIdentity(u"NVR0001"_s, u"RM/001"_s, PatientKipIdentityStore::newToken()));
    const double ratio = double(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(card.render(ratio));
}
BENCHMARK(BM_DrawCard)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// What "Cetak KIP" and "Bagikan PDF" add after the capture: the card page PDF.
void BM_CardPdfFromPng(benchmark::State &state)
{
    const PatientKibCard card(u"Klinik Tumbuh Kembang NOLVARI"_s, patient(u"RM/001"_s),
                              PatientKipIdentity(u"NVR0001"_s, u"RM/001"_s, PatientKipIdentityStore::newToken()));
    const QByteArray png = card.renderPng();
    for (auto _ : state)
        benchmark::DoNotOptimize(PatientKipPrinting::buildKipPdfFromPng(png));
}
BENCHMARK(BM_CardPdfFromPng)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    bench::ThemedApplication app(argc, argv);
    return bench::run(argc, argv, [] {
        // Register the fonts and decode the logo before timing, as a running program has.
        PatientKibCard(u"Klinik"_s, patient(u"1"_s), PatientKipIdentity(u"A"_s, u"1"_s, u"T"_s)).render(1);
        return true;
    });
}
