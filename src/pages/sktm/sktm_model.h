#pragma once

#include "core/api/api_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

// "Data SKTM" without widgets: the clinic's low-income certificates (at most 100, searched on the
// portal), for reference; the cashier applies them.
class SktmModel final : public QObject
{
    Q_OBJECT

public:
    static constexpr int rowLimit = 100;

    explicit SktmModel(ApiClient api, QObject *parent = nullptr);
    ~SktmModel() override;

    bool isLoading() const { return m_loading; }
    const QString &errorMessage() const { return m_error; }
    const QList<QJsonObject> &rows() const { return m_rows; }
    // "total" of the answer, or the number of rows when it sent none.
    qint64 total() const { return m_total; }
    int rowsRevision() const { return m_revision; }

    void setSearchText(const QString &text) { m_searchText = text; }
    void reload();
    QCoro::Task<void> load();

    // The certificates under the endpoint's three path forms: a form that answers 404 or
    // "route_not_found" passes to the next; the whole answer.
    QCoro::Task<QJsonObject> requestSktm() const;

Q_SIGNALS:
    void changed();

private:
    ApiClient m_api;
    QString m_searchText;
    bool m_loading = true;
    QString m_error;
    QList<QJsonObject> m_rows;
    qint64 m_total = 0;
    int m_revision = 0;
    int m_sequence = 0;
};
