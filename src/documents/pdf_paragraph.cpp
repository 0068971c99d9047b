/*
 * Sets styled text with QTextLayout, measured against the target paint device. Widths and
 * positions come in as points, are turned into device units for Qt, and the resulting sizes are
 * turned back into points. A paragraph does its layout in the constructor, so its height is known
 * before it is drawn; RightColumn builds on this to measure its lines first and place them later.
 */
#include "documents/pdf_paragraph.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextOption>

// A point is 1/72 inch, so at 1200 dpi one point is about 16.67 device units. The horizontal
// resolution serves both axes.
PdfUnits::PdfUnits(const QPaintDevice &device)
    : m_scale(device.logicalDpiX() / 72.0)
{
}

PdfParagraph::PdfParagraph(const QList<TextRun> &runs, double widthPt, Qt::Alignment alignment,
                           const QPaintDevice &device)
    : m_units(device)
{
    QString text;
    QList<QTextLayout::FormatRange> formats;
    formats.reserve(runs.size());
    for (const TextRun &run : runs) {
        QTextLayout::FormatRange range;
        // The start is taken before the run's text is appended. Runs "ab" and "cde" give the
        // ranges 0 to 2 and 2 to 5.
        range.start = static_cast<int>(text.size());
        range.length = static_cast<int>(run.text.size());
        range.format.setFont(run.font);
        range.format.setForeground(run.color);
        formats.append(range);
        text += run.text;
    }

    const QFont base = runs.isEmpty() ? QFont() : runs.first().font;
    m_layout = std::make_unique<QTextLayout>(text, base, &device);
    // Without a width there is nothing to align within; callers place such a paragraph by its
    // natural width instead.
    QTextOption option(widthPt > 0 ? alignment : Qt::Alignment(Qt::AlignLeft));
    option.setUseDesignMetrics(true);
    option.setWrapMode(widthPt > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    m_layout->setTextOption(option);
    m_layout->setFormats(formats);
    m_layout->setCacheEnabled(true);

    // An unwrapped line still needs a width in QTextLine; this one is too large to be reached.
    const double lineWidth = widthPt > 0 ? m_units.toDevice(widthPt) : 1e9;
    double y = 0;
    double widest = 0;
    m_layout->beginLayout();
    for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
        // The width has to be set before the height and natural width are read, because setting it
        // is what fills the line with text.
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    m_layout->endLayout();
    m_height = m_units.toPoints(y);
    m_naturalWidth = m_units.toPoints(widest);
}

void PdfParagraph::draw(QPainter &painter, QPointF topLeftPt) const
{
    m_layout->draw(&painter, QPointF(m_units.toDevice(topLeftPt.x()), m_units.toDevice(topLeftPt.y())));
}

QStringList PdfParagraph::wrappedLines(const TextRun &run, double widthPt, const QPaintDevice &device)
{
    const PdfUnits units(device);
    QString text = run.text;
    // QTextLayout breaks at a line separator, not at a newline. The swap is one character for one,
    // so line positions still index into the text.
    text.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, run.font, &device);
    QTextOption option(Qt::AlignLeft);
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(units.toDevice(widthPt));
        QString piece = text.mid(line.textStart(), line.textLength());
        // A line's text includes the separator or blanks it ends with. A blank line is kept as an
        // empty string.
        while (!piece.isEmpty() && (piece.back() == QChar::LineSeparator || piece.back().isSpace()))
            piece.chop(1);
        lines.append(piece);
    }
    layout.endLayout();
    return lines;
}

RightColumn::RightColumn(const QList<TextRun> &lines, double maxWidthPt, const QPaintDevice &device)
{
    for (const TextRun &run : lines) {
        auto natural = std::make_shared<PdfParagraph>(run, 0, Qt::AlignLeft, device);
        if (natural->naturalWidth() <= maxWidthPt) {
            m_lines.push_back({natural, false});
            m_width = std::max(m_width, natural->naturalWidth());
        } else {
            // One wrapped line makes the column as wide as allowed. Later lines cannot widen it
            // further, since their natural width is at most the maximum.
            m_lines.push_back({std::make_shared<PdfParagraph>(run, maxWidthPt, Qt::AlignRight, device), true});
            m_width = maxWidthPt;
        }
        m_height += m_lines.back().paragraph->height();
    }
}

void RightColumn::draw(QPainter &painter, double rightEdgePt, double topPt) const
{
    double y = topPt;
    for (const Line &line : m_lines) {
        // A wrapped line is aligned within the full column; the others by their own width.
        const double x = line.wrapped ? rightEdgePt - m_width : rightEdgePt - line.paragraph->naturalWidth();
        line.paragraph->draw(painter, {x, y});
        y += line.paragraph->height();
    }
}
