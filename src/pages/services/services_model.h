#pragma once

#include "core/api/api_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

// "Data Layanan" without widgets: the clinic's service catalogue with prices and package
// contents, read from the portal (the list "services" at the top of the answer).
class ServicesModel final : public QObject
{
    Q_OBJECT

public:
    explicit ServicesModel(ApiClient api, QObject *parent = nullptr);
    ~ServicesModel() override;

    bool isLoading() const { return m_loading; }
    const QString &errorMessage() const { return m_error; }
    const QList<QJsonObject> &services() const { return m_services; }
    int servicesRevision() const { return m_revision; }

    // Loads the catalogue (on opening, "Perbarui", the retry); an older load's answer is dropped.
    void reload();
    QCoro::Task<void> load();

Q_SIGNALS:
    void changed();

private:
    ApiClient m_api;
    bool m_loading = true;
    QString m_error;
    QList<QJsonObject> m_services;
    int m_revision = 0;
    int m_sequence = 0;
};
