/*
 * Turns schedule and waitlist records into the rows that the table model holds, with the headers
 * and column widths that belong to them. Three tables are described: the daily list, the waitlist
 * and one patient's schedules. Cells are matched to headers and widths by position alone, so a
 * column added, removed or moved must change in all three places. Each row also keeps its source
 * record, which lets a row number from the table lead back to the data.
 */
#include "pages/schedules/schedule_table_rows.h"

#include "core/format/format.h"
#include "core/json/record_read.h"
#include "pages/schedules/schedule_values.h"
#include "ui/theme.h"

using namespace Qt::Literals::StringLiterals;

namespace schedules {

namespace {

const QColor red(0xB3, 0x26, 0x1E);

CellLine bold(const QString &text, qreal size = 13.5)
{
    // The invalid colour lets the delegate fall back to the ink colour.
    return {text, 800, size, QColor()};
}

CellLine plain(const QString &text)
{
    return {text, 500, 13, QColor()};
}

CellLine muted(const QString &text)
{
    return {text, 600, 12, Theme::Muted};
}

TableCell cellOf(QList<CellLine> lines)
{
    TableCell cell;
    cell.lines = std::move(lines);
    return cell;
}

// The cell has no lines, so a screen reader depends on the texts set here; the visible button
// label comes from the view. This cell must be appended last, because the view treats its last
// column as the action column.
TableCell actionCell(const QString &toolTip)
{
    TableCell cell;
    cell.actionButton = true;
    cell.toolTip = toolTip;
    cell.accessibleText = u"Aksi"_s;
    cell.accessibleDescription = toolTip + u". Tekan Enter untuk membuka menu."_s;
    return cell;
}

QString timeRange(const QJsonObject &row)
{
    return shortClock(row.value(u"start_time"_s)) + u" - "_s + shortClock(row.value(u"end_time"_s));
}

} // namespace

const QStringList &dailyHeaders()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid.
    static const QStringList headers = {u"Jam"_s,     u"Pasien"_s, u"Layanan"_s, u"Progress Sesi"_s,
                                        u"Petugas"_s, u"Status"_s, u"Catatan"_s, u"Aksi"_s};
    return headers;
}

// The eight widths add up to 1116 pixels before the notes column, at position 6, is stretched.
const QList<int> &dailyColumnWidths()
{
    // Fits beside the menu on a 1440-pixel screen; the notes take what is left.
    static const QList<int> widths = {104, 172, 150, 150, 170, 176, 90, 104};
    return widths;
}

// One status style supplies both the row colour and the pill, so the two cannot disagree.
TableRow dailyTableRow(const QJsonObject &schedule)
{
    TableRow row;
    row.record = schedule;
    const QString key = statusKey(schedule);
    const StatusStyle style = statusStyle(key);
    row.background = style.rowColor;

    QList<CellLine> time{bold(timeRange(schedule))};
    // Only an object counts as a holiday; an absent or null value adds no line. The row keeps its
    // status colour here, unlike in patientScheduleRow.
    if (schedule.value(u"holiday"_s).isObject())
        time.append({u"TANGGAL MERAH"_s, 900, 11, red});
    row.cells.append(cellOf(time));

    row.cells.append(cellOf({bold(compactName(schedule.value(u"patient_name_snapshot"_s)), 14),
                             muted(u"RM "_s + compactName(schedule.value(u"no_rm"_s)))}));
    row.cells.append(cellOf({plain(compactName(schedule.value(u"service_name"_s)))}));

    const SessionProgress progress = sessionProgress(schedule);
    // A follow-up session is set in red, and below it also gets a tooltip asking for the schedule
    // to be reviewed.
    TableCell session = cellOf({progress.followUp ? CellLine{progress.text, 900, 12, red} : bold(progress.text, 13)});
    session.accessibleText = progress.accessibleText;
    // Tells screen reader users that sessions are numbered by date and that leave, illness or
    // absence does not use one up.
    session.accessibleDescription =
        u"Nomor sesi mengikuti urutan tanggal. Izin, sakit, atau tidak hadir tidak menghabiskan sesi."_s;
    if (progress.followUp)
        session.toolTip =
            u"Paket terdahulu telah mencapai target hadir. Jadwal ini perlu ditinjau dan diarsipkan atau dimasukkan paket baru."_s;
    row.cells.append(session);

    QList<CellLine> provider{bold(compactName(firstPresent(schedule, {u"provider_name"_s, u"therapist_name"_s})), 13)};
    const QString profession = compactName(firstPresent(schedule, {u"provider_profession"_s, u"provider_position"_s}));
    // A profession that comes out as a dash is left out, so the cell keeps a single line.
    if (profession != u"-"_s)
        provider.append(muted(profession));
    row.cells.append(cellOf(provider));

    TableCell status;
    status.pill = Pill{style.label, style.tone};
    const QStringList statusLines = statusBlockLines(schedule);
    for (const QString &line : statusLines)
        status.lines.append({line, 600, 11.5, QColor()});
    // A narrow column cuts the lines; the tooltip keeps them whole.
    status.toolTip = (QStringList{style.label} + statusLines).join(u'\n');
    row.cells.append(status);

    TableCell notes = cellOf({plain(compactName(schedule.value(u"notes"_s)))});
    // The tooltip takes the note's own text, trimmed, while the cell shows the compact form cut to
    // one line. An empty note gives no tooltip.
    notes.toolTip = valueText(schedule.value(u"notes"_s)).trimmed();
    row.cells.append(notes);
    row.cells.append(actionCell(u"Aksi jadwal"_s));
    return row;
}

const QStringList &waitlistHeaders()
{
    static const QStringList headers = {u"Kode Inden"_s,  u"Pasien"_s,  u"Layanan Tujuan"_s,
                                        u"Masuk Inden"_s, u"Catatan"_s, u"Aksi"_s};
    return headers;
}

// Six widths, 1180 pixels together, in the order of waitlistHeaders.
const QList<int> &waitlistColumnWidths()
{
    static const QList<int> widths = {160, 240, 240, 140, 280, 120};
    return widths;
}

// No background is set, so these rows stay untinted and turn light blue under the pointer.
TableRow waitlistTableRow(const QJsonObject &entry)
{
    TableRow row;
    row.record = entry;
    row.cells.append(cellOf({bold(compactName(entry.value(u"waitlist_code"_s)))}));
    row.cells.append(cellOf({bold(compactName(entry.value(u"patient_name_snapshot"_s)), 14),
                             muted(u"RM "_s + compactName(entry.value(u"no_rm"_s)))}));
    row.cells.append(cellOf({plain(compactName(entry.value(u"service_name"_s)))}));
    row.cells.append(cellOf({plain(fmtDate(entry.value(u"created_at"_s)))}));
    TableCell notes = cellOf({plain(compactName(entry.value(u"notes"_s)))});
    notes.toolTip = valueText(entry.value(u"notes"_s)).trimmed();
    row.cells.append(notes);
    row.cells.append(actionCell(u"Aksi Inden"_s));
    return row;
}

const QStringList &patientScheduleHeaders()
{
    static const QStringList headers = {u"Hari / Tanggal"_s, u"Jam"_s,     u"Layanan"_s,
                                        u"Sesi"_s,           u"Petugas"_s, u"Status"_s};
    return headers;
}

// Six widths, 910 pixels together; the session column needs only 60.
const QList<int> &patientScheduleColumnWidths()
{
    static const QList<int> widths = {200, 110, 210, 60, 190, 140};
    return widths;
}

// There is no action cell in this row, so its view has to be built with an empty action text.
// Otherwise the status column, being last, would be treated as the action column.
TableRow patientScheduleRow(const QJsonObject &schedule)
{
    TableRow row;
    row.record = schedule;
    QList<CellLine> day{bold(dayNameId(schedule.value(u"schedule_date"_s)) + u", "_s +
                             fmtDate(schedule.value(u"schedule_date"_s)), 13)};
    // In this table the tint marks a holiday, not a status. At 60 % over pure white, FF D8 D3
    // comes out near 255, 232, 229, and hovering darkens the colour but keeps its alpha.
    if (schedule.value(u"holiday"_s).isObject()) {
        day.append({compactName(schedule.value(u"holiday"_s).toObject().value(u"holiday_name"_s)), 700, 11, red});
        QColor tint(0xFF, 0xD8, 0xD3);
        tint.setAlphaF(0.6f);
        row.background = tint;
    }
    row.cells.append(cellOf(day));
    row.cells.append(cellOf({plain(timeRange(schedule))}));
    row.cells.append(cellOf({plain(compactName(schedule.value(u"service_name"_s)))}));
    row.cells.append(cellOf({bold(detailSessionText(schedule), 13)}));
    row.cells.append(cellOf({plain(compactName(schedule.value(u"provider_name"_s)))}));
    const QJsonValue effective = schedule.value(u"effective_status"_s);
    // The effective status goes before the stored one, which is used only when isPresent turns the
    // first down. It is shown as bold text without a pill.
    row.cells.append(cellOf({bold(scheduleStatusText(isPresent(effective) ? effective : schedule.value(u"status"_s)), 12.5)}));
    return row;
}

} // namespace schedules
