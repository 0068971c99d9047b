/*
 * Keeps the full list of services and rebuilds the visible entries from it whenever the search
 * text changes, so a shorter search brings back what a longer one hid. The constructor wires the
 * signals and runs the filter once, which fills the list before the dialog is shown. A pick stores
 * the whole service object and then accepts, so the caller reads the result after the dialog has
 * closed.
 */
#include "pages/schedules/service_picker_dialog.h"

#include "core/format/format.h"
#include "pages/schedules/schedule_option_list.h"
#include "pages/schedules/schedule_values.h"
#include "ui/empty_state.h"
#include "ui/theme.h"

#include <QLineEdit>
#include <QStackedWidget>

using namespace Qt::Literals::StringLiterals;

namespace schedules {

ServicePickerDialog::ServicePickerDialog(QList<QJsonObject> options, const QString &title,
                                         std::optional<QString> currentCode, PickerFor use, QWidget *parent)
    : QDialog(parent)
    , m_options(std::move(options))
    , m_current(std::move(currentCode))
    , m_use(use)
    , m_search(new QLineEdit)
    , m_body(new QStackedWidget)
    , m_list(new OptionList)
    , m_empty(new EmptyState(u"Layanan tidak ditemukan"_s,
                             use == PickerFor::RecurringPlan ? u"Cari berdasarkan nama atau kode layanan."_s
                                                             : u"Coba gunakan nama layanan atau kode layanan 4 digit."_s,
                             Icons::MedicalServices))
{
    setObjectName(u"servicePickerDialog"_s);
    m_search->setObjectName(u"searchInput"_s);
    m_search->setPlaceholderText(use == PickerFor::RecurringPlan
                                     ? u"Cari nama atau kode layanan, contoh: SI & ABA / 0016"_s
                                     : u"Ketik nama layanan atau kode, contoh: Terapi Wicara / 0002"_s);
    m_search->setAccessibleName(u"Cari layanan"_s);
    m_search->setClearButtonEnabled(true);
    m_search->addAction(Icons::icon(Icons::Search, Theme::Ink), QLineEdit::LeadingPosition);
    m_list->setObjectName(u"serviceList"_s);
    m_list->setAccessibleName(u"Daftar layanan"_s);
    m_empty->setObjectName(u"pickerEmpty"_s);
    m_body->addWidget(m_list);
    m_body->addWidget(m_empty);
    layOutPicker(this, title, m_search, m_body, {720, 520});

    connect(m_search, &QLineEdit::textChanged, this, &ServicePickerDialog::filter);
    // Return moves the keyboard into the list instead of picking the first match; with no matches
    // the focus stays in the search field.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (m_list->count() > 0)
            m_list->setFocus();
    });
    connect(m_list, &OptionList::picked, this, [this](const QJsonObject &service) {
        // The first pick wins: a second signal, as from a double click, can neither replace the
        // stored service nor accept twice.
        if (m_selected)
            return;
        m_selected = service;
        accept();
    });
    filter();
    m_search->setFocus();
}

void ServicePickerDialog::filter()
{
    QList<OptionList::Entry> entries;
    for (const QJsonObject &service : std::as_const(m_options)) {
        if (!serviceMatches(service, m_search->text()))
            continue;
        const QString code = compactName(service.value(u"service_code"_s));
        // The check mark needs a current code equal to the option's compacted code; without a
        // current code no entry is marked. The service itself travels in the entry, so the pick
        // needs no lookup.
        entries.append({compactName(service.value(u"service_name"_s)), serviceSubtitle(service, m_use), code,
                        m_current && code == *m_current, service});
    }
    m_list->setEntries(entries);
    m_body->setCurrentWidget(entries.isEmpty() ? static_cast<QWidget *>(m_empty) : m_list);
}

} // namespace schedules
