/*
 * Shows a patient for comparison with the person at the desk and registers the visit on
 * confirmation. The constructor lays out the whole content once: an optional foreign-card warning,
 * the patient, and then the boxes for which VisitReminders finds something in the reminders. None
 * of these boxes blocks saving. The save button runs save, which posts a small body and either
 * accepts the dialog or keeps it open with an error. m_saving and m_error hold the changing state,
 * and render carries them over to the error box and the buttons.
 */
#include "pages/visits/rm_visit_registration_dialog.h"

#include "core/api/api_exception.h"
#include "core/format/format.h"
#include "pages/visits/visit_reminders.h"
#include "ui/busy_indicator.h"
#include "ui/hard_shadow_frame.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUuid>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString visitsPath = u"/api/v1/ms/visits.php"_s;

constexpr Icons::Code verifiedUserIcon = 0xe8e8;
constexpr Icons::Code checkCircleIcon = 0xe86c;
constexpr Icons::Code creditCardIcon = 0xe870;
constexpr Icons::Code eventRepeatIcon = 0xe8b5;

// The fills separate the kinds of box: amber for reminders that could not be read, red for overdue
// payments, light blue for services, and orange for both a foreign card and reached session
// limits.
const QColor amber{0xFF, 0xE7, 0xA8};
const QColor red{0xFF, 0xD8, 0xD3};
const QColor lightBlue{0xDD, 0xF0, 0xFB};
const QColor orange{0xFF, 0xD9, 0xB0};
const QColor positiveGreen{0x1E, 0x7B, 0x3A};
const QColor limitOrange{0xB3, 0x55, 0x00};

// Makes the dialog's plain labels: wrapped, so long texts fit the fixed column, and selectable
// with the mouse, so a name or number can be copied.
QLabel *text(const QString &content, qreal size = 13.5, int weight = 500, const QString &objectName = {})
{
    auto *label = new QLabel(content);
    label->setWordWrap(true);
    label->setFont(Theme::body(size, weight));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

// A bordered box in one of the reminder colours, with an icon at the left of its content.
HardShadowFrame *box(const QColor &fill, Icons::Code icon, const QColor &iconColor, QVBoxLayout *&content,
                     const QString &objectName)
{
    auto *frame = new HardShadowFrame;
    frame->setObjectName(objectName);
    frame->setFillColor(fill);
    frame->setBorderWidth(1);
    frame->setRadius(4);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 10, 12, 12);
    row->setSpacing(10);
    row->addWidget(new Icons::IconLabel(icon, 22, iconColor), 0, Qt::AlignTop);
    // Handed back through the reference parameter: the caller passes a null pointer and adds its
    // texts to this layout after the call. The row takes ownership of it just below.
    content = new QVBoxLayout;
    content->setSpacing(4);
    row->addLayout(content, 1);
    return frame;
}

} // namespace

// The patient and the source method are moved into members because save needs them later; the
// arguments are empty or unspecified afterwards, so the body must read m_patient. The reminders,
// title and clinic code are used only while the content is built.
RmVisitRegistrationDialog::RmVisitRegistrationDialog(ApiClient api, QJsonObject patient,
                                                     QJsonObject reminders, QString title,
                                                     QString sourceMethod, QString foreignClinicCode,
                                                     QWidget *parent)
    : QDialog(parent)
    , m_api(std::move(api))
    , m_patient(std::move(patient))
    , m_sourceMethod(std::move(sourceMethod))
    , m_idempotencyKey(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_errorBox(Theme::errorBox())
    , m_cancelButton(Theme::outlinedButton(u"Batal"_s))
    , m_saveButton(new BusyButton(u"&Simpan Kunjungan"_s, Icons::Save, u"Menyimpan..."_s))
{
    setObjectName(u"visitRegistrationDialog"_s);
    setWindowTitle(title);
    setModal(true);

    auto *content = new QWidget;
    content->setObjectName(u"registrationContent"_s);
    // A fixed width gives the wrapped labels a steady line length; the scroll area and the dialog
    // derive their widths from it below.
    content->setFixedWidth(contentWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_errorBox->setObjectName(u"saveError"_s);
    m_errorBox->hide();
    // Placed first in the column, above the heading, and hidden until render has an error to show.
    column->addWidget(m_errorBox);

    QLabel *heading = Theme::headingLabel(u"Cocokkan Data Pasien"_s, 18, 900);
    heading->setObjectName(u"registrationHeading"_s);
    column->addWidget(heading);
    column->addWidget(text(
        u"Pastikan pasien berikut sudah benar. Zadeduduro System hanya melakukan check-in berdasarkan pasien ini. Layanan, dokter/terapis, cara bayar, dan data pelayanan lainnya tetap dilengkapi di website Rekam Medis seperti biasa."_s));

    // Depends only on whether a code was passed; deciding that a card is foreign is left to the
    // caller. The warning does not disable saving.
    if (!foreignClinicCode.isEmpty()) {
        QVBoxLayout *inner = nullptr;
        column->addWidget(box(orange, Icons::Warning, Theme::Ink, inner, u"foreignCardWarning"_s));
        inner->addWidget(text(u"KIP dari klinik lain (kode "_s + foreignClinicCode + u")"_s, 14, 900));
        inner->addWidget(text(
            u"Kartu ini tidak diterbitkan oleh klinik ini. Pasien tetap dapat didaftarkan, tetapi cocokkan dahulu Nama dan No. RM dengan orang di depan Anda: No. RM yang sama di klinik lain dapat milik pasien yang berbeda."_s));
    }

    // The patient to compare with the person at the desk.
    auto *patientBox = new HardShadowFrame;
    patientBox->setObjectName(u"patientBox"_s);
    patientBox->setFillColor(Theme::White);
    patientBox->setBorderWidth(1.5);
    patientBox->setRadius(4);
    patientBox->setShadowOffset(3);
    auto *nameCaption = text(u"Nama Pasien"_s, 12, 600);
    nameCaption->setStyleSheet(u"color: %1;"_s.arg(Theme::Muted.name()));
    auto *name = text(compactName(m_patient.value(u"nama_pasien"_s)).trimmed(), 22, 900, u"patientName"_s);
    // The accessible name is the caption, which replaces the label's text for screen readers, so
    // the actual value is given again as the description. The record number is treated the same
    // way.
    name->setAccessibleName(u"Nama Pasien"_s);
    name->setAccessibleDescription(name->text());
    auto *recordCaption = text(u"No. RM"_s, 12, 600);
    recordCaption->setStyleSheet(u"color: %1;"_s.arg(Theme::Muted.name()));
    auto *record =
        text(compactName(m_patient.value(u"no_rm"_s)).trimmed(), 17, 800, u"patientRecordNumber"_s);
    record->setAccessibleName(u"No. RM"_s);
    record->setAccessibleDescription(record->text());
    auto *patientTexts = new QVBoxLayout;
    patientTexts->setSpacing(2);
    patientTexts->addWidget(nameCaption);
    patientTexts->addWidget(name);
    patientTexts->addSpacing(6);
    patientTexts->addWidget(recordCaption);
    patientTexts->addWidget(record);
    auto *patientRow = new QHBoxLayout(patientBox);
    patientRow->setContentsMargins(16, 14, 16, 14);
    patientRow->setSpacing(14);
    patientRow->addWidget(new Icons::IconLabel(Icons::Person, 34, Theme::Ink), 0, Qt::AlignTop);
    patientRow->addLayout(patientTexts, 1);
    patientRow->addWidget(new Icons::IconLabel(verifiedUserIcon, 30, positiveGreen), 0, Qt::AlignTop);
    column->addWidget(patientBox);

    // Only adds a notice. The sections below are still evaluated, and each appears if its own
    // function returns something.
    if (VisitReminders::remindersUnreadable(reminders)) {
        QVBoxLayout *inner = nullptr;
        column->addWidget(box(amber, Icons::Warning, Theme::Ink, inner, u"remindersUnreadable"_s));
        inner->addWidget(
            text(u"Data pengingat tagihan/sesi belum dapat diperiksa. Check-in tetap dapat dilanjutkan."_s,
                 13.5, 700));
    }

    // The box exists only when a value is returned; the heading, counts and lines arrive as
    // finished texts and are shown in the given order.
    if (const std::optional<VisitReminders::Overdue> overdue = VisitReminders::overdue(reminders)) {
        QVBoxLayout *inner = nullptr;
        column->addWidget(box(red, creditCardIcon, Theme::Error, inner, u"overdueBox"_s));
        inner->addWidget(text(overdue->heading, 14.5, 900, u"overdueHeading"_s));
        inner->addWidget(text(overdue->counts, 13, 700, u"overdueCounts"_s));
        for (const QString &line : overdue->lines)
            inner->addWidget(text(line, 13, 500, u"overdueInvoice"_s));
        // An empty rest adds no label, so no blank line is left between the invoices and the
        // closing advice.
        if (!overdue->rest.isEmpty())
            inner->addWidget(text(overdue->rest, 13, 700, u"overdueRest"_s));
        inner->addWidget(text(
            u"Ingatkan pasien/penanggung jawab untuk menyelesaikan pembayaran. Peringatan ini tidak memblokir kunjungan."_s,
            13, 600));
    }

    const QList<VisitReminders::ServiceCard> services = VisitReminders::services(reminders);
    if (!services.isEmpty()) {
        QVBoxLayout *inner = nullptr;
        column->addWidget(box(lightBlue, Icons::Assignment, Theme::Ink, inner, u"servicesBox"_s));
        inner->addWidget(text(u"Detail Sesi / Pertemuan Pasien"_s, 14.5, 900));
        inner->addWidget(text(
            u"Data berikut diambil dari Detail Layanan Pasien. Hanya layanan yang sudah terdaftar yang ditampilkan."_s,
            13));
        for (const VisitReminders::ServiceCard &service : services) {
            auto *card = new HardShadowFrame;
            // atLimit alone decides a card's look: it switches the object name, the border, the
            // icon and the colour of the session text together, so the warning does not rest on
            // colour only.
            card->setObjectName(service.atLimit ? u"serviceCardAtLimit"_s : u"serviceCard"_s);
            card->setFillColor(Theme::White);
            card->setBorderColor(service.atLimit ? limitOrange : Theme::Blue.darker(140));
            card->setBorderWidth(1.5);
            card->setRadius(4);
            auto *cardRow = new QHBoxLayout(card);
            cardRow->setContentsMargins(10, 8, 10, 8);
            cardRow->setSpacing(10);
            const QColor tone = service.atLimit ? limitOrange : Theme::Blue.darker(160);
            cardRow->addWidget(
                new Icons::IconLabel(service.atLimit ? Icons::Warning : checkCircleIcon, 20, tone), 0,
                Qt::AlignTop);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(1);
            auto *title = text(service.title, 13.5, 800, u"serviceTitle"_s);
            auto *sessions = text(service.sessions, 13, 600, u"serviceSessions"_s);
            sessions->setStyleSheet(u"color: %1;"_s.arg(tone.name()));
            texts->addWidget(title);
            texts->addWidget(sessions);
            cardRow->addLayout(texts, 1);
            inner->addWidget(card);
        }
        // Read inside this block, so the remainder line can appear only under at least one service
        // card.
        const QString rest = VisitReminders::servicesRest(reminders);
        if (!rest.isEmpty())
            inner->addWidget(text(rest, 13, 700, u"servicesRest"_s));
    }

    // Taken from the reminders separately from the cards above, so this box does not depend on
    // whether the services box was shown.
    const QStringList limits = VisitReminders::sessionLimitLines(reminders);
    if (!limits.isEmpty()) {
        QVBoxLayout *inner = nullptr;
        column->addWidget(box(orange, eventRepeatIcon, limitOrange, inner, u"sessionLimitBox"_s));
        inner->addWidget(text(u"Pengingat Batas Sesi / Pertemuan"_s, 14.5, 900));
        for (const QString &line : limits)
            inner->addWidget(text(line, 13, 600, u"sessionLimitLine"_s));
        inner->addWidget(text(
            u"Batas pertemuan sudah tercapai. Periksa tindak lanjut pada Detail Layanan Pasien sebelum sesi berikutnya. Jika pasien melanjutkan paket, sesi paket baru harus kembali mulai dari 1/N, bukan diteruskan menjadi 9/16."_s,
            13));
    }

    auto *info = text(
        u"Setelah disimpan, pasien langsung muncul di daftar pendaftaran/kunjungan website Rekam Medis. Tidak ada form atau fungsi website Rekam Medis yang diubah."_s,
        12.5, 500, u"afterSaveInfo"_s);
    info->setStyleSheet(u"color: %1;"_s.arg(Theme::Muted.name()));
    column->addWidget(info);
    // Takes up spare height at the bottom, so the boxes stay together at the top when there are
    // few of them.
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"registrationScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content grow to the height of the view; its width stays fixed, and a longer content
    // scrolls vertically.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // The extra 24 pixels leave room for the vertical scroll bar, which would otherwise cover the
    // right edge because horizontal scrolling is off.
    scroll->setMinimumWidth(contentWidth + 24);

    m_cancelButton->setObjectName(u"cancelButton"_s);
    // Neither button is auto-default, so Enter pressed elsewhere in the dialog neither saves nor
    // cancels.
    m_cancelButton->setAutoDefault(false);
    m_saveButton->setObjectName(u"saveVisitButton"_s);
    m_saveButton->setAccessibleName(u"Simpan Kunjungan"_s);
    m_saveButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, &RmVisitRegistrationDialog::reject);
    // Starts the coroutine and ties its completion to the dialog. save handles its own result, so
    // the callback has nothing to do.
    connect(m_saveButton, &QPushButton::clicked, this, [this] { QCoro::connect(save(), this, [] {}); });
    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    actions->addStretch(1);
    actions->addWidget(m_cancelButton);
    actions->addWidget(m_saveButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(14);
    auto *titleLabel = Theme::headingLabel(title, 19, 900);
    titleLabel->setObjectName(u"dialogTitle"_s);
    layout->addWidget(titleLabel);
    layout->addWidget(scroll, 1);
    layout->addLayout(actions);
    // The 70 pixels cover the side margins of 22 + 22 and the 24 for the scroll bar, 68 in all,
    // with 2 to spare.
    resize(contentWidth + 70, 680);

    // The person is compared first; the save is a deliberate step (Tab to it, or Alt+S).
    scroll->setFocusPolicy(Qt::StrongFocus);
    // Focus on the scroll area also lets the arrow keys move through a long content right away.
    scroll->setFocus();
    render();
}

RmVisitRegistrationDialog::~RmVisitRegistrationDialog() = default;

// Sends just the trimmed record number, the fixed mode and the source; the name and the other
// patient fields stay out of the request. It uses no dialog state, so equal arguments give an
// equal body.
QJsonObject RmVisitRegistrationDialog::saveBody(const QJsonObject &patient, const QString &sourceMethod)
{
    return {{u"no_rm"_s, valueText(patient.value(u"no_rm"_s)).trimmed()},
            {u"registration_mode"_s, u"PATIENT_ONLY"_s},
            {u"source_method"_s, sourceMethod}};
}

void RmVisitRegistrationDialog::reject()
{
    // A save on its way is not cancelled from under the user (Escape included).
    if (m_saving)
        return;
    // Reached by the cancel button, Escape and the window's close button alike. A successful save
    // closes through accept, which this override does not hold back.
    QDialog::reject();
}

QCoro::Task<void> RmVisitRegistrationDialog::save()
{
    // A second trigger during a running save ends here without a request or a signal.
    if (m_saving)
        co_return;
    // Without a record number there is nothing to register, so no request is sent. The error is
    // shown and saveFinished is still emitted, so a receiver waiting for the end of the attempt is
    // not left hanging.
    if (valueText(m_patient.value(u"no_rm"_s)).trimmed().isEmpty()) {
        m_error = u"No. RM pasien belum tersedia."_s;
        render();
        Q_EMIT saveFinished();
        co_return;
    }
    // The dialog can be destroyed during the wait, for example with its parent, so both outcomes
    // test this pointer before they use a member.
    QPointer self(this);
    m_saving = true;
    m_error.clear();
    // Shows the busy state and removes the previous error before the wait begins.
    render();
    const ApiClient api = m_api;
    JsonBody body = saveBody(m_patient, m_sourceMethod);
    // The key is created once per dialog, not per attempt. If the first answer is lost and the
    // user saves again, the repeat carries the same key, by which a server that honours it can
    // tell it from a second visit.
    ApiHeaders headers{{QByteArrayLiteral("Idempotency-Key"), m_idempotencyKey.toLatin1()}};
    try {
        co_await api.post(visitsPath, std::move(body), std::move(headers));
        if (!self)
            co_return;
        // Cleared before the signal and accept, so receivers find the save finished.
        m_saving = false;
        Q_EMIT saveFinished();
        accept();
        // Leaves here so that the tail below, which is meant for failures, does not emit the
        // signal a second time.
        co_return;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // The dialog stays open with the same patient and key, so the user can simply save again.
        m_error = ::errorText(error);
    }
    // Must come before render, or the buttons would stay locked and reject would go on refusing to
    // close.
    m_saving = false;
    render();
    Q_EMIT saveFinished();
}

// Derives the widgets from m_saving and m_error alone, so it can be called repeatedly; whoever
// changes either member must call it afterwards if the dialog stays open.
void RmVisitRegistrationDialog::render()
{
    m_errorBox->setText(m_error);
    m_errorBox->setVisible(!m_error.isEmpty());
    m_cancelButton->setEnabled(!m_saving);
    m_saveButton->setBusy(m_saving);
}
