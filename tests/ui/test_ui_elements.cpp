/*
 * Checks the shared screen elements and the theme by drawing real widgets and comparing single
 * pixels, sizes and signal counts with what is expected. Qt Test runs the setup slot first, which
 * puts the theme on the application; the later slots depend on it and otherwise build their own
 * widgets, so they share no other state. Most drawing tests follow one path: build a widget, give
 * it a size, show it until its layout rests, then read colours from a grabbed image. Input tests
 * send mouse and key events and count signals with spies. Slots ending in _data supply the rows
 * for the test of the same name.
 */
#include "ui/drag_scroll.h"
#include "ui/empty_state.h"
#include "ui/error_state.h"
#include "ui/metric_card.h"
#include "ui/notice.h"
#include "ui/page_header.h"
#include "ui/search_toolbar.h"
#include "ui/status_pill.h"
#include "ui/theme.h"
#include "ui/wrapping_label.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Renders the whole widget anew on each call, so a colour read after a setter shows the new state.
// The point counts in image pixels, which match widget coordinates at a device pixel ratio of 1.
QColor pixel(QWidget *widget, QPoint point)
{
    return widget->grab().toImage().pixelColor(point);
}

// Geometry is final only after both rounds of events: the first delivers the show and its
// resizing, the layout is then forced to place its children, and the second delivers what that
// placing posted. Reading pixels or positions earlier could catch a layout that is half done.
void showAndSettle(QWidget *widget)
{
    widget->show();
    QCoreApplication::processEvents();
    if (widget->layout())
        widget->layout()->activate();
    QCoreApplication::processEvents();
}

} // namespace

class TestUiElements : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Has to stay the setup slot: Qt Test calls it once before the tests, and their expected
    // colours come from Theme, so widgets drawn without the theme would not match.
    void initTestCase()
    {
        Theme::applyAppTheme(*qApp);
        QVERIFY2(!Icons::fontFamily().isEmpty(), "the icon font is not in the resources");
    }

    void namedIconsExistInTheFont()
    {
        // The array is written by hand, so a code added to Icons is checked only once it is also
        // listed here.
        const Icons::Code codes[] = {
            Icons::Add, Icons::Apartment, Icons::ArrowBack, Icons::Assignment, Icons::Badge,
            Icons::CalendarMonth, Icons::CalendarToday, Icons::Check, Icons::ChevronLeft,
            Icons::ChevronRight, Icons::Close, Icons::CloudDone, Icons::CloudOff, Icons::ContentCopy,
            Icons::Delete, Icons::Description, Icons::Dns, Icons::Download, Icons::Edit, Icons::Error,
            Icons::ErrorOutline, Icons::EventAvailable, Icons::Home, Icons::Inbox, Icons::Info, Icons::Key,
            Icons::Link, Icons::LinkOff, Icons::LocalHospital, Icons::Lock, Icons::LockClock, Icons::Login,
            Icons::Logout, Icons::MedicalServices, Icons::Menu, Icons::MoreVert, Icons::Payments,
            Icons::People, Icons::Person, Icons::PointOfSale, Icons::Print, Icons::QrCodeScanner,
            Icons::Receipt, Icons::Refresh, Icons::RequestQuote, Icons::Save, Icons::Schedule,
            Icons::Search, Icons::Settings, Icons::ShoppingBag, Icons::Visibility, Icons::VisibilityOff,
            Icons::VpnKey, Icons::Warning};
        for (const Icons::Code code : codes)
            QVERIFY2(Icons::exists(code), qPrintable(u"no glyph for 0x"_s + QString::number(uint(code), 16)));
        QVERIFY(!Icons::exists(0xe0a0)); // a gap in the font: the check can fail
    }

    // One row for each of the four card colours. The icon travels as a plain uint, because the
    // column type must match in the table and in the fetch, and the test turns it back into an
    // Icons::Code.
    void metricCardColourFollowsIcon_data()
    {
        QTest::addColumn<uint>("icon");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("calendar_month, 0 yellow") << uint(Icons::CalendarMonth) << Theme::Accent;
        QTest::newRow("add, 1 pink") << uint(Icons::Add) << Theme::Pink;
        QTest::newRow("home, 2 blue") << uint(Icons::Home) << Theme::Blue;
        QTest::newRow("payments, 3 green") << uint(Icons::Payments) << Theme::Green;
    }

    // The wrapping label keeps its measurements only while what they depend on stays the same:
    // each answer equals a plain label's in the same state, also after the text, the font, the
    // margins or the width limit changed.
    void wrappingLabelMeasuresLikeALabel()
    {
        // Long enough to need several lines at the narrow widths tried below, which is where a
        // stale measurement would show.
        const QString longText =
            u"Pairing klinik tetap tersimpan. Yang wajib diulang setiap aplikasi dibuka adalah login ID Karyawan dan password."_s;
        WrappingLabel wrapping(longText);
        QLabel plain(longText);
        // The cast gives both entries of the list one type. These setters are not virtual, so a
        // call through QLabel reaches QLabel's own version, and the wrapping label has to notice
        // the change in some other way than by replacing the setter.
        for (QLabel *label : {static_cast<QLabel *>(&wrapping), &plain}) {
            label->setWordWrap(true);
            label->setFont(Theme::body(14, 400));
        }
        // Compares the two labels in their present state; step names that state in the failure
        // text. A failed check returns from this lambda alone, so the later steps still run while
        // the test counts as failed.
        const auto same = [&](const char *step) {
            QCOMPARE(wrapping.sizeHint(), plain.sizeHint());
            QCOMPARE(wrapping.minimumSizeHint(), plain.minimumSizeHint());
            // Four widths in turn also show that an answer kept for one width is not handed out
            // for another: after 80 is asked, 180 must give its own height.
            for (int width : {80, 180, 320, 640}) {
                // Asked twice: the second answer comes from what was kept.
                QCOMPARE(wrapping.heightForWidth(width), plain.heightForWidth(width));
                QVERIFY2(wrapping.heightForWidth(width) == plain.heightForWidth(width), step);
            }
        };
        same("start");
        // Equality alone would also hold if neither label reacted to its width. This pair rules
        // that out: the height at 120 must exceed the height at 2000.
        const int oneLine = wrapping.heightForWidth(2000);
        QVERIFY(wrapping.heightForWidth(120) > oneLine);

        // Each change from here on is made to both labels and stays in force for the steps after
        // it, so the last check covers the longer text, the larger font, the margins and the limit
        // together.
        for (QLabel *label : {static_cast<QLabel *>(&wrapping), &plain})
            label->setText(longText + u" "_s + longText);
        same("longer text");
        for (QLabel *label : {static_cast<QLabel *>(&wrapping), &plain})
            label->setFont(Theme::body(20, 700));
        same("larger font");
        // Left and right margins of 12 take 24 pixels from the text: at a width of 80, 56 remain,
        // so the same width can now need more lines.
        for (QLabel *label : {static_cast<QLabel *>(&wrapping), &plain})
            label->setContentsMargins(12, 6, 12, 6);
        same("margins");
        // A width limit bears on the preferred size of a wrapping label, so here the size hints
        // are the answers most likely to go stale.
        for (QLabel *label : {static_cast<QLabel *>(&wrapping), &plain})
            label->setMaximumWidth(260);
        same("width limit");
        for (QLabel *label : {static_cast<QLabel *>(&wrapping), &plain})
            label->setWordWrap(false);
        same("no wrapping");
    }

    // Runs once for each row of the table above. The colour has to come from the icon alone: new
    // texts must leave it as it is, and a new icon must change it.
    void metricCardColourFollowsIcon()
    {
        QFETCH(uint, icon);
        QFETCH(QColor, expected);

        MetricCard card(u"Pendapatan"_s, u"Rp 0"_s, Icons::Code(icon), u"hari ini"_s);
        card.resize(260, 100);
        showAndSettle(&card);
        // A point in the padding, clear of the icon square and the texts.
        const QPoint inside(card.boxRect().right() - 6, card.boxRect().bottom() - 6);
        QCOMPARE(pixel(&card, inside), expected);

        // The card keeps its fixed size while its texts change, so the same point still lies in
        // the padding. Clearing the note covers the case of a card with one text less.
        card.setValue(u"Rp 4.250.000"_s);
        card.setLabel(u"Pendapatan hari ini"_s);
        card.setNote(QString());
        QCoreApplication::processEvents();
        QCOMPARE(pixel(&card, inside), expected);
        QCOMPARE(card.value(), u"Rp 4.250.000"_s);

        // Only another icon changes the colour.
        const auto next = Icons::Code(icon + 1);
        card.setIcon(next);
        QCOMPARE(pixel(&card, inside), MetricCard::colorForIcon(next));
        QVERIFY(MetricCard::colorForIcon(next) != expected);
    }

    // Reads the shadow at points around the box, all from one image so that they belong to the
    // same drawing.
    void metricCardShadowIsHardInk()
    {
        MetricCard card(u"Jadwal"_s, u"38"_s, Icons::CalendarMonth);
        card.resize(240, 100);
        showAndSettle(&card);
        const QImage image = card.grab().toImage();
        const QRect box = card.boxRect();
        // Below and right of the box lies the ink copy of its outline, with no blurred edge: the
        // shadow is solid ink up to its last pixel and nothing lies beyond it.
        QCOMPARE(image.pixelColor(box.center().x(), box.bottom() + 2), Theme::Ink);
        QCOMPARE(image.pixelColor(box.right() + 2, box.center().y()), Theme::Ink);
        // With a height of 100 this is row 99, the last one. A blurred or shorter shadow would
        // give a lighter or empty pixel here.
        QCOMPARE(image.pixelColor(box.center().x(), card.height() - 1), Theme::Ink);
        // The shadow is shifted downwards as well as to the right, so beside the top of the box
        // nothing is drawn and the pixel stays fully transparent.
        QCOMPARE(image.pixelColor(box.right() + 2, box.top() + 1).alpha(), 0);
        QCOMPARE(image.pixelColor(box.center().x(), box.top()), Theme::Ink); // the border
    }

    // The rows cover all four combinations of the two flags, including the one where both are set
    // and an order of precedence decides.
    void statusPillColour_data()
    {
        QTest::addColumn<bool>("positive");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("positive") << true << false << Theme::Green;
        QTest::newRow("warning") << false << true << Theme::Accent;
        QTest::newRow("both: positive wins") << true << true << Theme::Green;
        QTest::newRow("neither: grey") << false << false << QColor(0xEA, 0xE7, 0xDF);
    }

    void statusPillColour()
    {
        QFETCH(bool, positive);
        QFETCH(bool, warning);
        QFETCH(QColor, expected);

        StatusPill pill(u"LUNAS"_s, positive, warning);
        // Uses the size the pill asks for, so the fixed points below are tested at its natural
        // size.
        pill.resize(pill.sizeHint());
        showAndSettle(&pill);
        const QImage image = pill.grab().toImage();
        // Three pixels in from both edges lies past the border and in the fill; the middle of row
        // 0 is the border itself.
        QCOMPARE(image.pixelColor(3, 3), expected);
        QCOMPARE(image.pixelColor(pill.width() / 2, 0), Theme::Ink);

        // A pill that changes status takes the colour of the new one.
        pill.setStatus(u"BATAL"_s, false, false);
        QCOMPARE(pixel(&pill, QPoint(3, 3)), QColor(0xEA, 0xE7, 0xDF));
    }

    // Covers both ways of reacting to a retry, the function handed to the constructor and the
    // signal, and then the layout of a long message.
    void errorStateRetryRunsTheAction()
    {
        int runs = 0;
        // The lambda holds a reference to runs, so the counter is declared first and outlives the
        // element that may call it.
        ErrorState state(u"Server tidak dapat dihubungi."_s, [&runs] { ++runs; });
        QSignalSpy retried(&state, &ErrorState::retried);
        state.resize(600, 400);
        showAndSettle(&state);

        // The parts are looked up by object name, which makes those names part of what the test
        // relies on: renaming one in the element gives a null pointer here. The title is the
        // element's own default, as the constructor received just a message and an action.
        auto *title = state.findChild<QLabel *>(u"errorTitle"_s);
        QVERIFY(title);
        QCOMPARE(title->text(), u"Data belum dapat dimuat"_s);
        QCOMPARE(state.findChild<QLabel *>(u"errorMessage"_s)->text(), u"Server tidak dapat dihubungi."_s);
        auto *retry = state.findChild<QPushButton *>(u"retryButton"_s);
        QVERIFY(retry);
        QCOMPARE(retry->text(), u"Coba Lagi"_s);

        // One click must lead to exactly one call and one signal. A count of 2 would mean the
        // button is connected twice.
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(runs, 1);
        QCOMPARE(retried.count(), 1);

        // In a narrow window the wrapped message keeps all its lines.
        state.setMessage(u"Server tidak dapat dihubungi. Periksa koneksi internet lalu coba lagi nanti."_s);
        state.resize(300, 400);
        showAndSettle(&state);
        QCoreApplication::processEvents();
        auto *message = state.findChild<QLabel *>(u"errorMessage"_s);
        QVERIFY(message->width() <= 300);
        // Asks the label how tall its text is at the width it was given. A smaller actual height
        // would cut off the last lines.
        QVERIFY(message->height() >= message->heightForWidth(message->width()));
    }

    void searchToolbarEnterAndButtonEachSearchOnce()
    {
        // Inside a dialog, so that Enter could also reach the dialog's default button.
        QDialog dialog;
        // The toolbar and the buttons start without a parent. Adding them to the dialog's layout
        // makes the dialog their parent, and it deletes them when it goes out of scope.
        auto *toolbar = new SearchToolbar(u"Cari pasien"_s);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        // With Ok as default button and its signal connected to accept(), an Enter key that the
        // input lets through would close the dialog, and the checks on accepted below would
        // notice.
        buttons->button(QDialogButtonBox::Ok)->setDefault(true);
        connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(toolbar);
        layout->addWidget(buttons);
        QSignalSpy searched(toolbar, &SearchToolbar::searched);
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        auto *input = dialog.findChild<QLineEdit *>(u"searchInput"_s);
        QVERIFY(input);
        QCOMPARE(input->placeholderText(), u"Cari pasien"_s);
        input->setFocus();
        QTest::keyClicks(input, u"budi"_s);
        // Key_Return is the main Enter key and Key_Enter the one on the number pad; they are
        // separate codes, so each is tried. The spy's count adds up over the test: 1, 2, then 3
        // after the button.
        QTest::keyClick(input, Qt::Key_Return);
        QCOMPARE(searched.count(), 1);
        QTest::keyClick(input, Qt::Key_Enter);
        QCOMPARE(searched.count(), 2);
        QCOMPARE(toolbar->text(), u"budi"_s);
        // The key has to end at the search field: had it travelled on to the dialog, accepted
        // would have fired and the dialog would be hidden.
        QCOMPARE(accepted.count(), 0);
        QVERIFY(dialog.isVisible());

        auto *button = dialog.findChild<QPushButton *>(u"searchButton"_s);
        QVERIFY(button);
        QCOMPARE(button->text(), u"Cari"_s);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(searched.count(), 3);
    }

    // Elements built for a page that is already on screen open no window of their own, not even
    // for a moment: such a window takes the keyboard focus away from the program's window.
    void sharedElementsOpenNoWindowOfTheirOwn()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        window.resize(900, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Taken after the test's own window is up, so any later difference comes from the
        // elements.
        const qsizetype windows = QGuiApplication::allWindows().size();
        QList<QString> shown;
        // Installed on the application object, this filter sees the events of all widgets in the
        // main thread and notes each one that is shown as a window. It therefore also catches a
        // window that closes again before the test ends.
        struct Watch final : QObject
        {
            QList<QString> *shown;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Show && watched->isWidgetType() &&
                    static_cast<QWidget *>(watched)->isWindow())
                    shown->append(watched->objectName());
                // False lets the event continue to its receiver; returning true would swallow it
                // and keep the widgets from being shown.
                return false;
            }
        } watch;
        watch.shown = &shown;
        // The filter goes in after the test's window was shown and before the first element is
        // built. Installed earlier, it would list that window too.
        qApp->installEventFilter(&watch);
        auto *header = new PageHeader(u"Kasir"_s, u"Transaksi hari ini."_s, {Theme::outlinedButton(u"Refresh"_s)});
        layout->addWidget(header);
        auto *bare = new PageHeader(u"Tanpa Aksi"_s, QString(), {});
        layout->addWidget(bare);
        layout->addWidget(new MetricCard(u"Kas Awal"_s, u"Rp 0"_s, Icons::Payments, QString()));
        layout->addWidget(new EmptyState(u"Belum ada data"_s, QString(), Icons::Lock));
        // A window that one of them would open later is shown from an event already posted.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        qApp->removeEventFilter(&watch);
        // The two checks complement each other: the list catches brief widget windows, the window
        // count catches those still present, including ones that are not widgets.
        QCOMPARE(shown, QList<QString>());
        QCOMPARE(QGuiApplication::allWindows().size(), windows);
        // A widget added to the layout of a visible parent is shown through a queued call, so
        // these checks hold only after the events above have run. An empty subtitle or action list
        // must leave its part hidden.
        QVERIFY(header->findChild<QWidget *>(u"pageSubtitle"_s)->isVisible());
        QVERIFY(header->findChild<QWidget *>(u"pageActions"_s)->isVisible());
        QVERIFY(!bare->findChild<QWidget *>(u"pageSubtitle"_s)->isVisible());
        QVERIFY(!bare->findChild<QWidget *>(u"pageActions"_s)->isVisible());
    }

    void pageHeaderWrapsActionsWhenNarrow()
    {
        QWidget window;
        QList<QWidget *> actions;
        for (const QString &text : {u"Muat Ulang"_s, u"Ekspor"_s, u"Pengaturan"_s, u"Tambah Invoice"_s})
            actions << Theme::outlinedButton(text);
        auto *header = new PageHeader(u"Invoice"_s, u"Kelola tagihan pasien."_s, actions);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(header);
        // The stretch takes the spare height of the window, so the header's height reflects its
        // own need and can be compared between the wide and the narrow case.
        layout->addStretch(1);

        // Counts rows as the number of different top positions: tops of 0, 0, 40, 40 give 2. This
        // works because the actions are placed in the same parent and those in one row share the
        // same y.
        auto rows = [&] {
            QList<int> tops;
            for (QWidget *action : actions) {
                if (!tops.contains(action->y()))
                    tops << action->y();
            }
            return tops.size();
        };
        // Maps each action into header coordinates, since its own position is relative to its
        // direct parent, and requires the whole rectangle to lie within the header.
        auto insideHeader = [&] {
            for (QWidget *action : actions) {
                const QRect area(action->mapTo(header, QPoint(0, 0)), action->size());
                if (!header->rect().contains(area))
                    return false;
            }
            return true;
        };

        window.resize(1200, 300);
        showAndSettle(&window);
        QCOMPARE(rows(), 1);
        QVERIFY(insideHeader());
        const int wideHeight = header->height();
        // The actions stand at the right edge.
        QVERIFY(actions.last()->mapTo(&window, QPoint(actions.last()->width(), 0)).x() >= window.width() - 20);

        window.resize(460, 300);
        showAndSettle(&window);
        QVERIFY2(rows() >= 2, "the actions did not wrap");
        QVERIFY(insideHeader());
        QVERIFY(header->height() > wideHeight);
        // Compares each pair once by starting j after i, so four actions give six comparisons.
        for (int i = 0; i < actions.size(); ++i) {
            for (int j = i + 1; j < actions.size(); ++j)
                QVERIFY(!actions[i]->geometry().intersects(actions[j]->geometry()));
        }
    }

    // The table carries a short key instead of a widget; the test builds the widget from it. The
    // key for the spin box matches none of the comparisons there and ends in the final else
    // branch, as would any new key without a branch.
    void fieldErrorBorderFollowsTheProperty_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("line edit") << u"line"_s;
        QTest::newRow("drop-down") << u"combo"_s;
        QTest::newRow("date with calendar") << u"date"_s;
        QTest::newRow("spin box") << u"spin"_s;
    }

    void fieldErrorBorderFollowsTheProperty()
    {
        QFETCH(QString, kind);
        // Owned through the base class so that the checks below are the same for all kinds. The
        // drop-down and the date are set up through their own type first and then moved in.
        std::unique_ptr<QWidget> field;
        if (kind == u"line"_s) {
            field = std::make_unique<QLineEdit>(u"RM-12x"_s);
        } else if (kind == u"combo"_s) {
            auto combo = std::make_unique<QComboBox>();
            combo->addItems({u"Tunai"_s, u"Transfer"_s});
            field = std::move(combo);
        } else if (kind == u"date"_s) {
            auto date = std::make_unique<QDateEdit>(QDate(2024, 8, 5));
            date->setCalendarPopup(true);
            field = std::move(date);
        } else {
            field = std::make_unique<QSpinBox>();
        }
        field->setFocusPolicy(Qt::NoFocus); // a focused field draws a wider border
        showAndSettle(field.get());
        // All kinds of field are as tall as a line edit, so that forms line up.
        QLineEdit reference;
        // The reference is never shown, so it must be polished by hand for the theme to count in
        // its size hint.
        reference.ensurePolished();
        // A minimum height set by the theme can exceed the hint, so the larger of the two is the
        // height the field really gets.
        const int height = qMax(field->sizeHint().height(), field->minimumHeight());
        QCOMPARE(height, reference.sizeHint().height());
        field->resize(220, height);

        // A third of 220 is x = 73, left of where the arrows or the calendar button sit. Rows 0
        // and 1 are the two rows of the border.
        const QPoint top(field->width() / 3, 0);
        const QPoint inside(field->width() / 3, 1);
        QCOMPARE(pixel(field.get(), top), Theme::Ink);
        QCOMPARE(pixel(field.get(), inside), Theme::Ink); // two pixels wide
        Theme::setFieldError(field.get(), true);
        QVERIFY(Theme::hasFieldError(field.get()));
        QCOMPARE(pixel(field.get(), top), Theme::Error);
        // Clearing the error has to bring the ink border back, which shows that the field is
        // restyled in both directions.
        Theme::setFieldError(field.get(), false);
        QCOMPARE(pixel(field.get(), top), Theme::Ink);
    }

    void buttonVariantsAndTableHeadingTakeThemeColours()
    {
        // These buttons get no parent, so the unique pointers delete them.
        auto filled = std::unique_ptr<QPushButton>(Theme::filledButton(u"Simpan"_s));
        auto tonal = std::unique_ptr<QPushButton>(Theme::tonalButton(u"Cetak"_s));
        auto outlined = std::unique_ptr<QPushButton>(Theme::outlinedButton(u"Batal"_s));
        for (QPushButton *button : {filled.get(), tonal.get(), outlined.get()}) {
            button->setFocusPolicy(Qt::NoFocus); // focus tints the button
            button->resize(120, 36);
            showAndSettle(button);
        }
        // In a button of 120 by 36, the point (6, 6) lies in the fill, and (60, 0) below is the
        // middle of the top border.
        QCOMPARE(pixel(filled.get(), QPoint(6, 6)), Theme::Ink);
        QCOMPARE(pixel(tonal.get(), QPoint(6, 6)), Theme::Accent);
        QCOMPARE(pixel(outlined.get(), QPoint(6, 6)), Theme::White);
        QCOMPARE(pixel(outlined.get(), QPoint(60, 0)), Theme::Ink);
        filled->setEnabled(false);
        QCOMPARE(pixel(filled.get(), QPoint(6, 6)), Theme::Disabled);

        // Declared before the table so that it is destroyed after it; a view does not own its
        // model.
        QStandardItemModel model(1, 2);
        model.setHorizontalHeaderLabels({u"Pasien"_s, u"Total"_s});
        QTableView table;
        table.setModel(&model);
        table.resize(300, 120);
        showAndSettle(&table);
        const QRect heading = table.horizontalHeader()->geometry();
        // The header's geometry is relative to the table, so an offset of 3 from its corner lands
        // in the heading's fill, away from text and lines.
        QCOMPARE(pixel(&table, heading.topLeft() + QPoint(3, 3)), Theme::Accent);
        QCOMPARE(pixel(&table, QPoint(table.width() / 2, 0)), Theme::Ink);
    }

    // Drag and click start with the same press, so the test checks that movement tells them apart,
    // and that a widget inside a cell still receives its own click.
    void aDragMovesAWideTableSidewaysAndAClickStaysAClick()
    {
        QStandardItemModel model(3, 12);
        QTableView table;
        table.setModel(&model);
        // Twelve columns of 150 make 1800 pixels in a table 400 wide, which leaves plenty to
        // scroll.
        table.horizontalHeader()->setDefaultSectionSize(150);
        table.resize(400, 200);
        auto *button = new QPushButton(u"Aksi"_s);
        table.setIndexWidget(model.index(0, 0), button);
        DragScroll::install(&table);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QScrollBar *bar = table.horizontalScrollBar();
        // Guards the exact value checked below: with less range, a drag of 200 would stop at the
        // end. It also shows that the bar counts pixels, since twelve columns counted singly could
        // not pass 300.
        QVERIFY(bar->maximum() > 300);
        QWidget *viewport = table.viewport();
        const QPoint start(300, 45);

        // A press and a move beyond the drag distance pull the table along with the pointer.
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        const QPoint end = start - QPoint(200, 0);
        // Built by hand so that it reports the left button as held. The button that caused the
        // event is NoButton, because a move changes none.
        QMouseEvent move(QEvent::MouseMove, QPointF(end), QPointF(viewport->mapToGlobal(end)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
        // The pointer went from x = 300 to x = 100, so the content follows it 200 pixels to the
        // left and the bar rises from 0 to 200.
        QCOMPARE(bar->value(), 200);

        // A plain click selects the cell and does not scroll.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(60, 45));
        QCOMPARE(bar->value(), 200);
        QVERIFY(table.selectionModel()->hasSelection());

        // A button in a cell takes its click at once.
        bar->setValue(0);
        QSignalSpy clicked(button, &QPushButton::clicked);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }

    void noticeFloatsAtTheBottomAndGoes()
    {
        QWidget window;
        window.resize(800, 500);
        showAndSettle(&window);
        // The notice is requested through a child, yet it is looked for among the direct children
        // of the window: it has to float over the whole window and not inside the widget that
        // asked.
        auto *child = new QWidget(&window);
        showNotice(child, u"Jadwal tersimpan."_s, 300);
        showNotice(child, u"Pembayaran tersimpan."_s, 300);
        QCoreApplication::processEvents();

        // Two notices were requested in a row, and one may remain. The check is repeated for a
        // while because the earlier notice can leave with a later event; the name then shows that
        // the second one stayed.
        QTRY_COMPARE(window.findChildren<QWidget *>(u"notice"_s, Qt::FindDirectChildrenOnly).size(), 1);
        QWidget *notice = window.findChild<QWidget *>(u"notice"_s, Qt::FindDirectChildrenOnly);
        QCOMPARE(notice->accessibleName(), u"Pembayaran tersimpan."_s);
        QVERIFY(notice->isVisible());
        QVERIFY(notice->geometry().bottom() < window.height());
        // In a window 500 high, the notice has to start below 250 and end above 500, so it lies
        // wholly in the lower half.
        QVERIFY(notice->geometry().top() > window.height() / 2);
        QCOMPARE(pixel(notice, QPoint(notice->width() / 2, 2)), Theme::Ink);

        // Keeps the event loop running until the notice is no longer a child of the window, for at
        // most 3000 milliseconds.
        QTRY_VERIFY_WITH_TIMEOUT(!window.findChild<QWidget *>(u"notice"_s), 3000);
    }
};

// Supplies main() with an application object and runs the slots. The include after it brings in
// the meta-object code, needed here because the Q_OBJECT class is defined in a source file and not
// in a header.
QTEST_MAIN(TestUiElements)
#include "test_ui_elements.moc"
