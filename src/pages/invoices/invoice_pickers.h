#pragma once

#include "core/api/api_client.h"
#include "ui/icons.h"

#include <QCoroTask>
#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <QListWidget>
#include <optional>

class EmptyState;
class ErrorState;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// The list of the invoice editor's pickers: one row per record with a round avatar, a bold title,
// a muted line and, at the right, a figure or a chevron. A row may be shown as not pickable, with
// a block sign and its reason instead of the line. A click, or Enter on the current row, picks an
// enabled row's record.
class InvoicePickerList final : public QListWidget
{
    Q_OBJECT

public:
    struct Row
    {
        QString title;
        QString subtitle;
        QString trailing; // empty: a chevron
        QJsonObject record;
        bool enabled = true;
    };

    explicit InvoicePickerList(Icons::Code avatar, QWidget *parent = nullptr);

    void setRows(const QList<Row> &rows);
    QRect rowRect(int row) const;

Q_SIGNALS:
    void picked(const QJsonObject &record);
};

// "Pilih Pasien dari Data Pasien": the clinic's patients from the portal, searched by name or
// record number, 20 per page. A patient without a record number cannot be picked, so an invoice
// is never made for one.
class InvoicePatientPickerDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit InvoicePatientPickerDialog(ApiClient api, QWidget *parent = nullptr);
    ~InvoicePatientPickerDialog() override;

    const std::optional<QJsonObject> &selectedPatient() const { return m_selected; }
    bool isLoading() const { return m_loading; }
    const QString &errorMessage() const { return m_error; }
    const QList<QJsonObject> &rows() const { return m_rows; }
    int page() const { return m_page; }
    int pages() const { return m_pages; }
    qint64 total() const { return m_total; }
    InvoicePickerList *list() const { return m_list; }

    // A patient can be picked only with a record number.
    static bool isPickable(const QJsonObject &patient);
    static QString subtitleFor(const QJsonObject &patient);

    QCoro::Task<void> load(int page);

Q_SIGNALS:
    void loaded();

private:
    void render();

    ApiClient m_api;
    bool m_loading = true;
    QString m_error;
    QList<QJsonObject> m_rows;
    qint64 m_total = 0;
    int m_page = 1;
    int m_pages = 1;
    int m_sequence = 0;
    std::optional<QJsonObject> m_selected;

    QLineEdit *m_search;
    QPushButton *m_searchButton;
    QStackedWidget *m_body;
    QWidget *m_loadingView;
    QWidget *m_errorView;
    QLabel *m_errorLabel;
    QLabel *m_emptyLabel;
    InvoicePickerList *m_list;
    QLabel *m_footer;
    QPushButton *m_previous;
    QPushButton *m_next;
};

// "Pilih Layanan dari Data Layanan": the whole service catalogue, loaded once and narrowed on
// every keystroke without a request.
class InvoiceServicePickerDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit InvoiceServicePickerDialog(ApiClient api, QWidget *parent = nullptr);
    ~InvoiceServicePickerDialog() override;

    const std::optional<QJsonObject> &selectedService() const { return m_selected; }
    bool isLoading() const { return m_loading; }
    const QList<QJsonObject> &services() const { return m_services; }
    QList<QJsonObject> shownServices() const;
    InvoicePickerList *list() const { return m_list; }

    static QString subtitleFor(const QJsonObject &service);

    QCoro::Task<void> load();

Q_SIGNALS:
    void loaded();

private:
    void render();

    ApiClient m_api;
    bool m_loading = true;
    QString m_error;
    QList<QJsonObject> m_services;
    std::optional<QJsonObject> m_selected;

    QLineEdit *m_search;
    QStackedWidget *m_body;
    QWidget *m_loadingView;
    ErrorState *m_errorView;
    EmptyState *m_emptyView;
    InvoicePickerList *m_list;
};
