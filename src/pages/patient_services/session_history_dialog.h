#pragma once

#include <QDialog>
#include <QJsonObject>

// "Riwayat Sesi": the sessions of one patient service as the portal counts them from the visits,
// read only. Built from the answer's "data".
class SessionHistoryDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit SessionHistoryDialog(const QJsonObject &data, QWidget *parent = nullptr);
};
