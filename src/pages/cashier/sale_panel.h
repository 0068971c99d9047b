#pragma once

#include <QWidget>

class AffixLineEdit;
class BusyIndicator;
class CashierModel;
class HardShadowFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The left card of the cashier page: "1. Pasien" (the patient box and the patient's SKTM),
// "2. Layanan" (the cart) and "3. Potongan & Benefit" (SKTM, discounts, voucher, points and the
// state of the automatic quote). It draws itself from the model with render(); the cart controls
// and the inputs go straight to the model. Choosing a patient or a service needs a picker, which
// the page opens when asked.
class SalePanel final : public QWidget
{
    Q_OBJECT

public:
    explicit SalePanel(CashierModel *model, QWidget *parent = nullptr);

    void render();

Q_SIGNALS:
    void patientPickRequested();
    void servicePickRequested();

private:
    QWidget *buildPatientSection();
    QWidget *buildServicesSection();
    QWidget *buildBenefitSection();
    void renderPatient();
    void renderCart();
    void renderBenefits();

    CashierModel *m_model;
    // The cart revision whose rows are on screen.
    int m_shownCartRevision = -1;

    // 1. Pasien
    HardShadowFrame *m_patientBox = nullptr;
    QWidget *m_patientEmpty = nullptr;
    QWidget *m_patientChosen = nullptr;
    QLabel *m_patientAvatar = nullptr;
    QLabel *m_patientNameLabel = nullptr;
    QLabel *m_patientLine = nullptr;
    HardShadowFrame *m_patientSktmBox = nullptr;
    QLabel *m_patientSktmCount = nullptr;
    QLabel *m_patientSktmLead = nullptr;
    QWidget *m_patientSktmChips = nullptr;

    // 2. Layanan
    QPushButton *m_addServiceButton = nullptr;
    QVBoxLayout *m_cartRows = nullptr;
    QWidget *m_cartEmpty = nullptr;

    // 3. Potongan & Benefit
    HardShadowFrame *m_sktmBox = nullptr;
    QLabel *m_sktmTitle = nullptr;
    QLabel *m_sktmText = nullptr;
    QLabel *m_sktmApplied = nullptr;
    AffixLineEdit *m_discountPercent = nullptr;
    AffixLineEdit *m_discountAmount = nullptr;
    AffixLineEdit *m_voucherInput = nullptr;
    AffixLineEdit *m_pointsInput = nullptr;
    QLabel *m_pointsNote = nullptr;
    HardShadowFrame *m_statusBox = nullptr;
    BusyIndicator *m_statusBusy = nullptr;
    QLabel *m_statusText = nullptr;
    QLabel *m_quoteErrorLabel = nullptr;
};
