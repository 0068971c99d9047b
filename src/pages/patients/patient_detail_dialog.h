#pragma once

#include <QDialog>
#include <QJsonObject>

// "Detail Data Pasien": one patient's medical record, read only. The number to call stands out
// at the top; below it the record in fixed sections, two columns of labelled values where the
// dialog is wide enough, and whatever else the record holds under "Data Tambahan Rekam Medis".
class PatientDetailDialog final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int maxWidth = 1040;
    static constexpr int maxHeight = 800;

    explicit PatientDetailDialog(QJsonObject record, QWidget *parent = nullptr);
    ~PatientDetailDialog() override;

    const QJsonObject &record() const { return m_record; }

private:
    QJsonObject m_record;
};
