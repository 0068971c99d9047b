#pragma once

#include <QByteArray>
#include <QPageLayout>
#include <QString>

#include <QCoroTask>
#include <functional>

#include <memory>

class QPrinter;
class QWidget;

// A finished document on its way to the printer: the same bytes that the preview shows, the
// job name and the page format they were made for.
struct PrintJob
{
    QByteArray pdf;
    QString jobName;
    QPageLayout pageFormat;
};

// The way to the printer. It opens the operating system's print dialog for the job and
// completes when that dialog is done, whether the user printed or cancelled. It never asks for
// the document again in another format. Tests swap in a recording fake.
class PrintService
{
public:
    virtual ~PrintService();

    virtual QCoro::Task<void> print(QWidget *parent, PrintJob job) = 0;

    // The service that the preview uses: the Qt implementation unless a test set another.
    static std::shared_ptr<PrintService> current();
    // nullptr restores the Qt implementation.
    static void setCurrent(std::shared_ptr<PrintService> service);
};

// QPrintDialog, then the PDF's pages rendered by QtPdf at the chosen printer's resolution onto
// the page format as given (no re-layout).
class QtPrintService final : public PrintService
{
public:
    QCoro::Task<void> print(QWidget *parent, PrintJob job) override;

    // Draws the pages that the printer asks for (all, or its from-to range) onto it, one printed
    // page per document page, calling betweenPages after each page but the last. Throws
    // StateError when the PDF cannot be read or the printer cannot be opened.
    static void renderPages(const QByteArray &pdf, QPrinter &printer,
                            const std::function<void()> &betweenPages = {});
};
