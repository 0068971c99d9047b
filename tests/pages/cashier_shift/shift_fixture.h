/*
 * Builds the JSON that the cashier shift tests script into the portal and later compare the
 * model's state with. answer() and failure() form the envelope, and the other functions form the
 * data that goes inside it. openData() is put together from the smaller builders and lockedData()
 * is derived from openData(), so a change to a small builder reaches both. Each call returns a new
 * object, which a test can alter without affecting another. Everything is inline, so several test
 * sources can include the header.
 */
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The shift endpoint's answers as the shift page meets them: a shift open with its attendance and
// a paged history, the same without an open shift, and a close report.
namespace shiftfixture {

using namespace Qt::Literals::StringLiterals;

// The three forms of the endpoint's path. barePath is the beginning of the other two, so a prefix
// test with it catches a request to any of them.
inline const QString phpPath = u"/api/v1/ms/cashier-shifts.php"_s;
inline const QString slashPath = u"/api/v1/ms/cashier-shifts/"_s;
inline const QString barePath = u"/api/v1/ms/cashier-shifts"_s;

inline QJsonObject answer(const QJsonObject &data)
{
    return {{u"ok"_s, true}, {u"data"_s, data}};
}

inline QJsonObject failure(const QString &error, const QString &message = QString())
{
    QJsonObject body{{u"ok"_s, false}, {u"error"_s, error}};
    // The message key is added just when a text is given. failure("route_not_found") therefore
    // holds only ok and error, and the reader has to find its own wording.
    if (!message.isEmpty())
        body.insert(u"message"_s, message);
    return body;
}

inline QJsonObject attendanceData()
{
    // check_out is null because the employee is still at work. The warning stands beside eligible
    // = true, so a warning alone does not rule the employee out.
    return {{u"attendance"_s, QJsonObject{{u"status_label"_s, u"Hadir"_s},
                                          {u"check_in"_s, u"2025-03-14 07:41:09"_s},
                                          {u"check_out"_s, QJsonValue()}}},
            {u"schedule"_s, QJsonObject{{u"status"_s, u"Terjadwal"_s}}},
            {u"resolved_shift"_s, QJsonObject{{u"shift_code"_s, u"PAGI"_s},
                                              {u"shift_name"_s, u"Shift Pagi"_s},
                                              {u"start_time"_s, u"07:30"_s},
                                              {u"end_time"_s, u"14:30"_s}}},
            {u"eligible"_s, true},
            {u"warnings"_s, QJsonArray{u"Jadwal kerja besok belum disetujui supervisor."_s}}};
}

inline QJsonArray availableShifts()
{
    return {QJsonObject{{u"shift_code"_s, u"PAGI"_s},
                        {u"shift_name"_s, u"Shift Pagi"_s},
                        {u"start_time"_s, u"07:30"_s},
                        {u"end_time"_s, u"14:30"_s}},
            QJsonObject{{u"shift_code"_s, u"SIANG"_s},
                        {u"shift_name"_s, u"Shift Siang"_s},
                        {u"start_time"_s, u"13:00"_s},
                        {u"end_time"_s, u"20:00"_s}}};
}

// The id and the variance are plain JSON values, so a row can carry a number, a text or a null, as
// the answers under test do.
inline QJsonObject historyRow(const QJsonValue &id, const QString &date, const QString &status,
                              const QJsonValue &variance, int transactions, double cash, double nonCash)
{
    // One status decides three fields. "CLOSED" gives a closing time and the label "Ditutup"; any
    // other text gives a null closing time and "Aktif".
    const bool closed = status == u"CLOSED"_s;
    QJsonObject row{{u"id"_s, id},
                    {u"shift_date"_s, date},
                    {u"shift_name"_s, u"Shift Pagi"_s},
                    {u"shift_code"_s, u"PAGI"_s},
                    {u"opened_at"_s, QString(date + u" 07:45:02"_s)},
                    {u"closed_at"_s, closed ? QJsonValue(QString(date + u" 14:31:47"_s)) : QJsonValue()},
                    {u"transaction_count"_s, transactions},
                    {u"cash_sales_amount"_s, cash},
                    {u"non_cash_sales_amount"_s, nonCash},
                    {u"status_label"_s, closed ? u"Ditutup"_s : u"Aktif"_s},
                    {u"status"_s, status}};
    // Undefined leaves the key out, whereas a null is written into the row. The open shift in
    // openData() passes a null, so its row has the key.
    if (!variance.isUndefined())
        row.insert(u"variance_amount"_s, variance);
    return row;
}

inline QJsonObject history(const QJsonArray &rows, int page = 1, int pages = 1, int total = -1)
{
    // A negative total means "count the rows given". A 0 is kept as a real total.
    return {{u"rows"_s, rows},
            {u"page"_s, page},
            {u"pages"_s, pages},
            {u"total"_s, total < 0 ? rows.size() : total}};
}

inline QJsonObject currentShift()
{
    // The sums fit together: 1000000 opening cash + 3275000 cash sales = 4275000 expected, and
    // 3275000 + 4150000 = 7425000 gross. The cash sales come as text, so a reader has to accept
    // both forms.
    return {{u"shift_name"_s, u"Shift Pagi"_s},
            {u"shift_code"_s, u"PAGI"_s},
            {u"session_code"_s, u"SHF-20250314-PAGI-014"_s},
            {u"opened_at"_s, u"2025-03-14 07:45:02"_s},
            {u"opening_cash"_s, 1000000},
            {u"transaction_count"_s, 18},
            {u"cash_sales_amount"_s, u"3275000"_s},
            {u"non_cash_sales_amount"_s, 4150000},
            {u"expected_cash"_s, 4275000},
            {u"gross_paid"_s, 7425000}};
}

// A shift is open: the history's newest row is that shift.
inline QJsonObject openData()
{
    // The ids are mixed: numbers, the text "418" and the word "abc", which is no id. The paging
    // describes 34 entries on 4 pages, although just four rows are included.
    return {{u"ready"_s, true},
            {u"can_transact"_s, true},
            {u"current"_s, currentShift()},
            {u"attendance"_s, attendanceData()},
            {u"available_shifts"_s, availableShifts()},
            {u"history"_s,
             history({historyRow(431, u"2025-03-14"_s, u"OPEN"_s, QJsonValue(), 18, 3275000, 4150000),
                      historyRow(u"418"_s, u"2025-03-13"_s, u"CLOSED"_s, -15000, 42, 6120000, 9830000),
                      historyRow(405, u"2025-03-12"_s, u"CLOSED"_s, 0, 37, 5480000, 7265000),
                      historyRow(u"abc"_s, u"2025-03-11"_s, u"CLOSED"_s, u"n/a"_s, 29, 4010500, 6200000)},
                     1, 4, 34)}};
}

// No shift is open.
inline QJsonObject lockedData()
{
    QJsonObject data = openData();
    data.remove(u"current"_s);
    data.insert(u"can_transact"_s, false);
    data.insert(u"block_reason"_s, u"Shift Kasir belum dibuka."_s);
    // The history and its rows are copies, so they are put back after the change. removeFirst()
    // relies on openData() listing the open shift first; the paging figures stay as they were.
    QJsonObject h = data.value(u"history"_s).toObject();
    QJsonArray rows = h.value(u"rows"_s).toArray();
    rows.removeFirst();
    h.insert(u"rows"_s, rows);
    data.insert(u"history"_s, h);
    return data;
}

inline QJsonObject closedReport()
{
    // The session is the one of currentShift(). Counted cash of 4260000 against 4275000 expected
    // is 15000 short.
    return {{u"shift"_s, QJsonObject{{u"session_code"_s, u"SHF-20250314-PAGI-014"_s},
                                     {u"shift_name"_s, u"Shift Pagi"_s},
                                     {u"cashier_name"_s, u"Sri Wahyuni"_s},
                                     {u"closed_at"_s, u"2025-03-14 14:31:47"_s},
                                     {u"expected_cash"_s, 4275000},
                                     {u"closing_cash_actual"_s, 4260000}}},
            {u"transactions"_s,
             QJsonArray{QJsonObject{{u"transaction_no"_s, u"TRX-250200"_s}, {u"invoice_total"_s, 325000}}}}};
}

} // namespace shiftfixture
