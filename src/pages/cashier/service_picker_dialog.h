#pragma once

#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <optional>

class PickerList;
class QLineEdit;

// "Tambah Layanan": the catalogue that the cashier page holds, filtered on every keystroke by
// name, code and type label; closes with the service that is clicked, or without one on "Batal".
class ServicePickerDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit ServicePickerDialog(QList<QJsonObject> services, QWidget *parent = nullptr);

    const std::optional<QJsonObject> &selectedService() const { return m_selected; }
    // The services the list shows for the current search.
    QList<QJsonObject> shownServices() const;

    static QString subtitleFor(const QJsonObject &service);

private:
    void rebuild();
    void choose(const QJsonObject &service);

    QList<QJsonObject> m_services;
    std::optional<QJsonObject> m_selected;
    QLineEdit *m_search;
    PickerList *m_list;
};
