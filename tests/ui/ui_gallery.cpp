// Draws the themed controls and the shared screen elements into PNG files, so that their look
// can be checked by eye without a display: ui_gallery <output folder>.
#include "ui/empty_state.h"
#include "ui/error_state.h"
#include "ui/hard_shadow_frame.h"
#include "ui/metric_card.h"
#include "ui/notice.h"
#include "ui/page_header.h"
#include "ui/search_toolbar.h"
#include "ui/status_pill.h"
#include "ui/theme.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFontInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QTextStream>
#include <QTimer>
#include <QToolTip>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Set once in main() before the first picture; save() reads it to build each path.
QString outputDir;

// Sizes, shows and grabs a widget, then writes it as a PNG and reports its size, as in
// "status_pills: 420x80" at a pixel ratio of 1. A default QSize is invalid and means the widget
// picks its own size. The widget stays open afterwards, so a caller can save it again at another
// size.
void save(QWidget *widget, const QString &name, QSize size = {})
{
    if (size.isValid())
        widget->resize(size);
    else
        widget->adjustSize();
    widget->show();
    // The second round handles what the first one posted, such as layout requests caused by
    // showing the widget.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QPixmap image = widget->grab();
    image.save(QDir(outputDir).filePath(name + u".png"_s));
    QTextStream(stdout) << name << ": " << image.width() << "x" << image.height() << '\n';
}

// Wraps content in a window with an even margin, and the window becomes its parent. The window
// fills its own background so that the margin and any unpainted parts of the content show the
// theme's window colour.
QWidget *page(QWidget *content, int margin = 24)
{
    auto *window = new QWidget;
    window->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(content);
    return window;
}

// Builds one tall sheet of controls on a grid of three columns. The row counter moves on after
// each band, so a new band can be put between two others without renumbering; bands of full width
// span all three columns.
QWidget *themedForm()
{
    auto *window = new QWidget;
    window->setAutoFillBackground(true);
    auto *grid = new QGridLayout(window);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);

    int row = 0;
    grid->addWidget(Theme::fieldLabel(u"Nama pasien"_s), row, 0);
    grid->addWidget(Theme::fieldLabel(u"Nomor RM (salah)"_s), row, 1);
    grid->addWidget(Theme::fieldLabel(u"Kosong (hint)"_s), row, 2);
    ++row;
    auto *name = new QLineEdit(u"Budi Santoso"_s);
    auto *wrong = new QLineEdit(u"RM-12x"_s);
    // Switches on the error border through the same call that forms use, placed beside a normal
    // and an empty field for comparison.
    Theme::setFieldError(wrong, true);
    auto *empty = new QLineEdit;
    empty->setPlaceholderText(u"Ketik nama atau nomor RM"_s);
    grid->addWidget(name, row, 0);
    grid->addWidget(wrong, row, 1);
    grid->addWidget(empty, row, 2);
    ++row;
    auto *combo = new QComboBox;
    combo->addItems({u"Tunai"_s, u"Transfer"_s, u"QRIS"_s});
    auto *date = new QDateEdit(QDate(2024, 8, 5));
    date->setCalendarPopup(true);
    date->setDisplayFormat(u"dd/MM/yyyy"_s);
    auto *spin = new QSpinBox;
    spin->setValue(12);
    grid->addWidget(combo, row, 0);
    grid->addWidget(date, row, 1);
    grid->addWidget(spin, row, 2);
    ++row;

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(Theme::filledButton(u"Simpan"_s, Icons::Check));
    buttons->addWidget(Theme::outlinedButton(u"Batal"_s, Icons::Close));
    buttons->addWidget(Theme::textButton(u"Lihat detail"_s));
    buttons->addWidget(Theme::tonalButton(u"Cetak"_s, Icons::Print));
    buttons->addWidget(Theme::dangerButton(u"Hapus"_s, Icons::Delete));
    // The enabled state is changed after creation, so these two show the disabled look of the
    // filled and the outlined variant next to the active ones.
    auto *disabled = Theme::filledButton(u"Bayar"_s, Icons::Payments);
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    auto *disabledOutline = Theme::outlinedButton(u"Nonaktif"_s);
    disabledOutline->setEnabled(false);
    buttons->addWidget(disabledOutline);
    buttons->addWidget(Theme::iconButton(Icons::Refresh, u"Muat ulang"_s));
    buttons->addStretch(1);
    grid->addLayout(buttons, row, 0, 1, 3);
    ++row;

    auto *checks = new QHBoxLayout;
    auto *checked = new QCheckBox(u"Cetak otomatis"_s);
    checked->setChecked(true);
    checks->addWidget(checked);
    checks->addWidget(new QCheckBox(u"Kirim ke WhatsApp"_s));
    auto *off = new QCheckBox(u"Nonaktif"_s);
    off->setEnabled(false);
    checks->addWidget(off);
    auto *radio = new QRadioButton(u"LUNAS"_s);
    radio->setChecked(true);
    checks->addWidget(radio);
    checks->addWidget(new QRadioButton(u"CICILAN"_s));
    // A button group is exclusive by default, so checking one segment releases the others. It is
    // no widget and no layout owns it, hence the window as its parent.
    auto *segments = new QButtonGroup(window);
    for (const QString &text : {u"Harian"_s, u"Kalender"_s, u"Daftar Tunggu"_s}) {
        QPushButton *segment = Theme::segmentButton(text);
        segments->addButton(segment);
        checks->addWidget(segment);
    }
    segments->buttons().first()->setChecked(true);
    checks->addStretch(1);
    grid->addLayout(checks, row, 0, 1, 3);
    ++row;

    auto *tabs = new QTabBar;
    tabs->addTab(u"Belum Lunas"_s);
    tabs->addTab(u"Cicilan Terbayar"_s);
    tabs->addTab(u"Riwayat"_s);
    grid->addWidget(tabs, row, 0, 1, 3);
    ++row;

    // The window owns the model, because a table view does not take ownership of the model it
    // displays.
    auto *model = new QStandardItemModel(0, 4, window);
    model->setHorizontalHeaderLabels({u"No. Invoice"_s, u"Pasien"_s, u"Total"_s, u"Status"_s});
    const QStringList rows[] = {{u"INV-2024-0001"_s, u"Budi Santoso"_s, u"Rp 1.250.000"_s, u"LUNAS"_s},
                                {u"INV-2024-0002"_s, u"Siti Aminah"_s, u"Rp 350.000"_s, u"CICILAN"_s},
                                {u"INV-2024-0003"_s, u"Agus Pratama"_s, u"Rp 90.000"_s, u"LUNAS"_s}};
    // Each row has four cells, one for each heading. The model takes over the items when the row
    // is appended.
    for (const QStringList &cells : rows) {
        QList<QStandardItem *> items;
        for (const QString &cell : cells)
            items << new QStandardItem(cell);
        model->appendRow(items);
    }
    auto *table = new QTableView;
    table->setModel(model);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Row numbers start at 0, so this selects the second invoice and leaves a plain row above and
    // below it for comparison.
    table->selectRow(1);
    table->setMinimumHeight(150);
    grid->addWidget(table, row, 0, 1, 3);
    ++row;

    grid->addWidget(Theme::errorBox(u"Nominal pembayaran melebihi sisa tagihan."_s), row, 0, 1, 3);
    ++row;

    auto *card = Theme::makeCard(nullptr, true);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(14, 12, 14, 12);
    cardLayout->addWidget(Theme::headingLabel(u"Ringkasan"_s, 18));
    cardLayout->addWidget(Theme::mutedLabel(u"Kartu krem dengan garis tinta dan bayangan keras."_s));
    grid->addWidget(card, row, 0, 1, 2);
    ++row;

    // The window is not shown yet; Qt remembers this as its focus widget and gives it the focus
    // once the window is active.
    name->setFocus();
    return window;
}

// The filled button is added last, and main() relies on that: it finds the button to focus as the
// last one in the window. Another button added after it would take the ring.
QWidget *focusRing()
{
    auto *window = new QWidget;
    window->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(window);
    row->setContentsMargins(24, 24, 24, 24);
    row->addWidget(Theme::outlinedButton(u"Batal"_s));
    QPushButton *filled = Theme::filledButton(u"Simpan"_s, Icons::Check);
    row->addWidget(filled);
    row->addStretch(1);
    filled->setFocus(Qt::TabFocusReason);
    return window;
}

} // namespace

int main(int argc, char *argv[])
{
    // Widgets and fonts need the application object, and the theme comes right after it so that
    // everything built below is styled from the start.
    QApplication app(argc, argv);
    Theme::applyAppTheme(app);
    // Without an argument the pictures go to a folder named screenshots under the current
    // directory. Missing parent folders are created too, and an existing folder is no error.
    outputDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"screenshots"_s;
    QDir().mkpath(outputDir);

    // QFontInfo reports the font really in use and not the one requested, so a missing font shows
    // up here as another family name.
    QTextStream(stdout) << "body font: " << QFontInfo(Theme::body()).family() << ' '
                        << QFontInfo(Theme::body()).pixelSize() << "px, heading font: "
                        << QFontInfo(Theme::heading(28)).family() << ' ' << QFontInfo(Theme::heading(28)).pixelSize()
                        << "px, icons: " << Icons::fontFamily() << '\n';

    QList<QWidget *> actions = {Theme::outlinedButton(u"Muat Ulang"_s, Icons::Refresh),
                                Theme::outlinedButton(u"Ekspor"_s, Icons::Download),
                                Theme::filledButton(u"Tambah Invoice"_s, Icons::Add)};
    auto *header = new PageHeader(u"Invoice"_s,
                                  u"Kelola tagihan pasien, catat pembayaran cicilan, dan cetak ulang dokumen."_s,
                                  actions);
    // page() puts the header into a window, and the next line gets that same window back through
    // header->window(). Both pictures thus show one header, first wide and then at 520, where its
    // actions have less room; the order of the two lines matters.
    save(page(header), u"page_header"_s, QSize(1100, 130));
    save(header->window(), u"page_header_narrow"_s, QSize(520, 260));

    save(page(new SearchToolbar(u"Cari nama pasien atau nomor RM"_s)), u"search_toolbar"_s, QSize(700, 90));

    auto *pills = new QWidget;
    auto *pillRow = new QHBoxLayout(pills);
    pillRow->addWidget(new StatusPill(u"LUNAS"_s, true, false));
    pillRow->addWidget(new StatusPill(u"CICILAN"_s, false, true));
    pillRow->addWidget(new StatusPill(u"DIBATALKAN"_s, false, false));
    // Both flags are set here, so the pill shows the case where positive wins over warning.
    pillRow->addWidget(new StatusPill(u"HADIR"_s, true, true));
    pillRow->addStretch(1);
    save(page(pills), u"status_pills"_s, QSize(420, 80));

    save(page(new EmptyState(u"Belum ada invoice"_s, u"Invoice yang belum lunas akan tampil di sini."_s,
                             Icons::Receipt)),
         u"empty_state"_s, QSize(600, 300));

    save(page(new ErrorState(u"Server tidak dapat dihubungi. Periksa koneksi internet lalu coba lagi."_s)),
         u"error_state"_s, QSize(800, 360));
    // The same message in a window of 340 instead of 800, to show how the text wraps.
    save(page(new ErrorState(u"Server tidak dapat dihubungi. Periksa koneksi internet lalu coba lagi."_s)),
         u"error_state_narrow"_s, QSize(340, 420));

    auto *cards = new QWidget;
    auto *cardRow = new QHBoxLayout(cards);
    cardRow->setSpacing(16);
    cardRow->addWidget(new MetricCard(u"Pendapatan hari ini"_s, u"Rp 4.250.000"_s, Icons::Payments,
                                      u"12 transaksi"_s));
    cardRow->addWidget(new MetricCard(u"Jadwal hari ini"_s, u"38"_s, Icons::CalendarMonth));
    cardRow->addWidget(new MetricCard(u"Pasien aktif"_s, u"214"_s, Icons::Home, u"+6 minggu ini"_s));
    cardRow->addWidget(new MetricCard(u"Pasien baru"_s, u"9"_s, Icons::Person));
    save(page(cards), u"metric_cards"_s, QSize(1100, 150));
    // Prints each card's icon code with its remainder by 4 beside the picture's name. The
    // remainder can be matched with the colour drawn: 0 yellow, 1 pink, 2 blue, 3 green.
    for (const Icons::Code code : {Icons::Payments, Icons::CalendarMonth, Icons::Home, Icons::Person})
        QTextStream(stdout) << QString::number(uint(code), 16) << " % 4 = " << uint(code % 4) << '\n';

    // A focus ring is drawn for the focused widget of an active window, so the window is shown and
    // activated before the button gets the focus. The later show in save() changes nothing, as the
    // window is already visible.
    QWidget *ring = focusRing();
    ring->show();
    ring->activateWindow();
    QApplication::setActiveWindow(ring);
    ring->findChildren<QPushButton *>().last()->setFocus(Qt::TabFocusReason);
    // Styles can tell focus moved by keyboard from focus set by the mouse or by code; this
    // attribute marks the window as used by keyboard.
    ring->setAttribute(Qt::WA_KeyboardFocusChange); // as after a Tab key press
    save(ring, u"focus_ring"_s, QSize(360, 90));

    QWidget *form = themedForm();
    save(form, u"themed_form"_s, QSize(1000, 640));

    auto *noticeWindow = page(new EmptyState(u"Jadwal"_s, u"Contoh jendela dengan notice."_s, Icons::Schedule));
    // The window has its final size and is visible before the notice is requested, so the notice
    // is placed for 800 by 400. save() is given the same size and therefore does not move the
    // edges afterwards.
    noticeWindow->resize(800, 400);
    noticeWindow->show();
    showNotice(noticeWindow, u"Pembayaran berhasil disimpan."_s);
    save(noticeWindow, u"notice"_s, QSize(800, 400));

    auto *calendar = new QCalendarWidget;
    calendar->setSelectedDate(QDate(2024, 8, 5));
    calendar->setGridVisible(false);
    save(page(calendar), u"calendar"_s, QSize(380, 320));

    auto *others = new QWidget;
    others->setAutoFillBackground(true);
    auto *othersLayout = new QGridLayout(others);
    othersLayout->setContentsMargins(24, 24, 24, 24);
    othersLayout->setSpacing(16);
    auto *list = new QListWidget;
    // Forty entries in a height of 160 would leave 4 pixels each, so the list has to scroll and
    // its scroll bar appears in the picture.
    for (int i = 1; i <= 40; ++i)
        list->addItem(u"Pasien nomor %1"_s.arg(i));
    list->setCurrentRow(2);
    list->setFixedHeight(160);
    othersLayout->addWidget(list, 0, 0);
    auto *notes = new QPlainTextEdit(u"Catatan terapi:\nAnak mulai fokus pada sesi kedua."_s);
    notes->setFixedHeight(160);
    othersLayout->addWidget(notes, 0, 1);
    auto *group = new QGroupBox(u"Metode pembayaran"_s);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(new QRadioButton(u"Tunai"_s));
    groupLayout->addWidget(new QRadioButton(u"Transfer"_s));
    othersLayout->addWidget(group, 1, 0);
    auto *progress = new QProgressBar;
    // The default range is 0 to 100, so the bar is filled to 64 percent.
    progress->setValue(64);
    othersLayout->addWidget(progress, 1, 1, Qt::AlignTop);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The button box creates its own buttons, so the variant is applied afterwards to the existing
    // Ok button; Cancel keeps the look it has by default.
    Theme::setButtonVariant(box->button(QDialogButtonBox::Ok), Theme::ButtonVariant::Filled);
    othersLayout->addWidget(box, 2, 0, 1, 2);
    auto *readOnly = new QLineEdit(u"INV-2024-0001 (hanya baca)"_s);
    readOnly->setReadOnly(true);
    othersLayout->addWidget(readOnly, 3, 0);
    auto *disabledField = new QLineEdit(u"Nonaktif"_s);
    disabledField->setEnabled(false);
    othersLayout->addWidget(disabledField, 3, 1);
    save(others, u"other_controls"_s, QSize(760, 420));

    // Qt shows a tooltip in a top-level widget of a private class, so it can be found only by its
    // class name among the open windows. If none is visible, the loop writes no picture.
    QToolTip::showText(QPoint(100, 100), u"Muat ulang data"_s);
    QCoreApplication::processEvents();
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // Passing the present size keeps the one Qt chose for the text.
        if (top->inherits("QTipLabel") && top->isVisible())
            save(top, u"tooltip"_s, top->size());
    }

    auto *menu = new QMenu;
    menu->addAction(Icons::icon(Icons::Edit), u"Ubah jadwal"_s);
    menu->addAction(Icons::icon(Icons::Schedule), u"Jadwalkan ulang"_s);
    menu->addSeparator();
    menu->addAction(Icons::icon(Icons::Delete), u"Hapus"_s)->setEnabled(false);
    // Counting from 0, index 1 is the second entry, which is drawn as if the pointer were on it.
    // The separator has an index of its own, 2, so the disabled entry is at 3.
    menu->setActiveAction(menu->actions().at(1));
    // No size is given, so the menu fits itself to its entries. It is opened with show() and not
    // exec(), which would wait for a choice; likewise the program ends without ever starting the
    // main event loop.
    save(menu, u"menu"_s);

    return 0;
}
