/*
 * Declares two modal pickers and the coroutines that run them and return the choice. The patient
 * picker holds one page of records plus the state of its request, and the service picker holds the
 * full catalogue and filters it locally. Both keep the choice in an optional that is filled just
 * before the dialog is accepted, so an empty one means nothing was picked.
 */
#pragma once

#include "core/api/api_client.h"

#include <QCoroTask>
#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class ErrorState;
class EmptyState;

// "Pilih Pasien": the register searched on the portal, 20 a page; a click chooses.
class PatientServicePatientPicker final : public QDialog
{
    Q_OBJECT

public:
    PatientServicePatientPicker(ApiClient api, QString selectedId, QWidget *parent = nullptr);
    std::optional<QJsonObject> chosen() const { return m_chosen; }
    QLineEdit *searchField() const { return m_search; }
    QListWidget *list() const { return m_list; }
    // Safe to call again while a load is pending: the newer call wins and the older answer is
    // ignored.
    QCoro::Task<void> load(int page);

private:
    void render();

    ApiClient m_api;
    QString m_selectedId;
    std::optional<QJsonObject> m_chosen;
    // Records of the page last received, in the same order as the list items.
    QList<QJsonObject> m_rows;
    // Starts as true so the first render shows the loading page.
    bool m_loading = true;
    QString m_error;
    int m_page = 1;
    int m_pages = 1;
    // Number of the latest load; a coroutine that resumes with a lower one leaves without changing
    // anything.
    int m_sequence = 0;
    QLineEdit *m_search;
    QStackedWidget *m_states;
    QListWidget *m_list;
    ErrorState *m_errorState;
    EmptyState *m_empty;
    QLabel *m_pager;
    QPushButton *m_previous;
    QPushButton *m_next;
};

// "Pilih Layanan / Paket": the catalogue filtered as one types; a click chooses.
class PatientServiceServicePicker final : public QDialog
{
    Q_OBJECT

public:
    PatientServiceServicePicker(QList<QJsonObject> services, int selectedId, QWidget *parent = nullptr,
                                const QString &title = QStringLiteral("Pilih Layanan / Paket"));
    std::optional<QJsonObject> chosen() const { return m_chosen; }
    QLineEdit *filterField() const { return m_filter; }
    QListWidget *list() const { return m_list; }
    // The entries kept by a filter text.
    static QList<QJsonObject> filtered(const QList<QJsonObject> &services, const QString &filter);

private:
    void render();

    QList<QJsonObject> m_services;
    // 0 means that no entry is marked as selected.
    int m_selectedId;
    std::optional<QJsonObject> m_chosen;
    QLineEdit *m_filter;
    QStackedWidget *m_states;
    QListWidget *m_list;
};

QCoro::Task<std::optional<QJsonObject>> pickPatientForService(QWidget *parent, ApiClient api,
                                                              QString selectedId);
QCoro::Task<std::optional<QJsonObject>> pickCatalogueService(QWidget *parent, QList<QJsonObject> services,
                                                             int selectedId);
