/*
 * Builds a read-only dialog out of one JSON answer, entirely in the constructor; no request is
 * sent from here. The answer's patient_service fills the heading and header note, summary the sync
 * line, sync_error an optional warning, and session_records one frame per session.
 * Rules::sessionEntry supplies each frame's wording and the kind that picks its colours. The
 * entries scroll, while the heading and the close button stay in place outside the scroll area.
 */
#include "pages/patient_services/session_history_dialog.h"

#include "core/format/format.h"
#include "core/json/record_read.h"
#include "pages/patient_services/patient_service_dialog_parts.h"
#include "pages/patient_services/patient_service_rules.h"
#include "ui/status_pill.h"
#include "ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace PatientServiceParts;
namespace Rules = PatientServiceRules;

SessionHistoryDialog::SessionHistoryDialog(const QJsonObject &data, QWidget *parent)
    : QDialog(parent)
{
    // toObject() gives an empty object when the key is missing or holds another type, so a partial
    // answer still builds the dialog.
    const QJsonObject service = data.value(u"patient_service"_s).toObject();
    const QJsonObject summary = data.value(u"summary"_s).toObject();
    const QString syncError = compactName(data.value(u"sync_error"_s));
    const QList<QJsonObject> sessions = readRecords(data.value(u"session_records"_s));
    const QJsonValue packageNo = service.value(u"package_no"_s);
    const QString title = u"Riwayat Sesi · Paket "_s + (isPresent(packageNo) ? valueText(packageNo) : u"-"_s);

    setObjectName(u"sessionHistoryDialog"_s);
    setWindowTitle(title);
    setModal(true);
    resize(808, 640);

    auto *heading = Theme::headingLabel(title, 22, 900);
    heading->setObjectName(u"dialogTitle"_s);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(12);
    // The patient and service fields are escaped because the note is rendered as rich text: a "<"
    // in a name would otherwise be read as markup. All six values go into one arg() call, which
    // fills the places in a single pass, so a "%3" inside a name is not replaced in turn.
    QLabel *box = noteBox(u"<b>%1 · RM %2</b><br>%3 · %4 · %5/%6 sesi"_s.arg(
                              compactName(service.value(u"patient_name"_s)).toHtmlEscaped(),
                              compactName(service.value(u"no_rm"_s)).toHtmlEscaped(),
                              compactName(service.value(u"service_code"_s)).toHtmlEscaped(),
                              compactName(service.value(u"service_name"_s)).toHtmlEscaped(),
                              Rules::completedText(service.value(u"sessions_completed"_s)),
                              Rules::targetText(service.value(u"sessions_target"_s))),
                          Theme::Accent, 0.35, u"historyHeader"_s);
    box->setTextFormat(Qt::RichText);
    column->addWidget(box);
    column->addWidget(
        smallText(u"Tanggal pertemuan mengikuti Data Kunjungan Rekam Medis. Sesi data lama yang belum "
                  "memiliki tanggal kunjungan historis ditandai sebagai data lama."_s));
    QLabel *sync = boldText(u"Sinkronisasi: "_s + Rules::transportLabel(summary.value(u"transport"_s)), 13);
    sync->setObjectName(u"historySync"_s);
    column->addWidget(sync);
    // A lone "-" counts as no error here, and so does blank text. The sessions below are listed
    // whether or not the warning is shown.
    if (syncError != u"-"_s && !syncError.trimmed().isEmpty())
        column->addWidget(noteBox(u"Sinkronisasi Data Kunjungan belum berhasil: "_s + syncError,
                                  Theme::ErrorBox, 1.0, u"historySyncError"_s));

    if (sessions.isEmpty()) {
        QLabel *none = boldText(u"Belum ada riwayat sesi."_s);
        none->setObjectName(u"historyEmpty"_s);
        column->addWidget(none);
    }
    // Incremented before use, so the first session is numbered 1, the second 2, in list order.
    int position = 0;
    for (const QJsonObject &session : sessions) {
        const Rules::SessionEntry entry = Rules::sessionEntry(session, ++position);
        auto *frame = new QFrame;
        frame->setObjectName(u"sessionEntry"_s);
        // Pale green for attended, pale yellow for legacy, grey for whatever else. The pill below
        // tests the same two kinds, so a new kind would get grey and both pill flags false until
        // both places are extended.
        const QColor fill = entry.kind == Rules::SessionEntry::Kind::Attended ? QColor(0xEA, 0xF8, 0xEF)
                            : entry.kind == Rules::SessionEntry::Kind::Legacy ? QColor(0xFF, 0xF6, 0xD9)
                                                                              : QColor(0xF2, 0xF4, 0xF7);
        // The object name in the selector keeps fill and border on the frame itself. A bare QFrame
        // rule would also reach the labels inside, since QLabel derives from QFrame.
        frame->setStyleSheet(u"QFrame#sessionEntry { background: %1; border: 2px solid %2; }"_s.arg(
            fill.name(), Theme::Ink.name()));
        auto *row = new QHBoxLayout(frame);
        row->setContentsMargins(12, 8, 12, 8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *name = boldText(entry.title, 14);
        name->setObjectName(u"sessionTitle"_s);
        auto *date = new QLabel(entry.dateLine);
        date->setObjectName(u"sessionDate"_s);
        QLabel *detail = smallText(entry.detail);
        texts->addWidget(name);
        texts->addWidget(date);
        texts->addWidget(detail);
        row->addLayout(texts, 1);
        auto *pill = new StatusPill(entry.pill, entry.kind == Rules::SessionEntry::Kind::Attended,
                                    entry.kind == Rules::SessionEntry::Kind::Legacy);
        pill->setObjectName(u"sessionPill"_s);
        row->addWidget(pill, 0, Qt::AlignVCenter);
        frame->setAccessibleName(entry.title + u", "_s + entry.dateLine + u", "_s + entry.pill);
        column->addWidget(frame);
    }
    // Takes up the spare height, so a short history stays at the top instead of being spread out.
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the content follow the viewport's width. With the horizontal bar switched off,
    // anything wider would be cut off without a way to scroll to it.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->setFocusPolicy(Qt::NoFocus);

    auto *close = Theme::filledButton(u"Tutup"_s);
    close->setObjectName(u"closeButton"_s);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);
    layout->addWidget(heading);
    layout->addWidget(scroll, 1);
    layout->addLayout(actions);
    close->setFocus();
}
