#include "ui/icons.h"

#include <QFontDatabase>
#include <QResource>
#include <QFontMetrics>
#include <QIconEngine>
#include <QPainter>
#include <QRawFont>

using namespace Qt::Literals::StringLiterals;

namespace Icons {

namespace {

QColor fadedColor(const QColor &color)
{
    // Disabled filled buttons are grey with white text, so a white glyph keeps its colour.
    if (color.lightness() > 230)
        return color;
    QColor faded = color;
    faded.setAlphaF(color.alphaF() * 0.38f);
    return faded;
}

void paintGlyph(QPainter *painter, const QRectF &rect, Code code, const QColor &color)
{
    const int size = qMax(1, qRound(qMin(rect.width(), rect.height())));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(font(size));
    painter->setPen(color);
    painter->drawText(rect, Qt::AlignCenter, glyph(code));
    painter->restore();
}

class GlyphIconEngine final : public QIconEngine
{
public:
    GlyphIconEngine(Code code, const QColor &color)
        : m_code(code)
        , m_color(color)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        paintGlyph(painter, rect, m_code, mode == QIcon::Disabled ? fadedColor(m_color) : m_color);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // Styles ask for the icon at the button's size, which is empty for a moment while a row
        // that is being added is squeezed by its layout; a painter on an empty pixmap only warns.
        if ((size * scale).isEmpty())
            return QPixmap();
        QPixmap result(size * scale);
        result.setDevicePixelRatio(scale);
        result.fill(Qt::transparent);
        QPainter painter(&result);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return result;
    }

    QIconEngine *clone() const override { return new GlyphIconEngine(m_code, m_color); }
    QString key() const override { return u"nolvari-glyph"_s; }

private:
    Code m_code;
    QColor m_color;
};

} // namespace

QString fontFamily()
{
    static const QString family = [] {
        // The font is stored uncompressed in the program, so the font engine can read it where it
        // lies; registered by its resource path, it was copied twice onto the heap (some 1 MB).
        const QResource resource(u":/fonts/MaterialIcons-Regular.ttf"_s);
        const int id = resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression
                           ? QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                                 reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size())))
                           : QFontDatabase::addApplicationFont(u":/fonts/MaterialIcons-Regular.ttf"_s);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

QFont font(int pixelSize)
{
    QFont result(fontFamily());
    result.setPixelSize(qMax(1, pixelSize));
    result.setWeight(QFont::Normal);
    result.setStyleStrategy(QFont::NoFontMerging);
    return result;
}

QString glyph(Code code)
{
    return QString::fromUcs4(&code, 1);
}

bool exists(Code code)
{
    if (fontFamily().isEmpty())
        return false;
    return QRawFont::fromFont(font(24)).supportsCharacter(uint(code));
}

QIcon icon(Code code, const QColor &color)
{
    fontFamily();
    return QIcon(new GlyphIconEngine(code, color));
}

QPixmap pixmap(Code code, int size, const QColor &color, qreal devicePixelRatio)
{
    return icon(code, color).pixmap(QSize(size, size), devicePixelRatio);
}

IconLabel::IconLabel(Code code, int size, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_code(code)
    , m_size(size)
    , m_color(color)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void IconLabel::setCode(Code code)
{
    m_code = code;
    update();
}

void IconLabel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize IconLabel::sizeHint() const
{
    return {m_size, m_size};
}

void IconLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintGlyph(&painter, rect(), m_code, isEnabled() ? m_color : fadedColor(m_color));
}

} // namespace Icons
