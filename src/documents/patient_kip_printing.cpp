/*
 * Turns the captured PNG of a card into files: the PNG itself, or a hand-written PDF with one page
 * of the card's size. Both exports go through writeKipFile(), which picks the folder, derives the
 * file name from the record number and replaces an older file in one step. For the PDF, the
 * picture is first decoded, flattened to RGB rows and compressed, then wrapped in the few objects
 * that a PDF needs.
 */
#include "documents/patient_kip_printing.h"

#include "core/platform/desktop_share.h"
#include "core/platform/user_folders.h"
#include "core/state_error.h"
#include "documents/patient_kib_card.h"

#include <QDir>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QSaveFile>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// A point is 1/72 inch and an inch 25.4 mm, so 85.60 mm becomes 242.65 pt.
constexpr double mmToPt = 72.0 / 25.4;

// Fixed notation with a decimal point whatever the user's locale, since PDF numbers allow neither
// an exponent nor a decimal comma.
QByteArray number(double value)
{
    return QByteArray::number(value, 'f', 2);
}

// The picture as 8-bit RGB rows without padding, laid on white where it is transparent (the
// card's rounded corners), since a PDF image has no alpha of its own.
QByteArray rgbRows(const QImage &picture)
{
    QImage rgb(picture.size(), QImage::Format_RGB888);
    if (rgb.isNull())
        throw StateError(u"Gambar KIP terlalu besar untuk dijadikan PDF."_s);
    rgb.fill(Qt::white);
    {
        QPainter painter(&rgb);
        painter.drawImage(0, 0, picture);
    }
    // QImage pads each scan line to a multiple of 4 bytes, but the PDF expects rows back to back.
    // A width of 2881 takes 8643 bytes here and 8644 in the image, so rows are copied one at a
    // time.
    const qsizetype rowBytes = qsizetype(rgb.width()) * 3;
    QByteArray rows;
    rows.reserve(rowBytes * rgb.height());
    for (int y = 0; y < rgb.height(); ++y)
        rows.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), rowBytes);
    return rows;
}

// A PDF of one page holding one image. QPdfWriter rounds page sizes to whole points, which
// would make the card page 243 x 153 pt; written by hand, the page is the card to the hundredth
// of a point.
class OneImagePdf
{
public:
    // The object numbers inside the dictionaries (2 0 R to 5 0 R) are literals that rely on the
    // order of the object() calls: catalog, page tree, page, picture, drawing, information. Use a
    // new instance for each document, because the offsets accumulate.
    QByteArray write(const QImage &picture, const QSizeF &pagePoints)
    {
        // qCompress puts the length in front of the zlib stream; FlateDecode wants the stream.
        const QByteArray deflated = qCompress(rgbRows(picture), 6).mid(4);
        // PDF draws an image into a 1 x 1 square; the matrix scales that square to the whole page,
        // whatever the picture's pixel size.
        const QByteArray drawing =
            "q " + number(pagePoints.width()) + " 0 0 " + number(pagePoints.height()) + " 0 0 cm /Card Do Q\n";

        // The four bytes above 127 in the second line tell transfer programs that the file is
        // binary.
        m_pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        object("<< /Type /Catalog /Pages 2 0 R >>");
        object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(pagePoints.width()) + ' ' +
               number(pagePoints.height()) + "] /Resources << /XObject << /Card 4 0 R >> >> /Contents 5 0 R >>");
        object("<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(picture.width()) + " /Height " +
                   QByteArray::number(picture.height()) +
                   " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /Length " +
                   QByteArray::number(deflated.size()) + " >>",
               deflated);
        object("<< /Length " + QByteArray::number(drawing.size()) + " >>", drawing);
        // Must stay the last object, because the trailer takes the object count as the number for
        // /Info.
        object("<< /Title (Kartu Identitas Pasien) /Producer (NOLVARI Zadeduduro System) >>");

        const qsizetype xref = m_pdf.size();
        // The table has one entry more than there are objects, for the free entry 0: six objects
        // give 7. Every entry must be exactly 20 bytes long, including the blank before the line
        // break, as readers compute an entry's position from its number.
        m_pdf += "xref\n0 " + QByteArray::number(m_offsets.size() + 1) + "\n0000000000 65535 f \n";
        for (const qsizetype offset : m_offsets)
            m_pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        m_pdf += "trailer\n<< /Size " + QByteArray::number(m_offsets.size() + 1) + " /Root 1 0 R /Info " +
                 QByteArray::number(m_offsets.size()) + " 0 R >>\nstartxref\n" + QByteArray::number(xref) +
                 "\n%%EOF\n";
        return m_pdf;
    }

private:
    void object(const QByteArray &dictionary, const QByteArray &stream = {})
    {
        // Recorded before anything is appended, so that the offset points at the object's number;
        // the new count of offsets is that number.
        m_offsets.push_back(m_pdf.size());
        m_pdf += QByteArray::number(m_offsets.size()) + " 0 obj\n" + dictionary + '\n';
        // Null, not merely empty, means that there is no stream. The line break before "endstream"
        // is not counted in /Length.
        if (!stream.isNull())
            m_pdf += "stream\n" + stream + "\nendstream\n";
        m_pdf += "endobj\n";
    }

    QByteArray m_pdf;
    // Byte position of object n at index n - 1.
    std::vector<qsizetype> m_offsets;
};

} // namespace

namespace PatientKipPrinting {

QPageLayout kipPageFormat()
{
    // ExactMatch keeps Qt from swapping in a standard size that is close to the card's. Portrait
    // leaves the wider side as the width; Landscape would turn the page to 53.98 x 85.60 mm.
    return QPageLayout(QPageSize(QSizeF(PatientKibCard::widthMm, PatientKibCard::heightMm), QPageSize::Millimeter,
                                 u"KIP 85,60 x 53,98 mm"_s, QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QSizeF kipPagePoints()
{
    return {PatientKibCard::widthMm * mmToPt, PatientKibCard::heightMm * mmToPt};
}

QString safeName(const QString &text)
{
    QString safe = text.trimmed();
    for (QChar &c : safe) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                             u == u'.' || u == u'_' || u == u'-';
        // Replaced one for one, so "RM/12 A" becomes "RM_12_A" and only a blank text can end up
        // empty. A character outside the 16-bit range counts as two units and gives two
        // underscores.
        if (!allowed)
            c = u'_';
    }
    return safe.isEmpty() ? u"PASIEN"_s : safe;
}

QString kipFileName(const PatientKipData &data, const QString &extension)
{
    return u"KIP-"_s + safeName(data.medicalRecordNumber) + extension;
}

QString kipExportFolder()
{
    return UserFolders::exportFolder(QString::fromLatin1(exportFolderName));
}

QByteArray buildKipPdfFromPng(const QByteArray &png)
{
    const QImage picture = QImage::fromData(png, "PNG");
    if (picture.isNull())
        throw StateError(u"Gambar KIP tidak dapat dibaca untuk PDF."_s);
    return OneImagePdf().write(picture, kipPagePoints());
}

QString writeKipFile(const QByteArray &bytes, const PatientKipData &data, const QString &extension,
                     const QString &folder)
{
    const QString target = folder.isEmpty() ? kipExportFolder() : folder;
    if (!QDir().mkpath(target))
        throw StateError(u"Folder "_s + QDir::toNativeSeparators(target) + u" tidak dapat dibuat."_s);
    const QString path = QDir::toNativeSeparators(QDir(target).absoluteFilePath(kipFileName(data, extension)));
    // Written beside the old file and swapped in at the end (QSaveFile also syncs it to the
    // disk), so a failed save never leaves half a card behind.
    QSaveFile file(path);
    // The steps stop at the first failure, so errorString() describes that one. After a short
    // write commit() is not reached, and the older file stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw StateError(u"File "_s + path + u" tidak dapat ditulis: "_s + file.errorString());
    return path;
}

QString saveKipPng(const QByteArray &png, const PatientKipData &data, const QString &folder)
{
    return writeKipFile(png, data, u".png"_s, folder);
}

SharedKip shareKipPdf(const QByteArray &png, const PatientKipData &data, const QString &folder)
{
    SharedKip shared;
    // The PDF is built before the folder is touched, so an unreadable picture leaves nothing on
    // the disk.
    shared.path = writeKipFile(buildKipPdfFromPng(png), data, u".pdf"_s, folder);
    // A false result is only passed on: the file is already written by then, and its path remains
    // usable.
    shared.folderOpened = DesktopShare::current()->reveal(shared.path);
    return shared;
}

} // namespace PatientKipPrinting
