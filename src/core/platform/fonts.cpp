/*
 * Finds the document fonts among lists of candidate files and registers them with Qt's font
 * database. A request joins the platform's file names to a folder, and firstUsable tries the paths
 * in order until registerFile accepts one. The resulting DocumentFont carries the family, weight
 * and style from which font() later builds a QFont. Registered fonts are shared by all callers
 * through one static table.
 */
#include "core/platform/fonts.h"

#include "core/state_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QRawFont>

using namespace Qt::Literals::StringLiterals;

namespace {

// File names by use, each list in order of preference. In the receipt list a bold face of another
// family comes before a regular one: on Windows, with courbd.ttf missing, consolab.ttf is taken
// ahead of cour.ttf.
struct FontFiles
{
    QStringList receipt;
    QStringList regular;
    QStringList bold;
    QStringList italic;
};

const FontFiles &platformFiles()
{
#ifdef Q_OS_WIN
    static const FontFiles files{
        {u"courbd.ttf"_s, u"consolab.ttf"_s, u"lucon.ttf"_s, u"cour.ttf"_s, u"consola.ttf"_s},
        {u"arial.ttf"_s, u"segoeui.ttf"_s, u"tahoma.ttf"_s},
        {u"arialbd.ttf"_s, u"segoeuib.ttf"_s, u"tahomabd.ttf"_s},
        {u"ariali.ttf"_s, u"segoeuii.ttf"_s},
    };
#else
    // Liberation Mono and Sans are metric-compatible with Courier New and Arial; the Windows
    // fonts without such an equivalent (Consolas, Lucida Console, Segoe UI, Tahoma) have no
    // entry here.
    static const FontFiles files{
        {u"LiberationMono-Bold.ttf"_s, u"LiberationMono-Regular.ttf"_s},
        {u"LiberationSans-Regular.ttf"_s},
        {u"LiberationSans-Bold.ttf"_s},
        {u"LiberationSans-Italic.ttf"_s},
    };
#endif
    return files;
}

QStringList inFolder(const QString &folder, const QStringList &names)
{
    const QDir dir(folder.isEmpty() ? DocumentFonts::defaultFolder() : folder);
    QStringList paths;
    paths.reserve(names.size());
    for (const QString &name : names)
        paths.append(dir.filePath(name));
    return paths;
}

std::optional<DocumentFont> registerFile(const QString &path)
{
    // The font database keeps every registered file for the life of the program, so each file
    // is registered once.
    static QHash<QString, DocumentFont> registered;
    // Only successes are stored, so a file that was missing or unusable is tried again on the next
    // request. The key is the path as given, and the table has no lock, so calls must not overlap
    // across threads.
    if (const auto known = registered.constFind(path); known != registered.constEnd())
        return *known;

    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= 0)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    if (data.isEmpty())
        return std::nullopt;

    // Loaded only to test the data and to read the face's weight and style; the size of 12 pixels
    // does not reach the returned font.
    const QRawFont raw(data, 12);
    if (!raw.isValid())
        return std::nullopt;
    const int id = QFontDatabase::addApplicationFontFromData(data);
    if (id < 0)
        return std::nullopt;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return std::nullopt;

    // A font file may list several family names; the first one is used for the later lookup.
    DocumentFont font{families.first(), path, raw.weight(), raw.style()};
    registered.insert(path, font);
    return font;
}

} // namespace

QFont DocumentFont::font(double pointSize) const
{
    QFont f(family);
    // The family name alone could match another face of the same family, so the weight and style
    // read from the file are asked for as well.
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setStyle(style);
    f.setPointSizeF(pointSize);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    // Hinting fits glyphs to a pixel grid and can change their widths, which would shift text in a
    // document laid out at another resolution.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QString DocumentFonts::defaultFolder()
{
#ifdef Q_OS_WIN
    return u"C:/Windows/Fonts"_s;
#else
    return u"/usr/share/fonts/truetype/liberation2"_s;
#endif
}

QStringList DocumentFonts::receiptFiles(const QString &folder)
{
    return inFolder(folder, platformFiles().receipt);
}

QStringList DocumentFonts::invoiceRegularFiles(const QString &folder)
{
    return inFolder(folder, platformFiles().regular);
}

QStringList DocumentFonts::invoiceBoldFiles(const QString &folder)
{
    return inFolder(folder, platformFiles().bold);
}

QStringList DocumentFonts::invoiceItalicFiles(const QString &folder)
{
    return inFolder(folder, platformFiles().italic);
}

std::optional<DocumentFont> DocumentFonts::firstUsable(const QStringList &files)
{
    for (const QString &path : files) {
        if (auto font = registerFile(path))
            return font;
    }
    return std::nullopt;
}

DocumentFont DocumentFonts::receiptFont(const QString &folder)
{
    if (auto font = firstUsable(receiptFiles(folder)))
        return *font;
    throw StateError(u"Font kwitansi Windows tidak ditemukan (Courier New atau Consolas)."_s);
}

DocumentFonts::InvoiceFonts DocumentFonts::invoiceFonts(const QString &folder)
{
    const auto regular = firstUsable(invoiceRegularFiles(folder));
    if (!regular)
        throw StateError(u"Font Unicode Windows tidak ditemukan. Pastikan Arial/Segoe UI/Tahoma tersedia."_s);
    return {*regular, firstUsable(invoiceBoldFiles(folder)).value_or(*regular),
            firstUsable(invoiceItalicFiles(folder)).value_or(*regular)};
}
