/*
 * Builds the expenses page once and then keeps it in step with an ExpensesModel that it owns as a
 * child object. User actions go to the model, the model emits changed, and render copies its state
 * into the widgets. The two lists are rebuilt when the model's revision differs from the one they
 * were built from, while the other widgets are updated on each render. The model in turn calls
 * back into the page for the void question and the editor dialog, whose coroutines guard against
 * the page or the dialog disappearing while they wait.
 */
#include "pages/expenses/expenses_page.h"

#include "core/format/format.h"
#include "pages/expenses/expense_bar_chart.h"
#include "pages/expenses/expense_editor_dialog.h"
#include "pages/invoices/confirm_dialog.h"
#include "pages/invoices/date_pick_dialog.h"
#include "ui/dialog_await.h"
#include "ui/hard_shadow_frame.h"
#include "ui/metric_card.h"
#include "ui/notice.h"
#include "ui/page_frame.h"
#include "ui/page_header.h"
#include "ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr Icons::Code walletIcon = 0xe850;
constexpr Icons::Code categoryIcon = 0xe574;
constexpr Icons::Code cancelIcon = 0xe5c9;
constexpr Icons::Code blockIcon = 0xe14b;
const QColor teal{0x0F, 0x76, 0x6E};
const QColor lightRed{0xFE, 0xE2, 0xE2};
const QColor darkRed{0x7F, 0x1D, 0x1D};
const QColor voidGrey{0x9A, 0x9A, 0x9A};

// Hands back two things: the card, still without a parent until it is placed in the page's column,
// and through the reference its layout, which the caller fills.
HardShadowFrame *sectionCard(const QString &objectName, QVBoxLayout *&layout)
{
    HardShadowFrame *card = Theme::makeCard(nullptr, true);
    card->setObjectName(objectName);
    layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 16, 18, 18);
    layout->setSpacing(10);
    return card;
}

QLabel *cardTitle(const QString &text, const QString &objectName)
{
    QLabel *label = Theme::headingLabel(text, 17, 900);
    label->setObjectName(objectName);
    return label;
}

// Takes items from the front until the layout is empty. Deleting a QLayoutItem does not delete its
// widget, so the widget is released separately: hidden at once, because deleteLater leaves it
// alive until control returns to the event loop and it would otherwise stay visible beside the new
// lines. It does not descend into nested layouts, so lists cleared with it must hold their content
// as direct widgets, as both lists here do.
void clearLayout(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace

ExpensesPage::ExpensesPage(ApiClient api, QWidget *parent)
    : QWidget(parent)
    , m_model(new ExpensesModel(std::move(api), Expenses::configuredCoreApiUrl(), QDate::currentDate(), this))
{
    build();
}

ExpensesPage::ExpensesPage(ApiClient api, const QString &coreApiUrl, const QDate &today, QWidget *parent)
    : QWidget(parent)
    , m_model(new ExpensesModel(std::move(api), coreApiUrl, today, this))
{
    build();
}

ExpensesPage::~ExpensesPage() = default;

// Creates the widgets, then the connections, then draws and loads. Must run once per page, since
// it creates everything anew, and needs m_model to exist already because the first label text and
// several connections use it.
void ExpensesPage::build()
{
    setObjectName(u"expensesPage"_s);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    m_monthButton = Theme::outlinedButton(QString(), Icons::CalendarMonth);
    m_monthButton->setObjectName(u"monthButton"_s);
    // The clicked signal cannot wait for a coroutine, so QCoro::connect lets it run on with the
    // page as context; the empty callback is there because nothing has to follow its end.
    connect(m_monthButton, &QPushButton::clicked, this, [this] { QCoro::connect(chooseMonth(), this, [] {}); });
    m_refreshButton = Theme::outlinedButton(u"Refresh"_s, Icons::Refresh);
    m_refreshButton->setObjectName(u"refreshButton"_s);
    m_refreshButton->setAccessibleName(u"Muat ulang pengeluaran"_s);
    connect(m_refreshButton, &QPushButton::clicked, m_model, &ExpensesModel::reload);
    m_inputButton = Theme::filledButton(u"Input Pengeluaran"_s, Icons::Add);
    m_inputButton->setObjectName(u"inputExpenseButton"_s);
    m_inputButton->setAccessibleName(u"Input Pengeluaran"_s);
    connect(m_inputButton, &QPushButton::clicked, this,
            [this] { QCoro::connect(m_model->createExpense(), this, [] {}); });
    m_header = new PageHeader(u"Pengeluaran Klinik"_s,
                              u"Catat biaya yang sudah dibayar, terhubung dengan laporan pusat."_s,
                              {m_monthButton, m_refreshButton, m_inputButton});

    m_progress = new QProgressBar;
    m_progress->setObjectName(u"loadingBar"_s);
    m_progress->setAccessibleName(u"Memuat pengeluaran"_s);
    // Minimum and maximum both 0 make Qt show a moving busy bar, as the length of a read is not
    // known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);

    m_source = Theme::mutedLabel(m_model->sourceText());
    m_source->setObjectName(u"sourceLabel"_s);
    m_source->setFont(Theme::body(12, 600));
    m_source->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_errorCard = new QFrame;
    m_errorCard->setObjectName(u"errorCard"_s);
    // The object name in the selector keeps the border on the card itself. QLabel derives from
    // QFrame, so a plain QFrame rule would also draw a box around each label inside; the second
    // rule clears the labels' own background and border.
    m_errorCard->setStyleSheet(u"QFrame#errorCard { background-color: %1; border: 1px solid %2; border-radius: 4px; }"
                               "QFrame#errorCard QLabel { background: transparent; border: none; }"_s.arg(
                                   lightRed.name(), Theme::Error.name()));
    auto *errorLayout = new QVBoxLayout(m_errorCard);
    errorLayout->setContentsMargins(16, 12, 16, 14);
    errorLayout->setSpacing(6);
    auto *errorHead = new QHBoxLayout;
    errorHead->addWidget(new Icons::IconLabel(Icons::Warning, 22, Theme::Error));
    auto *errorTitle = new QLabel(u"Koneksi Pengeluaran Klinik belum siap"_s);
    errorTitle->setObjectName(u"errorTitle"_s);
    errorTitle->setFont(Theme::body(14.5, 800));
    errorTitle->setStyleSheet(u"color: %1;"_s.arg(Theme::Error.name()));
    errorHead->addWidget(errorTitle, 1);
    m_errorText = new QLabel;
    m_errorText->setObjectName(u"errorText"_s);
    m_errorText->setWordWrap(true);
    // Selectable by mouse and keyboard, so that the message can be copied.
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_errorText->setStyleSheet(u"color: %1;"_s.arg(darkRed.name()));
    m_errorText->setFont(Theme::body(13, 600));
    auto *errorNote = new QLabel(
        u"Input dinonaktifkan sampai pembacaan data berhasil, agar tidak terjadi transaksi yang tidak tercatat."_s);
    errorNote->setWordWrap(true);
    errorNote->setFont(Theme::body(12.5, 500));
    errorLayout->addLayout(errorHead);
    errorLayout->addWidget(m_errorText);
    errorLayout->addWidget(errorNote);

    m_unverified = Theme::mutedLabel(u"Ringkasan di bawah bukan data terverifikasi karena koneksi gagal."_s);
    m_unverified->setObjectName(u"unverifiedNote"_s);
    m_unverified->setFont(Theme::body(12.5, 700));

    auto *metrics = new QWidget;
    metrics->setObjectName(u"expenseMetrics"_s);
    auto *metricRow = new QHBoxLayout(metrics);
    metricRow->setContentsMargins(0, 0, 4, 4);
    metricRow->setSpacing(14);
    m_amountCard = new MetricCard(u"Pengeluaran Bulan Ini"_s, idr(0.0), walletIcon);
    m_amountCard->setObjectName(u"amountCard"_s);
    m_countCard = new MetricCard(u"Jumlah Transaksi"_s, u"0"_s, Icons::Receipt);
    m_countCard->setObjectName(u"countCard"_s);
    m_categoryCard = new MetricCard(u"Kategori Digunakan"_s, u"0"_s, categoryIcon);
    m_categoryCard->setObjectName(u"categoryCountCard"_s);
    for (MetricCard *card : {m_amountCard, m_countCard, m_categoryCard})
        metricRow->addWidget(card, 1);

    QVBoxLayout *chartLayout = nullptr;
    HardShadowFrame *chartCard = sectionCard(u"chartCard"_s, chartLayout);
    m_chartTitle = cardTitle(QString(), u"chartTitle"_s);
    chartLayout->addWidget(m_chartTitle);
    chartLayout->addWidget(Theme::mutedLabel(u"Grafik Januari–Desember berdasarkan tanggal pengeluaran."_s));
    m_chart = new ExpenseBarChart;
    chartLayout->addSpacing(6);
    chartLayout->addWidget(m_chart);

    QVBoxLayout *categoriesLayout = nullptr;
    HardShadowFrame *categoriesCard = sectionCard(u"categoriesCard"_s, categoriesLayout);
    categoriesLayout->addWidget(cardTitle(u"Biaya per Kategori"_s, u"categoriesTitle"_s));
    // A layout of its own inside the card, so that clearLayout can empty the list and leave the
    // card's title in place. The history card is built the same way.
    m_categoryList = new QVBoxLayout;
    m_categoryList->setSpacing(6);
    categoriesLayout->addLayout(m_categoryList);

    QVBoxLayout *historyLayout = nullptr;
    HardShadowFrame *historyCard = sectionCard(u"historyCard"_s, historyLayout);
    m_historyTitle = cardTitle(QString(), u"historyTitle"_s);
    historyLayout->addWidget(m_historyTitle);
    m_historyList = new QVBoxLayout;
    // No spacing here, because each line brings its own margins of 8 above and below and the
    // dividers sit directly between them.
    m_historyList->setSpacing(0);
    historyLayout->addLayout(m_historyList);

    auto *closing = Theme::mutedLabel(
        u"Pengeluaran yang sudah dicatat di sini tidak perlu diinput ulang di Orvanta. Transaksi dibatalkan tidak masuk rekap biaya."_s);
    closing->setObjectName(u"closingNote"_s);
    closing->setWordWrap(true);

    auto *content = new QWidget;
    content->setObjectName(u"expensesContent"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(PageFrame::margin, PageFrame::margin, PageFrame::margin, PageFrame::margin);
    column->setSpacing(14);
    column->addWidget(m_header);
    column->addWidget(m_progress);
    column->addWidget(m_source);
    column->addWidget(m_errorCard);
    column->addWidget(m_unverified);
    column->addWidget(metrics);
    auto *lower = new QHBoxLayout;
    lower->setSpacing(16);
    // The chart gets three fifths of the stretch and the categories two. AlignTop lets the
    // category card keep its own height instead of growing to that of the chart.
    lower->addWidget(chartCard, 3);
    lower->addWidget(categoriesCard, 2, Qt::AlignTop);
    column->addLayout(lower);
    column->addWidget(historyCard);
    column->addWidget(closing);
    // Takes up spare height at the bottom, so that the cards above are not pulled apart on a tall
    // window.
    column->addStretch(1);
    PageFrame::scrollingPage(this, content, u"expensesScroll"_s);

    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    // Reacts while the focus is on the page or one of its children, so that the key does not
    // reload this page from elsewhere in the window.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] {
        // The same rule as for the refresh button, which render disables during a read; the
        // shortcut does not pass through the button and so has to check for itself.
        if (!m_model->isLoading())
            m_model->reload();
    });

    // Both callbacks are installed before the first read. Until then the model has its defaults,
    // which refuse to void and report no saved entry.
    m_model->setVoidConfirmation([this](QJsonObject record) { return confirmVoid(std::move(record)); });
    m_model->setEditor([this](ApiClient client) { return openEditor(std::move(client)); });
    connect(m_model, &ExpensesModel::noticePosted, this, [this](const QString &text) { showNotice(this, text); });
    // Has to be connected before the reload below: load emits changed before its first wait, and
    // that is what shows the progress bar and disables the refresh button.
    connect(m_model, &ExpensesModel::changed, this, &ExpensesPage::render);
    render();
    m_model->reload();
}

// Runs on each changed signal and may be repeated freely, since it sets widgets from the model and
// changes nothing in the model. The month in the titles follows the chosen month at once, whereas
// amounts, count and lists come from the last successful read until the new answer arrives.
void ExpensesPage::render()
{
    const bool loading = m_model->isLoading();
    const QDate month = m_model->month();
    const QString monthText = Expenses::shortMonth(month.month()) + u" "_s + QString::number(month.year());
    m_monthButton->setText(monthText);
    m_monthButton->setAccessibleName(u"Bulan "_s + monthText + u". Pilih bulan"_s);
    // Stays usable during a read, because a newer read replaces the running one, but is blocked
    // while a void or the editor is in progress.
    m_monthButton->setEnabled(!m_model->isBusy());
    m_refreshButton->setEnabled(!loading);
    m_inputButton->setEnabled(m_model->canInput());
    m_progress->setVisible(loading);
    m_errorCard->setVisible(!m_model->errorMessage().isEmpty());
    m_errorText->setText(m_model->errorMessage());
    // Covers the state after a failed read. It also holds before the very first read, but build
    // starts that read right after its first render, which hides the note again.
    m_unverified->setVisible(!m_model->isLoaded() && !loading);

    m_amountCard->setValue(idr(m_model->amount()));
    m_countCard->setValue(QString::number(m_model->count()));
    m_categoryCard->setValue(QString::number(m_model->categories().size()));
    m_chartTitle->setText(u"Perbandingan Pengeluaran Bulanan "_s + QString::number(month.year()));
    m_chart->setValues(m_model->annual(), month.month());
    m_historyTitle->setText(u"Riwayat Pengeluaran · "_s + Expenses::monthKey(month));
    // The model raises its revision on a successful read alone, so loading, busy and error changes
    // leave the lines in place. m_builtRevision starts at -1 and the model at 0, so the first
    // render already builds the lists, with their "nothing yet" texts.
    if (m_builtRevision != m_model->revision())
        rebuildLists();
    // Done on each render and after the rebuild: canInput changes without a new revision, for
    // instance when a read starts, and freshly made buttons need their state too.
    for (QPushButton *button : std::as_const(m_voidButtons))
        button->setEnabled(m_model->canInput());
}

// Replaces the lines of both lists with those of the model's current data and notes the revision
// they belong to, so that render skips the work until the next successful read.
void ExpensesPage::rebuildLists()
{
    m_builtRevision = m_model->revision();
    // Emptied before the lines go, since the list holds plain pointers to buttons inside them; a
    // leftover entry would be used by render after the button was deleted.
    m_voidButtons.clear();
    clearLayout(m_categoryList);
    clearLayout(m_historyList);

    if (m_model->categories().isEmpty()) {
        auto *none = Theme::mutedLabel(u"Belum ada transaksi pada periode ini."_s);
        none->setObjectName(u"noCategories"_s);
        m_categoryList->addWidget(none);
    }
    for (const QJsonObject &category : m_model->categories()) {
        auto *line = new QWidget;
        line->setObjectName(u"categoryLine"_s);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 2, 0, 2);
        auto *label = new QLabel(Expenses::categoryLabel(valueText(category.value(u"category"_s))));
        label->setFont(Theme::body(13.5, 600));
        auto *amount = new QLabel(idr(category.value(u"total_amount"_s)));
        amount->setFont(Theme::body(13.5, 800));
        row->addWidget(label, 1);
        row->addWidget(amount);
        m_categoryList->addWidget(line);
    }

    if (m_model->rows().isEmpty()) {
        auto *none = Theme::mutedLabel(u"Belum ada pengeluaran."_s);
        none->setObjectName(u"noExpenses"_s);
        m_historyList->addWidget(none);
    }
    bool first = true;
    for (const QJsonObject &record : m_model->rows()) {
        // A divider precedes each entry but the first, so three entries get two dividers and none
        // hangs at the end.
        if (!first) {
            auto *divider = new QFrame;
            divider->setFixedHeight(1);
            divider->setStyleSheet(u"background-color: rgba(23, 23, 23, 60); border: none;"_s);
            m_historyList->addWidget(divider);
        }
        first = false;
        m_historyList->addWidget(expenseLine(record));
    }
}

// Makes one history line: icon, description over a subtitle, amount and, where canVoid allows it,
// a void button. The caller adds the line to a layout, which gives it its parent. A voided entry
// stays in the list but has its title struck out and its icon and amount in grey.
QWidget *ExpensesPage::expenseLine(const QJsonObject &record)
{
    const bool voided = Expenses::isVoided(record);
    const QString description = valueText(record.value(u"description"_s));
    auto *line = new QWidget;
    line->setObjectName(u"expenseLine"_s);
    line->setProperty("voided", voided);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(12);
    row->addWidget(new Icons::IconLabel(voided ? cancelIcon : Icons::ShoppingBag, 24, voided ? voidGrey : teal), 0,
                   Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(description);
    title->setObjectName(u"expenseTitle"_s);
    QFont titleFont = Theme::body(14, 800);
    titleFont.setStrikeOut(voided);
    title->setFont(titleFont);
    title->setWordWrap(true);
    QString subtitle = fmtDate(record.value(u"expense_date"_s)) + u" · "_s +
                       Expenses::categoryLabel(valueText(record.value(u"category"_s))) + u" · "_s +
                       compactName(record.value(u"payment_method"_s));
    // Trimmed first, so that a vendor of blanks adds no empty part. A voided entry with vendor
    // "Toko A" ends in " · Toko A · DIBATALKAN", one without a vendor just in " · DIBATALKAN".
    const QString vendor = valueText(record.value(u"vendor_name"_s)).trimmed();
    if (!vendor.isEmpty())
        subtitle += u" · "_s + vendor;
    if (voided)
        subtitle += u" · DIBATALKAN"_s;
    auto *subtitleLabel = Theme::mutedLabel(subtitle);
    subtitleLabel->setObjectName(u"expenseSubtitle"_s);
    subtitleLabel->setFont(Theme::body(12.5, 600));
    subtitleLabel->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(subtitleLabel);
    row->addLayout(texts, 1);

    auto *amount = new QLabel(idr(record.value(u"amount"_s)));
    amount->setObjectName(u"expenseAmount"_s);
    amount->setFont(Theme::body(14, 800));
    if (voided)
        amount->setStyleSheet(u"color: %1;"_s.arg(voidGrey.name()));
    row->addWidget(amount, 0, Qt::AlignVCenter);
    if (Expenses::canVoid(record)) {
        QPushButton *voidButton = Theme::outlinedButton(QString(), blockIcon);
        voidButton->setObjectName(u"voidButton"_s);
        // The button shows an icon without text, so its purpose and the entry it belongs to are
        // given by the accessible name, which also serves as tooltip.
        voidButton->setAccessibleName(u"Batalkan pengeluaran "_s + description);
        voidButton->setToolTip(voidButton->accessibleName());
        voidButton->setFixedSize(34, 34);
        voidButton->setStyleSheet(u"QPushButton { padding: 0; }"_s);
        // The record is captured by value, because the reference passed in is not guaranteed to
        // last until the click. voidExpense checks canInput and canVoid again with this copy.
        connect(voidButton, &QPushButton::clicked, this,
                [this, record] { QCoro::connect(m_model->voidExpense(record), this, [] {}); });
        // Registered so that render can switch it; rebuildLists runs before that loop, so the
        // button gets its right state in the same render.
        m_voidButtons.append(voidButton);
        row->addWidget(voidButton, 0, Qt::AlignVCenter);
    }
    return line;
}

// Lets the user pick any day and takes its month: 2025-08-19 leads to August 2025, as setMonth
// goes back to the first day. Cancelling leaves the month unchanged and starts no read.
QCoro::Task<void> ExpensesPage::chooseMonth()
{
    QPointer self(this);
    // The dialog is a child of the page and goes with it if the page is destroyed during the wait.
    // The QPointer then turns null, hence the checks after the wait.
    QPointer dialog = new DatePickDialog(u"Pilih bulan pengeluaran"_s, u"Tanggal dalam bulan"_s, m_model->month(),
                                         m_model->firstMonth(), m_model->lastMonth(), this);
    const std::optional<int> result = co_await openAndWait(dialog);
    std::optional<QDate> picked;
    // An empty result never equals Accepted, so it counts as cancelled. The date is copied out
    // before the dialog is handed to deleteLater.
    if (dialog && result == QDialog::Accepted)
        picked = dialog->selectedDate();
    if (dialog)
        dialog->deleteLater();
    if (self && picked)
        m_model->setMonth(*picked);
}

// Answers the model's question before a void. True needs both an accepted dialog and a page that
// still exists; any other ending is a no, and voidExpense then sends nothing.
QCoro::Task<bool> ExpensesPage::confirmVoid(QJsonObject record)
{
    QPointer self(this);
    const QString text = u"Pengeluaran "_s + valueText(record.value(u"description"_s)) + u" ("_s +
                         idr(record.value(u"amount"_s)) +
                         u") akan dibatalkan dan tidak lagi dihitung sebagai biaya. Riwayat transaksi tetap tersimpan."_s;
    QPointer dialog = new ConfirmDialog(u"Batalkan pengeluaran?"_s, text, u"Kembali"_s, u"Ya, Batalkan"_s,
                                        blockIcon, true, this);
    const std::optional<int> result = co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
    co_return self && result == QDialog::Accepted;
}

// Shows the editor for the model's createExpense and returns the date of the saved entry. The
// model posts nothing itself for a new entry; it uses this date to choose the month to show, and
// an empty result makes it stop without a notice or a new read.
QCoro::Task<std::optional<QDate>> ExpensesPage::openEditor(ApiClient client)
{
    QPointer self(this);
    QPointer dialog = new ExpenseEditorDialog(std::move(client), m_model->today(), this);
    const std::optional<int> result = co_await openAndWait(dialog);
    std::optional<QDate> saved;
    if (dialog && result == QDialog::Accepted)
        saved = dialog->savedDate();
    if (dialog)
        dialog->deleteLater();
    if (!self)
        co_return std::nullopt;
    co_return saved;
}
