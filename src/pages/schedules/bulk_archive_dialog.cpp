/*
 * Shows the patients' schedules with check boxes, filters and a reason field, and archives the
 * ticked ones after a confirmation. The widgets hold no schedule state of their own: user actions
 * go to the model, its changed() signal calls render(), and render() rebuilds the view from the
 * model. m_rendering keeps the widget signals caused by that redraw from going back to the model
 * as user input. The date picker, the question and the archiving run as coroutines, which check
 * after waiting that the dialog still exists.
 */
#include "pages/schedules/bulk_archive_dialog.h"

#include "core/api/api_exception.h"
#include "core/format/format.h"
#include "pages/schedules/schedule_dialog_parts.h"
#include "pages/schedules/schedule_inputs.h"
#include "pages/schedules/schedule_requests.h"
#include "pages/schedules/schedule_values.h"
#include "ui/busy_indicator.h"
#include "ui/dialog_await.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace schedules {

namespace {

// Counted as QString counts, in UTF-16 units, and applied by the textChanged handler, since
// QPlainTextEdit has no length limit of its own.
constexpr int reasonLength = 500;
const QColor verifiedColor{0x21, 0x63, 0x4B};

} // namespace

// The model is a child of the dialog. The widgets start without a parent and get one when the
// layouts and the stack below take them in, so a widget left out of the layout would have no
// owner.
BulkArchiveDialog::BulkArchiveDialog(ApiClient api, QList<QJsonObject> patients, QWidget *parent)
    : QDialog(parent)
    , m_model(new BulkArchiveModel(std::move(api), std::move(patients), this))
    , m_serverStatus(new QLabel)
    , m_upcomingChip(Theme::segmentButton(u"Jadwal hari ini && mendatang"_s))
    , m_sinceButton(Theme::outlinedButton(u"Filter mulai tanggal"_s, Icons::CalendarMonth))
    , m_resetSince(Theme::textButton(u"Reset tanggal"_s))
    , m_selectVisible(Theme::outlinedButton(u"Pilih jadwal terlihat"_s, Icons::Check))
    , m_truncated(new QLabel(
          u"Sebagian jadwal belum dimuat (maksimal 500). Persempit pilihan pasien sebelum mengarsipkan."_s))
    , m_error(new QLabel)
    , m_listStack(new QStackedWidget)
    , m_list(new QListWidget)
    , m_reason(textArea(u"reasonInput"_s, u"Alasan pengarsipan (wajib)"_s, 2,
                        u"Contoh: Jadwal paket lama setelah sesi 8 selesai 15 Oktober"_s))
    , m_count(new QLabel)
    , m_cancel(Theme::outlinedButton(u"Batal"_s))
    , m_archive(new BusyButton(u"Arsipkan Jadwal Terpilih"_s, Icons::Inbox, u"Mengarsipkan..."_s))
{
    const QString title = u"Kelola & Arsipkan Jadwal v1.0.11 \u00B7 %1 pasien"_s.arg(m_model->patients().size());
    setObjectName(u"bulkArchiveDialog"_s);
    setWindowTitle(title);
    setModal(true);
    resize(940, 640);
    setMinimumSize(760, 520);

    auto *heading = Theme::headingLabel(title, 21, 900);
    heading->setObjectName(u"dialogTitle"_s);
    auto *intro = new QLabel(
        u"Pilih jadwal yang perlu disembunyikan, termasuk Hadir/Selesai. Kunjungan RME, riwayat sesi, dan pembayaran tidak terhapus. Riwayat reschedule tetap dilindungi."_s);
    intro->setWordWrap(true);
    intro->setFont(Theme::body(14, 500));
    m_serverStatus->setObjectName(u"serverStatus"_s);
    m_serverStatus->setFont(Theme::body(13, 800));
    m_upcomingChip->setObjectName(u"upcomingChip"_s);
    m_upcomingChip->setCheckable(true);
    // A button text reads "&" as a shortcut mark and needs "&&" to show one; the accessible name
    // is plain text, so it has a single "&".
    m_upcomingChip->setAccessibleName(u"Jadwal hari ini & mendatang"_s);
    m_sinceButton->setObjectName(u"sinceButton"_s);
    m_resetSince->setObjectName(u"resetSinceButton"_s);
    m_selectVisible->setObjectName(u"selectVisibleButton"_s);
    // Push buttons in a QDialog are auto-default, so without this Enter could trigger a filter or
    // tick the visible rows.
    for (QPushButton *button : {m_upcomingChip, m_sinceButton, m_resetSince, m_selectVisible})
        button->setAutoDefault(false);
    m_truncated->setObjectName(u"truncatedNote"_s);
    m_truncated->setWordWrap(true);
    m_truncated->setStyleSheet(u"color: %1; font-weight: 700;"_s.arg(Theme::Error.name()));
    m_error->setObjectName(u"dialogError"_s);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(u"color: %1; font-weight: 700;"_s.arg(Theme::Error.name()));
    m_list->setObjectName(u"archiveList"_s);
    m_list->setAccessibleName(u"Jadwal yang dapat diarsipkan"_s);
    m_list->setAccessibleDescription(u"Spasi mencentang atau melepas jadwal yang dipilih."_s);
    m_list->setWordWrap(true);
    m_list->setSpacing(2);
    m_reason->setObjectName(u"reasonInput"_s);
    m_count->setObjectName(u"countText"_s);
    m_count->setFont(Theme::body(13, 800));
    m_cancel->setObjectName(u"cancelButton"_s);
    m_cancel->setAutoDefault(false);
    m_archive->setObjectName(u"archiveButton"_s);

    auto *loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *indicator = new BusyIndicator(40, 4);
    indicator->setAccessibleName(u"Memuat jadwal pasien"_s);
    loadingLayout->addWidget(indicator, 0, Qt::AlignCenter);
    auto *empty = new QLabel(u"Tidak ada jadwal pada filter ini."_s);
    empty->setObjectName(u"emptyText"_s);
    empty->setAlignment(Qt::AlignCenter);
    empty->setFont(Theme::body(14, 700));
    // The order matters: render() picks these pages by index, 0 for loading, 1 for empty and 2 for
    // the list.
    m_listStack->addWidget(loading);
    m_listStack->addWidget(empty);
    m_listStack->addWidget(m_list);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(8);
    controls->addWidget(m_upcomingChip);
    controls->addWidget(m_sinceButton);
    controls->addWidget(m_resetSince);
    controls->addStretch();
    controls->addWidget(m_selectVisible);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_count, 1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_archive);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 18);
    column->setSpacing(10);
    column->addWidget(heading);
    column->addWidget(intro);
    column->addWidget(m_serverStatus);
    column->addLayout(controls);
    column->addWidget(m_truncated);
    column->addWidget(m_error);
    column->addWidget(m_listStack, 1);
    column->addWidget(labeled(u"Alasan pengarsipan (wajib)"_s, m_reason));
    column->addLayout(buttons);

    // Connected before load() starts, so that the model's first signal already reaches render().
    connect(m_model, &BulkArchiveModel::changed, this, &BulkArchiveDialog::render);
    // setChecked() in render() also emits toggled; the flag stops that from calling the model and
    // starting a nested redraw.
    connect(m_upcomingChip, &QPushButton::toggled, this, [this](bool on) {
        if (!m_rendering)
            m_model->setUpcomingOnly(on);
    });
    // The callback is empty because pickSince() passes the chosen date to the model itself.
    connect(m_sinceButton, &QPushButton::clicked, this, [this] { QCoro::connect(pickSince(), this, [] {}); });
    connect(m_resetSince, &QPushButton::clicked, this, [this] { m_model->setSince({}); });
    connect(m_selectVisible, &QPushButton::clicked, this, [this] { m_model->toggleVisible(); });
    // The item's id and check state go to the model, which answers with changed(). The redraw then
    // shows what the model accepted, so a tick beyond the limit disappears again.
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (m_rendering)
            return;
        m_model->setSelected(item->data(Qt::UserRole).toLongLong(), item->checkState() == Qt::Checked);
    });
    // Pasting 520 characters keeps the first 500. setPlainText() emits textChanged again, but that
    // second pass sees 500, which is not above the limit, and ends. It also moves the cursor to
    // the start, so the cursor is put back at the end.
    connect(m_reason, &QPlainTextEdit::textChanged, this, [this] {
        if (m_reason->toPlainText().size() > reasonLength) {
            QTextCursor cursor = m_reason->textCursor();
            m_reason->setPlainText(m_reason->toPlainText().left(reasonLength));
            cursor.movePosition(QTextCursor::End);
            m_reason->setTextCursor(cursor);
        }
    });
    connect(m_cancel, &QPushButton::clicked, this, &BulkArchiveDialog::reject);
    connect(m_archive, &QPushButton::clicked, this, [this] { QCoro::connect(archive(), this, [] {}); });

    // The model starts in its loading state, so this first call shows the busy page. load() stores
    // its own failures as the model's error message, which render() displays.
    render();
    QCoro::connect(m_model->load(), this, [] {});
}

BulkArchiveDialog::~BulkArchiveDialog() = default;

// Replaces the message box in ask() with another way to answer; an empty function brings the box
// back.
void BulkArchiveDialog::setConfirmation(std::function<QCoro::Task<bool>(QString, QString)> confirm)
{
    m_confirm = std::move(confirm);
}

// The cancel button, Escape and closing the window all arrive here. While a request is open they
// are ignored, so the dialog stays to report how it ended. Success closes through accept(), which
// this check does not touch.
void BulkArchiveDialog::reject()
{
    if (m_model->isArchiving())
        return;
    QDialog::reject();
}

// Sets everything from the model on each call, so it can run after any change and in any state.
// The flag has to cover the whole body, as both the chip and the list can emit signals while they
// are updated.
void BulkArchiveDialog::render()
{
    m_rendering = true;
    const bool busy = m_model->isArchiving();
    const bool verified = m_model->serverVerified();
    m_serverStatus->setText(verified ? u"API arsip v1.0.11 terhubung"_s : u"Server arsip belum diverifikasi"_s);
    m_serverStatus->setStyleSheet(u"color: %1;"_s.arg(verified ? verifiedColor.name() : Theme::Error.name()));
    m_upcomingChip->setChecked(m_model->upcomingOnly());
    const QDate since = m_model->since();
    m_sinceButton->setText(since.isValid() ? u"Sejak "_s + fmtDate(dayText(since)) : u"Filter mulai tanggal"_s);
    m_resetSince->setVisible(since.isValid());
    m_selectVisible->setText(m_model->allVisibleSelected() ? u"Batal pilih terlihat"_s : u"Pilih jadwal terlihat"_s);
    m_selectVisible->setEnabled(m_model->canSelectVisible());
    // The filters stay usable during loading and lock only while archiving.
    for (QPushButton *button : {m_upcomingChip, m_sinceButton, m_resetSince})
        button->setEnabled(!busy);
    m_truncated->setVisible(m_model->truncated());
    m_error->setText(m_model->errorMessage());
    m_error->setVisible(!m_model->errorMessage().isEmpty());

    const QList<QJsonObject> visible = m_model->visible();
    // Loading wins over empty. After a failed check there are no rows, so the empty text appears
    // with the error above it.
    m_listStack->setCurrentIndex(m_model->isLoading() ? 0 : visible.isEmpty() ? 1 : 2);
    // clear() loses the current row, so its position is remembered and restored below. Without
    // that, keyboard users would lose their place after each tick, because a tick redraws the
    // list.
    const int current = m_list->currentRow();
    m_list->clear();
    for (const QJsonObject &row : visible) {
        const qint64 id = archiveId(row.value(u"id"_s));
        auto *item = new QListWidgetItem(archiveRowTitle(row) + u'\n' + archiveRowSubtitle(row));
        item->setData(Qt::UserRole, id);
        // A row that cannot be edited stays in the list but gets no enabled flag, so its box still
        // shows the state and cannot be changed. Before the portal is verified this applies to
        // every row.
        const bool editable = !busy && verified && canArchiveRow(row);
        item->setFlags(Qt::ItemIsSelectable | (editable ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::NoItemFlags));
        item->setCheckState(m_model->selection().contains(id) ? Qt::Checked : Qt::Unchecked);
        if (!canArchiveRow(row))
            item->setForeground(Theme::Muted);
        m_list->addItem(item);
    }
    // The position is restored, not the schedule: after a filter change it may be another row, and
    // when the list has become shorter than that, no row is current.
    if (current >= 0 && current < m_list->count())
        m_list->setCurrentRow(current);
    m_reason->setEnabled(!busy);
    // Both numbers ignore the filters. With 40 rows loaded, 10 visible and 3 ticked, one of them
    // hidden, it reads 3 selected and 40 loaded.
    m_count->setText(u"%1 jadwal dipilih \u00B7 %2 jadwal dimuat"_s.arg(m_model->selection().size())
                         .arg(m_model->rows().size()));
    m_cancel->setEnabled(!busy);
    m_archive->setBusy(busy);
    // The reason does not affect the button; archive() reports a missing or short one as an error
    // message.
    m_archive->setEnabled(!busy && verified && !m_model->selection().isEmpty());
    m_rendering = false;
}

QCoro::Task<void> BulkArchiveDialog::pickSince()
{
    QPointer self(this);
    const QDate today = m_model->today();
    // Opens at the active filter date, or at today when there is none. The picker is a child of
    // this dialog and can vanish with it during the wait, hence the QPointer.
    QPointer picker(new DatePickerDialog(m_model->since().isValid() ? m_model->since() : today, QDate(2020, 1, 1),
                                         QDate(2035, 1, 1), u"Filter mulai tanggal"_s, this));
    const std::optional<int> result = co_await openAndWait(picker);
    if (!self || !picker)
        co_return;
    const QDate chosen = picker->selectedDate();
    picker->deleteLater();
    // Any result other than Accepted, including none, keeps the present filter.
    if (result == QDialog::Accepted)
        m_model->setSince(chosen);
}

QCoro::Task<bool> BulkArchiveDialog::ask(QString title, QString text)
{
    if (m_confirm)
        co_return co_await m_confirm(title, text);
    QPointer<QMessageBox> box(new QMessageBox(this));
    box->setObjectName(u"confirmDialog"_s);
    box->setWindowTitle(title);
    // The title is placed inside HTML, so it is escaped first.
    box->setText(u"<b>"_s + title.toHtmlEscaped() + u"</b>"_s);
    box->setInformativeText(text);
    box->setIcon(QMessageBox::Question);
    QPushButton *cancel = box->addButton(u"Batal"_s, QMessageBox::RejectRole);
    cancel->setObjectName(u"cancelButton"_s);
    QPushButton *yes = box->addButton(u"Ya, Arsipkan"_s, QMessageBox::AcceptRole);
    yes->setObjectName(u"confirmButton"_s);
    // Enter answers with cancel, so confirming takes a deliberate choice.
    box->setDefaultButton(cancel);
    co_await openAndWait(box);
    // Only a click on the confirm button counts as yes; Escape, closing the box or its destruction
    // during the wait give false.
    const bool confirmed = box && box->clickedButton() == yes;
    if (box)
        box->deleteLater();
    co_return confirmed;
}

// Runs in a fixed order: selection and reason are checked, the cashier is asked, and only then is
// anything sent. A reason that is too short is therefore reported before the question appears.
QCoro::Task<void> BulkArchiveDialog::archive()
{
    if (m_model->selection().isEmpty() || m_model->isArchiving())
        co_return;
    const QString problem = m_model->archiveProblem(m_reason->toPlainText());
    if (!problem.isEmpty()) {
        m_model->setError(problem);
        co_return;
    }
    QPointer self(this);
    QCoro::Task<bool> asking =
        ask(u"Arsipkan %1 jadwal terpilih?"_s.arg(m_model->selection().size()),
            u"Jadwal ini tidak akan muncul pada kalender atau menghalangi penjadwalan selanjutnya. Data HADIR, SELESAI, kunjungan RME, pembayaran, dan histori tetap terlindungi. Apabila ada satu jadwal yang tidak memenuhi aturan, server membatalkan seluruh permintaan."_s);
    const bool confirmed = co_await std::move(asking);
    // self is tested first, since the answer may arrive after the dialog has been destroyed.
    if (!self || !confirmed)
        co_return;
    try {
        QCoro::Task<void> archiving = m_model->archive(m_reason->toPlainText());
        co_await std::move(archiving);
        if (!self)
            co_return;
        // Reached only when both of the model's verifications passed, since either failure throws.
        // A caller can thus take Accepted as proof that the schedules were archived.
        accept();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // The dialog stays open with the ticks and the reason kept. The model has already left its
        // busy state here, so the redraw that setError() causes shows the message with the
        // controls enabled again.
        m_model->setError(errorText(error));
    }
}

} // namespace schedules
