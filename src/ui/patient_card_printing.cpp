/*
 * Builds a PDF print job from the captured card picture and stays suspended until the current
 * print service has finished with it.
 */
#include "ui/patient_card_printing.h"

#include "documents/patient_kip_printing.h"
#include "ui/print_service.h"

namespace PatientKipPrinting {

QCoro::Task<void> printKip(QWidget *context, QByteArray png, PatientKipData data)
{
    PrintJob job{buildKipPdfFromPng(png), kipFileName(data, QStringLiteral(".pdf")), kipPageFormat()};
    co_await PrintService::current()->print(context, std::move(job));
}

} // namespace PatientKipPrinting
