#pragma once

#include "pages/schedules/schedule_values.h"

#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <optional>

class EmptyState;
class QLineEdit;
class QStackedWidget;

namespace schedules {

class OptionList;

// "Pilih Petugas": the provider options given by the caller, filtered on every keystroke by name,
// employee ID, medical-records link, profession or position; the current provider carries a
// check mark. Closes with the provider that is clicked.
class ProviderPickerDialog final : public QDialog
{
    Q_OBJECT

public:
    ProviderPickerDialog(QList<QJsonObject> options, std::optional<qint64> currentId,
                         PickerFor use = PickerFor::ScheduleDialog, QWidget *parent = nullptr);

    const std::optional<QJsonObject> &selectedProvider() const { return m_selected; }
    QLineEdit *searchInput() const { return m_search; }
    OptionList *list() const { return m_list; }

private:
    void filter();

    QList<QJsonObject> m_options;
    std::optional<qint64> m_current;
    PickerFor m_use;
    std::optional<QJsonObject> m_selected;
    QLineEdit *m_search;
    QStackedWidget *m_body;
    OptionList *m_list;
    EmptyState *m_empty;
};

} // namespace schedules
