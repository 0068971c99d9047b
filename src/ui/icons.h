#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>

// Material Icons, drawn from the icon font in the resources by code point. The names follow
// Material's own ("calendar_month" is CalendarMonth), so a screen can say Icons::Home.
namespace Icons {

using Code = char32_t;

inline constexpr Code Add = 0xe145;
inline constexpr Code Apartment = 0xea40;
inline constexpr Code ArrowBack = 0xe5c4;
inline constexpr Code Assignment = 0xe85d;
inline constexpr Code Badge = 0xea67;
inline constexpr Code CalendarMonth = 0xebcc;
inline constexpr Code CalendarToday = 0xe935;
inline constexpr Code Check = 0xe5ca;
inline constexpr Code ChevronLeft = 0xe5cb;
inline constexpr Code ChevronRight = 0xe5cc;
inline constexpr Code Close = 0xe5cd;
inline constexpr Code CloudDone = 0xe2bf;
inline constexpr Code CloudOff = 0xe2c1;
inline constexpr Code ContentCopy = 0xe14d;
inline constexpr Code Delete = 0xe872;
inline constexpr Code Description = 0xe873;
inline constexpr Code Dns = 0xe875; // the server
inline constexpr Code Download = 0xf090;
inline constexpr Code Edit = 0xe3c9;
inline constexpr Code Error = 0xe000;
inline constexpr Code ErrorOutline = 0xe001;
inline constexpr Code EventAvailable = 0xe614;
inline constexpr Code Home = 0xe88a;
inline constexpr Code Inbox = 0xe156;
inline constexpr Code Info = 0xe88e;
inline constexpr Code Key = 0xe73c;
inline constexpr Code Link = 0xe157;
inline constexpr Code LinkOff = 0xe16f;
inline constexpr Code LocalHospital = 0xe548;
inline constexpr Code Lock = 0xe897;
inline constexpr Code LockClock = 0xef57;
inline constexpr Code Login = 0xea77;
inline constexpr Code Logout = 0xe9ba;
inline constexpr Code MedicalServices = 0xf109;
inline constexpr Code Menu = 0xe5d2;
inline constexpr Code MoreVert = 0xe5d4;
inline constexpr Code Payments = 0xef63;
inline constexpr Code People = 0xe7fb;
inline constexpr Code Person = 0xe7fd;
inline constexpr Code PointOfSale = 0xf17e;
inline constexpr Code Print = 0xe8ad;
inline constexpr Code QrCodeScanner = 0xf206;
inline constexpr Code Receipt = 0xe8b0;
inline constexpr Code Refresh = 0xe5d5;
inline constexpr Code RequestQuote = 0xf1b6;
inline constexpr Code Save = 0xe161;
inline constexpr Code Schedule = 0xe8b5;
inline constexpr Code Search = 0xe8b6;
inline constexpr Code Settings = 0xe8b8;
inline constexpr Code ShoppingBag = 0xf1cc;
inline constexpr Code Visibility = 0xe8f4;
inline constexpr Code VisibilityOff = 0xe8f5;
inline constexpr Code VpnKey = 0xe0da;
inline constexpr Code Warning = 0xe002;

// Loads the font from the resources on first use; the family name, empty if it failed.
QString fontFamily();
// The icon font at a pixel size (the glyphs fill the em square).
QFont font(int pixelSize);
// The glyph as text in the icon font.
QString glyph(Code code);
// Whether the font has a glyph for the code point.
bool exists(Code code);

// An icon that draws the glyph at whatever size is asked, in the colour given; disabled
// states are faded unless the colour is white (white stays white on grey disabled buttons).
QIcon icon(Code code, const QColor &color = QColor(0x17, 0x17, 0x17));
QPixmap pixmap(Code code, int size, const QColor &color = QColor(0x17, 0x17, 0x17),
               qreal devicePixelRatio = 1.0);

// A fixed-size widget that paints one glyph; it stays sharp on any screen.
class IconLabel final : public QWidget
{
    Q_OBJECT

public:
    explicit IconLabel(Code code, int size = 24, const QColor &color = QColor(0x17, 0x17, 0x17),
                       QWidget *parent = nullptr);

    Code code() const { return m_code; }
    void setCode(Code code);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Code m_code;
    int m_size;
    QColor m_color;
};

} // namespace Icons
