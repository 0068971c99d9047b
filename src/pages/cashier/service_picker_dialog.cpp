/*
 * Offers a list of services and keeps the one the user picks. A change in the search text leads to
 * rebuild(), which filters the held services and hands PickerList new rows. A pick there reaches
 * choose(), which stores the service and accepts the dialog, so selectedService() stays empty
 * until then.
 */
#include "pages/cashier/service_picker_dialog.h"

#include "core/format/format.h"
#include "pages/cashier/cashier_logic.h"
#include "pages/cashier/picker_list.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

ServicePickerDialog::ServicePickerDialog(QList<QJsonObject> services, QWidget *parent)
    : QDialog(parent)
    , m_services(std::move(services))
    , m_search(new QLineEdit)
    , m_list(new PickerList(Icons::MedicalServices))
{
    setObjectName(u"servicePickerDialog"_s);
    setWindowTitle(u"Tambah Layanan"_s);
    setModal(true);

    m_search->setObjectName(u"searchInput"_s);
    m_search->setPlaceholderText(u"Cari layanan..."_s);
    m_search->setClearButtonEnabled(true);
    Theme::addLeadingIcon(m_search, Icons::Search);
    m_search->setAccessibleName(u"Cari layanan"_s);
    m_list->setObjectName(u"serviceList"_s);

    layOutPickerDialog(this, u"Tambah Layanan"_s, m_search, m_list);

    connect(m_search, &QLineEdit::textChanged, this, &ServicePickerDialog::rebuild);
    connect(m_list, &PickerList::picked, this, &ServicePickerDialog::choose);
    m_list->followKeysOf(m_search, true);

    m_search->setFocus();
    // The first fill has to be asked for: the search text has not changed yet, so textChanged has
    // not fired.
    rebuild();
}

QList<QJsonObject> ServicePickerDialog::shownServices() const
{
    return Cashier::filterServices(m_services, m_search->text());
}

QString ServicePickerDialog::subtitleFor(const QJsonObject &service)
{
    return compactName(service.value(u"service_code"_s)) + u" \u00B7 "_s +
           compactName(service.value(u"service_type_label"_s)) + u" \u00B7 "_s +
           compactName(service.value(u"offering_type"_s));
}

void ServicePickerDialog::rebuild()
{
    QList<PickerList::Row> rows;
    for (const QJsonObject &service : shownServices()) {
        // The row takes the whole service object beside its three texts, so a pick needs no lookup
        // by name or code.
        rows.append({compactName(service.value(u"service_name"_s)), subtitleFor(service),
                     idr(service.value(u"base_price"_s)), service});
    }
    m_list->setRows(rows);
}

void ServicePickerDialog::choose(const QJsonObject &service)
{
    // The first pick wins: a second one would otherwise replace the stored service after accept().
    if (m_selected)
        return;
    m_selected = service;
    accept();
}
