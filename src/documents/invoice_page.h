#pragma once

#include "core/platform/fonts.h"
#include "documents/clinic_identity.h"
#include "documents/transaction_printing.h"

#include <QByteArray>
#include <QImage>

// Draws the invoice page of TransactionPrinting::buildInvoice. Internal to the documents.
namespace InvoicePage {

// The A4 page with no margins of its own: the drawing applies the invoice's margins.
QPageLayout pageLayout();

// The logo scaled once for the header, or a null image when the asset cannot be loaded.
QImage defaultLogo();

QByteArray render(const InvoiceContent &content, const DocumentFonts::InvoiceFonts &fonts,
                  const ClinicIdentity &clinic, const QImage &logo, int *pageCount);

} // namespace InvoicePage
