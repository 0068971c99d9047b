#pragma once

#include "core/api/api_client.h"

#include <QCoroTask>
#include <QDialog>
#include <QJsonObject>
#include <QString>

class BusyButton;
class QLabel;
class QPushButton;

// The last step of a check-in: the patient that the scan or the search found, to be compared
// with the person at the desk, the portal's reminders (unpaid invoices, the registered services
// with their sessions, packages whose sessions are used up) and "Simpan Kunjungan", which records
// an initial visit of this patient only. Reminders never block; a card of another clinic is
// called out so that the person is checked before saving. Enter does not save: a scanner that
// ends a scan with two Enters must not record a visit nobody looked at.
class RmVisitRegistrationDialog final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int contentWidth = 620;

    RmVisitRegistrationDialog(ApiClient api, QJsonObject patient, QJsonObject reminders, QString title,
                              QString sourceMethod, QString foreignClinicCode = QString(),
                              QWidget *parent = nullptr);
    ~RmVisitRegistrationDialog() override;

    bool isSaving() const { return m_saving; }
    const QString &errorMessage() const { return m_error; }
    // The key that every save of this dialog sends, so that a resend after a lost answer records
    // one visit.
    const QString &idempotencyKey() const { return m_idempotencyKey; }

    // The request body of a save.
    static QJsonObject saveBody(const QJsonObject &patient, const QString &sourceMethod);

    void reject() override;

Q_SIGNALS:
    // A save has ended (saved or failed).
    void saveFinished();

private:
    QCoro::Task<void> save();
    void render();

    ApiClient m_api;
    QJsonObject m_patient;
    QString m_sourceMethod;
    QString m_idempotencyKey;
    bool m_saving = false;
    QString m_error;

    QLabel *m_errorBox;
    QPushButton *m_cancelButton;
    BusyButton *m_saveButton;
};
