#pragma once

#include "core/api/api_client.h"

#include <QCoroTask>
#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class PickerList;
class QLabel;
class QStackedWidget;
class SearchToolbar;

// "Pilih Pasien": searches the clinic's patients on the portal (20 rows, by record number or
// name) and closes with the record that is clicked; "Batal" closes it without one.
class PatientPickerDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit PatientPickerDialog(ApiClient api, QWidget *parent = nullptr);
    ~PatientPickerDialog() override;

    // The clicked record; nullopt while nothing is chosen or when cancelled.
    const std::optional<QJsonObject> &selectedPatient() const { return m_selected; }

    bool isLoading() const { return m_loading; }
    const QString &errorMessage() const { return m_error; }
    const QList<QJsonObject> &rows() const { return m_rows; }

    // The row texts as the list shows them: the name and "RM ... · phone".
    static QString titleFor(const QJsonObject &patient);
    static QString subtitleFor(const QJsonObject &patient);

Q_SIGNALS:
    // A search has ended, with rows or an error.
    void searched();

private:
    QCoro::Task<void> search();
    void startSearch();
    void choose(const QJsonObject &patient);
    void render();

    ApiClient m_api;
    bool m_loading = false;
    int m_sequence = 0;
    QString m_error;
    QList<QJsonObject> m_rows;
    std::optional<QJsonObject> m_selected;

    SearchToolbar *m_search;
    QStackedWidget *m_body;
    QWidget *m_loadingView;
    QLabel *m_errorLabel;
    PickerList *m_list;
};
