#pragma once

#include "core/api/api_client.h"
#include "core/json/paged_list.h"
#include "documents/patient_kip_identity.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QTimer;

// "Data Pasien" without widgets: the register of the medical record, 20 patients a page, searched
// on the portal as the user types (one request per pause) or at once on Enter; the chosen row;
// the full record of one patient for the detail; and the patient card, opened one at a time with
// the paired clinic's code and name, which are read once from the employee session.
class PatientsModel final : public QObject
{
    Q_OBJECT

public:
    static constexpr int pageLimit = 20;
    // The pause after the last key before a search goes out.
    static constexpr int searchDebounceMs = 350;

    // Shows a patient's record (the detail dialog) and completes when it is closed.
    using DetailDisplay = std::function<QCoro::Task<void>(QJsonObject record)>;
    // Shows a patient's card and completes when it is closed; identity failures are raised.
    using CardDisplay =
        std::function<QCoro::Task<void>(QString clinicCode, QString clinicName, PatientKipData data)>;

    explicit PatientsModel(ApiClient api, QObject *parent = nullptr);
    ~PatientsModel() override;

    // Without them the record and the card are fetched but not shown.
    void setDetailDisplay(DetailDisplay display);
    void setCardDisplay(CardDisplay display);

    bool isLoading() const { return m_loading; }
    const QString &errorMessage() const { return m_error; }
    // The last page the portal answered; its rows stay while a new page loads or after a failure.
    const PagedList &list() const { return m_list; }
    // Grows whenever the rows change, so that a view rebuilds its table only then.
    int rowsRevision() const { return m_rowsRevision; }
    const QString &searchText() const { return m_searchText; }
    const QString &selectedKey() const { return m_selectedKey; }
    const QString &clinicCode() const { return m_clinicCode; }
    const QString &clinicName() const { return m_clinicName; }
    bool isOpeningCard() const { return m_openingCard; }
    bool isOpeningDetail() const { return m_openingDetail; }
    bool isSearchPending() const;

    // Loads page 1 with the search text at once (Enter, "Cari").
    void search();
    // The text as it is typed; a search of page 1 follows after a pause.
    void setSearchText(const QString &text);
    // Loads the page shown again (the retry).
    void reload();
    void showPage(int page);
    // Marks the row as chosen, when its key is not empty; false when nothing changed.
    bool selectPatient(const QJsonObject &row);

    // The full record of the row's patient in the detail; the row itself when the record cannot
    // be read.
    QCoro::Task<void> showDetail(QJsonObject row);
    // The card of the row's patient; ignored while a card is being opened.
    QCoro::Task<void> showKip(QJsonObject row);
    // The paired clinic's code and name, read once from the employee session.
    QCoro::Task<void> ensureClinicIdentity();

Q_SIGNALS:
    void changed();
    // A short notice for the user ("No. Rekam Medis pasien belum tersedia.").
    void noticePosted(const QString &text);

private:
    QCoro::Task<void> load(int page);
    void startLoad(int page);

    ApiClient m_api;
    DetailDisplay m_showDetail;
    CardDisplay m_showCard;
    QTimer *m_searchTimer;
    bool m_loading = true;
    QString m_error;
    PagedList m_list;
    int m_rowsRevision = 0;
    QString m_searchText;
    // The query of the latest load, so that a pause without a change sends nothing.
    std::optional<QString> m_loadedQuery;
    QString m_selectedKey;
    QString m_clinicCode;
    QString m_clinicName;
    bool m_openingCard = false;
    bool m_openingDetail = false;
    int m_sequence = 0;
};
