/*
 * Lets the user find a registered patient and hands back the whole record. The constructor builds
 * the widgets and starts a first search at once; later searches come from the button, the retry
 * button or Enter. Each search awaits the server, stores either rows or an error, and calls
 * render, which picks one of four stacked pages from that state. A click or activation in the list
 * goes through choose, which stores the record and accepts the dialog. A sequence number keeps an
 * outdated answer from replacing the state of a newer search.
 */
#include "pages/visits/manual_patient_picker_dialog.h"

#include "core/api/api_exception.h"
#include "core/format/format.h"
#include "core/json/record_read.h"
#include "ui/busy_indicator.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString patientsPath = u"/api/v1/ms/patients.php"_s;
constexpr Icons::Code arrowForwardIcon = 0xe5c8;
constexpr int entryHeight = 68;
constexpr int badgeSize = 40;
// render stores the details and the badge letter under these roles and EntryDelegate::paint reads
// them back, so both sides must use the same numbers.
constexpr int detailRole = Qt::UserRole + 2;
constexpr int letterRole = Qt::UserRole + 3;

// A value made only of blanks counts as missing and gives the fallback, which is empty unless the
// caller passes one.
QString trimmedOr(const QJsonValue &value, const QString &fallback = {})
{
    const QString text = valueText(value).trimmed();
    return text.isEmpty() ? fallback : text;
}

// An entry: a round badge with the name's letter, the name in bold and the details under it on
// at most two lines, a thin line below.
class EntryDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Paired with the restore at the end: the view reuses this painter for the next entries,
        // so pen, brush and font must not leak out.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect area = option.rect;
        // Selection wins over hover when an entry has both states, and an entry with neither keeps
        // the view's own background.
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
            painter->fillRect(area, (option.state & QStyle::State_Selected) ? Theme::Accent : Theme::Surface);
        painter->setPen(QPen(Theme::Neutral.darker(120), 1));
        painter->drawLine(area.bottomLeft(), area.bottomRight());

        // The badge is centred vertically. In a row that starts at x = 0 it spans 12 to 52, so the
        // texts below start at 52 + 14 = 66.
        const QRectF badge(area.left() + 12, area.center().y() - badgeSize / 2.0, badgeSize, badgeSize);
        painter->setPen(QPen(Theme::Ink, 1.5));
        painter->setBrush(Theme::Blue);
        painter->drawEllipse(badge);
        painter->setFont(Theme::body(16, 900));
        painter->setPen(Theme::Ink);
        painter->drawText(badge, Qt::AlignCenter, index.data(letterRole).toString());

        const int left = int(badge.right()) + 14;
        const QRect textArea(left, area.top() + 8, area.right() - left - 12, area.height() - 16);
        const QFont bold = Theme::body(15, 800);
        const QFont small = Theme::body(12.5, 500);
        const QFontMetrics boldMetrics(bold);
        painter->setFont(bold);
        // The name gets one line and is cut with an ellipsis at the right, so a long name never
        // pushes the details down.
        painter->drawText(
            QRect(textArea.left(), textArea.top(), textArea.width(), boldMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            boldMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textArea.width()));
        painter->setFont(small);
        painter->setPen(Theme::Muted);
        const QFontMetrics smallMetrics(small);
        const QRect detailArea(textArea.left(), textArea.top() + boldMetrics.height() + 2, textArea.width(),
                               2 * smallMetrics.height());
        // At most two lines; what does not fit ends with an ellipsis.
        QString detail = index.data(detailRole).toString();
        // Measures the height the wrapped text would take; the given rectangle sets the wrapping
        // width, while the result may be taller than it.
        const QRect needed = smallMetrics.boundingRect(detailArea, Qt::TextWordWrap, detail);
        // elidedText works on a single line, so the room of two lines is given as one length. The
        // 40 pixels are held back because wrapping at words leaves unused space at the end of the
        // first line: a width of 300 allows 560 pixels of text.
        if (needed.height() > detailArea.height())
            detail = smallMetrics.elidedText(detail, Qt::ElideRight, 2 * detailArea.width() - 40);
        painter->drawText(detailArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, detail);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // The same height for every entry, whatever its text, which is what setUniformItemSizes on
        // the list relies on.
        return {400, entryHeight};
    }
};

} // namespace

ManualPatientPickerDialog::ManualPatientPickerDialog(ApiClient api, QWidget *parent)
    : QDialog(parent)
    , m_api(std::move(api))
    , m_input(new QLineEdit)
    , m_searchButton(Theme::filledButton(u"Cari"_s, arrowForwardIcon))
    , m_body(new QStackedWidget)
    , m_errorLabel(new QLabel)
    , m_retryButton(Theme::outlinedButton(u"Coba Lagi"_s, Icons::Refresh))
    , m_list(new QListWidget)
{
    setObjectName(u"manualPatientPicker"_s);
    setWindowTitle(u"Pilih Pasien untuk Kunjungan"_s);
    setModal(true);
    resize(dialogWidth, dialogHeight);

    QLabel *title = Theme::headingLabel(u"Pilih Pasien untuk Kunjungan"_s, 19, 900);
    title->setObjectName(u"pickerTitle"_s);
    auto *intro = Theme::mutedLabel(
        u"Cari pasien yang sudah terdaftar di Rekam Medis. Setelah dipilih, periksa Nama dan No. RM lalu simpan kunjungan awal."_s);
    intro->setWordWrap(true);

    auto *label = Theme::fieldLabel(u"Cari pasien"_s);
    m_input->setObjectName(u"pickerSearchInput"_s);
    m_input->setPlaceholderText(u"Nama pasien, No. RM, NIK, atau nomor telepon"_s);
    m_input->setAccessibleName(u"Cari pasien"_s);
    m_input->setClearButtonEnabled(true);
    m_input->addAction(Icons::icon(Icons::Search, Theme::Ink), QLineEdit::LeadingPosition);
    // Sends the field's key presses through eventFilter before the line edit or the dialog handles
    // them.
    m_input->installEventFilter(this);
    label->setBuddy(m_input);
    m_searchButton->setObjectName(u"pickerSearchButton"_s);
    m_searchButton->setAccessibleName(u"Cari"_s);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // one of them. The retry and cancel buttons get the same setting.
    m_searchButton->setAutoDefault(false);
    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(8);
    searchRow->addWidget(m_input, 1);
    searchRow->addWidget(m_searchButton);

    auto *loadingView = new QWidget;
    loadingView->setObjectName(u"pickerLoading"_s);
    auto *loadingLayout = new QVBoxLayout(loadingView);
    auto *indicator = new BusyIndicator(40, 4);
    indicator->setAccessibleName(u"Mencari pasien"_s);
    loadingLayout->addWidget(indicator, 0, Qt::AlignCenter);

    auto *errorView = new QWidget;
    errorView->setObjectName(u"pickerErrorView"_s);
    m_errorLabel->setObjectName(u"pickerError"_s);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setFont(Theme::body(14, 700));
    m_errorLabel->setStyleSheet(u"color: %1;"_s.arg(Theme::Error.name()));
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_retryButton->setObjectName(u"pickerRetryButton"_s);
    m_retryButton->setAutoDefault(false);
    auto *errorLayout = new QVBoxLayout(errorView);
    errorLayout->addStretch(1);
    errorLayout->addWidget(m_errorLabel);
    errorLayout->addWidget(m_retryButton, 0, Qt::AlignCenter);
    errorLayout->addStretch(1);

    auto *emptyLabel = Theme::mutedLabel(u"Pasien tidak ditemukan. Coba kata kunci lain."_s);
    emptyLabel->setObjectName(u"pickerEmpty"_s);
    emptyLabel->setAlignment(Qt::AlignCenter);

    m_list->setObjectName(u"pickerList"_s);
    m_list->setAccessibleName(u"Hasil pencarian pasien"_s);
    m_list->setItemDelegate(new EntryDelegate(m_list));
    m_list->setMouseTracking(true);
    m_list->setUniformItemSizes(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);

    // The order matters: render selects loading, error and empty by the indices 0, 1 and 2, so a
    // page inserted among them shifts what it shows.
    m_body->addWidget(loadingView);
    m_body->addWidget(errorView);
    m_body->addWidget(emptyLabel);
    m_body->addWidget(m_list);

    auto *cancel = Theme::outlinedButton(u"Batal"_s);
    cancel->setObjectName(u"pickerCancelButton"_s);
    cancel->setAutoDefault(false);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(10);
    layout->addWidget(title);
    layout->addWidget(intro);
    layout->addSpacing(4);
    layout->addWidget(label);
    layout->addLayout(searchRow);
    layout->addWidget(m_body, 1);
    layout->addLayout(actions);

    connect(m_searchButton, &QPushButton::clicked, this, &ManualPatientPickerDialog::startSearch);
    connect(m_retryButton, &QPushButton::clicked, this, &ManualPatientPickerDialog::startSearch);
    // A click and an activation both lead to choose. Some platforms send both for one mouse click,
    // which choose tolerates.
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { choose(m_list->row(item)); });
    connect(m_list, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { choose(m_list->row(item)); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_input->setFocus();
    // Comes last because it calls render, which needs the finished pages. The field is still
    // empty, so the first request carries an empty search text.
    startSearch();
}

ManualPatientPickerDialog::~ManualPatientPickerDialog() = default;

// Only the record number has a placeholder; a blank phone or address is left out with its
// separator. Record 12 without a phone but with address "Jalan Mawar" gives "RM 12 · Jalan Mawar",
// and an empty record gives "RM -".
QString ManualPatientPickerDialog::entryDetail(const QJsonObject &patient)
{
    QString detail = u"RM "_s + trimmedOr(patient.value(u"no_rm"_s), u"-"_s);
    for (const QString &key : {u"no_telp"_s, u"alamat"_s}) {
        const QString part = trimmedOr(patient.value(key));
        if (!part.isEmpty())
            detail += u" \u00B7 "_s + part;
    }
    return detail;
}

QString ManualPatientPickerDialog::badgeLetter(const QJsonObject &patient)
{
    // The fallback keeps the name from being empty, so the badge has a character to show.
    const QString name = trimmedOr(patient.value(u"nama_pasien"_s), u"-"_s);
    return name.left(1).toUpper();
}

bool ManualPatientPickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter searches (it must not press a dialog button); the arrow key goes to the results.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // While a search is running Enter starts no second one, but it is still swallowed
            // below so that the dialog does not act on it.
            if (!m_loading)
                startSearch();
            return true;
        }
        // The current page is checked as well as the count, because the list keeps its old entries
        // while the loading, error or empty page covers it.
        if (key == Qt::Key_Down && m_list->count() > 0 && m_body->currentWidget() == m_list) {
            m_list->setFocus();
            m_list->setCurrentRow(0);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ManualPatientPickerDialog::startSearch()
{
    // The coroutine runs up to its first wait inside this call, so the loading page is already
    // chosen when startSearch returns.
    QCoro::connect(search(), this, [] {});
}

QCoro::Task<void> ManualPatientPickerDialog::search()
{
    // The dialog may be destroyed while the request is on its way. The guarded pointer must be
    // tested after the wait before any member is touched.
    QPointer self(this);
    // Each search takes the next number. If search 2 starts while 1 is waiting, 1 finds 2 in the
    // member and leaves without changing anything.
    const int sequence = ++m_sequence;
    m_loading = true;
    m_error.clear();
    render();
    // A local copy lives in the coroutine, so the client used for the request does not depend on
    // the dialog's lifetime.
    const ApiClient api = m_api;
    ApiQuery query{{u"q"_s, m_input->text().trimmed()}, {u"page"_s, u"1"_s}, {u"limit"_s, u"20"_s}};
    try {
        const QJsonObject answer = co_await api.get(patientsPath, std::move(query));
        if (!self || sequence != m_sequence)
            co_return;
        // The rows are replaced only by a successful answer; after a failure the old ones remain
        // stored, though the error page hides them.
        m_rows = readRecords(answer.value(u"data"_s).toObject().value(u"rows"_s));
    } catch (const std::exception &error) {
        // An outdated search must not report its failure either, or it would cover the newer
        // search's result.
        if (!self || sequence != m_sequence)
            co_return;
        m_error = ::errorText(error);
    }
    // Success and failure of the latest search meet here. The state is settled and rendered before
    // the signal, so its receivers see the final rows or error.
    m_loading = false;
    render();
    Q_EMIT searched();
}

void ManualPatientPickerDialog::choose(int row)
{
    // The first choice stands, so a second signal for the same click neither changes the patient
    // nor accepts twice. The range check covers the -1 that row() returns for an unknown item.
    if (m_chosen || row < 0 || row >= m_rows.size())
        return;
    // Stored before accept so that chosenPatient is filled when the caller learns that the dialog
    // has closed.
    m_chosen = m_rows.at(row);
    accept();
}

// Chooses the page by priority: loading, then error, then no rows, then the list. The error must
// be tested before the rows, since rows of an earlier search may still be stored.
void ManualPatientPickerDialog::render()
{
    m_searchButton->setEnabled(!m_loading);
    if (m_loading) {
        m_body->setCurrentIndex(0);
        return;
    }
    if (!m_error.isEmpty()) {
        m_errorLabel->setText(m_error);
        m_body->setCurrentIndex(1);
        return;
    }
    if (m_rows.isEmpty()) {
        m_body->setCurrentIndex(2);
        return;
    }
    // Entries are rebuilt in the order of m_rows, without sorting or filtering, because choose
    // uses the list's row number as an index into it.
    m_list->clear();
    for (const QJsonObject &patient : std::as_const(m_rows)) {
        auto *item = new QListWidgetItem(trimmedOr(patient.value(u"nama_pasien"_s), u"-"_s));
        const QString detail = entryDetail(patient);
        item->setData(detailRole, detail);
        item->setData(letterRole, badgeLetter(patient));
        // The details are only painted by the delegate, so they are added to the accessible text
        // for screen readers.
        item->setData(Qt::AccessibleTextRole, QString(item->text() + u", "_s + detail));
        m_list->addItem(item);
    }
    m_body->setCurrentWidget(m_list);
}
