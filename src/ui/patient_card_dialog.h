#pragma once

#include "documents/patient_kip_identity.h"

#include <QCoroTask>
#include <QDialog>
#include <QString>

#include <memory>

class PatientKibCard;
class PatientKipCardView;
class QLabel;
class QProgressBar;
class QPushButton;

// The patient card dialog: the card as it will be printed, what it carries, and the ways out of
// the program (copy the digital ID, save the PNG, share the PDF, print). One action runs at a
// time; while it runs every button is disabled and a progress bar shows.
class PatientKipDialog final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int dialogWidth = 760;

    PatientKipDialog(QString clinicName, PatientKipData data, PatientKipIdentity identity,
                     QWidget *parent = nullptr);
    ~PatientKipDialog() override;

    const PatientKipIdentity &identity() const;
    bool isBusy() const { return m_busy; }
    PatientKipCardView *cardView() const { return m_cardView; }

    // The texts of the four chips under the card, in order.
    QStringList chipTexts() const;

    void reject() override;

Q_SIGNALS:
    // An action has run to its end (done or failed with its notice).
    void actionFinished();

private:
    enum class Action { CopyId, SavePng, SharePdf, Print };

    QCoro::Task<void> runExport(Action action);
    QCoro::Task<void> perform(Action action);
    void render();

    PatientKipData m_data;
    std::shared_ptr<const PatientKibCard> m_card;
    bool m_busy = false;
    PatientKipCardView *m_cardView = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_hint = nullptr;
    QList<QPushButton *> m_buttons;
    QList<QWidget *> m_chips;
};

// Opens the card of a patient: first the identity (a token is issued and stored on the first
// opening), then, if the calling screen is still there, the dialog; completes when the dialog
// is closed. Identity failures (a blank record number, unusable preferences) are raised to the
// caller and no dialog shows.
QCoro::Task<void> showPatientKipDialog(QString clinicCode, QString clinicName, QWidget *context, PatientKipData data,
                                       PatientKipIdentityStore store = {});
