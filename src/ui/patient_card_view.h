#pragma once

#include "documents/patient_kib_card.h"

#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <memory>

// The patient card on screen: the drawing of PatientKibCard at the screen's pixel ratio, with
// the theme's ink outline and hard offset shadow around it. Exports capture the same drawing,
// without the outline and the shadow.
class PatientKipCardView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int shadowOffset = 6;

    explicit PatientKipCardView(std::shared_ptr<const PatientKibCard> card, QWidget *parent = nullptr);

    const PatientKibCard &card() const { return *m_card; }

    // The card as the export takes it: 4 device pixels per logical pixel, as PNG. Throws
    // StateError "Preview KIP belum siap. Tunggu sebentar lalu coba lagi." while the card is not
    // on screen, and the card's own errors when no picture or PNG results.
    QByteArray capturePng() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<const PatientKibCard> m_card;
    // The card drawn once at the pixel ratio it was last shown at.
    QImage m_picture;
};
