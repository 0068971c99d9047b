/*
 * Shows a patient's card in a modal dialog and runs its copy, save, share and print actions as
 * coroutines. showPatientKipDialog obtains the identity, opens the dialog and waits for it to
 * close. Inside, a click goes through runExport, which sets m_busy, awaits perform and clears the
 * flag; render turns that flag into disabled buttons and a visible progress bar. The three file
 * and print actions all start from one PNG captured from the card view. Because the dialog can be
 * destroyed while a coroutine is suspended, a QPointer is checked after a wait before members are
 * used again.
 */
#include "ui/patient_card_dialog.h"

#include "ui/theme.h"
#include "core/api/api_exception.h"
#include "documents/patient_kib_card.h"
#include "documents/patient_kip_printing.h"
#include "ui/dialog_await.h"
#include "ui/flow_layout.h"
#include "ui/hard_shadow_frame.h"
#include "ui/icons.h"
#include "ui/notice.h"
#include "ui/patient_card_printing.h"
#include "ui/patient_card_view.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QCoroTimer>

#include <chrono>

using namespace Qt::Literals::StringLiterals;

namespace {

// Material Icons code points that the shared icon list does not name.
constexpr Icons::Code iconCreditCard = 0xe870;
constexpr Icons::Code iconImage = 0xe3f4;
constexpr Icons::Code iconPictureAsPdf = 0xe415;
constexpr Icons::Code iconQrCode = 0xef6b;

// Texts with a file path in them stay a little longer than the fixed texts.
constexpr int pathNoticeMs = 7000;

const QString explanation =
    u"KIP memakai desain, ukuran kartu ID-1, format QR, logo di tengah QR, dan tingkat koreksi QR yang sama "
    u"dengan Zadeduduro System lama. Payload QR tetap memakai format NV-KIP|KLINIK|NO.RM|TOKEN sehingga kartu "
    u"lama tetap berada pada skema barcode yang sama."_s;

// Builds one framed icon and text. The text is also stored as the frame's accessible name, and
// chipTexts() reads it from there, so the two have to stay equal.
QWidget *chip(const QString &objectName, Icons::Code icon, const QString &text, const QColor &fill)
{
    auto *frame = new HardShadowFrame;
    frame->setObjectName(objectName);
    frame->setFillColor(fill);
    frame->setBorderWidth(1.5);
    frame->setShadowOffset(2);
    frame->setRadius(3);
    frame->setAccessibleName(text);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(10, 6, 12, 6);
    row->setSpacing(6);
    row->addWidget(new Icons::IconLabel(icon, 18));
    auto *label = new QLabel(text);
    label->setObjectName(u"chipText"_s);
    label->setFont(Theme::body(13, 700));
    row->addWidget(label);
    return frame;
}

// Push buttons in a QDialog are auto-default unless told otherwise, so Enter could trigger one of
// them, such as printing. Clearing both flags leaves Enter without a button to press. The
// accessible name is taken from the text, so the text must be set before this call.
QPushButton *actionButton(QPushButton *button, const QString &objectName)
{
    button->setObjectName(objectName);
    button->setAccessibleName(button->text());
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

// The data is needed twice: m_data copies it, and only then is it moved into the card. Members are
// initialised in the order of their declaration, so m_data must stay declared before m_card; the
// other way round it would copy a moved-from value.
PatientKipDialog::PatientKipDialog(QString clinicName, PatientKipData data, PatientKipIdentity identity,
                                   QWidget *parent)
    : QDialog(parent)
    , m_data(data)
    , m_card(std::make_shared<const PatientKibCard>(std::move(clinicName), std::move(data), std::move(identity)))
{
    setObjectName(u"patientKipDialog"_s);
    setWindowTitle(u"Kartu Identitas Pasien (KIP)"_s);
    setModal(true);
    setFixedWidth(dialogWidth);

    auto *header = new QFrame(this);
    header->setObjectName(u"kipHeader"_s);
    // The #kipHeader selector keeps the background and border on this frame; a rule without a
    // selector would also reach the labels inside it.
    header->setStyleSheet(u"#kipHeader { background: %1; border: none; border-bottom: 1px solid %2; }"_s.arg(
        Theme::Surface.name(), Theme::Ink.name()));
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(20, 14, 20, 14);
    headerLayout->setSpacing(12);
    headerLayout->addWidget(new Icons::IconLabel(Icons::Badge, 28, Theme::Ink, header), 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel *title = Theme::headingLabel(windowTitle(), 20, 900, header);
    title->setObjectName(u"kipTitle"_s);
    m_hint = Theme::mutedLabel(u"Pasien "_s + PatientKibCard::displayName(m_data.patientName) + u" \u00B7 No. RM "_s +
                                   PatientKibCard::orDash(m_data.medicalRecordNumber),
                               header);
    m_hint->setObjectName(u"kipHint"_s);
    titles->addWidget(title);
    titles->addWidget(m_hint);
    headerLayout->addLayout(titles, 1);

    auto *content = new QWidget;
    content->setObjectName(u"kipContent"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    // The view and the dialog work from the same const card, so the identity in the chip and the
    // one copied to the clipboard belong to the card on show.
    m_cardView = new PatientKipCardView(m_card, content);
    column->addWidget(m_cardView, 0, Qt::AlignHCenter);

    auto *chips = new FlowLayout(nullptr, 10);
    // The order here is the order of chipTexts(). The ID chip carries shortToken(), while the copy
    // action uses token().
    m_chips = {
        chip(u"sizeChip"_s, iconCreditCard, u"Ukuran KIP 85,60 \u00D7 53,98 mm"_s, Theme::Accent),
        chip(u"digitalIdChip"_s, iconQrCode, u"ID Digital "_s + m_card->identity().shortToken(), Theme::Green),
        chip(u"qrChip"_s, Icons::QrCodeScanner, u"QR KIP + Logo NOLVARI"_s, Theme::Blue),
        chip(u"exportChip"_s, iconImage, u"Export PNG resolusi tinggi"_s, Theme::Pink),
    };
    for (QWidget *item : std::as_const(m_chips))
        chips->addWidget(item);
    column->addLayout(chips);

    QLabel *about = Theme::mutedLabel(explanation, content);
    about->setObjectName(u"kipExplanation"_s);
    column->addWidget(about);

    column->addStretch(1);

    // Under the scrolling content, so that it shows however far the content is scrolled.
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"exportProgress"_s);
    m_progress->setAccessibleName(u"Memproses KIP"_s);
    // An equal minimum and maximum of 0 makes Qt show a busy indicator instead of a percentage, as
    // the length of the work is not known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(8);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"kipScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);

    auto *footer = new QFrame(this);
    footer->setObjectName(u"kipFooter"_s);
    footer->setStyleSheet(u"#kipFooter { background: %1; border: none; border-top: 1px solid %2; }"_s.arg(
        Theme::Surface.name(), Theme::Ink.name()));
    QPushButton *close = actionButton(Theme::textButton(u"Tutup"_s, 0, footer), u"closeButton"_s);
    QPushButton *copy = actionButton(Theme::outlinedButton(u"Salin ID"_s, Icons::ContentCopy, footer),
                                     u"copyIdButton"_s);
    QPushButton *save = actionButton(Theme::outlinedButton(u"Simpan PNG"_s, iconImage, footer), u"savePngButton"_s);
    QPushButton *share = actionButton(Theme::outlinedButton(u"Bagikan PDF"_s, iconPictureAsPdf, footer),
                                      u"sharePdfButton"_s);
    QPushButton *print = actionButton(Theme::filledButton(u"Cetak KIP"_s, Icons::Print, footer), u"printKipButton"_s);
    // render() enables and disables what is in this list, so a button left out would stay
    // clickable during an action. The close button is in it too, in line with reject().
    m_buttons = {close, copy, save, share, print};
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(20, 12, 20, 12);
    footerLayout->setSpacing(10);
    footerLayout->addWidget(close);
    footerLayout->addStretch(1);
    footerLayout->addWidget(copy);
    footerLayout->addWidget(save);
    footerLayout->addWidget(share);
    footerLayout->addWidget(print);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    // Only the scroll area stretches, so header, progress bar and footer keep their height when
    // the dialog is made taller or shorter.
    layout->addWidget(scroll, 1);
    layout->addWidget(m_progress);
    layout->addWidget(footer);

    // Goes through the override of reject(), so that closing is refused while an action runs.
    connect(close, &QPushButton::clicked, this, &PatientKipDialog::reject);
    // A QCoro task starts running when it is called, so the click handler itself carries out the
    // first part of the action. The task has no result, hence the empty callback; the outcome is
    // reported by a notice and by actionFinished().
    const auto run = [this](Action action) { QCoro::connect(runExport(action), this, [] {}); };
    connect(copy, &QPushButton::clicked, this, [run] { run(Action::CopyId); });
    connect(save, &QPushButton::clicked, this, [run] { run(Action::SavePng); });
    connect(share, &QPushButton::clicked, this, [run] { run(Action::SharePdf); });
    connect(print, &QPushButton::clicked, this, [run] { run(Action::Print); });

    // Brings the widgets in line with m_busy, which is still false: the buttons are enabled and
    // the progress bar is hidden.
    render();
    // The whole content when the screen has room for it; otherwise it scrolls.
    content->adjustSize();
    // The progress bar's hint is counted although the bar is hidden now, so that there is room for
    // it when an action starts.
    const int wanted = header->sizeHint().height() + content->sizeHint().height() + m_progress->sizeHint().height() +
                       footer->sizeHint().height();
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // Keeps 60 pixels of the available height free. With no screen to ask, the wanted height is
    // used as it is.
    const int room = screen ? screen->availableGeometry().height() - 60 : wanted;
    // With 1080 available, room is 1020: a wanted height of 1100 becomes 1020 and one of 300
    // becomes 360. The minimum is applied last, so on a very low screen 360 wins over the room.
    resize(dialogWidth, std::max(360, std::min(wanted, room)));
}

PatientKipDialog::~PatientKipDialog() = default;

const PatientKipIdentity &PatientKipDialog::identity() const
{
    return m_card->identity();
}

QStringList PatientKipDialog::chipTexts() const
{
    QStringList texts;
    for (const QWidget *item : m_chips)
        texts.append(item->accessibleName());
    return texts;
}

// Escape and the window's close button end up here as well as the close button in the footer. When
// this returns early the dialog stays visible, and QDialog then ignores the close event.
void PatientKipDialog::reject()
{
    // A file or print job that is being made finishes first; its notice belongs to this dialog.
    if (m_busy)
        return;
    QDialog::reject();
}

// Derives the state of the widgets from m_busy alone. It has to be called after each change of the
// flag, or the buttons and the bar keep showing the old state.
void PatientKipDialog::render()
{
    for (QPushButton *button : std::as_const(m_buttons))
        button->setEnabled(!m_busy);
    m_progress->setVisible(m_busy);
}

// Wraps one action in the busy state. A call that arrives while another action runs returns at
// once, without a notice or actionFinished().
QCoro::Task<void> PatientKipDialog::runExport(Action action)
{
    if (m_busy)
        co_return;
    QPointer self(this);
    // Set before the first wait, so a second click handled by the event loop meanwhile finds the
    // flag already up.
    m_busy = true;
    render();
    co_await perform(action);
    // The dialog may have been destroyed during the wait; m_busy and the widgets would then be
    // gone, and no signal is sent.
    if (!self)
        co_return;
    m_busy = false;
    render();
    Q_EMIT actionFinished();
}

// Does the work of one action and reports the result in a notice. A std::exception from capturing,
// saving, sharing or printing ends in the catch block, so runExport carries on and clears the busy
// state after a failure too.
QCoro::Task<void> PatientKipDialog::perform(Action action)
{
    QPointer self(this);
    // Copying needs no picture, so it finishes here without waiting.
    if (action == Action::CopyId) {
        QGuiApplication::clipboard()->setText(identity().token());
        showNotice(this, u"ID digital KIP berhasil disalin."_s);
        co_return;
    }

    QString failurePrefix;
    // The prefix is chosen before the work starts, so that one catch block can serve all three
    // actions. Print is the default case, as CopyId has already returned.
    switch (action) {
    case Action::SavePng:
        failurePrefix = u"KIP PNG belum dapat disimpan. "_s;
        break;
    case Action::SharePdf:
        failurePrefix = u"PDF KIP belum dapat dibagikan. "_s;
        break;
    default:
        failurePrefix = u"KIP belum dapat dicetak. "_s;
        break;
    }

    try {
        // The disabled buttons and the progress bar are drawn before the picture is made, which
        // holds the window for a moment.
        repaint();
        // A wait of zero still returns to the event loop once, which lets pending events run
        // before the capture blocks the thread. The dialog can be destroyed in that turn, hence
        // the check that follows.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self)
            co_return;
        const QByteArray png = m_cardView->capturePng();
        if (action == Action::SavePng) {
            const QString path = PatientKipPrinting::saveKipPng(png, m_data);
            showNotice(this, u"KIP PNG berhasil disimpan: "_s + path, pathNoticeMs);
        } else if (action == Action::SharePdf) {
            // The PDF is stored in both cases; folderOpened only decides whether the notice asks
            // the user to open the folder.
            const PatientKipPrinting::SharedKip shared = PatientKipPrinting::shareKipPdf(png, m_data);
            const QString where =
                shared.folderOpened
                    ? QString(u"PDF KIP siap dibagikan dari folder yang terbuka: "_s + shared.path)
                    : QString(u"PDF KIP tersimpan di "_s + shared.path + u". Buka folder itu untuk membagikannya."_s);
            showNotice(this, where, pathNoticeMs);
        } else {
            // The only branch that waits after the capture. The dialog may be gone when it
            // resumes, so nothing here uses it afterwards and the catch block checks self first.
            co_await PatientKipPrinting::printKip(this, png, m_data);
        }
    } catch (const std::exception &error) {
        if (self)
            showNotice(this, failurePrefix + errorText(error), pathNoticeMs);
    }
}

// The parameters are taken by value because the coroutine outlives the call: references to the
// caller's temporaries could dangle after the first wait.
QCoro::Task<void> showPatientKipDialog(QString clinicCode, QString clinicName, QWidget *context, PatientKipData data,
                                       PatientKipIdentityStore store)
{
    // Tracks the calling screen across the wait for the identity. If it is null or has been
    // destroyed by then, the function ends without a dialog, though the identity has already been
    // obtained.
    QPointer<QWidget> screen(context);
    PatientKipIdentity identity = co_await store.ensure(clinicCode, data);
    if (!screen)
        co_return;
    // The data is moved only now, after ensure() has used it. The screen becomes the parent and
    // may destroy the dialog while it is open, so the pointer is a QPointer and is checked before
    // deleteLater().
    QPointer<PatientKipDialog> dialog =
        new PatientKipDialog(std::move(clinicName), std::move(data), std::move(identity), screen);
    co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
}
