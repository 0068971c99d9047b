#pragma once

#include "core/api/api_client.h"

#include <QCoroTask>
#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

// "Pilih Pasien untuk Kunjungan": searches the register (20 rows, no paging) and closes with the
// patient that is clicked or chosen with Enter; "Batal" closes it without one.
class ManualPatientPickerDialog final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int dialogWidth = 760;
    static constexpr int dialogHeight = 520;

    explicit ManualPatientPickerDialog(ApiClient api, QWidget *parent = nullptr);
    ~ManualPatientPickerDialog() override;

    const std::optional<QJsonObject> &chosenPatient() const { return m_chosen; }
    bool isLoading() const { return m_loading; }
    const QString &errorMessage() const { return m_error; }
    const QList<QJsonObject> &rows() const { return m_rows; }

    // The second line of an entry: "RM ...", then " · " phone and " · " address when present.
    static QString entryDetail(const QJsonObject &patient);
    // The round badge's letter: the name's first character, upper-cased ("-" for no name).
    static QString badgeLetter(const QJsonObject &patient);

Q_SIGNALS:
    void searched();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> search();
    void startSearch();
    void choose(int row);
    void render();

    ApiClient m_api;
    bool m_loading = true;
    QString m_error;
    QList<QJsonObject> m_rows;
    std::optional<QJsonObject> m_chosen;
    int m_sequence = 0;

    QLineEdit *m_input;
    QPushButton *m_searchButton;
    QStackedWidget *m_body;
    QLabel *m_errorLabel;
    QPushButton *m_retryButton;
    QListWidget *m_list;
};
