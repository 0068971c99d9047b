#pragma once

#include "documents/patient_kip_identity.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QPainter;

// The clinic's own lines on the navy side of the card: a three-line slogan at the top and the
// contact footer (a name line and a location line) at the bottom. They are preferences, so a
// clinic can word them without a new build; absent or blank values give the defaults.
struct PatientKipBranding
{
    static constexpr const char *sloganKeys[] = {"clinic/kip_slogan_1", "clinic/kip_slogan_2",
                                                 "clinic/kip_slogan_3"};
    static constexpr auto nameLineKey = "clinic/kip_name_line";
    static constexpr auto locationLineKey = "clinic/kip_location_line";

    QStringList slogan;
    QString nameLine;
    QString locationLine;

    // The defaults: the slogan below, the clinic's name and the clinic's town.
    static PatientKipBranding defaults(const QString &clinicName);
    // The preferences of the current user over the defaults.
    static PatientKipBranding fromSettings(const QString &clinicName);
};

// The patient identity card (KIP) at ID-1 proportions, 85.60 mm x 53.98 mm: the patient's data
// on the white side, the QR code of the card's digital payload on the navy side. It is drawn
// in logical pixels on a card 720 wide; the screen shows it at its own pixel ratio and exports
// take it at 4 device pixels per logical pixel (2880 pixels wide). Drawing needs a
// QGuiApplication (fonts) but no display.
class PatientKibCard
{
public:
    static constexpr double widthMm = 85.60;
    static constexpr double heightMm = 53.98;
    static constexpr double logicalWidth = 720;
    static constexpr double exportPixelRatio = 4;

    // logo: unset means the application's logo asset; a null image means no logo.
    PatientKibCard(QString clinicName, PatientKipData data, PatientKipIdentity identity,
                   std::optional<PatientKipBranding> branding = std::nullopt,
                   std::optional<QImage> logo = std::nullopt);

    // 720 x 454.04 logical pixels.
    static QSizeF logicalSize();
    // The picture's size in device pixels at a pixel ratio: 2880 x 1816 at 4.
    static QSize pixelSize(double devicePixelRatio);

    // The texts of the four rows.
    // The name with blanks collapsed; from the third word on each word is cut to its initial:
    // "Siti Nur Aisyah binti Ahmad" is "Siti Nur A. B. A.".
    static QString displayName(const QString &name);
    // "5 Agustus 2019" from a date (its first 10 characters, ISO); other texts unchanged,
    // blank or absent "-".
    static QString longBirthDate(const std::optional<QString> &birthDate);
    // The trimmed text, or "-" when absent or blank.
    static QString orDash(const std::optional<QString> &text);

    const PatientKipIdentity &identity() const { return m_identity; }
    const PatientKipData &data() const { return m_data; }
    // False when the payload did not fit a QR code; the card then shows a QR icon instead.
    bool hasQrCode() const { return m_qrSize > 0; }

    // Draws the card with its top left corner at the painter's origin, in logical pixels.
    // Everything is clipped to the card's rounded outline.
    void paint(QPainter &painter) const;
    // The card as a picture at a pixel ratio: transparent outside the rounded corners.
    QImage render(double devicePixelRatio) const;
    // The exported picture: render(4) as PNG bytes whose resolution says the card's real size.
    // Throws StateError "Preview KIP tidak dapat dirender sebagai gambar." when the picture
    // cannot be made and "Gambar KIP tidak dapat dibuat." when no PNG data results.
    QByteArray renderPng() const;

private:
    void paintBackground(QPainter &painter) const;
    void paintLeftColumn(QPainter &painter) const;
    void paintRightColumn(QPainter &painter) const;
    void paintQrPanel(QPainter &painter, double top, double centreX) const;

    QString m_clinicName;
    PatientKipData m_data;
    PatientKipIdentity m_identity;
    PatientKipBranding m_branding;
    QImage m_logo;
    // The QR code as one pixel per module (black on white), empty when it could not be made.
    QImage m_qr;
    int m_qrSize = 0;
};
