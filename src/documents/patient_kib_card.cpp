/*
 * Paints a patient's card with a QR code and turns it into an image or PNG bytes. The constructor
 * gathers what the drawing needs: texts, branding, logo and the QR picture. paint() works in
 * logical pixels, background first and then the two columns, with the QR panel inside the right
 * one; render() calls it on an image of the wanted pixel ratio, and renderPng() encodes such an
 * image. Text sizes rely on a device of 72 dpi, which render() sets up. Fonts and the default logo
 * are loaded once and shared by all cards.
 */
#include "documents/patient_kib_card.h"

#include "core/platform/fonts.h"
#include "core/state_error.h"
#include "documents/clinic_identity.h"
#include "documents/document_text.h"

#include <QBuffer>
#include <QDate>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegularExpression>
#include <QSettings>

#include <qrcodegen/qrcodegen.hpp>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// The card's identity colours; they are the clinic's, not the program theme's.
constexpr QColor navy{0x06, 0x2B, 0x58};
constexpr QColor navyDeep{0x03, 0x1F, 0x43};
constexpr QColor green{0x29, 0x95, 0x52};
constexpr QColor waveDark{0x23, 0x8B, 0x4B};
constexpr QColor waveLight{0x54, 0xA9, 0x5D};
constexpr QColor lightGreen{0x81, 0xC4, 0x42};
constexpr QColor nearBlack{0x11, 0x18, 0x27};
constexpr QColor white{0xFF, 0xFF, 0xFF};

// Measures of the card in logical pixels. The radius shapes the outline in both paint() and
// render(), which have to agree.
constexpr double cornerRadius = 22;
constexpr double insetLeft = 20;
constexpr double insetTop = 14;
constexpr double insetRight = 16;
constexpr double insetBottom = 12;
constexpr double leftShare = 65.0 / 100.0;
// How much larger than its round cut the logo is drawn in the QR code, so that the cut shows
// the mark and leaves the frame around it out.
constexpr double logoMarkZoom = 1.36;

// Material Icons code points.
constexpr char32_t iconPerson = 0xe7fd;
constexpr char32_t iconCalendar = 0xebcc;
constexpr char32_t iconBadge = 0xea67;
constexpr char32_t iconPhone = 0xe0cd;
constexpr char32_t iconHealthAndSafety = 0xe1d5;
constexpr char32_t iconLocation = 0xe0c8;
constexpr char32_t iconQrCode = 0xef6b;

// Fonts are sized in logical pixels; the pictures are made at 72 dpi so that a point is a
// logical pixel whatever the screen.
constexpr int dotsPerMeterAt72Dpi = 2835;

struct CardFonts
{
    QString regular;
    QString bold;
    QString icons;
};

const CardFonts &cardFonts()
{
    // Looked up once and kept for the life of the program, a fallback family included. The first
    // call needs a running QGuiApplication, as the font database does.
    static const CardFonts fonts = [] {
        CardFonts result;
        try {
            const DocumentFonts::InvoiceFonts document = DocumentFonts::invoiceFonts();
            result.regular = document.regular.family;
            result.bold = document.bold.family;
        } catch (const StateError &) {
            // A card on screen is better with another sans serif than not at all.
            result.regular = result.bold = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        }
        if (const auto icons = DocumentFonts::firstUsable({u":/fonts/MaterialIcons-Regular.ttf"_s}))
            result.icons = icons->family;
        return result;
    }();
    return fonts;
}

QFont textFont(double size, bool bold)
{
    const CardFonts &fonts = cardFonts();
    QFont font(bold ? fonts.bold : fonts.regular);
    // A point equals a logical pixel only on a 72 dpi device. Hinting is off below because fitting
    // letters to the pixel grid would change their widths from one pixel ratio to another.
    font.setPointSizeF(size);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// One line of text in a box, cut with an ellipsis where it is too wide.
void drawLine(QPainter &painter, const QRectF &box, const QFont &font, const QColor &color, const QString &text,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    painter.setFont(font);
    painter.setPen(color);
    // Measured for the device painted on, whose dpi sets the size of a point; metrics for the
    // screen could cut the text at the wrong place.
    const QFontMetricsF metrics(font, painter.device());
    const QString shown = metrics.elidedText(text, Qt::ElideRight, box.width());
    painter.drawText(box, int(alignment) | Qt::TextSingleLine, shown);
}

double textWidth(const QPainter &painter, const QFont &font, const QString &text)
{
    return QFontMetricsF(font, painter.device()).horizontalAdvance(text);
}

// Draws an icon glyph centred in the box; nothing when the icon font is missing.
void drawIcon(QPainter &painter, const QRectF &box, char32_t code, const QColor &color)
{
    const QString family = cardFonts().icons;
    if (family.isEmpty())
        return;
    QFont font(family);
    font.setPointSizeF(std::min(box.width(), box.height()));
    // Without merging, an absent glyph is not taken from another font, where the same code could
    // show an unrelated sign.
    font.setStyleStrategy(QFont::NoFontMerging);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, QString::fromUcs4(&code, 1));
}

void drawRotatedBlock(QPainter &painter, QPointF centre, double size, double degrees, const QColor &color)
{
    painter.save();
    painter.translate(centre);
    painter.rotate(degrees);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(-size / 2, -size / 2, size, size), size * 0.18, size * 0.18);
    painter.restore();
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// The left edge of the navy panel: from about 69 % of the width at the top to about 58 % at the
// bottom, held to the right through the rows of patient data and swinging left under them.
QPainterPath panelEdge(const QSizeF &size)
{
    const double w = size.width();
    const double h = size.height();
    QPainterPath edge(QPointF(w * 0.69, 0));
    edge.cubicTo(QPointF(w * 0.655, h * 0.45), QPointF(w * 0.66, h * 0.80), QPointF(w * 0.58, h));
    return edge;
}

QImage defaultLogo()
{
    // Decoded once, in a format that draws fast; the card scales it to its 172 x 59 slot.
    static const QImage logo = [] {
        const QImage original(u":/images/logo.png"_s);
        return original.isNull() ? QImage() : original.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }();
    return logo;
}

// Makes a picture of one pixel per module, black for dark, with no margin around it. A payload too
// long for a QR code gives a null image of width 0 instead of an error, so the card can still be
// drawn.
QImage qrImage(const QString &payload)
{
    try {
        const QByteArray utf8 = payload.toUtf8();
        // The highest error correction lets readers rebuild up to about 30 % of the code, which
        // the logo over its centre makes necessary. The price is a lower limit on the length of
        // the payload.
        const qrcodegen::QrCode code = qrcodegen::QrCode::encodeText(utf8.constData(), qrcodegen::QrCode::Ecc::HIGH);
        const int size = code.getSize();
        QImage image(size, size, QImage::Format_Grayscale8);
        for (int y = 0; y < size; ++y) {
            uchar *line = image.scanLine(y);
            for (int x = 0; x < size; ++x)
                line[x] = code.getModule(x, y) ? 0 : 255;
        }
        return image;
    } catch (const qrcodegen::data_too_long &) {
        return {};
    }
}

} // namespace

PatientKipBranding PatientKipBranding::defaults(const QString &clinicName)
{
    PatientKipBranding branding;
    branding.slogan = {u"TUMBUH SEHAT"_s, u"BERKEMBANG CERIA"_s, u"MASA DEPAN CERAH"_s};
    const QString name = clinicName.trimmed();
    branding.nameLine = name.isEmpty() ? u"Klinik Tumbuh Kembang NOLVARI"_s : name;
    branding.locationLine = ClinicIdentity::fromSettings().town + u", Indonesia"_s;
    return branding;
}

// Starts from the defaults and lets stored texts replace them one by one. A missing or blank
// setting leaves the default, so no line can be emptied this way.
PatientKipBranding PatientKipBranding::fromSettings(const QString &clinicName)
{
    PatientKipBranding branding = defaults(clinicName);
    const QSettings settings;
    const auto read = [&settings](const char *key, QString &target) {
        const QString value = settings.value(QString::fromLatin1(key)).toString().trimmed();
        if (!value.isEmpty())
            target = value;
    };
    // sloganKeys is indexed up to the slogan's length, so it needs a key for each default line.
    for (int i = 0; i < branding.slogan.size(); ++i)
        read(sloganKeys[i], branding.slogan[i]);
    read(nameLineKey, branding.nameLine);
    read(locationLineKey, branding.locationLine);
    return branding;
}

// Members are initialised in the order the class declares them, and some read others: the branding
// needs m_clinicName, the QR picture m_identity and its size m_qr. The parameters are moved from
// by then, so the members must be read instead. A null image passed as the logo means no logo,
// while no value at all means the default one.
PatientKibCard::PatientKibCard(QString clinicName, PatientKipData data, PatientKipIdentity identity,
                               std::optional<PatientKipBranding> branding, std::optional<QImage> logo)
    : m_clinicName(std::move(clinicName))
    , m_data(std::move(data))
    , m_identity(std::move(identity))
    , m_branding(branding ? std::move(*branding) : PatientKipBranding::fromSettings(m_clinicName))
    , m_logo(logo ? std::move(*logo) : defaultLogo())
    , m_qr(qrImage(m_identity.digitalPayload()))
    , m_qrSize(m_qr.width())
{
}

QSizeF PatientKibCard::logicalSize()
{
    return {logicalWidth, logicalWidth * heightMm / widthMm};
}

QSize PatientKibCard::pixelSize(double devicePixelRatio)
{
    return (logicalSize() * devicePixelRatio).toSize();
}

// Shortens a long name: the first two words stay as written and each later one becomes a capital
// with a dot. "Satu Dua tiga empat" gives "Satu Dua T. E."; a name of one or two words only loses
// its surplus blanks.
QString PatientKibCard::displayName(const QString &name)
{
    const QStringList words = name.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.size() <= 2)
        return words.join(u' ');
    QStringList shown{words.at(0), words.at(1)};
    for (qsizetype i = 2; i < words.size(); ++i) {
        QString word = words.at(i);
        // Dots go first, so that a word made of dots alone is left out instead of adding a bare
        // dot.
        word.remove(u'.');
        word = word.trimmed();
        if (word.isEmpty())
            continue;
        shown.append(word.left(1).toUpper() + u"."_s);
    }
    return shown.join(u' ');
}

// Gives "-" for a missing or blank date and the trimmed text itself for one that cannot be read,
// so that an odd entry still shows on the card.
QString PatientKibCard::longBirthDate(const std::optional<QString> &birthDate)
{
    const QString text = birthDate.value_or(QString()).trimmed();
    if (text.isEmpty())
        return u"-"_s;
    // The first ten characters are the date of an ISO text, so "2019-08-05T00:00:00" reads as
    // 2019-08-05 and the time is dropped.
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (!date.isValid())
        return text;
    // The documents' long form pads the day ("05 Agustus 2019"); the card does not.
    const QString padded = DocumentText::longDate(date);
    return padded.startsWith(u'0') ? padded.mid(1) : padded;
}

QString PatientKibCard::orDash(const std::optional<QString> &text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? u"-"_s : trimmed;
}

// Draws at the painter's origin in logical pixels; position and scale are up to the caller. The
// painter's state is saved and restored around the drawing.
void PatientKibCard::paint(QPainter &painter) const
{
    const QRectF card(QPointF(0, 0), logicalSize());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath outline;
    outline.addRoundedRect(card, cornerRadius, cornerRadius);
    // Intersecting keeps a clip the caller has set. The background may run past the card's edge
    // because this clip cuts it.
    painter.setClipPath(outline, Qt::IntersectClip);
    paintBackground(painter);
    paintLeftColumn(painter);
    paintRightColumn(painter);
    painter.restore();
}

void PatientKibCard::paintBackground(QPainter &painter) const
{
    const QSizeF size = logicalSize();
    const double w = size.width();
    const double h = size.height();
    painter.fillRect(QRectF(QPointF(0, 0), size), white);

    // The green wave along the bottom left, under the panel's foot.
    QPainterPath wave(QPointF(0, h - 30));
    // The wave reaches 62 % of the width, past the panel's foot at 58 %, so the panel drawn later
    // covers its end without a gap. It also goes 2 pixels below the card, where the clip cuts it.
    wave.cubicTo(QPointF(w * 0.16, h - 46), QPointF(w * 0.34, h - 2), QPointF(w * 0.62, h - 4));
    wave.lineTo(w * 0.62, h + 2);
    wave.lineTo(0, h + 2);
    wave.closeSubpath();
    QLinearGradient waveFill(QPointF(0, h), QPointF(w * 0.6, h));
    waveFill.setColorAt(0, waveDark);
    waveFill.setColorAt(1, waveLight);
    painter.fillPath(wave, waveFill);
    QPainterPath crest(QPointF(0, h - 40));
    crest.cubicTo(QPointF(w * 0.15, h - 56), QPointF(w * 0.32, h - 12), QPointF(w * 0.58, h - 12));
    painter.strokePath(crest, QPen(withAlpha(waveLight, 0.55), 2.2, Qt::SolidLine, Qt::RoundCap));

    // The navy panel of the right side.
    const QPainterPath edge = panelEdge(size);
    QPainterPath panel = edge;
    panel.lineTo(w, h);
    panel.lineTo(w, 0);
    panel.closeSubpath();
    QLinearGradient panelFill(QPointF(w * 0.58, 0), QPointF(w, h));
    panelFill.setColorAt(0, navy);
    panelFill.setColorAt(1, navyDeep);
    painter.fillPath(panel, panelFill);

    // The green band that follows the panel's upper left edge and thins out towards the middle.
    constexpr int steps = 40;
    constexpr double bandEnd = 0.62;
    QPolygonF band;
    QPolygonF inner;
    // Samples 41 points along the first 62 % of the edge. The band is 9.5 wide at the top, 4.75 at
    // step 20 and 0 at the last step. It stays 5 to the left of the panel, so a strip of
    // background shows between them.
    for (int i = 0; i <= steps; ++i) {
        const double at = bandEnd * i / steps;
        const QPointF point = edge.pointAtPercent(at);
        const double thickness = 9.5 * (1.0 - at / bandEnd);
        band.append(QPointF(point.x() - 5 - thickness, point.y()));
        // Prepending reverses the inner side, so that the joined outline runs down the outer side
        // and back up the inner one. With both in the same direction the polygon would cross
        // itself.
        inner.prepend(QPointF(point.x() - 5, point.y()));
    }
    band += inner;
    painter.setPen(Qt::NoPen);
    painter.setBrush(green);
    painter.drawPolygon(band);

    // Small decorative blocks at the seam of the two sides.
    drawRotatedBlock(painter, QPointF(w * 0.62, h * 0.06), 9, 45, withAlpha(green, 0.55));
    drawRotatedBlock(painter, QPointF(w * 0.60, h * 0.13), 5, 30, withAlpha(navy, 0.35));
    drawRotatedBlock(painter, QPointF(w * 0.655, h * 0.91), 11, 45, withAlpha(lightGreen, 0.75));
    drawRotatedBlock(painter, QPointF(w * 0.69, h * 0.86), 6, 20, withAlpha(white, 0.30));
    drawRotatedBlock(painter, QPointF(w * 0.975, h * 0.55), 7, 45, withAlpha(lightGreen, 0.35));
}

// Stacks its parts from the top in fixed steps, so a missing logo leaves its space empty and moves
// nothing. Starting at 14, the name stands at 78, the ribbon at 117 and the rows at 165; four rows
// of 56 end at 389.
void PatientKibCard::paintLeftColumn(QPainter &painter) const
{
    const QSizeF size = logicalSize();
    const double contentWidth = size.width() - insetLeft - insetRight;
    const double columnWidth = contentWidth * leftShare;
    const double left = insetLeft;
    double y = insetTop;

    // Header: the logo, the clinic's name and what the clinic is.
    constexpr double headerHeight = 62;
    if (!m_logo.isNull()) {
        const QSizeF fitted = QSizeF(m_logo.size()).scaled(QSizeF(172, 59), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(QPointF(left, y + (headerHeight - fitted.height()) / 2), fitted), m_logo);
    }
    y += headerHeight + 2;
    drawLine(painter, QRectF(left, y, columnWidth - 12, 17), textFont(12.5, true), navy,
             m_clinicName.trimmed().toUpper());
    y += 17;
    drawLine(painter, QRectF(left, y, columnWidth - 12, 13), textFont(9.7, false), navy,
             u"PUSAT LAYANAN TUMBUH KEMBANG ANAK"_s);
    y += 13 + 9;

    // The title ribbon, with a rounded right end.
    constexpr double ribbonHeight = 36;
    const double ribbonWidth = columnWidth * 0.76;
    QPainterPath ribbon;
    ribbon.moveTo(left - insetLeft, y);
    ribbon.lineTo(left + ribbonWidth - ribbonHeight / 2, y);
    ribbon.arcTo(QRectF(left + ribbonWidth - ribbonHeight, y, ribbonHeight, ribbonHeight), 90, -180);
    ribbon.lineTo(left - insetLeft, y + ribbonHeight);
    ribbon.closeSubpath();
    painter.fillPath(ribbon, navy);
    const QString title = u"KARTU IDENTITAS PASIEN"_s;
    // The text starts 12 in and ends 2 before the rounded end begins: 12 + ribbonWidth - 14 - 18 =
    // ribbonWidth - 20, against ribbonWidth - 18.
    const double titleRoom = ribbonWidth - 14 - ribbonHeight / 2;
    double titleSize = 17;
    // Tries smaller sizes in steps of 0.5 for fonts that run wide. It stops at 8, from where
    // drawLine() cuts the title with an ellipsis.
    while (titleSize > 8 && textWidth(painter, textFont(titleSize, true), title) > titleRoom)
        titleSize -= 0.5;
    drawLine(painter, QRectF(left + 12, y, titleRoom, ribbonHeight), textFont(titleSize, true), white, title);
    y += ribbonHeight + 12;

    // The four rows of patient data.
    struct Row
    {
        char32_t icon;
        QString label;
        QString value;
        bool underline;
    };
    const Row rows[] = {
        {iconPerson, u"NAMA PASIEN"_s, displayName(m_data.patientName), true},
        {iconCalendar, u"TANGGAL LAHIR"_s, longBirthDate(m_data.birthDate), true},
        {iconBadge, u"NO. REKAM MEDIS"_s, orDash(m_data.medicalRecordNumber), true},
        {iconPhone, u"NO. TELEPON"_s, orDash(m_data.phone), false},
    };
    constexpr double rowHeight = 56;
    constexpr double badge = 34;
    const QFont labelFont = textFont(11.9, true);
    const QFont valueFont = textFont(17.2, true);
    // Shared by the rows so that they line up: labels start at 64, colons at 200 and values at
    // 212.
    const double labelLeft = left + badge + 10;
    const double colonLeft = labelLeft + 136;
    const double valueLeft = colonLeft + 12;
    // The values stop short of the panel's edge, which swings left near the bottom.
    const double valueRight = left + columnWidth - 22;
    for (const Row &row : rows) {
        const double middle = y + rowHeight / 2;
        const QRectF disc(left, middle - badge / 2, badge, badge);
        painter.setPen(QPen(white, 2));
        painter.setBrush(navy);
        painter.drawEllipse(disc.adjusted(1, 1, -1, -1));
        drawIcon(painter, disc.adjusted(8, 8, -8, -8), row.icon, white);
        drawLine(painter, QRectF(labelLeft, middle - 10, 136, 20), labelFont, navy, row.label);
        drawLine(painter, QRectF(colonLeft, middle - 10, 12, 20), labelFont, navy, u":"_s);
        drawLine(painter, QRectF(valueLeft, middle - 13, valueRight - valueLeft, 24), valueFont, nearBlack,
                 row.value);
        if (row.underline)
            painter.fillRect(QRectF(valueLeft, middle + 13, valueRight - valueLeft, 1.3), withAlpha(green, 0.65));
        y += rowHeight;
    }
}

void PatientKibCard::paintRightColumn(QPainter &painter) const
{
    const QSizeF size = logicalSize();
    const double contentWidth = size.width() - insetLeft - insetRight;
    const QRectF column(insetLeft + contentWidth * leftShare, insetTop, contentWidth * (1 - leftShare),
                        size.height() - insetTop - insetBottom);

    // Slogan at the top right: icon, divider, three lines in capitals.
    const QFont sloganFont = textFont(8.6, true);
    double sloganWidth = 0;
    for (const QString &line : m_branding.slogan)
        sloganWidth = std::max(sloganWidth, textWidth(painter, sloganFont, line.toUpper()));
    // The block is as wide as its longest line but leaves 52 free at the left, because the icon
    // starts 48 before the text.
    sloganWidth = std::min(sloganWidth, column.width() - 52);
    constexpr double sloganHeight = 40;
    const double sloganLeft = column.right() - sloganWidth;
    drawIcon(painter, QRectF(sloganLeft - 48, column.top() + 4, 32, 32), iconHealthAndSafety, lightGreen);
    painter.fillRect(QRectF(sloganLeft - 9, column.top() + 3, 1.2, sloganHeight - 6), withAlpha(white, 0.55));
    // Three lines of 13 starting at 1 end at 40, which is sloganHeight; a fourth would run into
    // the space of the QR panel and is dropped.
    for (qsizetype i = 0; i < m_branding.slogan.size() && i < 3; ++i)
        drawLine(painter, QRectF(sloganLeft, column.top() + 1 + i * 13, sloganWidth, 13), sloganFont, white,
                 m_branding.slogan.at(i).toUpper());

    // Contact footer at the bottom.
    constexpr double footerHeight = 30;
    const double footerTop = column.bottom() - footerHeight;
    const double footerLeft = column.left() + 30;
    drawIcon(painter, QRectF(footerLeft, footerTop + 5, 20, 20), iconLocation, lightGreen);
    const double footerTextLeft = footerLeft + 26;
    const double footerTextWidth = column.right() - footerTextLeft;
    drawLine(painter, QRectF(footerTextLeft, footerTop + 1, footerTextWidth, 14), textFont(9.5, true), white,
             m_branding.nameLine);
    drawLine(painter, QRectF(footerTextLeft, footerTop + 15, footerTextWidth, 14), textFont(8.6, false),
             withAlpha(white, 0.85), m_branding.locationLine);

    // The QR panel in the space between, with as much room above as below.
    constexpr double panelHeight = 16 + 6 + 176 + 8 + 15 + 13 + 12;
    // panelHeight adds up the steps of paintQrPanel(), 246 in all. A height changed there has to
    // be changed in the sum too, or the panel is no longer centred.
    const double free = footerTop - (column.top() + sloganHeight) - panelHeight;
    paintQrPanel(painter, column.top() + sloganHeight + free / 2, column.center().x());
}

void PatientKibCard::paintQrPanel(QPainter &painter, double top, double centreX) const
{
    constexpr double boxSize = 176;
    // The code is 20 smaller than its box, which leaves 10 on each side. The green frame takes 4
    // of them and 6 stay white; this is the only margin around the code, as qrImage() adds none.
    constexpr double qrSize = 156;
    const double boxLeft = centreX - boxSize / 2;
    drawLine(painter, QRectF(boxLeft - 20, top, boxSize + 40, 16), textFont(12.5, true), white, u"KIP DIGITAL"_s,
             Qt::AlignCenter);
    const QRectF box(boxLeft, top + 22, boxSize, boxSize);
    painter.setPen(QPen(green, 4));
    painter.setBrush(white);
    painter.drawRoundedRect(box.adjusted(2, 2, -2, -2), 13 - 2, 13 - 2);

    const QRectF qr(box.center().x() - qrSize / 2, box.center().y() - qrSize / 2, qrSize, qrSize);
    if (hasQrCode()) {
        // Modules are scaled without smoothing so that their edges stay sharp for the scanner.
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(qr, m_qr);
        painter.restore();
        // The white patch hides 36 of 156 pixels each way, about 5 % of the code's area, which the
        // error correction has to make up for.
        const QRectF logoBox(qr.center().x() - 18, qr.center().y() - 18, 36, 36);
        painter.setPen(Qt::NoPen);
        painter.setBrush(white);
        painter.drawRoundedRect(logoBox, 8, 8);
        if (!m_logo.isNull()) {
            // The logo's mark only, in a round cut: its square ink frame, next to the code's
            // modules, reads as a fourth finder pattern, and scanners then miss most cards
            // (zbar failed on three in four test payloads with the whole logo, on none with the
            // round cut).
            const QRectF room = logoBox.adjusted(4, 4, -4, -4);
            // The room is 28 square, so the logo is fitted into 28 * 1.36 = 38.08 and the round
            // clip of 28 cuts off what stands out.
            const QSizeF fitted = QSizeF(m_logo.size()).scaled(room.size() * logoMarkZoom, Qt::KeepAspectRatio);
            QPainterPath mark;
            mark.addEllipse(room);
            painter.save();
            painter.setClipPath(mark, Qt::IntersectClip);
            painter.drawImage(QRectF(room.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted),
                              m_logo);
            painter.restore();
        }
    } else {
        drawIcon(painter, qr.adjusted(20, 20, -20, -20), iconQrCode, navy);
    }

    double y = box.bottom() + 8;
    drawLine(painter, QRectF(boxLeft - 30, y, boxSize + 60, 15), textFont(11, true), lightGreen,
             u"SCAN UNTUK INFORMASI"_s, Qt::AlignCenter);
    y += 15;
    drawLine(painter, QRectF(boxLeft - 30, y, boxSize + 60, 13), textFont(9.5, false), white,
             u"RIWAYAT & DATA PASIEN"_s, Qt::AlignCenter);
    y += 13;
    drawLine(painter, QRectF(boxLeft - 30, y, boxSize + 60, 12), textFont(7.6, false), withAlpha(white, 0.6),
             m_identity.shortToken(), Qt::AlignCenter);
}

// Returns a null image when no picture of that size can be made, which callers have to check.
QImage PatientKibCard::render(double devicePixelRatio) const
{
    QImage image(pixelSize(devicePixelRatio), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    // With the ratio set, the painter takes logical pixels and scales them itself, so paint()
    // needs no knowledge of the ratio.
    image.setDevicePixelRatio(devicePixelRatio);
    // 72 / 0.0254 is about 2835. It must be set before painting, because font sizes in points are
    // resolved with the image's own dpi.
    image.setDotsPerMeterX(dotsPerMeterAt72Dpi);
    image.setDotsPerMeterY(dotsPerMeterAt72Dpi);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter);
    // The clip of paint() has hard edges; cutting the corners again with a smooth outline keeps
    // them clean at every size.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(QPointF(0, 0), logicalSize()), cornerRadius, cornerRadius);
    painter.fillPath(outline, Qt::black);
    painter.end();
    return image;
}

// Renders at the fixed export ratio. A null image from render() or a failed encoding becomes a
// StateError, so a returned array is never empty.
QByteArray PatientKibCard::renderPng() const
{
    QImage image = render(exportPixelRatio);
    if (image.isNull())
        throw StateError(u"Preview KIP tidak dapat dirender sebagai gambar."_s);
    // The file says its real size, so an image viewer prints it as large as the card.
    const int dotsPerMeter = qRound(image.width() / (widthMm / 1000.0));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || png.isEmpty())
        throw StateError(u"Gambar KIP tidak dapat dibuat."_s);
    return png;
}
