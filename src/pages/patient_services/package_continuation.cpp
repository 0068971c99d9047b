#include "pages/patient_services/package_continuation.h"

#include "ui/notice.h"

#include <QWidget>

using namespace Qt::Literals::StringLiterals;

QCoro::Task<bool> openPackageContinuation(QWidget *parent, ApiClient api, QJsonObject record)
{
    Q_UNUSED(api);
    Q_UNUSED(record);
    // The recurring schedule dialog is not part of this build yet; say so rather than pretend.
    showNotice(parent,
               u"Dialog jadwal berulang belum tersedia. Atur jadwal paket lanjutan dari menu Penjadwalan."_s);
    co_return false;
}
