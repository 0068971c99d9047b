#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;

// Drawing helpers for the document builders. Sizes are in PDF points; the paint device's
// resolution converts them, so a builder never deals with device pixels.
class PdfUnits
{
public:
    explicit PdfUnits(const QPaintDevice &device);
    double toDevice(double points) const { return points * m_scale; }
    double toPoints(double device) const { return device / m_scale; }

private:
    double m_scale;
};

// A stretch of text in one font and colour.
struct TextRun
{
    QString text;
    QFont font;
    QColor color = Qt::black;
};

// One paragraph laid out once, wrapped at word boundaries to a width (or not wrapped at all
// when the width is 0), and drawn as laid out.
class PdfParagraph
{
public:
    PdfParagraph(const QList<TextRun> &runs, double widthPt, Qt::Alignment alignment, const QPaintDevice &device);
    PdfParagraph(const TextRun &run, double widthPt, Qt::Alignment alignment, const QPaintDevice &device)
        : PdfParagraph(QList<TextRun>{run}, widthPt, alignment, device)
    {
    }

    double height() const { return m_height; }
    // The width of the widest line as set, without trailing blanks.
    double naturalWidth() const { return m_naturalWidth; }
    void draw(QPainter &painter, QPointF topLeftPt) const;

    // The text of each line that the run wraps into at the width, in order; line separators of
    // the text start new lines. For content that must be able to break across pages.
    static QStringList wrappedLines(const TextRun &run, double widthPt, const QPaintDevice &device);

private:
    std::unique_ptr<QTextLayout> m_layout;
    PdfUnits m_units;
    double m_height = 0;
    double m_naturalWidth = 0;
};

// Lines set flush right one under the other, as the documents' headers have their title and
// number: each line as wide as its text, but none wider than the column may grow. A longer line
// (a very long invoice number or session code) wraps within that width, so that it never reaches
// into what stands to its left.
class RightColumn
{
public:
    RightColumn(const QList<TextRun> &lines, double maxWidthPt, const QPaintDevice &device);

    // The widest line, at most the maximum width.
    double width() const { return m_width; }
    double height() const { return m_height; }
    void draw(QPainter &painter, double rightEdgePt, double topPt) const;

private:
    struct Line
    {
        std::shared_ptr<PdfParagraph> paragraph;
        bool wrapped = false;
    };
    std::vector<Line> m_lines;
    double m_width = 0;
    double m_height = 0;
};
