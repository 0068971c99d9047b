// Writes sample receipts, invoices and shift close reports as PDF files, and patient cards as
// PNG or PDF files.
//
//   nolvari-sample-documents OUTDIR
//   nolvari-sample-documents [--now YYYY-MM-DDTHH:MM] --receipt INVOICE.json PAYMENT.json OUT.pdf
//   nolvari-sample-documents [--now YYYY-MM-DDTHH:MM] --invoice INVOICE.json OUT.pdf
//   nolvari-sample-documents --shift-report REPORT.json OUT.pdf
//   nolvari-sample-documents --kip CARD.json OUT.png|OUT.pdf
//
// Records are read as the portal sends them: a bare record, or an answer whose "data" holds it.
// A card record is a patient row with "clinic_code" (and optionally "clinic_name" and
// "kip_token"); without a token a new one is made for this drawing only, nothing is stored. The
// card's digital payload is printed on standard output.
// A refusal of the documents is printed and ends the program with status 1.

#include "core/state_error.h"
#include "core/json/record_read.h"
#include "documents/cashier_shift_printing.h"
#include "documents/patient_kib_card.h"
#include "documents/patient_kip_printing.h"
#include "documents/transaction_printing.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace {

class UsageError : public std::exception
{
};

constexpr const char *usageText =
    "Penggunaan:\n"
    "  nolvari-sample-documents OUTDIR\n"
    "  nolvari-sample-documents [--now YYYY-MM-DDTHH:MM] --receipt INVOICE.json PAYMENT.json OUT.pdf\n"
    "  nolvari-sample-documents [--now YYYY-MM-DDTHH:MM] --invoice INVOICE.json OUT.pdf\n"
    "  nolvari-sample-documents --shift-report REPORT.json OUT.pdf\n"
    "  nolvari-sample-documents --kip CARD.json OUT.png|OUT.pdf\n"
    "  nolvari-sample-documents --help | --version";

constexpr const char *helpText =
    "\n"
    "Menulis dokumen contoh (kwitansi, invoice, laporan tutup shift sebagai PDF; kartu pasien\n"
    "sebagai PNG atau PDF) dari data bawaan atau dari berkas JSON seperti yang dikirim portal:\n"
    "rekaman langsung, atau jawaban yang \"data\"-nya berisi rekaman itu.\n"
    "\n"
    "  OUTDIR              semua contoh bawaan ke folder OUTDIR\n"
    "  --receipt           kwitansi dari rekaman invoice dan pembayaran\n"
    "  --invoice           invoice A4 dari rekaman invoice\n"
    "  --shift-report      laporan tutup shift dari rekaman laporan\n"
    "  --kip               kartu pasien dari baris pasien dengan \"clinic_code\" (payload QR\n"
    "                      dicetak ke keluaran standar)\n"
    "  --now               waktu cetak yang dipakai dokumen\n"
    "  -h, --help          menampilkan bantuan ini\n"
    "  -v, --version       menampilkan versi\n"
    "\n"
    "Dokumen yang ditolak aturan konsistensi pembayaran dicetak alasannya, status keluar 1;\n"
    "pemakaian yang salah memberi status 2.";

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

QJsonObject readRecord(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(u"Tidak dapat membaca "_s + path + u": "_s + file.errorString());
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw StateError(u"Bukan JSON objek yang sah: "_s + path);
    const QJsonObject object = document.object();
    const QJsonValue data = object.value(u"data"_s);
    return data.isObject() ? data.toObject() : object;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw StateError(u"Tidak dapat menulis "_s + path + u": "_s + file.errorString());
}

// The card as the card dialog captures it: the PNG at 4 pixels per logical pixel, and for a PDF
// that picture on the card page.
QString writeCard(const QJsonObject &record, const QString &outPath)
{
    const QString clinicCode = readText(record, {u"clinic_code"_s}, QString());
    if (clinicCode.isEmpty())
        throw StateError(u"Kode klinik (clinic_code) belum diisi."_s);
    const QString clinicName = readText(record, {u"clinic_name"_s}, u"Klinik Tumbuh Kembang NOLVARI"_s);
    const PatientKipData data = PatientKipData::fromRow(record);
    if (data.medicalRecordNumber.isEmpty())
        throw StateError(u"No. Rekam Medis pasien belum tersedia."_s);
    const QString token = readText(record, {u"kip_token"_s}, PatientKipIdentityStore::newToken());
    const PatientKipIdentity identity(clinicCode.toUpper(), data.medicalRecordNumber, token);
    const PatientKibCard card(clinicName, data, identity);

    const QByteArray png = card.renderPng();
    if (outPath.endsWith(u".pdf"_s, Qt::CaseInsensitive))
        writeFile(outPath, PatientKipPrinting::buildKipPdfFromPng(png));
    else if (outPath.endsWith(u".png"_s, Qt::CaseInsensitive))
        writeFile(outPath, png);
    else
        throw StateError(u"Nama file KIP harus berakhiran .png atau .pdf: "_s + outPath);
    return identity.digitalPayload();
}

void writeSamples(const QString &folder, const DocumentEnvironment &environment)
{
    if (!QDir().mkpath(folder))
        throw StateError(u"Tidak dapat membuat folder "_s + folder);
    const QDir out(folder);
    const QStringList cases = QDir(u":/samples"_s).entryList({u"*.json"_s}, QDir::Files, QDir::Name);
    for (const QString &name : cases) {
        const QJsonObject sample = readRecord(u":/samples/"_s + name);
        const QString base = name.chopped(5);
        // Patient cards: one patient row each, drawn as PNG and as PDF.
        if (base.startsWith(u"kartu-pasien-"_s)) {
            for (const QString &extension : {u".png"_s, u".pdf"_s}) {
                const QString cardPath = out.filePath(base + extension);
                writeCard(sample, cardPath);
                QTextStream(stdout) << cardPath << '\n';
            }
            continue;
        }
        // Shift close reports are samples of their own: one report record each.
        if (base.startsWith(u"laporan-shift-"_s)) {
            const QString reportPath = out.filePath(base + u".pdf"_s);
            writeFile(reportPath, CashierShiftPrinting::buildCloseReport(sample, environment).pdf);
            QTextStream(stdout) << reportPath << '\n';
            continue;
        }
        const QJsonObject invoice = sample.value(u"invoice"_s).toObject();
        const QJsonObject payment = sample.value(u"payment"_s).toObject();
        const QString receiptPath = out.filePath(u"kwitansi-"_s + base + u".pdf"_s);
        const QString invoicePath = out.filePath(u"invoice-"_s + base + u".pdf"_s);
        writeFile(receiptPath, TransactionPrinting::buildReceipt(invoice, payment, environment).pdf);
        writeFile(invoicePath, TransactionPrinting::buildInvoice(invoice, environment).pdf);
        QTextStream(stdout) << receiptPath << '\n' << invoicePath << '\n';
    }
}

int run(QStringList args)
{
    DocumentEnvironment environment;
    if (const qsizetype at = args.indexOf(u"--now"_s); at >= 0) {
        if (at + 1 >= args.size())
            throw UsageError();
        environment.now = QDateTime::fromString(args.at(at + 1), Qt::ISODate);
        if (!environment.now.isValid())
            throw StateError(u"Waktu --now tidak sah, gunakan YYYY-MM-DDTHH:MM: "_s + args.at(at + 1));
        args.remove(at, 2);
    }

    if (args.size() == 4 && args.at(0) == u"--receipt"_s) {
        writeFile(args.at(3), TransactionPrinting::buildReceipt(readRecord(args.at(1)), readRecord(args.at(2)),
                                                                environment)
                                  .pdf);
        return 0;
    }
    if (args.size() == 3 && args.at(0) == u"--invoice"_s) {
        writeFile(args.at(2), TransactionPrinting::buildInvoice(readRecord(args.at(1)), environment).pdf);
        return 0;
    }
    if (args.size() == 3 && args.at(0) == u"--shift-report"_s) {
        writeFile(args.at(2), CashierShiftPrinting::buildCloseReport(readRecord(args.at(1)), environment).pdf);
        return 0;
    }
    if (args.size() == 3 && args.at(0) == u"--kip"_s) {
        QTextStream(stdout) << writeCard(readRecord(args.at(1)), args.at(2)) << Qt::endl;
        return 0;
    }
    if (args.size() == 1 && !args.at(0).startsWith(u"--"_s)) {
        writeSamples(args.at(0), environment);
        return 0;
    }
    throw UsageError();
}

} // namespace

int main(int argc, char *argv[])
{
    // Answered before the toolkit starts, so neither needs fonts or a platform plugin.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--help" || arg == "-h") {
            QTextStream(stdout) << usageText << "\n" << helpText << Qt::endl;
            return 0;
        }
        if (arg == "--version" || arg == "-v") {
            QTextStream(stdout) << "nolvari-sample-documents " << NOLVARI_VERSION << Qt::endl;
            return 0;
        }
    }
#ifndef Q_OS_WIN
    // A developer tool that draws no window: run without a display unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QGuiApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    try {
        return run(args);
    } catch (const StateError &error) {
        err() << error.message() << Qt::endl;
        return 1;
    } catch (const UsageError &) {
        err() << usageText << Qt::endl;
        return 2;
    }
}
