#pragma once

#include "core/api/api_client.h"
#include "pages/schedules/schedule_values.h"

#include <QCoroTask>
#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <optional>

class EmptyState;
class ErrorState;
class QStackedWidget;
class SearchToolbar;

namespace schedules {

class OptionList;

// "Pilih Pasien dari Data Pasien": searches the patient register that the schedules use (page 1,
// 30 rows) on opening and on "Cari" or Enter, and closes with the patient that is clicked. For a
// recurring plan it is "Pilih Pasien", with 40 rows.
class PatientPicker final : public QDialog
{
    Q_OBJECT

public:
    explicit PatientPicker(ApiClient api, PickerFor use = PickerFor::ScheduleDialog, QWidget *parent = nullptr);
    ~PatientPicker() override;

    const std::optional<QJsonObject> &selectedPatient() const { return m_selected; }
    bool isLoading() const { return m_loading; }
    const QString &errorMessage() const { return m_error; }
    const QList<QJsonObject> &rows() const { return m_rows; }
    OptionList *list() const { return m_list; }

    void search();

Q_SIGNALS:
    // A search has ended, with rows or an error.
    void searched();

private:
    QCoro::Task<void> load();
    void render();

    ApiClient m_api;
    PickerFor m_use;
    bool m_loading = true;
    QString m_error;
    QList<QJsonObject> m_rows;
    std::optional<QJsonObject> m_selected;
    int m_sequence = 0;

    SearchToolbar *m_search;
    QStackedWidget *m_body;
    QWidget *m_loadingView;
    ErrorState *m_errorView;
    OptionList *m_list;
    EmptyState *m_empty;
};

} // namespace schedules
