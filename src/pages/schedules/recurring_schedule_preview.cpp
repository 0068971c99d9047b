#include "core/api/api_exception.h"
#include "core/format/format.h"
#include "pages/schedules/recurring_schedule_dialog.h"
#include "pages/schedules/schedule_requests.h"
#include "pages/schedules/schedule_values.h"
#include "ui/theme.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QTableWidget>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// The date preview beside the form: the plan expanded as the portal will expand it, with the
// holidays, Sundays while off and the provider's other meetings of those months marked.
namespace schedules {

namespace {

constexpr int maxPreviewSessions = 500;
const QColor shiftedColor{0xFF, 0xF1, 0xC2};
const QColor problemColor = Theme::ErrorBox;

QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

QList<PlannedSession> RecurringScheduleDialog::currentExpansion() const
{
    const std::optional<int> c = strictInt(m_completedInput->text());
    const std::optional<int> t = strictInt(m_targetInput->text());
    if (!c || !t || *c < 0 || *t < 1 || *t <= *c || *t - *c > maxPreviewSessions || m_pattern.isEmpty())
        return {};
    return expandRecurringPlan(m_startDate, m_pattern, *c, *t, m_sources.holidays);
}

void RecurringScheduleDialog::refreshPreviewNow()
{
    m_previewTimer->stop();
    QCoro::connect(refreshPreview(), this, [] {});
}

QCoro::Task<void> RecurringScheduleDialog::refreshPreview()
{
    if (!m_context) {
        m_preview = {};
        renderPreview();
        co_return;
    }
    QPointer self(this);
    const int ticket = ++m_previewTicket;
    m_previewLoading = true;
    m_previewError.clear();
    renderPreview();
    try {
        // The holidays of every month the plan reaches; a month read may push the plan further.
        for (int round = 0; round < 8; ++round) {
            const QList<PlannedSession> sessions = currentExpansion();
            if (sessions.isEmpty())
                break;
            QList<int> missing;
            for (const int month : previewMonths(m_startDate, sessions))
                if (!m_sources.months.contains(month))
                    missing.append(month);
            if (missing.isEmpty())
                break;
            for (const int month : std::as_const(missing)) {
                QCoro::Task<CalendarData> asked = loadCalendarMonth(m_api, month / 12, month % 12 + 1);
                const CalendarData data = co_await std::move(asked);
                if (!self)
                    co_return;
                m_sources.addMonth(month, data);
            }
        }
        const QList<PlannedSession> sessions = currentExpansion();
        if (!sessions.isEmpty()) {
            const QDate from = sessions.first().date;
            const QDate to = sessions.last().date;
            QSet<qint64> providers;
            for (const RecurringSlotDraft &slot : std::as_const(m_pattern))
                if (slot.providerId)
                    providers.insert(*slot.providerId);
            for (const qint64 id : std::as_const(providers)) {
                const auto known = m_sources.booked.constFind(id);
                if (known != m_sources.booked.constEnd() && known->from <= from && known->to >= to)
                    continue;
                const std::optional<QJsonObject> provider = findByInt(m_providers, id);
                if (!provider)
                    continue;
                QCoro::Task<QList<QJsonObject>> asked =
                    loadProviderDays(m_api, from, to, providerName(*provider));
                QList<QJsonObject> rows = co_await std::move(asked);
                if (!self)
                    co_return;
                QList<QJsonObject> own;
                for (QJsonObject &row : rows)
                    if (intValue(row.value(u"therapist_employee_id"_s)) == id)
                        own.append(std::move(row));
                m_sources.booked.insert(id, {from, to, own});
            }
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_previewError = u"Pratinjau belum lengkap: "_s + errorText(error);
    }
    if (!self || ticket != m_previewTicket)
        co_return;
    QElapsedTimer timer;
    timer.start();
    const bool sunday = m_sources.sundayKnown ? m_sources.sundayEnabled : m_inputs.sundayEnabled;
    const QList<PlannedSession> sessions = currentExpansion();
    m_preview =
        buildRecurringPreview(sessions, m_pattern, m_sources.holidayNames, sunday, m_sources.bookedRows());
    const std::optional<int> c = strictInt(m_completedInput->text());
    const std::optional<int> t = strictInt(m_targetInput->text());
    m_preview.complete = !c || !t || sessions.size() == qsizetype(*t - *c);
    m_preview.unlistedYears = yearsWithoutHolidayList(sessions, m_sources.unlistedYears);
    m_previewLoading = false;
    renderPreview();
    m_previewMs = timer.elapsed();
}

void RecurringScheduleDialog::renderPreview()
{
    if (m_previewLoading) {
        m_previewStatus->setText(u"Membaca kalender dan jadwal petugas dari server..."_s);
        return;
    }
    m_previewTable->setRowCount(0);
    m_previewHolidayNotice->setText(unlistedYearsText(m_preview.unlistedYears));
    m_previewHolidayNotice->setVisible(m_context && !m_preview.unlistedYears.isEmpty());
    if (!m_context) {
        m_previewStatus->setText(u"Pilih pasien dan layanan untuk melihat tanggal yang akan dibuat."_s);
        m_previewCounts->clear();
        return;
    }
    m_previewStatus->setText(m_previewError.isEmpty()
                                 ? u"Dari kalender tanggal merah dan jadwal petugas di server."_s
                                 : m_previewError);
    if (m_preview.rows.isEmpty()) {
        m_previewCounts->setText(u"Belum ada tanggal: lengkapi sesi, target, dan pola pertemuan."_s);
        return;
    }
    const PlannedSession &first = m_preview.rows.first().session;
    const PlannedSession &last = m_preview.rows.last().session;
    QStringList counts{u"%1 jadwal, %2 - %3"_s.arg(m_preview.rows.size())
                           .arg(fmtDate(dayText(first.date)), fmtDate(dayText(last.date)))};
    if (m_preview.shifted)
        counts.append(u"%1 digeser dari tanggal merah"_s.arg(m_preview.shifted));
    if (m_preview.clashes)
        counts.append(u"%1 bentrok dengan jadwal petugas"_s.arg(m_preview.clashes));
    if (m_preview.sundays)
        counts.append(u"%1 pada hari Minggu yang nonaktif"_s.arg(m_preview.sundays));
    if (!m_preview.complete)
        counts.append(u"rencana tidak muat dalam tiga tahun"_s);
    m_previewCounts->setText(counts.join(u" \u00B7 "_s));
    m_previewCounts->setStyleSheet(m_preview.clashes || m_preview.sundays || !m_preview.complete
                                       ? u"color: %1;"_s.arg(Theme::Error.name())
                                       : QString());

    m_previewTable->setRowCount(int(m_preview.rows.size()));
    for (int i = 0; i < m_preview.rows.size(); ++i) {
        const PreviewRow &row = m_preview.rows.at(i);
        const RecurringSlotDraft &slot = m_pattern.value(row.session.slotIndex);
        const std::optional<QJsonObject> provider = findByInt(m_providers, slot.providerId);
        QStringList notes;
        if (row.session.shifted())
            notes.append(u"Digeser dari %1%2"_s.arg(
                fmtDate(dayText(row.session.plannedDate)),
                row.holidayName.isEmpty() ? QString() : u" ("_s + row.holidayName + u')'));
        if (row.sundayOff)
            notes.append(u"Minggu nonaktif: server akan menolak"_s);
        for (const PreviewClash &clash : row.clashes)
            notes.append(u"Bentrok %1 %2"_s.arg(clash.time, clash.patient));
        const QList<QTableWidgetItem *> items{
            cell(QString::number(row.session.sessionNo)),
            cell(weekdayName(row.session.date.dayOfWeek()) + u", "_s + fmtDate(dayText(row.session.date))),
            cell(timeText(slot.start) + u'-' + timeText(slot.end)),
            cell(notes.isEmpty() ? u"-"_s : notes.join(u"; "_s)),
        };
        const QString who = provider ? providerName(*provider) : u"-"_s;
        for (QTableWidgetItem *item : items)
            item->setToolTip(u"Petugas: "_s + who);
        const QColor tint = row.sundayOff || !row.clashes.isEmpty() ? problemColor
                            : row.session.shifted()                 ? shiftedColor
                                                                    : QColor();
        for (int column = 0; column < items.size(); ++column) {
            if (tint.isValid())
                items.at(column)->setBackground(tint);
            m_previewTable->setItem(i, column, items.at(column));
        }
    }
    m_previewTable->resizeRowsToContents();
}

} // namespace schedules
