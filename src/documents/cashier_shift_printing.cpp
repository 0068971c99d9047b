/*
 * Turns the JSON of a closed cashier shift into a PDF. reportContent() reduces the JSON to values
 * ready for display, and buildCloseReport() hands them to ShiftReportWriter with the logo, fonts
 * and clinic identity. The writer measures the pieces as blocks with a height and a drawing
 * closure, paginate() gives them pages and positions, and painting starts after that because the
 * footer prints the page count. Positions are kept in points and converted to device units when
 * drawing. The closures use the writer's painter and units, so they must not outlive it.
 */
#include "documents/cashier_shift_printing.h"

#include "core/json/record_read.h"
#include "core/platform/fonts.h"
#include "documents/document_style.h"
#include "documents/document_text.h"
#include "documents/invoice_page.h"
#include "documents/pdf_paragraph.h"

#include <QBuffer>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextLayout>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace DocumentStyle;

const QColor textGrey(0x6B, 0x72, 0x80);
const QColor sectionGrey(0x37, 0x41, 0x51);
const QColor boxGrey(0xBF, 0xC4, 0xCC);
const QColor headerShade(0xE5, 0xE7, 0xEB);
const QColor rowShade(0xF5, 0xF6, 0xF8);
const QColor differenceRed(0xB4, 0x23, 0x18);

// Detail tables: cell text size, line pitch and padding.
constexpr double cellFontSize = 7.25;
// 7.25 × 1.3 = 9.425 pt per line, so with the padding above and below, a one-line cell takes
// 15.425 pt and a two-line cell 24.85 pt.
constexpr double cellPitch = cellFontSize * 1.3;
constexpr double cellPadX = 4;
constexpr double cellPadY = 3;

const QString footerText = u"Klinik Nolvari · Zadeduduro System"_s;

// QTextLayout breaks a line at a line separator but not at a plain newline. Either half may still
// wrap, so a cell can grow beyond two lines.
QString twoLines(const QString &first, const QString &second)
{
    return first + QChar(QChar::LineSeparator) + second;
}

// ---------------------------------------------------------------------------------------------
// Text of the detail tables: wrapped to the cell and set on a fixed line pitch, so that a row's
// height follows from its line count alone.
class CellText
{
public:
    // The text is laid out once, here, so that the height is known for pagination long before
    // anything is painted. The layout works in the device's units while height() answers in
    // points.
    CellText(const QString &text, const QFont &font, double widthPt, Qt::Alignment alignment,
             const QPaintDevice &device)
        : m_units(device)
        , m_layout(text, font, &device)
    {
        QTextOption option(alignment);
        option.setUseDesignMetrics(true);
        // A long receipt number without spaces is broken inside the word instead of running into
        // the next column.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_layout.setTextOption(option);
        // Keeps the finished layout for draw(); without it Qt discards much of the layout data
        // after endLayout() and has to rebuild it when painting.
        m_layout.setCacheEnabled(true);

        const double pitch = m_units.toDevice(cellPitch);
        // At least 1 pt, so that a column narrower than its padding does not give a zero or
        // negative line width.
        const double lineWidth = m_units.toDevice(std::max(1.0, widthPt));
        int lines = 0;
        m_layout.beginLayout();
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine(), ++lines) {
            line.setLineWidth(lineWidth);
            // Centres the line within its pitch: one that is 8.425 pt high gets 0.5 pt above it.
            // The pitch stays the same even when a fallback font makes a line taller, which keeps
            // the row height a matter of line count.
            line.setPosition(QPointF(0, lines * pitch + (pitch - line.height()) / 2));
        }
        m_layout.endLayout();
        // At least one line is counted, so a row of blank cells keeps its normal height.
        m_height = std::max(1, lines) * cellPitch;
    }

    double height() const { return m_height; }
    void draw(QPainter &painter, QPointF topLeftPt) const
    {
        // The layout draws with the painter's pen, which the table's borders have just set.
        painter.setPen(ink);
        m_layout.draw(&painter, QPointF(m_units.toDevice(topLeftPt.x()), m_units.toDevice(topLeftPt.y())));
    }

private:
    PdfUnits m_units;
    QTextLayout m_layout;
    double m_height = 0;
};

// ---------------------------------------------------------------------------------------------
// The report is laid out in two passes: first every piece of the body becomes a block of known
// height and the blocks are distributed over pages, then the pages are drawn, each with the
// running header and a footer that already knows the page count.
struct Block
{
    // In points. paginate() relies on this figure alone, so it has to cover everything that draw
    // paints, gaps and rules included.
    double height = 0;
    // Applied between two blocks on the same page and dropped for a block that starts a page.
    double spaceBefore = 0;
    // Starts a new page together with the next block (section titles, table headers).
    bool keepWithNext = false;
    // A table row: the block of its table's header, drawn again above it on a new page.
    int repeatHeader = -1;
    // Receives the top edge in points. The header of a long table is drawn once per page, so the
    // closure must give the same result when called again.
    std::function<void(double y)> draw;
};

struct Placement
{
    // An index into m_blocks; the same header block can be placed on several pages.
    int block;
    double y;
};

class ShiftReportWriter
{
public:
    ShiftReportWriter(QBuffer &buffer, const DocumentFonts::InvoiceFonts &fonts)
        : m_writer(&buffer)
        , m_fonts(fonts)
    {
        m_writer.setPageLayout(InvoicePage::pageLayout());
        m_units = std::make_unique<PdfUnits>(m_writer);
        // The margins are measured from the full sheet, in points: 17 mm at the sides is about
        // 48.2 pt.
        const QSizeF page = InvoicePage::pageLayout().fullRect(QPageLayout::Point).size();
        m_left = 17 * mmToPt;
        m_top = 12 * mmToPt;
        m_right = page.width() - 17 * mmToPt;
        m_bottom = page.height() - 11 * mmToPt;
    }

    int write(const ShiftReportContent &c, const ClinicIdentity &clinic, const QImage &logo);

private:
    using Paragraph = std::shared_ptr<PdfParagraph>;

    QFont regular(double size) const { return m_fonts.regular.font(size); }
    QFont bold(double size) const { return m_fonts.bold.font(size); }
    double width() const { return m_right - m_left; }

    // Paragraphs are shared because the drawing closures hold them and std::function requires
    // closures that can be copied. Callers pass a width of 0 where they want to work with the
    // text's natural width.
    Paragraph paragraph(const QList<TextRun> &runs, double w, Qt::Alignment align = Qt::AlignLeft) const
    {
        return std::make_shared<PdfParagraph>(runs, w, align, m_writer);
    }
    Paragraph paragraph(const TextRun &run, double w, Qt::Alignment align = Qt::AlignLeft) const
    {
        return paragraph(QList<TextRun>{run}, w, align);
    }
    RightColumn rightColumn(const QList<TextRun> &lines, double maxWidth) const
    {
        return RightColumn(lines, maxWidth, m_writer);
    }

    QRectF device(double x, double y, double w, double h) const
    {
        return {m_units->toDevice(x), m_units->toDevice(y), m_units->toDevice(w), m_units->toDevice(h)};
    }
    void fill(double x, double y, double w, double h, const QColor &color)
    {
        m_painter.fillRect(device(x, y, w, h), color);
    }
    void stroke(double x, double y, double w, double h, const QColor &color, double lineWidth)
    {
        QPen pen(color, m_units->toDevice(lineWidth));
        // Mitred joins keep the corners of boxes square; Qt's default bevel would cut them off.
        // The line is centred on the rectangle's edge, so a 0.7 pt border reaches 0.35 pt beyond
        // it.
        pen.setJoinStyle(Qt::MiterJoin);
        m_painter.setPen(pen);
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(device(x, y, w, h));
    }
    void verticalLine(double x, double y, double h, const QColor &color, double lineWidth)
    {
        m_painter.setPen(QPen(color, m_units->toDevice(lineWidth)));
        m_painter.drawLine(QLineF(m_units->toDevice(x), m_units->toDevice(y), m_units->toDevice(x),
                                  m_units->toDevice(y + h)));
    }

    // Hands back the block's index, which stays valid as the vector grows, unlike a reference or
    // pointer to the block.
    int add(Block block)
    {
        m_blocks.push_back(std::move(block));
        return static_cast<int>(m_blocks.size()) - 1;
    }

    void addHeader(const ShiftReportContent &c, const ClinicIdentity &clinic, const QImage &logo);
    void addSectionTitle(const QString &title, double spaceBefore);
    void addInformation(const ShiftReportContent &c);
    void addSummary(const ShiftReportContent &c);
    void addMethodBreakdown(const ShiftReportContent &c);
    void addEmptyBox(const QString &text);
    void addTable(const QList<double> &ratios, const QStringList &headers, const QList<QStringList> &rows,
                  const QList<int> &rightAligned);
    void addHandover(const ShiftReportContent &c);
    void addSignature(const ShiftReportContent &c);

    void prepareRunningParts(const QString &sessionCode);
    // The first page carries the large header as its first block, so room for the running header
    // is left from the second page on.
    double contentTop(int page) const { return page == 0 ? m_top : m_top + m_runningHeaderHeight; }
    // Leaves 7 pt between the body and the footer. Both this and contentTop() depend on heights
    // measured by prepareRunningParts().
    double bodyBottom() const { return m_bottom - m_footerHeight - 7; }
    std::vector<std::vector<Placement>> paginate() const;
    void drawRunningHeader();
    void drawFooter(int page, int pageCount);

    // Declared before the painter, so that the painter is destroyed first; a paint device has to
    // outlive a painter working on it.
    QPdfWriter m_writer;
    QPainter m_painter;
    // Held by reference: the caller's fonts must stay alive as long as the writer.
    const DocumentFonts::InvoiceFonts &m_fonts;
    std::unique_ptr<PdfUnits> m_units;
    double m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;

    std::vector<Block> m_blocks;

    Paragraph m_runningTitle;
    std::shared_ptr<RightColumn> m_runningCode;
    Paragraph m_footerLeft;
    double m_runningHeaderHeight = 0;
    double m_footerHeight = 0;
};

// Collects the blocks in reading order, then paginates, then paints. prepareRunningParts() has to
// run before paginate(), which would otherwise reckon with running parts of zero height. One
// writer serves one report, since m_blocks is not emptied afterwards. Returns the page count.
int ShiftReportWriter::write(const ShiftReportContent &c, const ClinicIdentity &clinic, const QImage &logo)
{
    prepareRunningParts(c.sessionCode);

    addHeader(c, clinic, logo);
    addSectionTitle(u"Informasi Shift"_s, 15);
    addInformation(c);
    addSectionTitle(u"Ringkasan Rekonsiliasi"_s, 15);
    addSummary(c);
    if (!c.methodBreakdown.isEmpty())
        addMethodBreakdown(c);

    addSectionTitle(u"Rincian Transaksi"_s, 16);
    if (c.transactions.isEmpty()) {
        addEmptyBox(u"Tidak ada transaksi pada shift ini."_s);
    } else {
        QList<QStringList> rows;
        rows.reserve(c.transactions.size());
        for (const ShiftReportTransaction &t : c.transactions) {
            rows.append({twoLines(t.time, t.transactionNo),
                         t.medicalRecordNumber.isEmpty()
                             ? t.patientName
                             : twoLines(t.patientName, u"RM "_s + t.medicalRecordNumber),
                         twoLines(t.serviceName, t.methods), CashierShiftPrinting::rupiah(t.invoiceTotal),
                         CashierShiftPrinting::rupiah(t.amountPaid), t.status});
        }
        // The ratios add up to 7.55, so the service column with 2.15 gets about 28% of the width.
        // The last argument counts columns from 0: 3 and 4 are the two amounts.
        addTable({1.05, 1.45, 2.15, 1.05, 1.05, 0.8},
                 {u"Waktu / Trx"_s, u"Pasien / RM"_s, u"Layanan / Metode"_s, u"Tagihan"_s, u"Dibayar"_s,
                  u"Status"_s},
                 rows, {3, 4});
    }

    addSectionTitle(u"Rincian Pembayaran"_s, 16);
    if (c.payments.isEmpty()) {
        // With no payment rows, totalPaid comes from the shift's own gross_paid. If that is not
        // zero, money was taken and just the details are absent, so the text must not claim that
        // there were no payments.
        addEmptyBox(c.totalPaid != 0 ? u"Rincian pembayaran tidak tersedia."_s
                                     : u"Tidak ada pembayaran tunai/non-tunai pada shift ini."_s);
    } else {
        QList<QStringList> rows;
        rows.reserve(c.payments.size());
        for (const ShiftReportPayment &p : c.payments) {
            rows.append({twoLines(p.time, p.receiptNo), twoLines(p.patientName, p.invoiceNo),
                         twoLines(p.transactionNo, p.method), CashierShiftPrinting::rupiah(p.amount),
                         p.officer});
        }
        addTable({1.05, 1.55, 1.65, 1.0, 1.1},
                 {u"Waktu / Kwitansi"_s, u"Pasien / Invoice"_s, u"Transaksi / Metode"_s, u"Nominal"_s,
                  u"Petugas"_s},
                 rows, {3});
    }

    addHandover(c);
    addSignature(c);

    const std::vector<std::vector<Placement>> pages = paginate();
    const int pageCount = static_cast<int>(pages.size());
    m_painter.begin(&m_writer);
    for (int page = 0; page < pageCount; ++page) {
        // Beginning the painter has already opened the first page; calling newPage() for it as
        // well would leave a blank sheet at the front.
        if (page > 0) {
            m_writer.newPage();
            drawRunningHeader();
        }
        for (const Placement &placed : pages[page])
            m_blocks[placed.block].draw(placed.y);
        drawFooter(page + 1, pageCount);
    }
    // Ending the painter makes QPdfWriter write the closing part of the PDF to the buffer.
    m_painter.end();
    return pageCount;
}

// Fills the pages greedily from top to bottom. A block is not split, so content that may outgrow a
// page has to arrive in several blocks, as addHandover() and addTable() deliver it.
std::vector<std::vector<Placement>> ShiftReportWriter::paginate() const
{
    const int count = static_cast<int>(m_blocks.size());
    const double fullPage = bodyBottom() - contentTop(1);

    // The height that must fit for a block to start where it is: itself and the blocks that it
    // keeps with it. A chain that could never fit on a page gives way to the block alone.
    std::vector<double> needed(count);
    // Goes backwards so that needed[i + 1] is ready when block i wants it. A title of 20 pt kept
    // with a table header of 15 pt, kept with a row of 25 pt, gives 25 for the row, 40 for the
    // header and 60 for the title when there is no space between them.
    for (int i = count - 1; i >= 0; --i) {
        const Block &b = m_blocks[i];
        needed[i] = b.height;
        if (b.keepWithNext && i + 1 < count)
            needed[i] += m_blocks[i + 1].spaceBefore + needed[i + 1];
    }

    std::vector<std::vector<Placement>> pages(1);
    double y = contentTop(0);
    bool pageEmpty = true;
    for (int i = 0; i < count; ++i) {
        const Block &b = m_blocks[i];
        const double want = needed[i] <= fullPage ? needed[i] : b.height;
        // With y at 700, 15 pt of space and 40 pt wanted, the block would end at 755; if the body
        // ends at 750 it opens a new page. On an empty page the test is skipped, since moving on
        // would gain nothing and leave a blank page.
        if (!pageEmpty && y + b.spaceBefore + want > bodyBottom()) {
            pages.emplace_back();
            y = contentTop(static_cast<int>(pages.size()) - 1);
            // A table row that opens a page gets its column headings above it again. The original
            // header is kept with the first row, so a header is not normally left behind alone at
            // the foot of a page.
            if (b.repeatHeader >= 0) {
                pages.back().push_back({b.repeatHeader, y});
                y += m_blocks[b.repeatHeader].height;
            }
        } else if (!pageEmpty) {
            y += b.spaceBefore;
        }
        pages.back().push_back({i, y});
        y += b.height;
        pageEmpty = false;
    }
    return pages;
}

void ShiftReportWriter::prepareRunningParts(const QString &sessionCode)
{
    m_runningTitle = paragraph({u"Laporan Tutup Shift Kasir"_s, bold(8.5), ink}, 0);
    // A long code wraps beside the title instead of running over it.
    m_runningCode = std::make_shared<RightColumn>(QList<TextRun>{{sessionCode, regular(7.5), textGrey}},
                                                  width() - m_runningTitle->naturalWidth() - 12, m_writer);
    // Adds to the text a 4 pt gap, a 0.8 pt rule and 7 pt of air, so 11 pt of text makes 22.8 pt.
    // drawRunningHeader() places the rule by the same 4 pt; change the two together.
    m_runningHeaderHeight = std::max(m_runningTitle->height(), m_runningCode->height()) + 4 + 0.8 + 7;
    m_footerLeft = paragraph({footerText, regular(6.8), textGrey}, 0);
    m_footerHeight = m_footerLeft->height();
}

// The title and the session code share their bottom edge: the shorter one is moved down by the
// difference in height, so a wrapped code grows upwards from the rule.
void ShiftReportWriter::drawRunningHeader()
{
    const double textHeight = std::max(m_runningTitle->height(), m_runningCode->height());
    m_runningTitle->draw(m_painter, {m_left, m_top + textHeight - m_runningTitle->height()});
    m_runningCode->draw(m_painter, m_right, m_top + textHeight - m_runningCode->height());
    fill(m_left, m_top + textHeight + 4, width(), 0.8, borderGrey);
}

// The page number counts from 1. Its text differs from page to page, so it is laid out here rather
// than in prepareRunningParts(), and its natural width sets it flush with the right margin.
void ShiftReportWriter::drawFooter(int page, int pageCount)
{
    const double y = m_bottom - m_footerHeight;
    m_footerLeft->draw(m_painter, {m_left, y});
    const Paragraph number =
        paragraph({u"Halaman "_s + QString::number(page) + u" / "_s + QString::number(pageCount),
                   regular(6.8), textGrey},
                  0);
    number->draw(m_painter, {m_right - number->naturalWidth(), y});
}

// Places an optional logo, the clinic's lines and the report title side by side, centred
// vertically against the tallest of them. The title column is measured first because the clinic
// text gets the width that it leaves over.
void ShiftReportWriter::addHeader(const ShiftReportContent &c, const ClinicIdentity &clinic,
                                  const QImage &logo)
{
    const RightColumn right = rightColumn({{u"LAPORAN SHIFT"_s, bold(20.5), ink},
                                           {c.sessionCode, bold(11.5), darkBlue},
                                           {c.closedAt, regular(8.5), textGrey}},
                                          width() / 2);
    const double rightHeight = right.height();

    const bool hasLogo = !logo.isNull();
    const double textX = m_left + (hasLogo ? logoWidth + 9.75 : 0);
    // On a width of 499 pt, a right column of 180 pt and no logo leave 499 - 180 - 13.5 = 305.5
    // pt. The logo's share has to match the one used for textX.
    const double textWidth = width() - right.width() - 13.5 - (hasLogo ? logoWidth + 9.75 : 0);
    std::vector<Paragraph> left;
    left.push_back(paragraph({c.clinicName, bold(18.75), ink}, textWidth));
    left.push_back(paragraph({u"Pusat Layanan Kesehatan Tumbuh Kembang Anak"_s, regular(9), ink}, textWidth));
    left.push_back(paragraph({u"Email : "_s + clinic.email, regular(9), ink}, textWidth));
    double textHeight = 0;
    for (const Paragraph &p : left)
        textHeight += p->height();

    const double rowHeight = std::max({rightHeight, textHeight, hasLogo ? logoHeight : 0.0});
    Block block;
    // Covers the 13 pt gap and the 2.25 pt rule that the closure draws under the row.
    block.height = rowHeight + 13 + 2.25;
    // Captured by value, because the locals are gone by the time write() paints. Copying the
    // QImage is cheap, since Qt shares its pixels between copies.
    block.draw = [=, this](double top) {
        if (hasLogo) {
            // The logo keeps its proportions: one relatively wider than its box fills the width
            // and is centred vertically, a taller one the other way round.
            const QSizeF fitted = QSizeF(logo.size()).scaled(logoWidth, logoHeight, Qt::KeepAspectRatio);
            m_painter.drawImage(device(m_left + (logoWidth - fitted.width()) / 2,
                                       top + (rowHeight - fitted.height()) / 2, fitted.width(),
                                       fitted.height()),
                                logo);
        }
        double y = top + (rowHeight - textHeight) / 2;
        for (const Paragraph &p : left) {
            p->draw(m_painter, {textX, y});
            y += p->height();
        }
        right.draw(m_painter, m_right, top + (rowHeight - rightHeight) / 2);
        fill(m_left, top + rowHeight + 13, width(), 2.25, Qt::black);
    };
    add(std::move(block));
}

void ShiftReportWriter::addSectionTitle(const QString &title, double spaceBefore)
{
    const Paragraph text = paragraph({title.toUpper(), bold(10.1), sectionGrey}, width());
    Block block;
    // The 6 pt are the gap to the content below, because the blocks that follow a section title
    // set no spaceBefore of their own.
    block.height = text->height() + 6;
    block.spaceBefore = spaceBefore;
    block.keepWithNext = true;
    block.draw = [=, this](double y) {
        text->draw(m_painter, {m_left, y});
    };
    add(std::move(block));
}

// Both columns form one block and so stay on one page. Their lines are stacked separately: a
// cashier name that wraps on the left does not push the lines on the right down.
void ShiftReportWriter::addInformation(const ShiftReportContent &c)
{
    const double gap = 30;
    const double columnWidth = (width() - gap) / 2;
    auto line = [&](const QString &label, const QString &value) {
        return paragraph(QList<TextRun>{{label + u": "_s, regular(9.4), labelGrey}, {value, bold(9.4), ink}},
                         columnWidth);
    };
    const std::vector<Paragraph> left{line(u"Shift"_s, c.shiftName), line(u"Tanggal"_s, c.shiftDate),
                                      line(u"Kasir / Petugas"_s, c.cashierName),
                                      line(u"ID Karyawan"_s, c.employeeNo)};
    const std::vector<Paragraph> right{line(u"Jam Buka"_s, c.openedAt), line(u"Jam Tutup"_s, c.closedAt),
                                       line(u"No. Shift"_s, c.sessionCode), line(u"Status"_s, c.status)};
    auto columnHeight = [](const std::vector<Paragraph> &lines) {
        double h = 0;
        for (const Paragraph &p : lines)
            h += p->height();
        // There are 4 pt between lines and none after the last, so four lines of 12 pt make 48 +
        // 12 = 60 pt.
        return h + 4 * (static_cast<double>(lines.size()) - 1);
    };

    Block block;
    block.height = std::max(columnHeight(left), columnHeight(right));
    block.draw = [=, this](double top) {
        auto drawColumn = [&](const std::vector<Paragraph> &lines, double x) {
            double y = top;
            for (const Paragraph &p : lines) {
                p->draw(m_painter, {x, y});
                y += p->height() + 4;
            }
        };
        drawColumn(left, m_left);
        drawColumn(right, m_left + columnWidth + gap);
    };
    add(std::move(block));
}

// Lays the figures out in a grid of four columns, a label and its value twice per row. The grid is
// a single block, so it moves to the next page whole.
void ShiftReportWriter::addSummary(const ShiftReportContent &c)
{
    using CashierShiftPrinting::rupiah;
    struct Pair
    {
        QString label;
        QString value;
        QColor color = ink;
    };
    // Amounts are printed in whole rupiah, so a remainder of 0.3 from floating-point sums shows as
    // Rp0 and stays black. A shortage and a surplus are both marked red.
    const bool differs = std::fabs(c.cashDifference) > 0.5;
    const QList<std::pair<Pair, Pair>> rows{
        {{u"Jumlah Transaksi"_s, QString::number(c.transactionCount)},
         {u"Nilai Transaksi"_s, rupiah(c.transactionValue)}},
        {{u"Jumlah Pembayaran"_s, QString::number(c.paymentCount)},
         {u"Total Pembayaran"_s, rupiah(c.totalPaid)}},
        {{u"Tunai"_s, rupiah(c.cashSales)}, {u"Non Tunai"_s, rupiah(c.nonCashSales)}},
        {{u"Kas Awal"_s, rupiah(c.openingCash)}, {u"Kas Seharusnya"_s, rupiah(c.expectedCash)}},
        {{u"Kas Aktual"_s, rupiah(c.countedCash)},
         {u"Selisih Kas"_s, rupiah(c.cashDifference), differs ? differenceRed : ink}},
    };

    const double ratios[] = {1.45, 1.05, 1.45, 1.05};
    // The divisor has to equal the sum of ratios. It is 5 here, so a width of 500 pt gives columns
    // of 145, 105, 145 and 105 pt.
    const double unit = width() / (1.45 + 1.05 + 1.45 + 1.05);
    const double padX = 6;
    const double padY = 4.5;
    // Holds the edges, one more than there are columns: column i runs from x[i] to x[i + 1].
    std::vector<double> x{m_left};
    for (double ratio : ratios)
        x.push_back(x.back() + ratio * unit);

    struct Row
    {
        std::vector<Paragraph> cells;
        double height = 0;
    };
    std::vector<Row> laid;
    for (const auto &[first, second] : rows) {
        Row row;
        int column = 0;
        // Each pair takes two columns. For the second pair column is 2, so its label lies between
        // x[2] and x[3] and its value ends at x[4], the right edge of the grid.
        for (const Pair &pair : {first, second}) {
            row.cells.push_back(paragraph({pair.label, regular(8.7), ink},
                                          x[column + 1] - x[column] - 2 * padX, Qt::AlignLeft));
            row.cells.push_back(paragraph({pair.value, bold(8.7), pair.color},
                                          x[column + 2] - x[column + 1] - 2 * padX, Qt::AlignRight));
            column += 2;
        }
        // The tallest cell sets the height for the whole row, so that the four borders line up
        // when one label wraps.
        for (const Paragraph &p : row.cells)
            row.height = std::max(row.height, p->height() + 2 * padY);
        laid.push_back(std::move(row));
    }

    Block block;
    for (const Row &row : laid)
        block.height += row.height;
    block.draw = [=, this](double top) {
        double y = top;
        for (const Row &row : laid) {
            for (std::size_t i = 0; i < row.cells.size(); ++i) {
                row.cells[i]->draw(m_painter, {x[i] + padX, y + padY});
                stroke(x[i], y, x[i + 1] - x[i], row.height, borderGrey, 0.7);
            }
            y += row.height;
        }
    };
    add(std::move(block));
}

// Sets the payment methods one after another like words in a line, inside a single shaded box.
// Positions are relative to the inside of the box, so they hold wherever pagination puts it.
void ShiftReportWriter::addMethodBreakdown(const ShiftReportContent &c)
{
    const double padX = 8;
    const double padY = 7;
    const double inner = width() - 2 * padX;

    struct Entry
    {
        Paragraph text;
        double x;
        double y;
    };
    std::vector<Entry> entries;
    double x = 0;
    double y = 0;
    double lineHeight = 0;
    for (const ShiftReportMethod &method : c.methodBreakdown) {
        const QList<TextRun> runs{{method.name + u": "_s, regular(8.4), ink},
                                  {CashierShiftPrinting::rupiah(method.amount), bold(8.4), ink}};
        Paragraph text = paragraph(runs, 0);
        double w = text->naturalWidth();
        // Measured at its natural width first. An entry too wide for the box is laid out again at
        // the inner width, so that it wraps within the box.
        if (w > inner) {
            text = paragraph(runs, inner);
            w = inner;
        }
        if (x > 0 && x + w > inner) {
            y += lineHeight + 5;
            x = 0;
            lineHeight = 0;
        }
        entries.push_back({text, x, y});
        x += w + 12;
        lineHeight = std::max(lineHeight, text->height());
    }

    Block block;
    block.spaceBefore = 11;
    const double height = y + lineHeight + 2 * padY;
    block.height = height;
    block.draw = [=, this](double top) {
        fill(m_left, top, width(), height, rowShade);
        stroke(m_left, top, width(), height, boxGrey, 0.65);
        for (const Entry &e : entries)
            e.text->draw(m_painter, {m_left + padX + e.x, top + padY + e.y});
    };
    add(std::move(block));
}

// Takes the place of a table without rows, so that the section title still has a block to stay
// with. The 16 pt are the 8 pt of padding on both sides.
void ShiftReportWriter::addEmptyBox(const QString &text)
{
    const Paragraph message = paragraph({text, regular(8.2), labelGrey}, width() - 16);
    Block block;
    const double height = message->height() + 16;
    block.height = height;
    block.draw = [=, this](double top) {
        stroke(m_left, top, width(), height, boxGrey, 0.6);
        message->draw(m_painter, {m_left + 8, top + 8});
    };
    add(std::move(block));
}

// Adds one block for the header and one for each row, so a page break can fall between rows but
// not inside one. The ratios set the number of columns and are scaled to the full width, whatever
// their sum; rightAligned lists column numbers from 0.
void ShiftReportWriter::addTable(const QList<double> &ratios, const QStringList &headers,
                                 const QList<QStringList> &rows, const QList<int> &rightAligned)
{
    double total = 0;
    for (double ratio : ratios)
        total += ratio;
    // The edges are shared, not copied, by the closures of all the rows.
    auto x = std::make_shared<std::vector<double>>(1, m_left);
    for (double ratio : ratios)
        x->push_back(x->back() + ratio * width() / total);
    const auto columns = static_cast<std::size_t>(ratios.size());

    auto makeRow = [&](const QStringList &texts, bool header, bool shaded) {
        // CellText holds a QTextLayout, which cannot be copied, while std::function needs a
        // closure that can be. The shared vector of pointers satisfies both.
        auto cells = std::make_shared<std::vector<std::unique_ptr<CellText>>>();
        cells->reserve(columns);
        double height = 0;
        for (std::size_t i = 0; i < columns; ++i) {
            const Qt::Alignment align = header                                       ? Qt::AlignHCenter
                                        : rightAligned.contains(static_cast<int>(i)) ? Qt::AlignRight
                                                                                     : Qt::AlignLeft;
            // value() gives an empty text beyond the end of the list, so a row with too few texts
            // gets blank cells.
            cells->push_back(std::make_unique<CellText>(
                texts.value(static_cast<qsizetype>(i)), header ? bold(7.5) : regular(cellFontSize),
                (*x)[i + 1] - (*x)[i] - 2 * cellPadX, align, m_writer));
            height = std::max(height, cells->back()->height() + 2 * cellPadY);
        }
        Block block;
        block.height = height;
        // An invalid colour stands for no shading and is tested again when the row is drawn.
        const QColor shade = header ? headerShade : shaded ? rowShade : QColor();
        // Painted in the order shade, text, borders: a later fill would cover the text.
        // CellText::draw() sets its own pen, and the border helpers set theirs.
        block.draw = [this, cells, x, height, shade](double top) {
            if (shade.isValid())
                fill(x->front(), top, x->back() - x->front(), height, shade);
            for (std::size_t i = 0; i < cells->size(); ++i)
                (*cells)[i]->draw(m_painter, {(*x)[i] + cellPadX, top + cellPadY});
            stroke(x->front(), top, x->back() - x->front(), height, borderGrey, 0.55);
            // The rectangle has already drawn the two outer edges, so the loop skips the first and
            // the last. Six columns have seven edges and get five inner lines.
            for (std::size_t i = 1; i + 1 < x->size(); ++i)
                verticalLine((*x)[i], top, height, borderGrey, 0.55);
        };
        return block;
    };

    Block header = makeRow(headers, true, false);
    header.keepWithNext = true;
    const int headerIndex = add(std::move(header));
    m_blocks.reserve(m_blocks.size() + static_cast<std::size_t>(rows.size()) + 3);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Shades the second, fourth and further even rows. It goes by the row's place in the
        // table, so the first row on a new page may be either kind.
        Block row = makeRow(rows.at(i), false, i % 2 == 1);
        row.repeatHeader = headerIndex;
        add(std::move(row));
    }
}

void ShiftReportWriter::addHandover(const ShiftReportContent &c)
{
    // The note may be as long as the cashier wrote it: the box is cut into one block per line so
    // that it flows onto further pages instead of running off the first one. The title keeps at
    // least the first line with it; the box's top edge goes with the title, its bottom edge with
    // the last line, and every piece draws the box's sides.
    const double pad = 8;
    const double innerWidth = width() - 2 * pad;
    const Paragraph title = paragraph({u"CATATAN SERAH TERIMA"_s, bold(8.4), ink}, innerWidth);
    std::vector<Paragraph> lines;
    // Font, size and width have to be the same for splitting and for the paragraphs made from the
    // pieces, or a finished line could wrap a second time.
    for (const QString &text : PdfParagraph::wrappedLines({c.handoverNote, regular(8.2), ink}, innerWidth, m_writer))
        lines.push_back(paragraph({text, regular(8.2), ink}, innerWidth));
    // The title is kept with the block after it, and the last line draws the bottom edge, so the
    // box needs at least one line even if the note yields none.
    if (lines.empty())
        lines.push_back(paragraph({u"-"_s, regular(8.2), ink}, innerWidth));

    // Paints no top or bottom edge, so pieces stacked without space between them look like one
    // continuous box.
    const auto sides = [this](double top, double height) {
        fill(m_left, top, width(), height, rowShade);
        verticalLine(m_left, top, height, boxGrey, 0.65);
        verticalLine(m_right, top, height, boxGrey, 0.65);
    };
    const auto edge = [this](double y) {
        m_painter.setPen(QPen(boxGrey, m_units->toDevice(0.65)));
        m_painter.drawLine(QLineF(m_units->toDevice(m_left), m_units->toDevice(y), m_units->toDevice(m_right),
                                  m_units->toDevice(y)));
    };

    Block head;
    head.spaceBefore = 15;
    head.keepWithNext = true;
    const double headHeight = pad + title->height() + 4;
    head.height = headHeight;
    head.draw = [=, this](double top) {
        sides(top, headHeight);
        edge(top);
        title->draw(m_painter, {m_left + pad, top + pad});
    };
    add(std::move(head));

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Paragraph line = lines[i];
        const bool last = i + 1 == lines.size();
        Block block;
        // The last line alone carries the bottom padding: 11 pt of text becomes a block of 19 pt,
        // and the closing edge is drawn at its foot.
        const double height = line->height() + (last ? pad : 0);
        block.height = height;
        block.draw = [=, this](double top) {
            sides(top, height);
            line->draw(m_painter, {m_left + pad, top});
            if (last)
                edge(top + height);
        };
        add(std::move(block));
    }
}

// Puts a statement about the report's origin on the left and the signature column on the right, as
// one block, so that the signing line cannot be parted from the name below it.
void ShiftReportWriter::addSignature(const ShiftReportContent &c)
{
    const double columnWidth = 165;
    const double lineWidth = 130;
    const double textWidth = width() - columnWidth - 28;
    const Paragraph statement = paragraph(
        {u"Dokumen ini dihasilkan dari transaksi dan pembayaran aktual pada Zadeduduro System Klinik Nolvari."_s,
         regular(7.3), textGrey},
        textWidth);
    const Paragraph role =
        paragraph({u"Kasir / Petugas Penutup"_s, bold(8.5), ink}, columnWidth, Qt::AlignHCenter);
    const Paragraph name = paragraph({c.cashierName, bold(8.5), ink}, lineWidth, Qt::AlignHCenter);

    // Adds up what the closure draws: the role, 34 pt of room to sign, the 0.8 pt line, a 4 pt gap
    // and the name. With both texts 11 pt high that is 60.8 pt. A change to either place has to be
    // made in the other.
    const double signHeight = role->height() + 34 + 0.8 + 4 + name->height();
    Block block;
    block.spaceBefore = 15;
    const double height = std::max(signHeight, statement->height());
    block.height = height;
    block.draw = [=, this](double top) {
        // The statement sits level with the signed name, at the foot of the row.
        statement->draw(m_painter, {m_left, top + height - statement->height()});
        const double columnX = m_right - columnWidth;
        role->draw(m_painter, {columnX, top});
        const double lineY = top + role->height() + 34;
        // Centres the 130 pt line in the 165 pt column, 17.5 pt in from each side. The name is
        // laid out to the line's width and so sits centred beneath it.
        const double lineX = columnX + (columnWidth - lineWidth) / 2;
        fill(lineX, lineY, lineWidth, 0.8, Qt::black);
        name->draw(m_painter, {lineX, lineY + 0.8 + 4});
    };
    add(std::move(block));
}

// Expects a whole number that is not negative, since a minus sign would be counted as a digit. For
// 1234567 dots go in at 4 and then at 1, giving 1.234.567; working from the right keeps the
// remaining positions valid. Three digits or fewer stay as they are.
QString groupedDigits(double wholeValue)
{
    QString digits = QString::number(wholeValue, 'f', 0);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u'.');
    return digits;
}

} // namespace

namespace CashierShiftPrinting {

// Formats an amount in whole rupiah with the sign before the currency: -1500.5 gives "-Rp1.501".
// NaN and infinity are printed as "Rp0".
QString rupiah(double value)
{
    if (!std::isfinite(value))
        value = 0;
    // std::round rounds halves away from zero.
    const double rounded = std::round(std::fabs(value));
    // A value that rounds to nothing is shown without a sign: no "-Rp0" for -0.4.
    return (value < 0 && rounded != 0 ? u"-Rp"_s : u"Rp"_s) + groupedDigits(rounded);
}

// Reads a count sent as a number or as text. 12.9 gives 12, while the text "12.5" gives 0, because
// toLongLong() accepts whole numbers alone. What cannot be read also ends as 0, so the caller
// cannot tell it from a real zero.
qint64 readWhole(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = std::trunc(value.toDouble());
        // The limit lies a little below the largest qint64, about 9.22e18. It guards the cast,
        // which is undefined for a value out of range.
        if (!std::isfinite(number) || std::fabs(number) >= 9.0e18)
            return 0;
        return static_cast<qint64>(number);
    }
    bool ok = false;
    const qint64 number = plainText(value).toLongLong(&ok);
    return ok ? number : 0;
}

// Finds the display name without regard to case or surrounding blanks, so the keys of the table
// have to be lower case. An unknown method is shown as it was written, and a blank one as
// "Lainnya".
QString methodName(const QString &method)
{
    static const QHash<QString, QString> names{
        {u"cash"_s, u"Tunai"_s},          {u"tunai"_s, u"Tunai"_s},
        {u"transfer"_s, u"Transfer"_s},   {u"bank_transfer"_s, u"Transfer"_s},
        {u"qris"_s, u"QRIS"_s},           {u"debit"_s, u"Debit"_s},
        {u"kartu_debit"_s, u"Debit"_s},   {u"credit"_s, u"Kredit"_s},
        {u"kartu_kredit"_s, u"Kredit"_s}, {u"voucher"_s, u"Voucher"_s},
        {u"benefit"_s, u"Benefit"_s},     {u"other"_s, u"Lainnya"_s},
        {u"lainnya"_s, u"Lainnya"_s},
    };
    const QString trimmed = method.trimmed();
    if (trimmed.isEmpty())
        return u"Lainnya"_s;
    return names.value(trimmed.toLower(), trimmed);
}

// Translates a combined list such as "cash + tunai, qris" to "Tunai + QRIS". Duplicates are
// compared after translation, so two spellings of one method appear once, in the order of first
// appearance.
QString methodsLabel(const QString &methods)
{
    static const QRegularExpression separator(uR"(\s*[+,]\s*)"_s);
    const QString trimmed = methods.trimmed();
    if (trimmed.isEmpty() || trimmed == u"-"_s)
        return u"-"_s;
    QStringList names;
    for (const QString &piece : trimmed.split(separator)) {
        // An empty piece, as in "cash,,qris", has to be skipped here, because methodName() would
        // turn it into "Lainnya".
        if (piece.trimmed().isEmpty())
            continue;
        const QString name = methodName(piece);
        if (!names.contains(name))
            names.append(name);
    }
    return names.isEmpty() ? u"-"_s : names.join(u" + "_s);
}

// Upper and lower case are treated alike for the known states, so " PAID " becomes "Lunas".
// Another state keeps its own spelling, without the surrounding blanks.
QString statusName(const QString &status)
{
    const QString trimmed = status.trimmed();
    const QString key = trimmed.toLower();
    if (trimmed.isEmpty())
        return u"-"_s;
    if (key == u"paid"_s)
        return u"Lunas"_s;
    if (key == u"partial"_s)
        return u"Sebagian"_s;
    if (key == u"unpaid"_s || key == u"open"_s)
        return u"Belum Bayar"_s;
    return trimmed;
}

// A date alone has no time of day to show: "-" rather than an invented 00:00.
QString timeOnly(const QString &text)
{
    const auto time = DocumentText::timeOfDay(text);
    return time ? time->toString(u"HH:mm"_s) : u"-"_s;
}

// A date written without its zeros ("2025-8-5") is turned around like the others; any other
// text that is no date is shown as it came, since turning its pieces around ("2025-03-10 25:61")
// would print a date that nobody wrote.
QString dateOnly(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return u"-"_s;
    if (DocumentText::parseMoment(trimmed))
        return DocumentText::receiptDate(trimmed);
    static const QRegularExpression unpadded(u"^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"_s);
    const QRegularExpressionMatch match = unpadded.match(trimmed);
    // "2025-8-5" becomes "5/8/2025", without added zeros. The pattern is anchored at both ends, so
    // a date with more text behind it does not match.
    if (match.hasMatch())
        return match.captured(3) + u'/' + match.captured(2) + u'/' + match.captured(1);
    return trimmed;
}

// Replaces characters other than ASCII letters, digits, "-" and "_", so a slash in the code cannot
// split the file name: "KS/01 A" gives "laporan-shift-KS_01_A.pdf". Two codes that differ just in
// replaced characters get the same name.
QString documentName(const QString &sessionCode)
{
    QString safe;
    safe.reserve(sessionCode.size());
    for (const QChar c : sessionCode) {
        const char16_t u = c.unicode();
        const bool keep = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                          u == u'-' || u == u'_';
        safe += keep ? c : QChar(u'_');
    }
    return u"laporan-shift-"_s + safe + u".pdf"_s;
}

// Does the interpreting of the portal's answer, so that the writer deals with finished values. A
// report without a shift object is read as an empty one, and the fields then take their fallbacks.
ShiftReportContent reportContent(const QJsonObject &report)
{
    const QJsonObject shift = report.value(u"shift"_s).toObject();
    const QList<QJsonObject> transactions = readRecords(report.value(u"transactions"_s));
    const QList<QJsonObject> payments = readRecords(report.value(u"payments"_s));
    const QList<QJsonObject> breakdown = readRecords(report.value(u"method_breakdown"_s));

    ShiftReportContent c;
    c.clinicName = readText(report.value(u"clinic_name"_s), u"Klinik Nolvari"_s);
    c.sessionCode = readText(shift.value(u"session_code"_s));
    c.shiftName = readText(shift, {u"shift_name"_s, u"shift_code"_s});
    // The fallback is empty where a formatter or an emptiness test follows, so that this later
    // step sees the absence and decides how to show it.
    c.shiftDate = dateOnly(readText(shift.value(u"shift_date"_s), QString()));
    c.cashierName = readText(shift.value(u"cashier_name"_s));
    c.employeeNo = readText(shift.value(u"employee_no"_s));
    c.openedAt = DocumentText::receiptDateTime(readText(shift.value(u"opened_at"_s), QString()));
    c.closedAt = DocumentText::receiptDateTime(readText(shift.value(u"closed_at"_s), QString()));
    c.status = readText(shift.value(u"status"_s), u"CLOSED"_s).toUpper();

    // A declared count of at least 1 wins over the number of rows received: 12 declared with 10
    // rows prints 12. Otherwise the rows are counted. The cap keeps the conversion to int in
    // range.
    const qint64 declaredCount = readWhole(shift.value(u"transaction_count"_s));
    c.transactionCount =
        declaredCount >= 1
            ? static_cast<int>(std::min<qint64>(declaredCount, std::numeric_limits<int>::max()))
            : static_cast<int>(transactions.size());
    c.paymentCount = static_cast<int>(payments.size());
    c.cashSales = readNumber(shift.value(u"cash_sales_amount"_s));
    c.nonCashSales = readNumber(shift.value(u"non_cash_sales_amount"_s));
    c.openingCash = readNumber(shift.value(u"opening_cash"_s));
    c.expectedCash = readNumber(shift.value(u"expected_cash"_s));
    c.countedCash = readNumber(shift.value(u"closing_cash_actual"_s));
    const QJsonValue variance = shift.value(u"variance_amount"_s);
    // A difference sent by the portal takes precedence. Without one it is counted minus expected:
    // 950000 against 1000000 gives -50000, a shortage printed as "-Rp50.000".
    c.cashDifference = isPresent(variance) ? readNumber(variance) : c.countedCash - c.expectedCash;

    c.transactions.reserve(transactions.size());
    for (const QJsonObject &t : transactions) {
        ShiftReportTransaction row;
        row.time = timeOnly(readText(t.value(u"event_at"_s), QString()));
        row.transactionNo = readText(t.value(u"transaction_no"_s));
        row.patientName = readText(t.value(u"patient_name"_s));
        row.medicalRecordNumber = readText(t.value(u"no_rm"_s), QString());
        row.serviceName = readText(t.value(u"service_name"_s));
        row.methods = methodsLabel(readText(t.value(u"methods"_s)));
        row.invoiceTotal = readNumber(t.value(u"invoice_total"_s));
        row.amountPaid = readNumber(t.value(u"amount_paid"_s));
        row.status = statusName(readText(t.value(u"invoice_status"_s), QString()));
        // Sums the rows actually received, even when transactionCount was taken from the portal's
        // own figure.
        c.transactionValue += row.invoiceTotal;
        c.transactions.append(row);
    }

    double paidSum = 0;
    c.payments.reserve(payments.size());
    for (const QJsonObject &p : payments) {
        ShiftReportPayment row;
        row.time = timeOnly(readText(p.value(u"paid_at"_s), QString()));
        row.receiptNo = readText(p, {u"receipt_no"_s, u"transaction_no"_s});
        row.patientName = readText(p.value(u"patient_name"_s));
        row.invoiceNo = readText(p.value(u"invoice_no"_s));
        row.transactionNo = readText(p.value(u"transaction_no"_s));
        row.method = methodName(readText(p.value(u"method"_s), QString()));
        row.amount = readNumber(p.value(u"amount"_s));
        row.officer = readText(p, {u"cashier_name"_s, u"employee_no"_s});
        paidSum += row.amount;
        c.payments.append(row);
    }
    // The payment rows decide the total when there are any. gross_paid steps in when there are
    // none, which lets write() tell absent details from a shift without payments.
    c.totalPaid = payments.isEmpty() ? readNumber(shift.value(u"gross_paid"_s)) : paidSum;

    for (const QJsonObject &entry : breakdown) {
        // Entries keep the portal's order and are not merged, so "cash" and "tunai" would print as
        // two separate "Tunai" amounts.
        c.methodBreakdown.append({methodName(readText(entry.value(u"method"_s), QString())),
                                  readNumber(entry.value(u"amount"_s))});
    }

    const QString closingNote = readText(shift.value(u"closing_note"_s), QString());
    const QString openingNote = readText(shift.value(u"opening_note"_s), QString());
    // The closing note comes first, then the opening note; without either the box shows "-".
    c.handoverNote = !closingNote.isEmpty() ? closingNote : !openingNote.isEmpty() ? openingNote : u"-"_s;
    return c;
}

// Builds the whole PDF in memory. Logo and clinic identity from the environment replace the
// defaults; an environment that holds a null image prints the header without a logo.
PrintedDocument buildCloseReport(const QJsonObject &report, const DocumentEnvironment &environment)
{
    const ShiftReportContent content = reportContent(report);
    const QImage logo = environment.logo.value_or(InvoicePage::defaultLogo());
    const DocumentFonts::InvoiceFonts fonts = DocumentFonts::invoiceFonts(environment.fontFolder);
    const ClinicIdentity clinic = environment.clinic.value_or(ClinicIdentity::fromSettings());

    PrintedDocument document;
    document.pageFormat = TransactionPrinting::a4PageFormat();
    document.documentName = documentName(content.sessionCode);
    document.title = u"Preview Laporan Tutup Shift · "_s + content.sessionCode;

    // The buffer writes straight into document.pdf, so the bytes need no copying afterwards.
    QBuffer buffer(&document.pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope destroys the writer before the document is returned. The buffer and
        // fonts are declared outside it because the writer keeps using both until then.
        ShiftReportWriter writer(buffer, fonts);
        document.pageCount = writer.write(content, clinic, logo);
    }
    return document;
}

} // namespace CashierShiftPrinting
