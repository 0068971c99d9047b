#pragma once

#include "core/api/api_client.h"
#include "core/session/paired_clinic.h"
#include "core/session/secure_pairing_store.h"
#include "core/session/zadeduduro_session.h"

#include <QObject>

#include <optional>

// Owns the two levels of trust: the device pairing (long-lived, in the protected store) and the
// employee session (memory only). Screens call its operations and follow its `changed` signal;
// they never navigate by themselves.
class SessionController final : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QString defaultServerUrl = QStringLiteral(NOLVARI_DEFAULT_SERVER_URL);
        ApiClientOptions apiOptions;
    };

    explicit SessionController(SecurePairingStore store, Options options, QObject *parent = nullptr);
    explicit SessionController(SecurePairingStore store = SecurePairingStore(), QObject *parent = nullptr);

    bool restoring() const { return m_restoring; }
    bool busy() const { return m_busy; }
    const QString &errorText() const { return m_errorText; } // empty when there is none
    const QString &serverUrl() const { return m_serverUrl; }
    const QString &defaultServerUrl() const { return m_options.defaultServerUrl; }
    const std::optional<PairedClinic> &clinic() const { return m_clinic; }
    const std::optional<ZadeduduroSession> &session() const { return m_session; }
    const ApiClient &api() const { return m_api; }
    bool isPaired() const;
    QString deviceName() const;

    // Reads the stored pairing, then asks the portal whether it still knows this device.
    QCoro::Task<void> restore();
    // The first half: preferences and the protected store. When it ends (`changed`), the
    // pairing or login screen can take input.
    QCoro::Task<void> restoreStored();
    // The second half. The answer only informs (the pairing stays whatever it says), so nobody
    // waits for it, which matters when the portal is slow or out of reach; at start-up it runs
    // after the first screen was painted. Does nothing while restoring or when not paired.
    QCoro::Task<void> verifyPairing();
    void recoverFromStartupFailure(const QString &errorText);
    QCoro::Task<bool> pairDevice(QString clinicCode, QString password, QString serverAddress);
    QCoro::Task<bool> login(QString employeeId, QString password);
    QCoro::Task<void> logout();
    QCoro::Task<void> resetPairing();

Q_SIGNALS:
    void changed();

private:
    ApiClient client(const QString &token) const;
    void validateServerUrl(const QString &address) const;
    QCoro::Task<void> clearPairingLocal();
    void clearEmployeeSession();
    void fail(const std::exception &error);

    SecurePairingStore m_pairingStore;
    Options m_options;
    bool m_restoring = true;
    bool m_busy = false;
    QString m_errorText;
    QString m_serverUrl;
    QString m_pairingToken;
    std::optional<PairedClinic> m_clinic;
    QString m_employeeToken;
    std::optional<ZadeduduroSession> m_session;
    ApiClient m_api;
    // Counts the person's own operations, so that a late answer of the start-up verification
    // never overwrites what a login or pairing since then has shown.
    quint64 m_generation = 0;
};
