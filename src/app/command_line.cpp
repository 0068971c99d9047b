/*
 * Answers questions about the command line by comparing raw argument strings, with nothing from
 * Qt, so main can ask before it constructs QApplication. An argument that matches no option here
 * is passed over without an error.
 */
#include "app/command_line.h"

#include <cstdio>
#include <cstring>

namespace {

// Starts at 1 because argv[0] is the program itself. Only whole arguments match, so "-hv" is
// neither -h nor -v. A null shortName must not reach strcmp.
bool hasOption(int argc, char **argv, const char *name, const char *shortName = nullptr)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0 || (shortName && std::strcmp(argv[i], shortName) == 0))
            return true;
    }
    return false;
}

constexpr const char *helpText =
    "Penggunaan: nolvari-zadeduduro [opsi]\n"
    "\n"
    "Program front office klinik tumbuh kembang NOLVARI: pairing dengan portal klinik, login\n"
    "karyawan, kasir, shift kasir, tagihan, penjadwalan, pasien, dan kunjungan.\n"
    "\n"
    "Opsi:\n"
    "  -h, --help          Menampilkan opsi ini lalu keluar.\n"
    "  -v, --version       Menampilkan versi program lalu keluar.\n"
    "  --exit-when-ready   Keluar begitu layar pertama yang menerima input (pairing atau\n"
    "                      login) tampil; untuk mengukur waktu mulai program.\n"
    "\n"
    "Opsi Qt seperti -platform dan -style juga diterima.\n";

} // namespace

std::optional<int> answerPrintingOptions(int argc, char **argv)
{
    // Help is tested first: "-v -h" prints only the help, whatever the order.
    if (hasOption(argc, argv, "--help", "-h")) {
        std::fputs(helpText, stdout);
        return 0;
    }
    if (hasOption(argc, argv, "--version", "-v")) {
        std::printf("nolvari-zadeduduro %s\n", NOLVARI_VERSION);
        return 0;
    }
    return std::nullopt;
}

bool exitWhenReadyRequested(int argc, char **argv)
{
    return hasOption(argc, argv, "--exit-when-ready");
}
