#pragma once

#include "cashier_fixture.h"
#include "pages/cashier/cashier_model.h"
#include "support/scripted_portal.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QPointer>
#include <QTest>
#include <chrono>
#include <functional>
#include <memory>

// What the tests of the cashier model share: a scripted clinic, stand-ins for the page's dialogs,
// and a model brought to a sale with a patient, services and a quote.
namespace cashiermodel {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace cashierfixture;
using Cashier::PaymentPart;
using Lines = QList<PaymentPart>;

inline const QString connectionPrefix = u"Tidak dapat terhubung ke server."_s;

inline PaymentPart line(const QString &method, const QString &amount)
{
    return {method, amount};
}

// Stands in for the page's dialogs in a checkout: answers the resend question as told and keeps
// each recorded sale "on screen" until the test closes it (or at once when told so).
class Counter final : public QObject
{
    Q_OBJECT

public:
    bool resend = true;
    QList<bool> resendQuestions;          // sameSale of each question asked
    std::function<void()> duringQuestion; // what else happens while the question is open
    bool closeSalesAtOnce = true;
    QList<QJsonObject> sales;
    bool saleShown = false;
    bool confirmChange = false;
    QList<std::pair<double, double>> changeQuestions; // change and total of each question asked

    void closeSale()
    {
        saleShown = false;
        Q_EMIT saleClosed();
    }

Q_SIGNALS:
    void saleClosed();
};

inline QCoro::Task<bool> askResend(QPointer<Counter> counter, bool sameSale)
{
    counter->resendQuestions.append(sameSale);
    if (counter->duringQuestion)
        counter->duringQuestion();
    co_return counter->resend;
}

inline QCoro::Task<bool> askChange(QPointer<Counter> counter, double change, double total)
{
    counter->changeQuestions.append({change, total});
    co_return counter->confirmChange;
}

inline QCoro::Task<void> showSale(QPointer<Counter> counter, QJsonObject sale)
{
    counter->sales.append(sale);
    if (counter->closeSalesAtOnce)
        co_return;
    counter->saleShown = true;
    co_await qCoro(counter.data(), &Counter::saleClosed);
}

// The base of the model's test classes: no test functions of its own.
class Harness : public QObject
{
protected:
    std::unique_ptr<ScriptedPortal> m_portal;
    std::unique_ptr<Clinic> m_clinic;
    std::unique_ptr<Counter> m_counter;

    std::unique_ptr<CashierModel> openModel(std::chrono::milliseconds timeout = 8s)
    {
        ApiClientOptions options;
        options.responseStartTimeout = timeout;
        auto model =
            std::make_unique<CashierModel>(ApiClient(m_portal->baseUrl(), u"employee-token"_s, options));
        QPointer<Counter> counter = m_counter.get();
        model->setResendConfirmation([counter](bool sameSale) { return askResend(counter, sameSale); });
        model->setSaleDisplay([counter](QJsonObject sale) { return showSale(counter, std::move(sale)); });
        model->setChangeConfirmation(
            [counter](double change, double total) { return askChange(counter, change, total); });
        model->load();
        return model;
    }

    static bool loaded(const CashierModel &model)
    {
        return QTest::qWaitFor([&] { return model.context() && !model.isLoadingServices(); }, 5000);
    }

    static bool quoted(const CashierModel &model)
    {
        return QTest::qWaitFor([&] { return !model.isCalculating() && model.quote().has_value(); }, 5000);
    }

    // The patient of the fixture's row chosen, once its context has come back.
    bool choosePatient(CashierModel &model, int row)
    {
        const qsizetype contexts = m_clinic->contextRequests().size();
        model.choosePatient(patients().at(row).toObject());
        return QTest::qWaitFor(
            [&] { return m_clinic->contextRequests().size() > contexts && !model.isLoadingContext(); }, 5000);
    }

    static void addService(CashierModel &model, int row) { model.addService(model.services().at(row)); }

    // A model with an open shift, the given patient and services, and its first quote.
    std::unique_ptr<CashierModel> readyModel(int patientRow, QList<int> serviceRows,
                                             std::chrono::milliseconds timeout = 8s)
    {
        auto model = openModel(timeout);
        if (!loaded(*model) || !choosePatient(*model, patientRow))
            return nullptr;
        for (int row : serviceRows)
            addService(*model, row);
        if (!quoted(*model))
            return nullptr;
        return model;
    }

    // Types the text one key after the other, as textEdited reports it.
    static void type(CashierModel &model, void (CashierModel::*input)(const QString &), const QString &text)
    {
        QString typed;
        for (const QChar key : text) {
            typed += key;
            (model.*input)(typed);
        }
    }

    static void enterLines(CashierModel &model, const Lines &lines)
    {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                model.addPayment();
            model.changePaymentMethod(i, lines.at(i).method);
            model.editPaymentAmount(i, lines.at(i).amount);
        }
    }

    void setUp()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
        m_clinic = std::make_unique<Clinic>(*m_portal);
        m_counter = std::make_unique<Counter>();
    }

    void tearDown()
    {
        m_clinic.reset();
        m_portal.reset();
        m_counter.reset();
    }
};

} // namespace cashiermodel
