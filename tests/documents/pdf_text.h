#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QMap>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QSizeF>
#include <QStringList>

// A PDF read back with QtPdf: page sizes in points and the text of every page, split into lines.
struct PdfText
{
    bool loaded = false;
    QList<QSizeF> pageSizes;
    QList<QStringList> pageLines;

    int pageCount() const { return static_cast<int>(pageSizes.size()); }
    QString allText() const
    {
        QStringList pages;
        for (const QStringList &lines : pageLines)
            pages.append(lines.join(u'\n'));
        return pages.join(u'\n');
    }
};

inline PdfText readPdf(const QByteArray &pdf)
{
    PdfText out;
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document(nullptr);
    document.load(&buffer);
    QDeadlineTimer deadline(5000);
    while (document.status() == QPdfDocument::Status::Loading && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (document.status() != QPdfDocument::Status::Ready)
        return out;
    out.loaded = true;
    for (int page = 0; page < document.pageCount(); ++page) {
        out.pageSizes.append(document.pagePointSize(page));
        QString text = document.getAllText(page).text();
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
        out.pageLines.append(text.split(u'\n'));
    }
    return out;
}

// The characters of monospaced pages put back into their columns and rows from where they are
// drawn, so that runs of blanks (which text extraction collapses) count as well. The grid
// starts at (leftPt, topPt); a cell is advancePt wide and pitchPt high. Lines lose trailing
// blanks.
inline QList<QStringList> monospaceGrid(const QByteArray &pdf, double leftPt, double topPt, double advancePt,
                                        double pitchPt)
{
    QList<QStringList> pages;
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document(nullptr);
    document.load(&buffer);
    QDeadlineTimer deadline(5000);
    while (document.status() == QPdfDocument::Status::Loading && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int page = 0; page < document.pageCount(); ++page) {
        QMap<int, QMap<int, QChar>> cells;
        const int count = static_cast<int>(document.getAllText(page).text().size());
        for (int index = 0; index < count; ++index) {
            const QPdfSelection glyph = document.getSelectionAtIndex(page, index, 1);
            const QString text = glyph.text();
            if (text.size() != 1 || text.at(0).isSpace())
                continue;
            const QPointF centre = glyph.boundingRectangle().center();
            const int column = static_cast<int>((centre.x() - leftPt) / advancePt);
            const int row = static_cast<int>((centre.y() - topPt) / pitchPt);
            cells[row][column] = text.at(0);
        }
        QStringList lines;
        const int rows = cells.isEmpty() ? 0 : cells.lastKey() + 1;
        for (int row = 0; row < rows; ++row) {
            QString line;
            const QMap<int, QChar> columns = cells.value(row);
            for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
                if (line.size() < it.key())
                    line += QString(it.key() - line.size(), u' ');
                line += it.value();
            }
            lines.append(line);
        }
        pages.append(lines);
    }
    return pages;
}
