#pragma once

#include "core/api/api_client.h"
#include "pages/payments/payments_model.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

class ListCard;
class QPushButton;
class QStandardItemModel;
class QTableView;
class SearchToolbar;

// "Riwayat Transaksi": every payment transaction of the clinic, one row per transaction number,
// searched and paged by the portal, with the invoice and the receipt of a row printed again.
class PaymentsPage final : public QWidget
{
    Q_OBJECT

public:
    explicit PaymentsPage(ApiClient api, QWidget *parent = nullptr);
    ~PaymentsPage() override;

    PaymentsModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }

    enum Column {
        DateColumn,
        TransactionColumn,
        InvoiceColumn,
        PatientColumn,
        TypeColumn,
        MethodColumn,
        ShiftColumn,
        CashierColumn,
        AmountColumn,
        ActionColumn,
        ColumnCount
    };

private:
    void render();
    void fillTable();
    void showRowMenu(const QPoint &position);
    void copyNumber(const QJsonObject &transaction, const QString &key, const QString &label);
    void runAction(QCoro::Task<void> action);

    PaymentsModel *m_model;
    int m_filledRevision = -1;
    SearchToolbar *m_search = nullptr;
    ListCard *m_card = nullptr;
    QStandardItemModel *m_rows = nullptr;
    QTableView *m_table = nullptr;
    QList<QPushButton *> m_rowButtons;
};
