/*
 * Filters a provider list in memory, without any request of its own. The caller's options stay
 * unchanged in m_options, and filter() rebuilds the visible entries from them on each change of
 * the search text. A picked entry is stored before the dialog is accepted, so a caller finds no
 * value if it was closed without a choice.
 */
#include "pages/schedules/provider_picker_dialog.h"

#include "pages/schedules/schedule_option_list.h"
#include "pages/schedules/schedule_values.h"
#include "ui/empty_state.h"
#include "ui/theme.h"

#include <QLineEdit>
#include <QStackedWidget>

using namespace Qt::Literals::StringLiterals;

namespace schedules {

ProviderPickerDialog::ProviderPickerDialog(QList<QJsonObject> options, std::optional<qint64> currentId,
                                           PickerFor use, QWidget *parent)
    : QDialog(parent)
    , m_options(std::move(options))
    , m_current(currentId)
    , m_use(use)
    , m_search(new QLineEdit)
    , m_body(new QStackedWidget)
    , m_list(new OptionList)
    , m_empty(new EmptyState(u"Petugas tidak ditemukan"_s,
                             use == PickerFor::RecurringPlan
                                 ? u"Petugas berasal dari karyawan aktif yang sudah terhubung ke Rekam Medis."_s
                                 : u"Petugas berasal dari karyawan aktif Vevozivi Reruvo yang sudah terhubung ke Rekam Medis."_s,
                             Icons::Badge))
{
    setObjectName(u"providerPickerDialog"_s);
    m_search->setObjectName(u"searchInput"_s);
    m_search->setPlaceholderText(u"Cari nama, ID karyawan, kode RME, profesi, atau jabatan..."_s);
    m_search->setAccessibleName(u"Cari petugas"_s);
    m_search->setClearButtonEnabled(true);
    m_search->addAction(Icons::icon(Icons::Search, Theme::Ink), QLineEdit::LeadingPosition);
    m_list->setObjectName(u"providerList"_s);
    m_list->setAccessibleName(u"Daftar petugas"_s);
    m_empty->setObjectName(u"pickerEmpty"_s);
    m_body->addWidget(m_list);
    m_body->addWidget(m_empty);
    layOutPicker(this, u"Pilih Petugas"_s, m_search, m_body, {760, 540});

    connect(m_search, &QLineEdit::textChanged, this, &ProviderPickerDialog::filter);
    // Down from the search moves into the list, so the keyboard reaches every entry.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        // With no entries the focus stays in the search field, so typing can go on.
        if (m_list->count() > 0)
            m_list->setFocus();
    });
    connect(m_list, &OptionList::picked, this, [this](const QJsonObject &provider) {
        // Only the first pick counts; a later one must not replace the stored provider or accept
        // again.
        if (m_selected)
            return;
        m_selected = provider;
        accept();
    });
    // textChanged reports changes only, so the first fill has to be called by hand; without it the
    // dialog would open on an empty list.
    filter();
    m_search->setFocus();
}

void ProviderPickerDialog::filter()
{
    QList<OptionList::Entry> entries;
    for (const QJsonObject &provider : std::as_const(m_options)) {
        if (!providerMatches(provider, m_search->text()))
            continue;
        // m_current is tested before it is dereferenced, so without a current provider no entry is
        // marked. The whole provider object goes into the entry, to be handed back when picked.
        entries.append({providerName(provider), providerSubtitle(provider, m_use), QString(),
                        m_current && providerId(provider) == *m_current, provider});
    }
    m_list->setEntries(entries);
    // The two widgets have unrelated pointer types, so one is cast to give the conditional a
    // common one.
    m_body->setCurrentWidget(entries.isEmpty() ? static_cast<QWidget *>(m_empty) : m_list);
}

} // namespace schedules
