/*
 * Lays out an invoice as a PDF in memory, measuring in points from the top left of the paper and
 * converting to device units as it draws. render() owns the bytes and lets one InvoicePainter draw
 * header, information columns, table and closing block, in that order. The parts share a running
 * vertical position and each starts where the one before it ended, so the order of the calls is
 * the layout. The table breaks across pages between rows, while the closing block moves to a new
 * page whole.
 */
#include "documents/invoice_page.h"

#include "documents/document_style.h"
#include "documents/document_text.h"
#include "documents/pdf_paragraph.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace DocumentStyle;

const QColor shadeGrey(0xEE, 0xEF, 0xF1);
const QColor settledGreen(0x0F, 0x7A, 0x39);
const QColor openAmber(0xB4, 0x53, 0x09);

// Drawing state of a single invoice: construct, paint(), then finish(). The fonts are kept by
// reference and must outlive the painter.
class InvoicePainter
{
public:
    InvoicePainter(QBuffer &buffer, const DocumentFonts::InvoiceFonts &fonts)
        : m_writer(&buffer)
        , m_fonts(fonts)
    {
        // The layout has to be set before begin(), which opens the first page with whatever layout
        // the writer then has.
        m_writer.setPageLayout(InvoicePage::pageLayout());
        m_units = std::make_unique<PdfUnits>(m_writer);
        const QSizeF page = InvoicePage::pageLayout().fullRect(QPageLayout::Point).size();
        // Margins of 17 mm at the sides, 12 mm above and 11 mm below, taken off here because the
        // page layout itself has none.
        m_left = 17 * mmToPt;
        m_top = 12 * mmToPt;
        m_right = page.width() - 17 * mmToPt;
        m_bottom = page.height() - 11 * mmToPt;
        m_painter.begin(&m_writer);
    }

    void paint(const InvoiceContent &c, const ClinicIdentity &clinic, const QImage &logo);
    int pageCount() const { return m_pages; }
    // Ending the painter makes the writer complete the PDF; until then the buffer holds an
    // unfinished file.
    void finish() { m_painter.end(); }

private:
    using Paragraph = std::unique_ptr<PdfParagraph>;

    QFont regular(double size) const { return m_fonts.regular.font(size); }
    QFont bold(double size) const { return m_fonts.bold.font(size); }
    QFont italic(double size) const { return m_fonts.italic.font(size); }

    Paragraph paragraph(const QList<TextRun> &runs, double width, Qt::Alignment align = Qt::AlignLeft) const
    {
        return std::make_unique<PdfParagraph>(runs, width, align, m_writer);
    }
    Paragraph paragraph(const TextRun &run, double width, Qt::Alignment align = Qt::AlignLeft) const
    {
        return paragraph(QList<TextRun>{run}, width, align);
    }

    QRectF device(double x, double y, double w, double h) const
    {
        return {m_units->toDevice(x), m_units->toDevice(y), m_units->toDevice(w), m_units->toDevice(h)};
    }
    void fill(double x, double y, double w, double h, const QColor &color)
    {
        m_painter.fillRect(device(x, y, w, h), color);
    }
    void newPage()
    {
        m_writer.newPage();
        ++m_pages;
        m_y = m_top;
    }
    double width() const { return m_right - m_left; }

    void paintHeader(const InvoiceContent &c, const ClinicIdentity &clinic, const QImage &logo);
    void paintInformation(const InvoiceContent &c);
    void paintTable(const InvoiceContent &c);
    void paintClosing(const InvoiceContent &c, const ClinicIdentity &clinic);

    QPdfWriter m_writer;
    // Declared after the writer so that it is destroyed before the device it paints on.
    QPainter m_painter;
    const DocumentFonts::InvoiceFonts &m_fonts;
    std::unique_ptr<PdfUnits> m_units;
    double m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    // Top of the next thing to draw, in points. paintHeader(), paintInformation() and paintTable()
    // leave it at the end of their own part.
    double m_y = 0;
    // Starts at 1 because begin() opens the first page without newPage().
    int m_pages = 1;
};

void InvoicePainter::paint(const InvoiceContent &c, const ClinicIdentity &clinic, const QImage &logo)
{
    m_y = m_top;
    paintHeader(c, clinic, logo);
    paintInformation(c);
    paintTable(c);
    paintClosing(c, clinic);
}

void InvoicePainter::paintHeader(const InvoiceContent &c, const ClinicIdentity &clinic, const QImage &logo)
{
    // Right: the document's name, state, number and date, each right-aligned.
    // A number longer than half the page wraps there instead of running into the clinic's name.
    const RightColumn right({{u"INVOICE"_s, bold(24.75), ink},
                             {c.headline, bold(9), ink},
                             {c.invoiceNumber, bold(12.75), darkBlue},
                             {DocumentText::shortDateTime(c.issuedAt), regular(9), ink}},
                            width() / 2, m_writer);
    const double rightHeight = right.height();

    // Left: logo and the clinic's identity, in the width that is left.
    const double leftWidth = width() - right.width() - 13.5;
    const bool hasLogo = !logo.isNull();
    const double textX = m_left + (hasLogo ? logoWidth + 9.75 : 0);
    const double textWidth = leftWidth - (hasLogo ? logoWidth + 9.75 : 0);
    std::vector<Paragraph> left;
    left.push_back(paragraph({u"Klinik Nolvari"_s, bold(18.75), ink}, textWidth));
    left.push_back(paragraph({u"Pusat Layanan Kesehatan Tumbuh Kembang Anak"_s, regular(9), ink}, textWidth));
    left.push_back(paragraph({u"Email : "_s + clinic.email, regular(9), ink}, textWidth));
    double textHeight = 0;
    for (const Paragraph &p : left)
        textHeight += p->height();

    // The tallest of the three blocks sets the row and the others are centred in it: with a right
    // side of 60 pt and a text of 45 pt, the text starts 7.5 pt lower.
    const double rowHeight = std::max({rightHeight, textHeight, hasLogo ? logoHeight : 0.0});
    if (hasLogo) {
        QSizeF fitted = QSizeF(logo.size()).scaled(logoWidth, logoHeight, Qt::KeepAspectRatio);
        const double x = m_left + (logoWidth - fitted.width()) / 2;
        const double y = m_y + (rowHeight - fitted.height()) / 2;
        m_painter.drawImage(device(x, y, fitted.width(), fitted.height()), logo);
    }
    double y = m_y + (rowHeight - textHeight) / 2;
    for (const Paragraph &p : left) {
        p->draw(m_painter, {textX, y});
        y += p->height();
    }
    right.draw(m_painter, m_right, m_y + (rowHeight - rightHeight) / 2);
    m_y += rowHeight;

    // The heavy rule under the header.
    m_y += 15;
    fill(m_left, m_y, width(), 2.25, Qt::black);
    m_y += 2.25 + 18.75;
}

void InvoicePainter::paintInformation(const InvoiceContent &c)
{
    const double gap = 31.5;
    const double leftWidth = (width() - gap) * 108 / 200;
    const double rightWidth = (width() - gap) * 92 / 200;

    // A blank value shows as "-" so that no label stands without an answer. Label and value are
    // runs of one paragraph, so they wrap together as one text.
    auto line = [this](const QString &label, const QString &value, double w, const QColor &valueColor = ink) {
        const QString shown = value.trimmed().isEmpty() ? u"-"_s : value;
        return paragraph(QList<TextRun>{{label + u": "_s, regular(10.1), labelGrey}, {shown, bold(10.1), valueColor}}, w);
    };
    // Draws one column and returns its height without moving m_y, so that the second column starts
    // level with the first. The 3 pt added after the last line is taken back: a 12 pt title and
    // four 12 pt lines give 12 + 6 + 4 * 15 - 3 = 75 pt.
    auto column = [this](const QString &section, std::vector<Paragraph> lines, double x, double w) {
        double y = m_y;
        const Paragraph title = paragraph({section.toUpper(), bold(10.1), ink}, w);
        title->draw(m_painter, {x, y});
        y += title->height() + 6;
        for (const Paragraph &p : lines) {
            p->draw(m_painter, {x, y});
            y += p->height() + 3;
        }
        return y - 3 - m_y;
    };

    std::vector<Paragraph> billed;
    billed.push_back(line(u"Nama Pasien"_s, c.patientName, leftWidth));
    billed.push_back(line(u"No. RM"_s, c.medicalRecordNumber, leftWidth));
    billed.push_back(line(u"Alamat Pasien"_s, c.address, leftWidth));
    billed.push_back(line(u"Kontak"_s, c.contact, leftWidth));
    std::vector<Paragraph> service;
    service.push_back(line(u"Layanan"_s, c.serviceSummary, rightWidth));
    service.push_back(line(u"Tanggal Layanan"_s, DocumentText::mediumDate(c.serviceDate), rightWidth));
    service.push_back(line(u"Jenis Transaksi"_s, c.transactionTypeLabel, rightWidth));
    service.push_back(line(u"Status"_s, c.statusLabel, rightWidth, c.settled ? settledGreen : openAmber));

    const double leftHeight = column(u"Ditagihkan Kepada"_s, std::move(billed), m_left, leftWidth);
    const double rightHeight = column(u"Informasi Layanan"_s, std::move(service), m_left + leftWidth + gap, rightWidth);
    m_y += std::max(leftHeight, rightHeight);
}

void InvoicePainter::paintTable(const InvoiceContent &c)
{
    m_y += 22.5;
    const double valueWidth = 112.5;
    const double labelWidth = width() - valueWidth;
    const double padX = 7.5;
    const double padY = 6;

    struct Cells
    {
        Paragraph label;
        Paragraph value;
        double height;
        bool shaded;
    };
    // Both cells are measured first and the taller sets the row: a label of 24 pt beside a value
    // of 12 pt gives 24 + 2 * 6 = 36 pt. Only the heading centres its label; values are centred in
    // every row.
    auto cells = [&](const QString &label, const QString &value, bool labelBold, bool valueBold, bool header,
                     bool shaded) {
        const Qt::Alignment labelAlign = header ? Qt::AlignHCenter : Qt::AlignLeft;
        Paragraph l = paragraph({label, labelBold ? bold(9.75) : regular(9.75), ink}, labelWidth - 2 * padX, labelAlign);
        Paragraph v = paragraph({value, valueBold ? bold(9.75) : regular(9.75), ink}, valueWidth - 2 * padX,
                                Qt::AlignHCenter);
        const double h = std::max(l->height(), v->height()) + 2 * padY;
        return Cells{std::move(l), std::move(v), h, shaded};
    };

    const Cells header = cells(u"Keterangan"_s, u"Jumlah"_s, true, true, true, true);
    // Horizontal borders of the table part on the current page: its top, then the bottom of each
    // row drawn.
    std::vector<double> edges;
    auto drawRow = [&](const Cells &row) {
        if (row.shaded)
            fill(m_left, m_y, width(), row.height, shadeGrey);
        row.label->draw(m_painter, {m_left + padX, m_y + padY});
        row.value->draw(m_painter, {m_left + labelWidth + padX, m_y + padY});
        m_y += row.height;
        edges.push_back(m_y);
    };
    // Draws the borders after the rows, so that the lines lie over the shading. The first and last
    // edge make the frame and those between become row lines: a heading and two rows give four
    // edges, so a frame and two inner lines. The edges are then cleared for the next page.
    auto drawGrid = [&] {
        if (edges.size() < 2)
            return;
        QPen pen(borderGrey, m_units->toDevice(1.05));
        pen.setJoinStyle(Qt::MiterJoin);
        m_painter.setPen(pen);
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(device(m_left, edges.front(), width(), edges.back() - edges.front()));
        for (std::size_t i = 1; i + 1 < edges.size(); ++i)
            m_painter.drawLine(QLineF(device(m_left, edges[i], width(), 0).topLeft(),
                                      device(m_left, edges[i], width(), 0).topRight()));
        const double x = m_units->toDevice(m_left + labelWidth);
        m_painter.drawLine(QLineF(x, m_units->toDevice(edges.front()), x, m_units->toDevice(edges.back())));
        edges.clear();
    };
    auto startSegment = [&] {
        edges.push_back(m_y);
        drawRow(header);
    };

    startSegment();
    for (const InvoiceRow &row : c.rows) {
        // A bold row is also shaded. In other rows the value alone turns bold, when it starts with
        // "Rp".
        const Cells body = cells(row.label, row.value, row.bold, row.bold || row.value.startsWith(u"Rp"_s), false,
                                 row.bold);
        // The row is measured before the test, so it moves to the next page whole. The grid must
        // be drawn before newPage(), as its edges belong to the page being left.
        if (m_y + body.height > m_bottom) {
            // Very long invoices continue on the next page rather than running off this one.
            drawGrid();
            newPage();
            startSegment();
        }
        drawRow(body);
    }
    drawGrid();
}

void InvoicePainter::paintClosing(const InvoiceContent &c, const ClinicIdentity &clinic)
{
    // Stays null when the note is not wanted; the height sum and the drawing below both test for
    // that.
    Paragraph receivedNote;
    if (c.showReceivedNote) {
        receivedNote = paragraph({u"Catatan: Uang yang Diterima dan Kembalian mengacu pada pembayaran terakhir, "
                                  u"bukan jumlah seluruh cicilan."_s,
                                  italic(8.5), labelGrey},
                                 width());
    }

    const double gap = 24;
    const double notesWidth = (width() - gap) * 125 / 200;
    const double signWidth = (width() - gap) * 75 / 200;
    const Paragraph notesTitle = paragraph({u"Catatan :"_s, bold(9), ink}, notesWidth);
    const Paragraph notesText = paragraph({u"*"_s + c.note, italic(9), ink}, notesWidth);
    const Paragraph place = paragraph(
        {clinic.town + u" , "_s + DocumentText::longDate(c.issuedAt.date()), regular(9.75), ink}, signWidth,
        Qt::AlignHCenter);
    const Paragraph role = paragraph({u"Kasir / Petugas"_s, bold(9.75), ink}, signWidth, Qt::AlignHCenter);
    const Paragraph cashier = paragraph({c.cashierName, bold(9.75), ink}, signWidth, Qt::AlignHCenter);

    const double notesHeight = notesTitle->height() + 3 + notesText->height();
    // Adds up the same gaps as the drawing below, where 57 pt is the room to sign and 1.35 pt the
    // line. A gap changed there has to be changed here too, or the page test goes wrong.
    const double signHeight = 40.5 + place->height() + 7.5 + role->height() + 57 + cashier->height() + 4.5 + 1.35;
    const double needed = (receivedNote ? 5 + receivedNote->height() : 0) + 9 + std::max(notesHeight, signHeight);
    // Notes and signature go to the next page together rather than being torn apart.
    if (m_y + needed > m_bottom)
        newPage();

    if (receivedNote) {
        m_y += 5;
        receivedNote->draw(m_painter, {m_left, m_y});
        m_y += receivedNote->height();
    }
    m_y += 9;

    notesTitle->draw(m_painter, {m_left, m_y});
    notesText->draw(m_painter, {m_left, m_y + notesTitle->height() + 3});

    const double signX = m_right - signWidth;
    double y = m_y + 40.5;
    place->draw(m_painter, {signX, y});
    y += place->height() + 7.5;
    role->draw(m_painter, {signX, y});
    y += role->height() + 57;
    cashier->draw(m_painter, {signX, y});
    y += cashier->height() + 4.5;
    // The line is as long as the name, but at least 105 pt and at most the column: a name of 80 pt
    // gets 105 pt.
    const double lineWidth = std::min(signWidth, std::max(105.0, cashier->naturalWidth()));
    fill(signX + (signWidth - lineWidth) / 2, y, lineWidth, 1.35, Qt::black);
}

} // namespace

namespace InvoicePage {

QPageLayout pageLayout()
{
    // Zero margins put the painter's origin at the corner of the paper, which the positions in
    // InvoicePainter count on.
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

QImage defaultLogo()
{
    // Decoded and scaled once: the asset is far larger than the header needs, and embedding it
    // at full size would make every invoice bigger and slower to write.
    static const QImage logo = [] {
        const QImage original(u":/images/logo.png"_s);
        if (original.isNull())
            return QImage();
        // The slot is in points, 72 to the inch, and the target in pixels at 300 to the inch: 72
        // pt would become 300 pixels.
        const QSize target(qRound(logoWidth / 72 * 300), qRound(logoHeight / 72 * 300));
        return original.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_ARGB32);
    }();
    return logo;
}

QByteArray render(const InvoiceContent &content, const DocumentFonts::InvoiceFonts &fonts,
                  const ClinicIdentity &clinic, const QImage &logo, int *pageCount)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope destroys the painter and its writer before the bytes are returned, so
        // nothing still writes to the buffer.
        InvoicePainter painter(buffer, fonts);
        painter.paint(content, clinic, logo);
        painter.finish();
        if (pageCount)
            *pageCount = painter.pageCount();
    }
    return pdf;
}

} // namespace InvoicePage
