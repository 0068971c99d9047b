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

// A service picker of the schedule dialogs: the options given by the caller, filtered on every
// keystroke by name, code, type or offering; each entry shows its code in a box and the current
// choice carries a check mark. Closes with the service that is clicked. For a recurring plan the
// entries show the package's offering and target sessions.
class ServicePickerDialog final : public QDialog
{
    Q_OBJECT

public:
    ServicePickerDialog(QList<QJsonObject> options, const QString &title, std::optional<QString> currentCode,
                        PickerFor use = PickerFor::ScheduleDialog, QWidget *parent = nullptr);

    const std::optional<QJsonObject> &selectedService() const { return m_selected; }
    QLineEdit *searchInput() const { return m_search; }
    OptionList *list() const { return m_list; }

private:
    void filter();

    QList<QJsonObject> m_options;
    std::optional<QString> m_current;
    PickerFor m_use;
    std::optional<QJsonObject> m_selected;
    QLineEdit *m_search;
    QStackedWidget *m_body;
    OptionList *m_list;
    EmptyState *m_empty;
};

} // namespace schedules
