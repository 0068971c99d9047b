#pragma once

#include "documents/patient_kip_identity.h"

#include <QByteArray>

#include <QCoroTask>

class QWidget;

namespace PatientKipPrinting {

// Builds the card's PDF from the captured picture and opens the operating system's print dialog
// for it through the print service: job "KIP-<record number>.pdf", the card's page format.
// Completes when that dialog is done.
QCoro::Task<void> printKip(QWidget *context, QByteArray png, PatientKipData data);

} // namespace PatientKipPrinting
