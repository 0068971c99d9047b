#pragma once

#include "core/api/api_client.h"
#include "core/json/paged_list.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// "Data Kunjungan" without widgets: the visit list of the medical record (20 a page, searched),
// and the desk's check-in. A card scan or a hand-typed record number, or a patient chosen by
// hand, is looked up in the register with the patient's reminders and shown for confirmation;
// the confirmation saves the visit. One check-in at a time: while one runs the scan field and
// the buttons are off and a second Enter from the scanner does nothing.
class VisitsModel final : public QObject
{
    Q_OBJECT

public:
    static constexpr int pageLimit = 20;
    static constexpr auto scanMethod = "KIP_SCAN";
    static constexpr auto manualMethod = "MANUAL_PATIENT";

    // What the confirmation needs: the patient from the register, the reminders, the dialog's
    // title, how the patient was found, and the clinic code of a card from another clinic (empty
    // for a card of this clinic or no card).
    struct Registration
    {
        QJsonObject patient;
        QJsonObject reminders;
        QString title;
        QString sourceMethod;
        QString foreignClinicCode;
    };
    // Shows the confirmation; true when it saved a visit.
    using RegistrationDisplay = std::function<QCoro::Task<bool>(Registration registration)>;
    // Lets the user pick a patient from the register; nothing when cancelled.
    using PatientPicker = std::function<QCoro::Task<std::optional<QJsonObject>>()>;

    // pairedClinicCode: the code of the clinic this computer is paired with, to recognise cards
    // of other clinics; empty leaves every card unquestioned.
    VisitsModel(ApiClient api, QString pairedClinicCode, QObject *parent = nullptr);
    ~VisitsModel() override;

    // Without them nothing is shown and nothing is saved.
    void setRegistrationDisplay(RegistrationDisplay display);
    void setPatientPicker(PatientPicker picker);

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    const QString &errorMessage() const { return m_error; }
    // The result of the last check-in (success or why not); empty when there is none.
    const QString &scanMessage() const { return m_scanMessage; }
    bool scanMessageIsSuccess() const;
    const QString &scanText() const { return m_scanText; }
    const PagedList &list() const { return m_list; }
    int rowsRevision() const { return m_rowsRevision; }
    const QString &searchText() const { return m_searchText; }

    void setScanText(const QString &text);
    void setSearchText(const QString &text);
    // Loads page 1 with the search text.
    void search();
    void reload();
    void showPage(int page);

    // A check-in from scanner or keyboard input (the scan field's text when none is given).
    QCoro::Task<void> scanKip(std::optional<QString> text = std::nullopt);
    // A check-in of a patient picked by hand.
    QCoro::Task<void> manualVisit();

    // The patient of a record number from the register; ApiException "Pasien tidak ditemukan di
    // Rekam Medis." when there is none.
    QCoro::Task<QJsonObject> patientForVisit(QString medicalRecordNumber) const;
    // The patient's reminders; never fails: a failure gives {"alert_error": its text}.
    QCoro::Task<QJsonObject> patientVisitAlerts(QString medicalRecordNumber) const;

Q_SIGNALS:
    void changed();
    // The scan field should have the keyboard again, for the next card.
    void scanFocusRequested();

private:
    QCoro::Task<void> load(int page);
    QCoro::Task<std::optional<bool>> openVisitRegistration(QString medicalRecordNumber, QString sourceMethod,
                                                           QString title, QString foreignClinicCode);
    // Ends a check-in: the flag off, the state redrawn, the scan field focused.
    void finishCheckIn();

    ApiClient m_api;
    QString m_pairedClinicCode;
    RegistrationDisplay m_showRegistration;
    PatientPicker m_pickPatient;
    bool m_loading = true;
    bool m_busy = false;
    QString m_error;
    QString m_scanMessage;
    QString m_scanText;
    QString m_searchText;
    PagedList m_list;
    int m_rowsRevision = 0;
    int m_sequence = 0;
};
