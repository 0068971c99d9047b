/*
 * Builds a receipt as lines of monospaced text, at most 38 characters wide for wrapped rows, and
 * splits them into pages. Values pass through labelRow or moneyRow, which share one label column
 * and rely on wrap for whatever does not fit. Widths are counted in characters while cuts are made
 * in UTF-16 units, so columns and unitsOf have to treat surrogate pairs alike. buildLines fixes
 * the order of the rows, and its result goes to paginate.
 */
#include "documents/receipt_layout.h"

#include <algorithm>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

// Ties the page arithmetic to a known result: a change to the page height, margins, font size or
// line pitch that alters the count stops the build here.
static_assert(ReceiptLayout::maxLinesPerPage == 28);

namespace {

// Columns are characters (code points): an emoji or a rare CJK character outside the Basic
// Multilingual Plane is two UTF-16 units in a QString but one character on the printed line.
qsizetype columns(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

// The UTF-16 length of the first n characters, so that a cut never splits a surrogate pair.
qsizetype unitsOf(QStringView text, qsizetype n)
{
    qsizetype i = 0;
    for (qsizetype taken = 0; taken < n && i < text.size(); ++taken) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++i;
    }
    return i;
}

// A negative count gives no blanks, which labelPrefix relies on for labels longer than their
// column.
QString blanks(qsizetype n)
{
    return QString(std::max<qsizetype>(0, n), u' ');
}

} // namespace

QString ReceiptLayout::clean(const QString &text)
{
    // QString::simplified() collapses every kind of white space (tabs, line breaks, Unicode
    // spaces) into single blanks and trims the ends.
    return text.simplified();
}

QString ReceiptLayout::separator()
{
    return QString(lineWidth, u'-');
}

QString ReceiptLayout::center(const QString &text)
{
    const QString cleaned = clean(text);
    const qsizetype length = columns(cleaned);
    if (length >= lineWidth)
        return cleaned;
    // "Pusat Layanan Kesehatan" has 23 characters, so (38 - 23) / 2 gives 7 leading blanks. No
    // trailing blanks are added.
    return blanks((lineWidth - length) / 2) + cleaned;
}

QStringList ReceiptLayout::wrap(const QString &text, int width)
{
    if (width < 1)
        throw std::invalid_argument("width must be at least 1");
    const QString cleaned = clean(text);
    if (cleaned.isEmpty())
        return {u"-"_s};

    QStringList lines;
    QString current;
    const QStringList words = cleaned.split(u' ');
    for (QString word : words) {
        // The pending line is closed before a long word is cut, to keep the reading order. At
        // width 4, "ab cdefghij" becomes "ab", "cdef", "ghij", and the last piece may still be
        // joined by the next word.
        while (columns(word) > width) {
            if (!current.isEmpty()) {
                lines.append(current);
                current.clear();
            }
            const qsizetype cut = unitsOf(word, width);
            lines.append(word.left(cut));
            word = word.mid(cut);
        }
        if (word.isEmpty())
            continue;
        // The extra 1 is the blank between the words.
        if (!current.isEmpty() && columns(current) + 1 + columns(word) <= width) {
            current += u' ' + word;
            continue;
        }
        if (!current.isEmpty())
            lines.append(current);
        current = word;
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

// Normally 14 columns: the label padded to 12, then a colon and a blank. A longer label is not cut
// but pushes the colon to the right.
QString ReceiptLayout::labelPrefix(const QString &label)
{
    const QString cleaned = clean(label);
    return cleaned + blanks(labelWidth - columns(cleaned)) + u": "_s;
}

QStringList ReceiptLayout::labelRow(const QString &label, const QString &value)
{
    const QString prefix = labelPrefix(label);
    const qsizetype indent = columns(prefix);
    const QString shown = clean(value).isEmpty() ? u"-"_s : value;
    // With a normal prefix the value gets 38 - 14 = 24 columns. A label must stay below 36
    // characters, or the width left drops under 1 and wrap throws.
    const QStringList pieces = wrap(shown, static_cast<int>(lineWidth - indent));

    QStringList lines;
    lines.reserve(pieces.size());
    lines.append(prefix + pieces.first());
    for (qsizetype i = 1; i < pieces.size(); ++i)
        lines.append(blanks(indent) + pieces.at(i));
    return lines;
}

QStringList ReceiptLayout::moneyRow(const QString &label, const QString &value)
{
    const QString prefix = labelPrefix(label);
    const QString cleaned = clean(value);
    // Beside a 14 column prefix, a value of 23 characters leaves a gap of 1 and fits; one of 24
    // leaves 0 and moves to its own line.
    const qsizetype gap = lineWidth - columns(prefix) - columns(cleaned);
    if (gap >= 1)
        return {prefix + blanks(gap) + cleaned};

    // wrap cleans the prefix too, so the padding collapses and "Kembalian" stands as "Kembalian
    // :".
    QStringList lines = wrap(prefix, lineWidth);
    for (const QString &piece : wrap(cleaned, lineWidth))
        lines.append(blanks(lineWidth - columns(piece)) + piece);
    return lines;
}

QStringList ReceiptLayout::buildLines(const ReceiptValues &v)
{
    const QString rule = separator();
    QStringList lines;
    lines.reserve(32);
    lines << center(u"KLINIK NOLVARI"_s) << center(u"Pusat Layanan Kesehatan"_s)
          << center(u"Tumbuh Kembang Anak"_s) << rule << center(u"KWITANSI PEMBAYARAN"_s) << rule;
    lines << labelRow(u"No Kwitansi"_s, v.receiptNumber) << labelRow(u"Tanggal"_s, v.paidAt)
          << labelRow(u"No Invoice"_s, v.invoiceNumber) << rule;
    lines << labelRow(u"Pasien"_s, v.patientName) << labelRow(u"No RM"_s, v.medicalRecordNumber)
          << labelRow(u"Layanan"_s, v.serviceNames) << labelRow(u"Tgl Layanan"_s, v.serviceDate)
          << labelRow(u"Metode"_s, v.paymentMethod) << rule;
    lines << moneyRow(u"Total tagihan"_s, v.invoiceTotal) << moneyRow(u"Pembayaran"_s, v.paymentAmount)
          << moneyRow(u"Uang diterima"_s, v.moneyReceived) << moneyRow(u"Kembalian"_s, v.change)
          << moneyRow(u"Sisa tagihan"_s, v.balance) << rule;
    lines << labelRow(u"Status"_s, v.status);
    // With no wrapped value the receipt has 27 lines, or 28 with this row, which exactly fills a
    // page. One more wrapped line then starts a second page.
    if (!v.dueDate.trimmed().isEmpty())
        lines << labelRow(u"Jatuh tempo"_s, v.dueDate);
    lines << labelRow(u"Kasir"_s, v.cashierName) << labelRow(u"Dicetak"_s, v.printedAt) << rule
          << center(u"TERIMA KASIH"_s);
    return lines;
}

QList<QStringList> ReceiptLayout::paginate(const QStringList &lines)
{
    // An empty input still gives one page, so the caller has a page to draw.
    if (lines.isEmpty())
        return {QStringList()};
    QList<QStringList> pages;
    // Rounds the page count up: 29 lines give (29 + 27) / 28 = 2.
    pages.reserve((lines.size() + maxLinesPerPage - 1) / maxLinesPerPage);
    for (qsizetype start = 0; start < lines.size(); start += maxLinesPerPage)
        pages.append(lines.mid(start, maxLinesPerPage));
    return pages;
}
