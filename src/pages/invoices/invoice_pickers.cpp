/*
 * Shows two modal pickers, one for patients and one for services, on a shared list whose rows are
 * painted by a delegate. Both dialogs start loading in their constructor, and load() stores the
 * answer or the error in members and calls render(), which derives the visible page and the rows
 * from them. The patient picker asks the server for each search and page; the service picker loads
 * the catalogue once and filters it locally. A row carries its whole JSON record, so a pick hands
 * that record back, the dialog keeps it in m_selected and closes with accept().
 */
#include "pages/invoices/invoice_pickers.h"

#include "core/api/api_exception.h"
#include "core/format/format.h"
#include "core/json/api_values.h"
#include "core/json/paged_list.h"
#include "core/json/record_read.h"
#include "pages/invoices/invoice_form.h"
#include "ui/busy_indicator.h"
#include "ui/empty_state.h"
#include "ui/error_state.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// setRows() writes these roles and the delegate and the pick handler read them, so both sides must
// agree on what each one holds.
constexpr int subtitleRole = Qt::UserRole + 1;
constexpr int trailingRole = Qt::UserRole + 2;
constexpr int recordRole = Qt::UserRole + 3;
// The sizes are in logical pixels: an avatar of 38 in a row of 62 leaves 12 above and 12 below.
constexpr int rowHeight = 62;
constexpr int avatarSize = 38;
constexpr int sidePadding = 14;
constexpr Icons::Code personIcon = 0xe7fd;
constexpr Icons::Code blockIcon = 0xe14b;
constexpr Icons::Code personSearchIcon = 0xf106;

const QString patientsPath = u"/api/v1/ms/patients.php"_s;
const QString servicesPath = u"/api/v1/services.php"_s;

class PickerRowDelegate final : public QStyledItemDelegate
{
public:
    PickerRowDelegate(Icons::Code avatar, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_avatar(avatar)
    {}

    // Lays the row out from both ends: avatar at the left, price or icon at the right, and the two
    // text lines share what is left between them.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The painter is shared by all rows of the view, so pen, brush, font and hints are put
        // back by the restore() at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        const bool enabled = index.flags() & Qt::ItemIsEnabled;
        // Only an enabled row lights up under the mouse or the keyboard focus, so a row that
        // cannot be picked gives no sign that it could.
        const bool marked = enabled && (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus));
        if (marked)
            painter->fillRect(r, QColor(0xFB, 0xEB, 0xBD));
        // The bottom of a QRect is its last inner pixel, so the line stays inside the row: a row
        // of 62 starting at 0 gets it at 61.
        painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor(0x17, 0x17, 0x17, 60));

        // The icons are requested at the device's pixel ratio so that they stay sharp on a scaled
        // display.
        const qreal ratio = painter->device()->devicePixelRatioF();
        const QColor ink = enabled ? Theme::Ink : QColor(0x9A, 0x9A, 0x9A);
        const QRect avatar(r.left() + sidePadding, r.top() + (r.height() - avatarSize) / 2, avatarSize, avatarSize);
        painter->setPen(QPen(ink, 1.5));
        painter->setBrush(enabled ? Theme::Green : Theme::Neutral);
        // Half the pen width of 1.5 is taken off each side, so the outline is not cut at the edge
        // of the avatar square.
        painter->drawEllipse(QRectF(avatar).adjusted(0.75, 0.75, -0.75, -0.75));
        // Nine pixels off each side leave a square of 20, the same size the pixmap is asked for
        // (38 - 18), so it is not scaled.
        painter->drawPixmap(avatar.adjusted(9, 9, -9, -9), Icons::pixmap(m_avatar, avatarSize - 18, ink, ratio));

        const QString trailing = index.data(trailingRole).toString();
        const QFont trailingFont = Theme::body(14, 900);
        // Without trailing text the column is as wide as the icon drawn in its place, 22 pixels.
        const int trailingWidth = trailing.isEmpty() ? 22 : QFontMetrics(trailingFont).horizontalAdvance(trailing);
        const QRect trailingArea(r.right() - sidePadding - trailingWidth, r.top(), trailingWidth, r.height());
        if (!trailing.isEmpty()) {
            painter->setPen(ink);
            painter->setFont(trailingFont);
            painter->drawText(trailingArea, Qt::AlignRight | Qt::AlignVCenter, trailing);
        } else {
            painter->drawPixmap(QRect(trailingArea.left(), r.top() + (r.height() - 22) / 2, 22, 22),
                                Icons::pixmap(enabled ? Icons::ChevronRight : blockIcon, 22, ink, ratio));
        }

        const int left = avatar.right() + 14;
        // In a row 320 wide with an icon, the text starts at 65 and the trailing area at 283,
        // which leaves 283 - 12 - 65 = 206. A very long price or a narrow row could make this
        // negative, hence the floor of 0.
        const int width = std::max(0, trailingArea.left() - 12 - left);
        const QFont titleFont = Theme::body(14.5, 800);
        const QFont subtitleFont = Theme::body(12.5, 500);
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics subtitleMetrics(subtitleFont);
        // The two lines and the gap of 3 between them are centred as one block; the same 3 is
        // added again where the subtitle is drawn.
        const int top = r.top() + (r.height() - titleMetrics.height() - 3 - subtitleMetrics.height()) / 2;
        painter->setPen(ink);
        painter->setFont(titleFont);
        painter->drawText(QRect(left, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
        // The subtitle of a disabled row takes the error colour, because for a patient it holds
        // the reason why the row cannot be picked.
        painter->setPen(enabled ? Theme::Muted : Theme::Error);
        painter->setFont(subtitleFont);
        painter->drawText(QRect(left, top + titleMetrics.height() + 3, width, subtitleMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          subtitleMetrics.elidedText(index.data(subtitleRole).toString(), Qt::ElideRight, width));
        painter->restore();
    }

    // The height is the same for every row, which the list's uniform item sizes depend on.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {320, rowHeight}; }

private:
    Icons::Code m_avatar;
};

// The holder is returned without a parent, so the caller must put it into a layout or stack that
// takes ownership. The content becomes a child of the holder through the layout.
QWidget *centred(QWidget *content)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->addStretch(1);
    column->addWidget(content, 0, Qt::AlignCenter);
    column->addStretch(1);
    return holder;
}

QWidget *loadingView(const QString &name)
{
    auto *indicator = new BusyIndicator(44, 4);
    indicator->setAccessibleName(name);
    return centred(indicator);
}

QPushButton *cancelButton(QDialog *dialog)
{
    QPushButton *cancel = Theme::outlinedButton(u"Batal"_s);
    cancel->setObjectName(u"cancelButton"_s);
    cancel->setAccessibleName(u"Batal"_s);
    // Buttons in a QDialog are auto-default unless told otherwise, so Enter in the search field
    // could press this one and close the dialog.
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return cancel;
}

} // namespace

// ---- the list ---------------------------------------------------------------------------------

InvoicePickerList::InvoicePickerList(Icons::Code avatar, QWidget *parent)
    : QListWidget(parent)
{
    // A view does not take ownership of its delegate; the parent given here makes the list delete
    // it.
    setItemDelegate(new PickerRowDelegate(avatar, this));
    // Needed for the hover colour: without tracking, mouse moves are reported only while a button
    // is held.
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets the view measure one row and use that size for the rest; a delegate with varying
    // heights would need this switched off.
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(u"InvoicePickerList { background: %1; border: 1px solid %2; border-radius: 3px; }"
                  "InvoicePickerList::item { padding: 0; border: none; }"_s.arg(Theme::White.name(), Theme::Ink.name()));
    // Mouse and keyboard share this handler: itemClicked brings the click, itemActivated the Enter
    // key. A disabled row emits nothing.
    const auto pick = [this](QListWidgetItem *item) {
        if (item && (item->flags() & Qt::ItemIsEnabled))
            Q_EMIT picked(item->data(recordRole).toJsonObject());
    };
    connect(this, &QListWidget::itemClicked, this, pick);
    connect(this, &QListWidget::itemActivated, this, pick);
}

void InvoicePickerList::setRows(const QList<Row> &rows)
{
    // Deletes the old items along with the current row, so pointers to items do not survive a
    // refill.
    clear();
    for (const Row &row : rows) {
        // Passing the list as parent appends the item and gives the list ownership of it.
        auto *item = new QListWidgetItem(row.title, this);
        item->setData(subtitleRole, row.subtitle);
        item->setData(trailingRole, row.trailing);
        // The complete record is stored, so a pick needs no lookup by row number and stays right
        // after filtering.
        item->setData(recordRole, row.record);
        // The subtitle is held in a custom role that assistive tools do not know, so it is joined
        // to the title here.
        item->setData(Qt::AccessibleTextRole, QString(row.title + u", "_s + row.subtitle));
        item->setToolTip(row.subtitle);
        // Both flags go: without the enabled flag the delegate greys the row and the pick handler
        // ignores it, and without the selectable flag it cannot become the selection.
        if (!row.enabled)
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    }
}

// A row number outside the list gives an empty rectangle, as item() returns null for it.
QRect InvoicePickerList::rowRect(int row) const
{
    const QListWidgetItem *it = item(row);
    return it ? visualItemRect(it) : QRect();
}

// ---- patients ---------------------------------------------------------------------------------

InvoicePatientPickerDialog::InvoicePatientPickerDialog(ApiClient api, QWidget *parent)
    : QDialog(parent)
    , m_api(std::move(api))
    , m_search(new QLineEdit)
    , m_searchButton(Theme::filledButton(u"Cari"_s, Icons::ChevronRight))
    , m_body(new QStackedWidget)
    , m_list(new InvoicePickerList(personIcon))
{
    setObjectName(u"invoicePatientPicker"_s);
    setWindowTitle(u"Pilih Pasien dari Data Pasien"_s);
    setModal(true);

    QLabel *title = Theme::headingLabel(u"Pilih Pasien dari Data Pasien"_s, 20, 900);
    title->setObjectName(u"dialogTitle"_s);
    auto *intro = Theme::mutedLabel(
        u"Data pasien diambil dari sumber yang sama dengan menu Data Pasien. Cari berdasarkan Nama atau No. RM, kemudian klik pasien yang akan dibuatkan tagihan."_s);
    intro->setWordWrap(true);

    auto *searchLabel = Theme::fieldLabel(u"Cari pasien"_s);
    searchLabel->setBuddy(m_search);
    m_search->setObjectName(u"searchInput"_s);
    m_search->setAccessibleName(u"Cari pasien"_s);
    m_search->setPlaceholderText(u"Nama pasien atau No. RM"_s);
    m_search->addAction(Icons::icon(Icons::Search), QLineEdit::LeadingPosition);
    m_search->setMaxLength(200);
    m_searchButton->setObjectName(u"searchButton"_s);
    m_searchButton->setAccessibleName(u"Cari pasien"_s);
    // The reversed direction puts the icon after the text.
    m_searchButton->setLayoutDirection(Qt::RightToLeft);
    // Enter in the search field already starts a search through returnPressed; an auto-default
    // button would be pressed by the same key and start a second one.
    m_searchButton->setAutoDefault(false);
    // A new search begins at page 1, since the current page number may not exist in the new
    // result. The continuation is empty because load() updates the view itself.
    const auto search = [this] { QCoro::connect(load(1), this, [] {}); };
    connect(m_search, &QLineEdit::returnPressed, this, search);
    connect(m_searchButton, &QPushButton::clicked, this, search);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_searchButton);

    m_loadingView = loadingView(u"Memuat pasien"_s);
    m_errorView = new QWidget;
    m_errorLabel = new QLabel;
    m_errorLabel->setObjectName(u"errorLabel"_s);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setStyleSheet(u"color: %1; font-weight: 700;"_s.arg(Theme::Error.name()));
    QPushButton *retry = Theme::outlinedButton(u"Coba Lagi"_s, Icons::Refresh);
    retry->setObjectName(u"retryButton"_s);
    retry->setAccessibleName(u"Coba lagi memuat pasien"_s);
    retry->setAutoDefault(false);
    connect(retry, &QPushButton::clicked, this, [this] { QCoro::connect(load(m_page), this, [] {}); });
    auto *errorLayout = new QVBoxLayout(m_errorView);
    errorLayout->addStretch(1);
    errorLayout->addWidget(m_errorLabel);
    errorLayout->addWidget(retry, 0, Qt::AlignCenter);
    errorLayout->addStretch(1);
    m_emptyLabel = Theme::mutedLabel(u"Data pasien tidak ditemukan."_s);
    m_emptyLabel->setObjectName(u"emptyLabel"_s);
    m_list->setObjectName(u"patientList"_s);
    m_list->setAccessibleName(u"Daftar pasien"_s);
    // The check is repeated here, so a record without a number is not accepted even if its row was
    // enabled. The selection is stored before accept(), because whoever waits for the dialog may
    // read it as soon as it closes.
    connect(m_list, &InvoicePickerList::picked, this, [this](const QJsonObject &patient) {
        if (!isPickable(patient))
            return;
        m_selected = patient;
        accept();
    });
    // The order matters: render() reaches the empty view by its index 2, as the holder made by
    // centred() is not kept in a member. A page inserted before it would shift that index.
    m_body->addWidget(m_loadingView);
    m_body->addWidget(m_errorView);
    m_body->addWidget(centred(m_emptyLabel));
    m_body->addWidget(m_list);

    m_footer = Theme::mutedLabel(QString());
    m_footer->setObjectName(u"footerLabel"_s);
    m_footer->setFont(Theme::body(12, 600));
    m_previous = Theme::outlinedButton(u"Halaman sebelumnya"_s, Icons::ChevronLeft);
    m_previous->setObjectName(u"previousPageButton"_s);
    m_previous->setAccessibleName(u"Halaman sebelumnya"_s);
    m_previous->setAutoDefault(false);
    m_next = Theme::outlinedButton(u"Halaman berikutnya"_s, Icons::ChevronRight);
    m_next->setObjectName(u"nextPageButton"_s);
    m_next->setAccessibleName(u"Halaman berikutnya"_s);
    m_next->setLayoutDirection(Qt::RightToLeft);
    m_next->setAutoDefault(false);
    // The page numbers are not checked here: render() enables each button only when there is a
    // page on its side, and load() raises anything below 1 to 1.
    connect(m_previous, &QPushButton::clicked, this, [this] { QCoro::connect(load(m_page - 1), this, [] {}); });
    connect(m_next, &QPushButton::clicked, this, [this] { QCoro::connect(load(m_page + 1), this, [] {}); });
    auto *footer = new QHBoxLayout;
    footer->addWidget(m_footer, 1);
    footer->addWidget(m_previous);
    footer->addWidget(m_next);

    auto *content = new QWidget;
    // The content is 712 by 380. With the side margins of 24 each set below, the dialog is 760
    // wide, and it keeps its size whichever page of the stack is shown.
    content->setFixedSize(760 - 48, 520 - 140);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(10);
    contentLayout->addWidget(intro);
    contentLayout->addWidget(searchLabel);
    contentLayout->addLayout(searchRow);
    contentLayout->addWidget(m_body, 1);
    contentLayout->addLayout(footer);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton(this));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(content);
    layout->addLayout(buttons);
    // Ties the dialog to the size of its layout, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_search->setFocus();
    render();
    // The task runs up to its first wait right away, so the loading view is already set when the
    // dialog is first shown.
    QCoro::connect(load(1), this, [] {});
}

InvoicePatientPickerDialog::~InvoicePatientPickerDialog() = default;

// Spaces are trimmed first, so a number made only of spaces counts as missing.
bool InvoicePatientPickerDialog::isPickable(const QJsonObject &patient)
{
    return !valueText(patient.value(u"no_rm"_s)).trimmed().isEmpty();
}

// A patient who cannot be picked gets the reason in place of the details. Otherwise the line reads
// like "RM 1234 · Telp -", with the dash standing in for a missing phone number.
QString InvoicePatientPickerDialog::subtitleFor(const QJsonObject &patient)
{
    if (!isPickable(patient))
        return u"No. RM belum tersedia — pasien tidak dapat dipilih"_s;
    const QString phone = valueText(patient.value(u"no_telp"_s)).trimmed();
    return u"RM "_s + valueText(patient.value(u"no_rm"_s)).trimmed() + u" · Telp "_s + (phone.isEmpty() ? u"-"_s : phone);
}

// Several loads may overlap, for example by pressing Enter twice. Only the latest one may change
// the rows, the error or the loading state.
QCoro::Task<void> InvoicePatientPickerDialog::load(int page)
{
    QPointer self(this);
    // Each load keeps its own number. If load 1 answers after load 2 has started, 1 no longer
    // equals m_sequence and its result is dropped, so a late answer cannot replace a newer one.
    const int sequence = ++m_sequence;
    const int wanted = std::max(1, page);
    m_loading = true;
    m_error.clear();
    render();
    ApiQuery query{{u"q"_s, m_search->text().trimmed()},
                   {u"page"_s, QString::number(wanted)},
                   {u"limit"_s, u"20"_s}};
    // The copy lives in the coroutine frame, so the client in use lasts through the request even
    // if the dialog is destroyed meanwhile.
    const ApiClient api = m_api;
    try {
        const QJsonObject answer = co_await api.get(patientsPath, std::move(query));
        // The pointer must be tested first: m_sequence belongs to the dialog and may not be read
        // once it is gone.
        if (!self || sequence != m_sequence)
            co_return;
        const QJsonObject data = answer.value(u"data"_s).toObject();
        m_rows = readRecords(data.value(u"rows"_s));
        const QJsonValue total = data.value(u"total"_s);
        // If the total is missing, null or of another type, the number of rows received is used
        // instead.
        m_total = total.isDouble() || total.isString() ? apiInt(total, m_rows.size()) : m_rows.size();
        // The clamp is done in 64 bits before the cast, so a huge value cannot overflow the int,
        // and a page of 0 becomes 1.
        m_page = static_cast<int>(std::clamp<qint64>(apiInt(data.value(u"page"_s), 1), 1, 1000000));
        m_pages = static_cast<int>(std::clamp<qint64>(apiInt(data.value(u"pages"_s), 1), 1, 1000000));
    } catch (const std::exception &error) {
        if (!self || sequence != m_sequence)
            co_return;
        // Rows and page numbers of the last good answer stay untouched; render() hides them behind
        // the error view.
        m_error = ::errorText(error);
    }
    // A load that was overtaken has returned before this point, so the loading state stays on
    // until the newest one is done.
    m_loading = false;
    render();
    // Sent after a failure as well as after a success, but not by a load that was overtaken.
    Q_EMIT loaded();
}

// Builds everything visible from the members alone, so it can be called after any change of state.
void InvoicePatientPickerDialog::render()
{
    // Enter in the search field still works during a load; the sequence number in load() takes
    // care of the overlap.
    m_searchButton->setEnabled(!m_loading);
    // The order ranks the states: loading hides an old error, and an error hides both the empty
    // text and the rows of an earlier answer.
    if (m_loading)
        m_body->setCurrentWidget(m_loadingView);
    else if (!m_error.isEmpty())
        m_body->setCurrentWidget(m_errorView);
    else if (m_rows.isEmpty())
        m_body->setCurrentIndex(2);
    else
        m_body->setCurrentWidget(m_list);
    m_errorLabel->setText(m_error);

    // The rows are rebuilt on every call, also while another page of the stack is in front, so the
    // list matches m_rows when it appears.
    QList<InvoicePickerList::Row> rows;
    for (const QJsonObject &patient : std::as_const(m_rows)) {
        const QString name = valueText(patient.value(u"nama_pasien"_s)).trimmed();
        // The trailing text is empty, so the delegate draws an icon there: a chevron for a patient
        // who can be picked, the block icon for one who cannot.
        rows.append({name.isEmpty() ? u"-"_s : name, subtitleFor(patient), QString(), patient, isPickable(patient)});
    }
    m_list->setRows(rows);
    // With 45 patients on 3 pages this reads "45 pasien · Halaman 1 dari 3".
    m_footer->setText(QString::number(m_total) + u" pasien · Halaman "_s + QString::number(m_page) + u" dari "_s +
                      QString::number(m_pages));
    // Both buttons are off during a load, because m_page still holds the old page until the answer
    // arrives. On page 1 of 3 only the next button is on, on page 3 only the previous one.
    m_previous->setEnabled(!m_loading && m_page > 1);
    m_next->setEnabled(!m_loading && m_page < m_pages);
}

// ---- services ---------------------------------------------------------------------------------

InvoiceServicePickerDialog::InvoiceServicePickerDialog(ApiClient api, QWidget *parent)
    : QDialog(parent)
    , m_api(std::move(api))
    , m_search(new QLineEdit)
    , m_body(new QStackedWidget)
    , m_list(new InvoicePickerList(Icons::MedicalServices))
{
    setObjectName(u"invoiceServicePicker"_s);
    setWindowTitle(u"Pilih Layanan dari Data Layanan"_s);
    setModal(true);

    QLabel *title = Theme::headingLabel(u"Pilih Layanan dari Data Layanan"_s, 20, 900);
    title->setObjectName(u"dialogTitle"_s);
    m_search->setObjectName(u"searchInput"_s);
    m_search->setAccessibleName(u"Cari layanan"_s);
    m_search->setPlaceholderText(u"Cari nama, kode, atau kategori layanan..."_s);
    m_search->addAction(Icons::icon(Icons::Search), QLineEdit::LeadingPosition);
    // Each keystroke filters the loaded catalogue without a request. render() uses the views
    // created below, so the search text must not be set before they exist.
    connect(m_search, &QLineEdit::textChanged, this, &InvoiceServicePickerDialog::render);

    m_loadingView = loadingView(u"Memuat layanan"_s);
    // The error view gets the retry as a function, which simply runs load() again.
    m_errorView = new ErrorState(QString(), [this] { QCoro::connect(load(), this, [] {}); });
    m_errorView->setObjectName(u"errorView"_s);
    m_emptyView = new EmptyState(u"Layanan tidak ditemukan"_s,
                                 u"Pastikan Data Layanan sudah tersedia dan aktif di Vevozivi Reruvo."_s, Icons::Inbox);
    m_emptyView->setObjectName(u"emptyState"_s);
    m_list->setObjectName(u"serviceList"_s);
    m_list->setAccessibleName(u"Daftar layanan"_s);
    // No further check is needed, as render() enables every service row.
    connect(m_list, &InvoicePickerList::picked, this, [this](const QJsonObject &service) {
        m_selected = service;
        accept();
    });
    m_body->addWidget(m_loadingView);
    m_body->addWidget(m_errorView);
    m_body->addWidget(m_emptyView);
    m_body->addWidget(m_list);

    auto *content = new QWidget;
    // The content is 672 by 370, and the side margins of 24 make the dialog 720 wide, however many
    // services the search leaves.
    content->setFixedSize(720 - 48, 500 - 130);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(10);
    contentLayout->addWidget(m_search);
    contentLayout->addWidget(m_body, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton(this));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(content);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_search->setFocus();
    render();
    QCoro::connect(load(), this, [] {});
}

InvoiceServicePickerDialog::~InvoiceServicePickerDialog() = default;

// Joins code, type label and offering type with dots. The session count is added from 1 upwards,
// such as " · 6 sesi"; for 0 or a negative count it is left out.
QString InvoiceServicePickerDialog::subtitleFor(const QJsonObject &service)
{
    QString text = compactName(service.value(u"service_code"_s)) + u" · "_s +
                   compactName(service.value(u"service_type_label"_s)) + u" · "_s +
                   compactName(service.value(u"offering_type"_s));
    const qint64 sessions = apiInt(service.value(u"session_count"_s));
    if (sessions >= 1)
        text += u" · "_s + QString::number(sessions) + u" sesi"_s;
    return text;
}

// Filters afresh from the full catalogue each time, so deleting search text brings the hidden
// services back.
QList<QJsonObject> InvoiceServicePickerDialog::shownServices() const
{
    return Billing::filterServices(m_services, m_search->text());
}

// Needs no sequence number like the patient picker: it is started by the constructor and by the
// retry on the error view, and that view is not shown while a load runs.
QCoro::Task<void> InvoiceServicePickerDialog::load()
{
    QPointer self(this);
    m_loading = true;
    m_error.clear();
    render();
    const ApiClient api = m_api;
    try {
        const QJsonObject answer = co_await api.get(servicesPath);
        if (!self)
            co_return;
        // The catalogue is replaced only after an answer; a failed load leaves the previous one in
        // place.
        m_services = readRecords(answer.value(u"services"_s));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_error = ::errorText(error);
    }
    // The flag must fall before render(), or the loading view would stay in front.
    m_loading = false;
    render();
    Q_EMIT loaded();
}

// Also runs on each keystroke, so typing during a load leaves the loading view up and the text is
// applied when the catalogue arrives.
void InvoiceServicePickerDialog::render()
{
    const QList<QJsonObject> shown = shownServices();
    // The empty view serves two cases: a catalogue without services and a search that matches
    // none.
    if (m_loading)
        m_body->setCurrentWidget(m_loadingView);
    else if (!m_error.isEmpty())
        m_body->setCurrentWidget(m_errorView);
    else if (shown.isEmpty())
        m_body->setCurrentWidget(m_emptyView);
    else
        m_body->setCurrentWidget(m_list);
    m_errorView->setMessage(m_error);
    QList<InvoicePickerList::Row> rows;
    // The formatted price goes into the trailing text, so the delegate draws it where a patient
    // row has its icon.
    for (const QJsonObject &service : shown)
        rows.append({compactName(service.value(u"service_name"_s)), subtitleFor(service),
                     idr(service.value(u"base_price"_s)), service, true});
    m_list->setRows(rows);
}
