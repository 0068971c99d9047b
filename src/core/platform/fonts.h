#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

// One TrueType file registered with the application's font database, for the PDF writer.
struct DocumentFont
{
    QString family;
    QString file;
    int weight = QFont::Normal;
    QFont::Style style = QFont::StyleNormal;

    // The font at the given size. No other font stands in for missing glyphs, so a document
    // is drawn with this file alone.
    QFont font(double pointSize) const;
};

// The fonts of the printed documents. On Windows they are the Windows font files that the
// documents name, in their order; elsewhere their metric-compatible Liberation equivalents in
// the same order, so that a receipt keeps its 38 columns on every system.
class DocumentFonts
{
public:
    DocumentFonts() = delete;

    struct InvoiceFonts
    {
        DocumentFont regular;
        DocumentFont bold;
        DocumentFont italic;
    };

    // The folder the font files are looked up in: the Windows fonts folder on Windows, the
    // Liberation 2 folder elsewhere.
    static QString defaultFolder();

    // Candidate files in order of preference; an empty folder means defaultFolder().
    static QStringList receiptFiles(const QString &folder = {});
    static QStringList invoiceRegularFiles(const QString &folder = {});
    static QStringList invoiceBoldFiles(const QString &folder = {});
    static QStringList invoiceItalicFiles(const QString &folder = {});

    // The monospaced receipt font; throws StateError when no candidate is usable.
    static DocumentFont receiptFont(const QString &folder = {});
    // Regular, bold and italic; bold and italic fall back to the regular font. Throws
    // StateError when no regular candidate is usable.
    static InvoiceFonts invoiceFonts(const QString &folder = {});

    // The first file that exists, is not empty, can be read and holds a font that the font
    // database accepts. Needs a QGuiApplication. Registered files are remembered, so asking
    // again costs nothing.
    static std::optional<DocumentFont> firstUsable(const QStringList &files);
};
