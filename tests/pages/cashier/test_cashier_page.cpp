#include "cashier_fixture.h"
#include "pages/cashier/affix_line_edit.h"
#include "pages/cashier/cashier_page.h"
#include "pages/cashier/patient_picker_dialog.h"
#include "pages/cashier/picker_list.h"
#include "pages/cashier/point_settings_dialog.h"
#include "pages/cashier/service_picker_dialog.h"
#include "support/scripted_portal.h"
#include "support/task_runner.h"
#include "ui/status_pill.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace cashierfixture;

namespace {

template<typename T> T *visibleChild(const QWidget &parent)
{
    for (T *child : parent.findChildren<T *>()) {
        if (child->isVisible())
            return child;
    }
    return nullptr;
}

QString text(const QWidget &page, const QString &name)
{
    const auto *label = page.findChild<QLabel *>(name);
    return label ? label->text() : u"<missing>"_s;
}

bool shown(const QWidget &page, const QString &name)
{
    const auto *widget = page.findChild<QWidget *>(name);
    return widget && widget->isVisible();
}

} // namespace

class TestCashierPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;
    std::unique_ptr<Clinic> m_clinic;

    std::unique_ptr<CashierPage> openPage(QSize size = {1280, 860}, bool canChangeSettings = false)
    {
        ApiClientOptions options;
        options.responseStartTimeout = 8s;
        auto page = std::make_unique<CashierPage>(
            ApiClient(m_portal->baseUrl(), u"employee-token"_s, options), canChangeSettings);
        page->resize(size);
        page->show();
        return page;
    }

    static bool loaded(const CashierPage &page)
    {
        return QTest::qWaitFor([&] { return page.context() && !page.isLoadingServices(); }, 5000);
    }

    static bool quoted(const CashierPage &page)
    {
        return QTest::qWaitFor([&] { return !page.isCalculating() && page.quote().has_value(); }, 5000);
    }

    // Picks a row of the patient picker as a cashier does: a click on the patient box, then on
    // the row once the search has answered.
    static bool choosePatient(CashierPage &page, int row)
    {
        auto *box = page.findChild<QWidget *>(u"patientBox"_s);
        if (!box)
            return false;
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(30, 20));
        PatientPickerDialog *dialog = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    dialog = visibleChild<PatientPickerDialog>(page);
                    return dialog && !dialog->isLoading() && dialog->rows().size() > row;
                },
                5000))
            return false;
        const QString noRm = dialog->rows().at(row).value(u"no_rm"_s).toString();
        auto *list = dialog->findChild<PickerList *>();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(row).center());
        return QTest::qWaitFor(
            [&] { return page.patientNoRm() == noRm && !visibleChild<PatientPickerDialog>(page); }, 3000);
    }

    static bool addService(CashierPage &page, int row)
    {
        auto *button = page.findChild<QPushButton *>(u"addServiceButton"_s);
        if (!button || !button->isEnabled())
            return false;
        const qsizetype before = page.cart().isEmpty() ? 0 : page.cart().size();
        int quantities = 0;
        for (const auto &line : page.cart())
            quantities += line.quantity;
        button->click();
        ServicePickerDialog *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = visibleChild<ServicePickerDialog>(page)) != nullptr; },
                             3000))
            return false;
        auto *list = dialog->findChild<PickerList *>();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(row).center());
        return QTest::qWaitFor(
            [&] {
                int now = 0;
                for (const auto &line : page.cart())
                    now += line.quantity;
                return now == quantities + 1 && page.cart().size() >= before;
            },
            3000);
    }

    // A page with an open shift, the given patient and services, and its first quote shown.
    std::unique_ptr<CashierPage> readyPage(int patientRow, QList<int> serviceRows, QSize size = {1280, 860})
    {
        auto page = openPage(size);
        if (!loaded(*page) || !choosePatient(*page, patientRow))
            return nullptr;
        for (int row : serviceRows) {
            if (!addService(*page, row))
                return nullptr;
        }
        if (!quoted(*page))
            return nullptr;
        return page;
    }

    QLineEdit *input(const CashierPage &page, const QString &name)
    {
        return page.findChild<QLineEdit *>(name);
    }

private Q_SLOTS:
    void initTestCase() { Theme::applyAppTheme(*static_cast<QApplication *>(QCoreApplication::instance())); }

    void init()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
        m_clinic = std::make_unique<Clinic>(*m_portal);
    }

    void cleanup()
    {
        m_clinic.reset();
        m_portal.reset();
    }

    // ---- opening, locked panel ----------------------------------------------------------------

    void locksUnlessTheShiftFlagIsTheBooleanTrue_data()
    {
        QTest::addColumn<QJsonValue>("flag");
        QTest::addColumn<bool>("unlocked");
        QTest::newRow("boolean true") << QJsonValue(true) << true;
        QTest::newRow("text true") << QJsonValue(u"true"_s) << false;
        QTest::newRow("number 1") << QJsonValue(1) << false;
        QTest::newRow("false") << QJsonValue(false) << false;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
    }

    void locksUnlessTheShiftFlagIsTheBooleanTrue()
    {
        QFETCH(QJsonValue, flag);
        QFETCH(bool, unlocked);
        QJsonObject context = openContext(QString());
        context.remove(u"cashier_can_transact"_s);
        if (!flag.isUndefined())
            context.insert(u"cashier_can_transact"_s, flag);
        m_clinic->setContext(context);

        auto page = openPage();
        QVERIFY(loaded(*page));
        QCOMPARE(page->cashierCanTransact(), unlocked);
        QCOMPARE(shown(*page, u"lockedPanel"_s), !unlocked);
        QCOMPARE(shown(*page, u"salePanel"_s), unlocked);
        const auto *pill = page->findChild<StatusPill *>(u"shiftPill"_s);
        QCOMPARE(pill->label(), unlocked ? u"SHIFT AKTIF"_s : u"SHIFT TERKUNCI"_s);
        QCOMPARE(pill->backgroundColor(), StatusPill::colorFor(unlocked, !unlocked));
        QCOMPARE(page->findChild<QPushButton *>(u"newTransactionButton"_s)->isEnabled(), unlocked);
        if (!unlocked) {
            QCOMPARE(text(*page, u"lockedReason"_s), u"Shift Kasir belum dibuka."_s);
            // A quote asked for while locked says why and sends nothing.
            QVERIFY(runTask(page->requestQuote(), 5s).ok());
            QCOMPARE(page->pageMessage(), u"Shift Kasir belum dibuka."_s);
            QCOMPARE(m_clinic->quotes().size(), 0);
        }
    }

    void lockedPanelShowsTheReasonAndLeadsToTheShift()
    {
        m_clinic->setContext(lockedContext());
        auto page = openPage();
        QVERIFY(loaded(*page));
        QCOMPARE(text(*page, u"lockedTitle"_s), u"KASIR TERKUNCI"_s);
        QCOMPARE(text(*page, u"lockedReason"_s), u"Shift Kasir belum dibuka untuk ID Karyawan ini."_s);
        QCOMPARE(text(*page, u"lockedAttendance"_s), u"Absensi: Hadir \u00B7 Check-in 05 Agu 2026, 07:52"_s);
        QCOMPARE(m_portal->requestsTo(cashierPath).first().query.size(), 0);

        QSignalSpy toShift(page.get(), &CashierPage::shiftPageRequested);
        page->findChild<QPushButton *>(u"openShiftPageButton"_s)->click();
        QCOMPARE(toShift.size(), 1);

        // The shift is opened elsewhere; checking again unlocks the page.
        m_clinic->setContext(std::nullopt);
        page->findChild<QPushButton *>(u"recheckShiftButton"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(page->cashierCanTransact(), 5000);
        QVERIFY(shown(*page, u"salePanel"_s));
        QCOMPARE(m_clinic->contextRequests().size(), 2);
    }

    void attendanceWithoutRecordSaysSo()
    {
        m_clinic->setContext(QJsonObject{{u"cashier_can_transact"_s, false}});
        auto page = openPage();
        QVERIFY(loaded(*page));
        QCOMPARE(text(*page, u"lockedAttendance"_s), u"Absensi: Belum ada \u00B7 Check-in -"_s);
    }

    void cashierRequestsFallBackOnlyForNotFound_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("movesOn");
        QTest::newRow("404") << 404 << u"not_found"_s << true;
        QTest::newRow("route_not_found code on 400") << 400 << u"route_not_found"_s << true;
        QTest::newRow("server failure") << 500 << u"db_error"_s << false;
    }

    void cashierRequestsFallBackOnlyForNotFound()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(bool, movesOn);
        m_portal->onGet(cashierPath,
                        ScriptedAnswer::json(QJsonObject{{u"ok"_s, false},
                                                         {u"error"_s, error},
                                                         {u"message"_s, u"Layanan kasir sedang gangguan."_s}},
                                             status));
        m_portal->onGet(u"/api/v1/ms/cashier/"_s, ok(openContext(QString())));
        auto page = openPage();
        QTRY_VERIFY_WITH_TIMEOUT(m_portal->requests().size() >= (movesOn ? 3 : 2), 5000);
        QTest::qWait(100);

        QStringList cashierPaths;
        for (const RecordedRequest &request : m_portal->requests()) {
            if (request.path.startsWith(u"/api/v1/ms/cashier"_s))
                cashierPaths << request.path;
        }
        if (movesOn) {
            QCOMPARE(cashierPaths, (QStringList{cashierPath, u"/api/v1/ms/cashier/"_s}));
            QTRY_VERIFY_WITH_TIMEOUT(page->cashierCanTransact(), 5000);
            QVERIFY(page->pageMessage().isEmpty());
        } else {
            QCOMPARE(cashierPaths, QStringList{cashierPath});
            QTRY_COMPARE_WITH_TIMEOUT(page->pageMessage(), u"Layanan kasir sedang gangguan."_s, 5000);
            QVERIFY(shown(*page, u"pageMessageBox"_s));
            QVERIFY(shown(*page, u"lockedPanel"_s));
        }
    }

    void catalogueFailureIsThePageMessage()
    {
        m_portal->onGet(
            servicesPath,
            ScriptedAnswer::json(
                QJsonObject{{u"ok"_s, false}, {u"message"_s, u"Katalog layanan belum dapat dimuat."_s}},
                500));
        auto page = openPage();
        QVERIFY(loaded(*page));
        QCOMPARE(page->pageMessage(), u"Katalog layanan belum dapat dimuat."_s);
        QCOMPARE(text(*page, u"pageMessage"_s), u"Katalog layanan belum dapat dimuat."_s);
        QVERIFY(page->services().isEmpty());
        // The page stays usable: the picker opens on an empty catalogue.
        QVERIFY(page->findChild<QPushButton *>(u"addServiceButton"_s)->isEnabled());
    }

    void aLaterContextWinsOverASlowerEarlierOne()
    {
        QJsonObject first = openContext(QString());
        first.insert(u"points_balance"_s, 1);
        QJsonObject second = openContext(QString());
        second.insert(u"points_balance"_s, 2);
        m_portal->scriptSequence("GET", cashierPath, {ok(first).withDelay(700ms), ok(second)});
        auto page = openPage();
        QTRY_COMPARE_WITH_TIMEOUT(m_portal->requestsTo(cashierPath).size(), 1, 5000);
        page->reloadContext();
        QTRY_VERIFY_WITH_TIMEOUT(page->context().has_value(), 5000);
        QTest::qWait(900);
        QCOMPARE(page->context()->value(u"points_balance"_s).toInt(), 2);
    }

    // ---- patient, cart and payload -------------------------------------------------------------

    void patientBoxShowsThePatientPointsAndSktm()
    {
        auto page = openPage();
        QVERIFY(loaded(*page));
        QVERIFY(shown(*page, u"patientPrompt"_s));
        QCOMPARE(text(*page, u"patientPrompt"_s), u"Klik untuk cari dan pilih pasien"_s);
        QVERIFY(!shown(*page, u"patientSktmBox"_s));

        QVERIFY(choosePatient(*page, 0));
        QTRY_VERIFY_WITH_TIMEOUT(m_clinic->contextRequests().size() == 2 && !page->context()->isEmpty() &&
                                     page->context()->contains(u"sktm"_s),
                                 5000);
        const RecordedRequest request = m_clinic->contextRequests().last();
        QCOMPARE(request.query,
                 (QList<std::pair<QString, QString>>{{u"no_rm"_s, u"000812"_s},
                                                     {u"patient_name"_s, u"Alya Putri Ramadhani"_s}}));
        QCOMPARE(text(*page, u"patientAvatar"_s), u"A"_s);
        QCOMPARE(text(*page, u"patientName"_s), u"Alya Putri Ramadhani"_s);
        QCOMPARE(text(*page, u"patientLine"_s), u"RM 000812 \u00B7 Saldo poin 120"_s);
        QVERIFY(shown(*page, u"patientSktmBox"_s));
        QCOMPARE(text(*page, u"patientSktmCount"_s), u"1 SKTM aktif ditemukan untuk pasien ini."_s);
        QCOMPARE(text(*page, u"patientSktmLead"_s), u"Layanan yang mendapatkan SKTM:"_s);
        QStringList chips;
        for (const QLabel *chip : page->findChildren<QLabel *>(u"sktmServiceChip"_s)) {
            if (chip->isVisible())
                chips << chip->text();
        }
        QCOMPARE(chips, (QStringList{u"Terapi Wicara"_s, u"Okupasi Terapi"_s}));
        QCOMPARE(text(*page, u"sktmTitle"_s), u"SKTM aktif \u00B7 potongan otomatis"_s);
        // Points: the balance after the input, enabled by the settings.
        auto *points = page->findChild<AffixLineEdit *>(u"pointsInput"_s);
        QVERIFY(points->isEnabled());
        QCOMPARE(points->suffix(), u"/ 120"_s);
        QVERIFY(!shown(*page, u"pointsNote"_s));
    }

    void pointsStayOffUnlessTheSettingsEnableThem()
    {
        QJsonObject context = openContext(QString());
        context.insert(u"settings"_s, pointSettings(0));
        m_clinic->setContext(context);
        auto page = openPage();
        QVERIFY(loaded(*page));
        QVERIFY(!page->findChild<QLineEdit *>(u"pointsInput"_s)->isEnabled());
        QVERIFY(shown(*page, u"pointsNote"_s));
        QCOMPARE(text(*page, u"pointsNote"_s), u"Belum aktif"_s);
    }

    void cancellingThePickersChangesNothing()
    {
        auto page = readyPage(0, {0});
        QVERIFY(page);
        const auto requests = m_portal->requests().size();
        page->findChild<QPushButton *>(u"addServiceButton"_s)->click();
        ServicePickerDialog *services = nullptr;
        QTRY_VERIFY((services = visibleChild<ServicePickerDialog>(*page)) != nullptr);
        services->findChild<QPushButton *>(u"cancelButton"_s)->click();
        QTRY_VERIFY(!visibleChild<ServicePickerDialog>(*page));

        page->findChild<QPushButton *>(u"changePatientButton"_s)->click();
        PatientPickerDialog *patients = nullptr;
        QTRY_VERIFY((patients = visibleChild<PatientPickerDialog>(*page)) != nullptr);
        QTRY_VERIFY(!patients->isLoading());
        patients->reject();
        QTRY_VERIFY(!visibleChild<PatientPickerDialog>(*page));
        QTest::qWait(400);

        QCOMPARE(page->patientNoRm(), u"000812"_s);
        QCOMPARE(page->cart().size(), 1);
        QVERIFY(page->quote().has_value());
        // Only the patient search went out.
        QCOMPARE(m_portal->requests().size(), requests + 1);
        QCOMPARE(m_portal->lastRequest().path, patientsPath);
    }

    void payloadCarriesTheSaleInTheAgreedShape()
    {
        auto page = readyPage(0, {0, 1});
        QVERIFY(page);
        QTest::keyClicks(input(*page, u"voucherInput"_s), u"  HEMAT10  "_s);
        QTest::keyClick(input(*page, u"voucherInput"_s), Qt::Key_Return);
        QVERIFY(quoted(*page));

        const QJsonObject body = m_clinic->quotes().last().json.value();
        QStringList keys = body.keys();
        keys.sort();
        QStringList expected{u"action"_s,
                             u"no_rm"_s,
                             u"patient_name"_s,
                             u"use_sktm"_s,
                             u"items"_s,
                             u"manual_discount_percent"_s,
                             u"manual_discount_amount"_s,
                             u"voucher_code"_s,
                             u"points_redeem"_s,
                             u"transaction_type"_s,
                             u"shift_code"_s,
                             u"notes"_s};
        expected.sort();
        QCOMPARE(keys, expected);
        QCOMPARE(body.value(u"action"_s), QJsonValue(u"quote"_s));
        QCOMPARE(body.value(u"no_rm"_s), QJsonValue(u"000812"_s));
        QCOMPARE(body.value(u"patient_name"_s), QJsonValue(u"Alya Putri Ramadhani"_s));
        QCOMPARE(body.value(u"use_sktm"_s), QJsonValue(true));
        QCOMPARE(body.value(u"items"_s).toArray(), (QJsonArray{QJsonObject{{u"service_catalog_id"_s, 11},
                                                                           {u"service_code"_s, u"TW-01"_s},
                                                                           {u"quantity"_s, 1}},
                                                               QJsonObject{{u"service_catalog_id"_s, 12},
                                                                           {u"service_code"_s, u"OT-01"_s},
                                                                           {u"quantity"_s, 1}}}));
        QCOMPARE(body.value(u"manual_discount_percent"_s).toDouble(), 0.0);
        QCOMPARE(body.value(u"manual_discount_amount"_s).toDouble(), 0.0);
        QCOMPARE(body.value(u"voucher_code"_s), QJsonValue(u"HEMAT10"_s));
        QCOMPARE(body.value(u"points_redeem"_s).toInteger(), 0);
        QCOMPARE(body.value(u"transaction_type"_s), QJsonValue(u"LUNAS"_s));
        QCOMPARE(body.value(u"shift_code"_s), QJsonValue(u"PAGI"_s));
        QCOMPARE(body.value(u"notes"_s), QJsonValue(u""_s));
        // The same body is what a checkout would send, with its own action.
        QJsonObject checkout = page->payload(u"checkout"_s);
        QCOMPARE(checkout.take(u"action"_s), QJsonValue(u"checkout"_s));
        QJsonObject quoteBody = body;
        quoteBody.remove(u"action"_s);
        QCOMPARE(checkout, quoteBody);
    }

    void typedAmountsAreReadAsTheCashierMeansThem_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("sent");
        const QString amount = u"discountAmountInput"_s;
        const QString percent = u"discountPercentInput"_s;
        const QString points = u"pointsInput"_s;
        QTest::newRow("rupiah with dots")
            << amount << u"Rp 1.250.000"_s << u"manual_discount_amount"_s << 1250000.0;
        QTest::newRow("decimal comma percent") << percent << u"1,5"_s << u"manual_discount_percent"_s << 1.5;
        QTest::newRow("letters only") << amount << u"abc"_s << u"manual_discount_amount"_s << 0.0;
        QTest::newRow("one dot group") << amount << u"150.000"_s << u"manual_discount_amount"_s << 150000.0;
        QTest::newRow("plain decimal") << amount << u"150.5"_s << u"manual_discount_amount"_s << 150.5;
        QTest::newRow("Indonesian decimal")
            << amount << u"1.500,50"_s << u"manual_discount_amount"_s << 1500.5;
        QTest::newRow("points with a dot") << points << u"1.000"_s << u"points_redeem"_s << 1000.0;
        QTest::newRow("points with words") << points << u"12 poin"_s << u"points_redeem"_s << 12.0;
    }

    void typedAmountsAreReadAsTheCashierMeansThem()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, key);
        QFETCH(double, sent);
        auto page = readyPage(0, {0});
        QVERIFY(page);
        const auto before = m_clinic->quotes().size();
        QTest::keyClicks(input(*page, field), typed);
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->quotes().size(), before + 1, 3000);
        const QJsonObject body = m_clinic->quotes().last().json.value();
        QCOMPARE(body.value(key).toDouble(), sent);
        if (key == u"points_redeem"_s)
            QVERIFY(body.value(key).isDouble() && body.value(key).toDouble() == std::trunc(sent));
    }

    void theSameServiceByNumberOrTextIsOneLine()
    {
        QJsonArray services = catalogue();
        services.insert(1, service(u"11"_s, u"TW-01"_s, u"Terapi Wicara (paket ulang)"_s, u"Terapi"_s,
                                   u"Sesi"_s, 175000));
        m_portal->onGet(servicesPath,
                        ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}, {u"services"_s, services}}));
        auto page = readyPage(1, {0, 1});
        QVERIFY(page);
        QCOMPARE(page->cart().size(), 1);
        QCOMPARE(page->cart().first().quantity, 2);
        QCOMPARE(page->findChildren<QWidget *>(u"cartLine"_s).size(), 1);
        const QJsonArray items = m_clinic->quotes().last().json->value(u"items"_s).toArray();
        QCOMPARE(items,
                 (QJsonArray{QJsonObject{
                     {u"service_catalog_id"_s, 11}, {u"service_code"_s, u"TW-01"_s}, {u"quantity"_s, 2}}}));
    }

    void cartLineControlsRequoteAtOnce()
    {
        auto page = readyPage(1, {5});
        QVERIFY(page);
        auto line = [&] {
            return page->findChild<QWidget *>(u"cartLine"_s);
        };
        QCOMPARE(line()->findChild<QLabel *>(u"cartLineName"_s)->text(), u"Asesmen Tumbuh Kembang"_s);
        QCOMPARE(line()->findChild<QLabel *>(u"cartLineDetail"_s)->text(), u"ASM-01 \u00B7 Rp 350.000"_s);
        QVERIFY(!line()->findChild<QToolButton *>(u"decreaseButton"_s)->isEnabled());
        QCOMPARE(line()->findChild<QToolButton *>(u"decreaseButton"_s)->toolTip(), u"Kurangi"_s);

        const auto before = m_clinic->quotes().size();
        QElapsedTimer clock;
        clock.start();
        line()->findChild<QToolButton *>(u"increaseButton"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->quotes().size(), before + 1, 2000);
        QVERIFY2(clock.elapsed() < 300, "a cart change requotes without the typing delay");
        QVERIFY(quoted(*page));
        QTRY_COMPARE(line()->findChild<QLabel *>(u"quantityLabel"_s)->text(), u"2"_s);
        QCOMPARE(line()->findChild<QLabel *>(u"cartLineGross"_s)->text(), u"Rp 700.000"_s);
        QVERIFY(line()->findChild<QToolButton *>(u"decreaseButton"_s)->isEnabled());
        QCOMPARE(m_clinic->quotes().last().json->value(u"items"_s).toArray().first()[u"quantity"_s].toInt(),
                 2);

        line()->findChild<QToolButton *>(u"decreaseButton"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->quotes().size(), before + 2, 2000);
        QVERIFY(quoted(*page));
        QCOMPARE(page->cart().first().quantity, 1);

        // Removing the last line clears the quote and sends nothing.
        line()->findChild<QToolButton *>(u"removeButton"_s)->click();
        QTRY_VERIFY(page->cart().isEmpty());
        QTest::qWait(200);
        QCOMPARE(m_clinic->quotes().size(), before + 2);
        QVERIFY(!page->quote());
        QVERIFY(!page->isCalculating());
        QCOMPARE(text(*page, u"quoteStatusText"_s),
                 u"Total akan dihitung otomatis setelah pasien dan layanan dipilih."_s);
        QVERIFY(shown(*page, u"cartEmpty"_s));
        QCOMPARE(text(*page, u"totalValue"_s), u"Rp 0"_s);
    }

    void choosingAnotherPatientKeepsTheCartAndDropsVoucherAndPoints()
    {
        auto page = readyPage(0, {0, 2});
        QVERIFY(page);
        QTest::keyClicks(input(*page, u"voucherInput"_s), u"HEMAT10"_s);
        QTest::keyClick(input(*page, u"voucherInput"_s), Qt::Key_Return);
        QTest::keyClicks(input(*page, u"pointsInput"_s), u"50"_s);
        QTRY_VERIFY_WITH_TIMEOUT(m_clinic->quotes().last().json->value(u"points_redeem"_s).toInt() == 50,
                                 3000);
        QVERIFY(quoted(*page));

        QVERIFY(choosePatient(*page, 1));
        QCOMPARE(input(*page, u"voucherInput"_s)->text(), QString());
        QCOMPARE(input(*page, u"pointsInput"_s)->text(), QString());
        QCOMPARE(page->cart().size(), 2);

        QTRY_VERIFY_WITH_TIMEOUT(m_clinic->quotes().last().json->value(u"no_rm"_s).toString() == u"000655"_s,
                                 3000);
        QVERIFY(quoted(*page));
        const RecordedRequest context = m_clinic->contextRequests().last();
        QCOMPARE(context.queryValue(u"no_rm"_s), u"000655"_s);
        const QJsonObject body = m_clinic->quotes().last().json.value();
        QCOMPARE(body.value(u"patient_name"_s), QJsonValue(u"Muhammad Rafa Aditya"_s));
        QCOMPARE(body.value(u"voucher_code"_s), QJsonValue(u""_s));
        QCOMPARE(body.value(u"points_redeem"_s).toInt(), 0);
        QCOMPARE(body.value(u"items"_s).toArray().size(), 2);
        QCOMPARE(text(*page, u"patientLine"_s), u"RM 000655 \u00B7 Saldo poin 45"_s);
        QVERIFY(!shown(*page, u"patientSktmBox"_s));
        QCOMPARE(text(*page, u"sktmTitle"_s), u"SKTM otomatis"_s);
    }

    // ---- automatic quote -----------------------------------------------------------------------

    void typingWaitsForThePauseBeforeOneQuote()
    {
        auto page = readyPage(0, {0});
        QVERIFY(page);
        QElapsedTimer clock;
        clock.start();
        qint64 sentAt = -1;
        connect(m_portal.get(), &ScriptedPortal::requestReceived, page.get(),
                [&](const RecordedRequest &request) {
                    if (request.method == "POST" && sentAt < 0)
                        sentAt = clock.elapsed();
                });
        // A click waits before the press and again before the release; the text changes on the
        // press, so the pause is measured from the last change.
        qint64 lastKey = -1;
        int edits = 0;
        connect(input(*page, u"discountPercentInput"_s), &QLineEdit::textEdited, page.get(), [&] {
            lastKey = clock.elapsed();
            ++edits;
        });
        const auto before = m_clinic->quotes().size();
        QTest::keyClicks(input(*page, u"discountPercentInput"_s), u"12"_s, Qt::NoModifier, 80);
        QCOMPARE(edits, 2);
        QVERIFY(page->isCalculating());
        QCOMPARE(text(*page, u"quoteStatusText"_s), u"Menghitung total otomatis..."_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->quotes().size(), before + 1, 3000);
        qInfo("one quote, %lld ms after the last change", sentAt - lastKey);
        QVERIFY2(sentAt - lastKey >= CashierPage::QuoteDebounceMs - 5,
                 qPrintable(u"sent %1 ms after the last key"_s.arg(sentAt - lastKey)));
        QVERIFY2(sentAt - lastKey < CashierPage::QuoteDebounceMs + 250,
                 qPrintable(u"sent %1 ms after the last key"_s.arg(sentAt - lastKey)));
        QVERIFY(quoted(*page));
        QTest::qWait(450);
        QCOMPARE(m_clinic->quotes().size(), before + 1);
        QCOMPARE(m_clinic->quotes().last().json->value(u"manual_discount_percent"_s).toDouble(), 12.0);
        QCOMPARE(text(*page, u"quoteStatusText"_s),
                 u"Total sudah diperbarui otomatis setiap ada perubahan potongan atau benefit."_s);
    }

    void enterInTheVoucherQuotesAtOnce()
    {
        auto page = readyPage(0, {0});
        QVERIFY(page);
        const auto before = m_clinic->quotes().size();
        QTest::keyClicks(input(*page, u"voucherInput"_s), u"HEMAT10"_s, Qt::NoModifier, 20);
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(input(*page, u"voucherInput"_s), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->quotes().size(), before + 1, 2000);
        QVERIFY2(clock.elapsed() < 250, qPrintable(u"%1 ms"_s.arg(clock.elapsed())));
        QVERIFY(quoted(*page));
        QTest::qWait(450);
        QCOMPARE(m_clinic->quotes().size(), before + 1);
    }

    void aTenDigitAmountSendsOneQuote()
    {
        auto page = readyPage(0, {0, 5});
        QVERIFY(page);
        const auto before = m_clinic->quotes().size();
        QTest::keyClicks(input(*page, u"discountAmountInput"_s), u"1250000000"_s, Qt::NoModifier, 40);
        QVERIFY(quoted(*page));
        QTest::qWait(500);
        QCOMPARE(m_clinic->quotes().size(), before + 1);
        QCOMPARE(m_clinic->quotes().last().json->value(u"manual_discount_amount"_s).toDouble(), 1250000000.0);
        // The portal caps the amount; the total never goes below zero.
        QCOMPARE(text(*page, u"totalValue"_s), u"Rp 0"_s);
    }

    void aLateAnswerOfAnEarlierQuoteIsDropped()
    {
        auto page = readyPage(0, {0});
        QVERIFY(page);
        const auto before = m_clinic->quotes().size();
        m_clinic->delayNextQuotes({1200ms, 0ms});
        m_clinic->overrideNextTotals({111, 222});
        QTest::keyClicks(input(*page, u"discountPercentInput"_s), u"1"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->quotes().size(), before + 1, 3000);
        QTest::keyClicks(input(*page, u"discountPercentInput"_s), u"0"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->quotes().size(), before + 2, 3000);
        QVERIFY(quoted(*page));
        QCOMPARE(page->quote()->value(u"grand_total"_s).toDouble(), 222.0);
        // The earlier answer arrives now and changes nothing.
        QTest::qWait(1300);
        QCOMPARE(page->quote()->value(u"grand_total"_s).toDouble(), 222.0);
        QVERIFY(!page->isCalculating());
        QCOMPARE(text(*page, u"totalValue"_s), u"Rp 222"_s);
    }

    void onlyTheLatestQuoteEndsCalculating()
    {
        auto page = readyPage(0, {0});
        QVERIFY(page);
        const auto before = m_clinic->quotes().size();
        m_clinic->delayNextQuotes({500ms, 1500ms});
        m_clinic->overrideNextTotals({111, 222});
        QTest::keyClicks(input(*page, u"discountPercentInput"_s), u"1"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->quotes().size(), before + 1, 3000);
        QElapsedTimer clock;
        clock.start();
        QTest::keyClicks(input(*page, u"discountPercentInput"_s), u"0"_s);
        // The first answer comes while the second quote waits or runs: it is dropped and the
        // page keeps calculating.
        QTest::qWait(800);
        QVERIFY(!page->quote());
        QVERIFY(page->isCalculating());
        QCOMPARE(m_clinic->quotes().size(), before + 2);
        QVERIFY(quoted(*page));
        QVERIFY(clock.elapsed() >= 1500);
        QCOMPARE(page->quote()->value(u"grand_total"_s).toDouble(), 222.0);
    }

    void thePageStaysResponsiveWhileAQuoteTakesThreeSeconds()
    {
        auto page = readyPage(0, {0});
        QVERIFY(page);
        m_clinic->delayNextQuotes({3000ms});
        const auto before = m_clinic->quotes().size();

        QElapsedTimer clock;
        qint64 last = 0;
        qint64 worst = 0;
        QTimer heartbeat;
        heartbeat.setInterval(5);
        connect(&heartbeat, &QTimer::timeout, this, [&] {
            const qint64 now = clock.elapsed();
            worst = qMax(worst, now - last);
            last = now;
        });

        page->findChild<QWidget *>(u"cartLine"_s)->findChild<QToolButton *>(u"increaseButton"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->quotes().size(), before + 1, 2000);
        clock.start();
        heartbeat.start();
        QVERIFY(page->isCalculating());
        QTRY_VERIFY_WITH_TIMEOUT(!page->isCalculating() && page->quote(), 6000);
        heartbeat.stop();
        const qint64 waited = clock.elapsed();
        qInfo("quote answered after %lld ms; longest pause of the event loop %lld ms", waited, worst);
        // The portal's own timer may run up to 5 % early.
        QVERIFY2(waited >= 2700, qPrintable(u"answered after %1 ms"_s.arg(waited)));
        QVERIFY2(worst < 50, qPrintable(u"the event loop stood still for %1 ms"_s.arg(worst)));
    }

    void singlePaymentLineFollowsTheQuote()
    {
        auto page = readyPage(0, {0});
        QVERIFY(page);
        page->setPaymentLines({Cashier::PaymentPart{u"QRIS"_s, QString()}});
        page->findChild<QWidget *>(u"cartLine"_s)->findChild<QToolButton *>(u"increaseButton"_s)->click();
        QVERIFY(quoted(*page));
        const double total = page->quote()->value(u"grand_total"_s).toDouble();
        QCOMPARE(page->paymentLines().first().amount, QString::number(std::llround(total)));

        // Every requote empties the single line first and fills it again with the new total.
        QTest::keyClicks(input(*page, u"discountPercentInput"_s), u"10"_s);
        QVERIFY(page->paymentLines().first().amount.isEmpty());
        QVERIFY(quoted(*page));
        QTRY_VERIFY(page->quote()->value(u"manual_percent_amount"_s).toDouble() > 0);
        QCOMPARE(page->paymentLines().first().amount,
                 QString::number(std::llround(page->quote()->value(u"grand_total"_s).toDouble())));

        // A single cash line waits for the money really received.
        page->setPaymentLines({Cashier::PaymentPart{u"CASH"_s, QString()}});
        QTest::keyClicks(input(*page, u"discountPercentInput"_s), u"5"_s);
        QVERIFY(quoted(*page));
        QTest::qWait(400);
        QVERIFY(quoted(*page));
        QVERIFY(page->paymentLines().first().amount.isEmpty());

        // With two lines nothing is cleared or filled.
        page->setPaymentLines(
            {Cashier::PaymentPart{u"QRIS"_s, u"1000"_s}, Cashier::PaymentPart{u"CASH"_s, u"5000"_s}});
        QTest::keyClicks(input(*page, u"discountPercentInput"_s), u"0"_s);
        QVERIFY(page->isCalculating());
        QVERIFY(quoted(*page));
        QTest::qWait(400);
        QCOMPARE(page->paymentLines().first().amount, u"1000"_s);
        QCOMPARE(page->paymentLines().last().amount, u"5000"_s);
    }

    void aRefusedQuoteShowsThePortalsMessageUnderTheDiscounts()
    {
        auto page = readyPage(0, {0});
        QVERIFY(page);
        QTest::keyClicks(input(*page, u"voucherInput"_s), u"SALAH99"_s);
        QTest::keyClick(input(*page, u"voucherInput"_s), Qt::Key_Return);
        const QString message = u"Voucher SALAH99 tidak ditemukan atau sudah tidak berlaku."_s;
        QTRY_COMPARE_WITH_TIMEOUT(page->quoteError(), message, 3000);
        QVERIFY(!page->isCalculating());
        QVERIFY(!page->quote());
        QVERIFY(shown(*page, u"quoteError"_s));
        QCOMPARE(text(*page, u"quoteError"_s), message);
        // An automatic quote keeps the banner for the cashier's own requests.
        QVERIFY(page->pageMessage().isEmpty());
        QVERIFY(!shown(*page, u"pageMessageBox"_s));
        QCOMPARE(text(*page, u"quoteStatusText"_s),
                 u"Total akan dihitung otomatis setelah pasien dan layanan dipilih."_s);

        // Asked for by the cashier (as checkout does), it also becomes the page message.
        QVERIFY(runTask(page->requestQuote(), 5s).ok());
        QCOMPARE(page->pageMessage(), message);
        QVERIFY(shown(*page, u"pageMessageBox"_s));

        // Correcting the voucher clears both.
        input(*page, u"voucherInput"_s)->clear();
        QTest::keyClicks(input(*page, u"voucherInput"_s), u"HEMAT10"_s);
        QTest::keyClick(input(*page, u"voucherInput"_s), Qt::Key_Return);
        QVERIFY(quoted(*page));
        QVERIFY(page->quoteError().isEmpty());
        QVERIFY(page->pageMessage().isEmpty());
    }

    void requestedQuotesSayWhatIsMissing()
    {
        auto page = openPage();
        QVERIFY(loaded(*page));
        QVERIFY(runTask(page->requestQuote(), 5s).ok());
        QCOMPARE(page->pageMessage(), u"Pilih pasien terlebih dahulu."_s);
        QVERIFY(choosePatient(*page, 2));
        QTRY_VERIFY(m_clinic->contextRequests().size() == 2 && !page->isCalculating());
        QVERIFY(runTask(page->requestQuote(), 5s).ok());
        QCOMPARE(page->pageMessage(), u"Tambahkan minimal satu layanan ke transaksi."_s);
        QCOMPARE(m_clinic->quotes().size(), 0);
    }

    // ---- figures -------------------------------------------------------------------------------

    void summaryShowsThePortalsFigures()
    {
        auto page = readyPage(0, {0, 5});
        QVERIFY(page);
        // Before any discount: SKTM on Terapi Wicara only.
        QCOMPARE(text(*page, u"subtotalRowValue"_s), u"Rp 525.000"_s);
        QVERIFY(shown(*page, u"sktmDiscountRow"_s));
        QCOMPARE(text(*page, u"sktmDiscountRowValue"_s), u"-Rp 87.500"_s);
        QCOMPARE(text(*page, u"sktmApplied"_s), u"Potongan SKTM diterapkan: Rp 87.500"_s);
        for (const QString &row :
             {u"percentDiscountRow"_s, u"amountDiscountRow"_s, u"voucherRow"_s, u"pointsRow"_s})
            QVERIFY2(!shown(*page, row), qPrintable(row));

        QTest::keyClicks(input(*page, u"discountPercentInput"_s), u"10"_s);
        QTest::keyClicks(input(*page, u"discountAmountInput"_s), u"Rp 7.500"_s);
        QTest::keyClicks(input(*page, u"pointsInput"_s), u"20"_s);
        QTest::keyClicks(input(*page, u"voucherInput"_s), u"HEMAT10"_s);
        QTest::keyClick(input(*page, u"voucherInput"_s), Qt::Key_Return);
        QVERIFY(quoted(*page));

        const QJsonObject expected = quoteFor(m_clinic->quotes().last().json.value());
        QCOMPARE(*page->quote(), expected);
        auto rowLabel = [&](const QString &row) {
            return page->findChild<QWidget *>(row)->findChildren<QLabel *>().first()->text();
        };
        QCOMPARE(rowLabel(u"percentDiscountRow"_s), u"Potongan 10%"_s);
        QCOMPARE(text(*page, u"percentDiscountRowValue"_s),
                 idr(-expected.value(u"manual_percent_amount"_s).toDouble()));
        QCOMPARE(rowLabel(u"amountDiscountRow"_s), u"Potongan nominal"_s);
        QCOMPARE(text(*page, u"amountDiscountRowValue"_s), u"-Rp 7.500"_s);
        QCOMPARE(rowLabel(u"voucherRow"_s), u"Voucher HEMAT10"_s);
        QCOMPARE(text(*page, u"voucherRowValue"_s), idr(-expected[u"voucher"_s][u"amount"_s].toDouble()));
        QCOMPARE(rowLabel(u"pointsRow"_s), u"Poin (20 poin)"_s);
        QCOMPARE(text(*page, u"pointsRowValue"_s), u"-Rp 20.000"_s);
        QCOMPARE(text(*page, u"totalValue"_s), idr(expected.value(u"grand_total"_s).toDouble()));
        QCOMPARE(page->displayedTotal(), expected.value(u"grand_total"_s).toDouble());
    }

    void sktmThatCoversNoChosenServiceSaysSo()
    {
        auto page = readyPage(0, {5});
        QVERIFY(page);
        QCOMPARE(
            text(*page, u"sktmApplied"_s),
            u"SKTM pasien aktif, tetapi layanan di transaksi belum cocok dengan layanan SKTM. Potongan tidak diterapkan ke layanan lain. Layanan SKTM: Terapi Wicara, Okupasi Terapi"_s);
        QVERIFY(!shown(*page, u"sktmDiscountRow"_s));
    }

    // ---- header actions ------------------------------------------------------------------------

    void newTransactionStartsOverAndDropsTheQuoteInFlight()
    {
        auto page = readyPage(0, {0, 1});
        QVERIFY(page);
        QTest::keyClicks(input(*page, u"voucherInput"_s), u"HEMAT10"_s);
        m_clinic->delayNextQuotes({1000ms});
        QTest::keyClick(input(*page, u"voucherInput"_s), Qt::Key_Return);
        QTRY_VERIFY(page->isCalculating());
        page->setPaymentLines({Cashier::PaymentPart{u"QRIS"_s, u"5000"_s}, Cashier::PaymentPart{}});
        page->setNotes(u"Titip kwitansi"_s);

        page->findChild<QPushButton *>(u"newTransactionButton"_s)->click();
        QVERIFY(!page->patient());
        QVERIFY(page->cart().isEmpty());
        QVERIFY(!page->quote());
        QVERIFY(!page->isCalculating());
        QVERIFY(page->context().has_value());
        QVERIFY(page->notes().isEmpty());
        QCOMPARE(page->transactionType(), u"LUNAS"_s);
        QCOMPARE(page->paymentLines().size(), 1);
        QCOMPARE(page->paymentLines().first().method, u"CASH"_s);
        QVERIFY(page->paymentLines().first().amount.isEmpty());
        for (const QString &name :
             {u"discountPercentInput"_s, u"discountAmountInput"_s, u"voucherInput"_s, u"pointsInput"_s})
            QVERIFY(input(*page, name)->text().isEmpty());
        QVERIFY(shown(*page, u"patientPrompt"_s));
        QVERIFY(shown(*page, u"cartEmpty"_s));

        QTest::qWait(1200);
        QVERIFY(!page->quote());
        QVERIFY(!page->isCalculating());
    }

    void settingsAreOfferedOnlyWithThePermission()
    {
        auto page = openPage();
        QVERIFY(loaded(*page));
        QVERIFY(!page->findChild<QPushButton *>(u"cashierSettingsButton"_s));
    }

    void savedSettingsReloadTheContext()
    {
        auto page = openPage({1280, 860}, true);
        QVERIFY(loaded(*page));
        m_portal->clearRequests();
        auto *button = page->findChild<QPushButton *>(u"cashierSettingsButton"_s);
        QVERIFY(button && button->isVisible());
        button->click();
        PointSettingsDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = visibleChild<PointSettingsDialog>(*page)) != nullptr);
        QVERIFY(dialog->findChild<QAbstractButton *>(u"pointsEnabledSwitch"_s)->isChecked());
        QCOMPARE(dialog->findChild<QLineEdit *>(u"pointValueInput"_s)->text(), u"1000"_s);

        m_portal->onPost(cashierPath, ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}}));
        dialog->findChild<QPushButton *>(u"saveButton"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!visibleChild<PointSettingsDialog>(*page), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->contextRequests().size(), 1, 5000);
        const QList<RecordedRequest> posts = m_portal->requestsTo(cashierPath);
        QCOMPARE(posts.first().method, QByteArray("POST"));
        QCOMPARE(posts.first().jsonValue(u"action"_s), QJsonValue(u"settings"_s));
    }

    void panelsStandSideBySideFromElevenHundred()
    {
        auto page = openPage({1100, 800});
        QVERIFY(loaded(*page));
        QVERIFY(page->isSideBySide());
        QVERIFY(shown(*page, u"saleScroll"_s));
        QVERIFY(shown(*page, u"summaryScroll"_s));
        QVERIFY(!shown(*page, u"stackedView"_s));
        const QWidget *sale = page->findChild<QWidget *>(u"salePanel"_s);
        const QWidget *summary = page->findChild<QWidget *>(u"summaryPanel"_s);
        QVERIFY(sale->mapTo(page.get(), QPoint()).x() < summary->mapTo(page.get(), QPoint()).x());
        // Seven parts to four.
        const double ratio = double(sale->width()) / summary->width();
        QVERIFY2(ratio > 1.5 && ratio < 2.0, qPrintable(QString::number(ratio)));

        page->resize(1099, 800);
        QTRY_VERIFY(!page->isSideBySide());
        QVERIFY(shown(*page, u"stackedView"_s));
        QVERIFY(!shown(*page, u"saleScroll"_s));
        QVERIFY(summary->mapTo(page.get(), QPoint()).y() > sale->mapTo(page.get(), QPoint()).y());
        QVERIFY(summary->isVisible() && sale->isVisible());

        page->resize(1400, 800);
        QTRY_VERIFY(page->isSideBySide());
        QVERIFY(sale->isVisible() && summary->isVisible());
    }

    // Answers, timers and dialogs that outlive the page must find nothing to touch (run under
    // the sanitizers, this is where a dangling coroutine shows).
    void closingThePageWithWorkInFlightIsSafe()
    {
        auto page = readyPage(0, {0});
        QVERIFY(page);
        m_clinic->delayNextQuotes({600ms});
        page->findChild<QWidget *>(u"cartLine"_s)->findChild<QToolButton *>(u"increaseButton"_s)->click();
        const auto before = m_clinic->quotes().size();
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->quotes().size(), before + 1, 2000);
        QTest::keyClicks(input(*page, u"discountPercentInput"_s), u"5"_s);
        m_portal->scriptHandler("GET", patientsPath, [](const RecordedRequest &) {
            return ok(QJsonObject{{u"rows"_s, patients()}}).withDelay(600ms);
        });
        page->findChild<QPushButton *>(u"changePatientButton"_s)->click();
        QPointer<PatientPickerDialog> picker;
        QTRY_VERIFY((picker = visibleChild<PatientPickerDialog>(*page)) != nullptr);
        page->reloadContext();

        page.reset();
        QVERIFY(picker.isNull());
        QTest::qWait(1000);
        // The debounced quote never went out; the answers in flight arrived to nobody.
        QCOMPARE(m_clinic->quotes().size(), before + 1);
        QCOMPARE(m_portal->requestsTo(patientsPath).size(), 2);
    }

    void screenshots()
    {
        const QString folder = qEnvironmentVariable("NOLVARI_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("NOLVARI_SCREENSHOT_DIR is not set");
        QVERIFY(QDir().mkpath(folder));

        m_clinic->setContext(lockedContext());
        for (const int width : {1280, 1000}) {
            auto page = openPage({width, 800}, true);
            QVERIFY(loaded(*page));
            QTest::qWait(100);
            QVERIFY(page->grab().save(folder + u"/cashier_locked_%1.png"_s.arg(width)));
        }

        m_clinic->setContext(std::nullopt);
        for (const int width : {1280, 1000}) {
            auto page = readyPage(0, {0, 5, 1}, {width, 900});
            QVERIFY(page);
            page->findChildren<QWidget *>(u"cartLine"_s)
                .first()
                ->findChild<QToolButton *>(u"increaseButton"_s)
                ->click();
            QVERIFY(quoted(*page));
            QTest::keyClicks(input(*page, u"discountPercentInput"_s), u"5"_s);
            QTest::keyClicks(input(*page, u"pointsInput"_s), u"20"_s);
            QTest::keyClicks(input(*page, u"voucherInput"_s), u"HEMAT10"_s);
            QTest::keyClick(input(*page, u"voucherInput"_s), Qt::Key_Return);
            QVERIFY(quoted(*page));
            QTest::qWait(100);
            QVERIFY(page->grab().save(folder + u"/cashier_cart_%1.png"_s.arg(width)));
            if (width == 1000) {
                auto *scroll = page->findChild<QScrollArea *>(u"stackedView"_s);
                QVERIFY(scroll->widget()->grab().save(folder + u"/cashier_cart_1000_full.png"_s));
            }
        }

        auto page = openPage({1280, 800});
        QVERIFY(loaded(*page));
        QTest::qWait(100);
        QVERIFY(page->grab().save(folder + u"/cashier_empty_1280.png"_s));
    }
};

QTEST_MAIN(TestCashierPage)
#include "test_cashier_page.moc"
