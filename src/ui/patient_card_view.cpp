/*
 * Paints a shared patient card as a widget of fixed size and exports it as PNG. Painting reuses a
 * picture cached for the screen's pixel ratio, while the export asks the card for a fresh one, so
 * it does not depend on the screen. The card pointer is used unchecked from the constructor on and
 * must not be null.
 */
#include "ui/patient_card_view.h"

#include "ui/theme.h"
#include "core/state_error.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double cornerRadius = 22;
constexpr double outlineWidth = 1.5;

} // namespace

PatientKipCardView::PatientKipCardView(std::shared_ptr<const PatientKibCard> card, QWidget *parent)
    : QWidget(parent)
    , m_card(std::move(card))
{
    setObjectName(u"patientKipCard"_s);
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(u"Kartu Identitas Pasien"_s);
    const PatientKipData &data = m_card->data();
    setAccessibleDescription(u"Nama pasien "_s + PatientKibCard::displayName(data.patientName) +
                             u", tanggal lahir "_s + PatientKibCard::longBirthDate(data.birthDate) +
                             u", nomor rekam medis "_s + PatientKibCard::orDash(data.medicalRecordNumber) +
                             u", nomor telepon "_s + PatientKibCard::orDash(data.phone) + u", ID digital "_s +
                             m_card->identity().shortToken());
}

QSize PatientKipCardView::sizeHint() const
{
    // Rounds up before adding the shadow, so a fractional card size loses no edge: 340.5 wide
    // would give 341 + 6 = 347.
    const QSizeF card = PatientKibCard::logicalSize();
    return {qCeil(card.width()) + shadowOffset, qCeil(card.height()) + shadowOffset};
}

QByteArray PatientKipCardView::capturePng() const
{
    if (!isVisible() || width() <= 0)
        throw StateError(u"Preview KIP belum siap. Tunggu sebentar lalu coba lagi."_s);
    return m_card->renderPng();
}

void PatientKipCardView::paintEvent(QPaintEvent *)
{
    const double ratio = devicePixelRatioF();
    if (m_picture.isNull() || !qFuzzyCompare(m_picture.devicePixelRatio(), ratio))
        m_picture = m_card->render(ratio);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(QPointF(0, 0), PatientKibCard::logicalSize());
    QPainterPath outline;
    // A stroke is centred on its path, so insetting by half the pen, 0.75, keeps its outer half
    // inside the card instead of clipped at the widget's edge.
    outline.addRoundedRect(card.adjusted(outlineWidth / 2, outlineWidth / 2, -outlineWidth / 2, -outlineWidth / 2),
                           cornerRadius, cornerRadius);
    painter.fillPath(outline.translated(shadowOffset, shadowOffset), Theme::Ink);
    painter.drawImage(QPointF(0, 0), m_picture);
    painter.strokePath(outline, QPen(Theme::Ink, outlineWidth));
}
