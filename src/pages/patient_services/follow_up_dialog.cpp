/*
 * Builds a modal dialog that says a package's sessions have run out and collects what to do next.
 * The constructor lays out the whole dialog from the record; the action buttons all end in
 * choose(), which stores the action with the note and accepts. Cancel rejects without storing
 * anything, so choice() is still empty when the caller reads it after a cancelled dialog.
 */
#include "pages/patient_services/follow_up_dialog.h"

#include "core/format/format.h"
#include "core/json/record_read.h"
#include "pages/patient_services/patient_service_dialog_parts.h"
#include "pages/patient_services/patient_service_rules.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace PatientServiceParts;
namespace Rules = PatientServiceRules;

FollowUpDialog::FollowUpDialog(const QJsonObject &record, bool canRequestDecision, QWidget *parent)
    : QDialog(parent)
    , m_note(new QPlainTextEdit)
{
    // A record without a package number still gets a title, ending in "-" in place of the number.
    const QJsonValue packageNo = record.value(u"package_no"_s);
    const QString title = u"Tindak Lanjut Paket "_s + (isPresent(packageNo) ? valueText(packageNo) : u"-"_s);
    setObjectName(u"followUpDialog"_s);
    setWindowTitle(title);
    setModal(true);
    setFixedWidth(568);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(Theme::headingLabel(title, 22, 900));
    layout->addWidget(boldText(compactName(record.value(u"patient_name_snapshot"_s)) + u" · "_s +
                               compactName(record.value(u"service_name"_s))));
    auto *text = new QLabel(
        u"Sesi "_s + Rules::completedText(record.value(u"sessions_completed"_s)) + u" / "_s +
        Rules::targetText(record.value(u"sessions_target"_s)) +
        u" sudah habis. Tentukan apakah pasien melanjutkan paket, diajukan lulus, atau berhenti."_s);
    text->setWordWrap(true);
    text->setObjectName(u"followUpText"_s);
    layout->addWidget(text);
    m_note->setObjectName(u"followUpNote"_s);
    m_note->setPlaceholderText(u"Contoh: Orang tua menyetujui lanjut Paket 2."_s);
    // Tab moves on to the buttons instead of typing a tab character into the note.
    m_note->setTabChangesFocus(true);
    m_note->setFixedHeight(84);
    layout->addWidget(labeled(u"Catatan tindak lanjut (opsional)"_s, m_note));

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto *cancel = Theme::textButton(u"Batal"_s);
    cancel->setObjectName(u"cancelButton"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    actions->addStretch(1);
    auto *stop = Theme::dangerButton(u"Berhenti"_s, Glyph::Stop);
    stop->setObjectName(u"stopButton"_s);
    connect(stop, &QPushButton::clicked, this, [this] { choose(u"stop"_s); });
    actions->addWidget(stop);
    // Without this right the button is not created at all, so "graduate" cannot come back as the
    // chosen action.
    if (canRequestDecision) {
        auto *graduate = Theme::outlinedButton(u"Ajukan Lulus"_s, Glyph::School);
        graduate->setObjectName(u"graduateButton"_s);
        connect(graduate, &QPushButton::clicked, this, [this] { choose(u"graduate"_s); });
        actions->addWidget(graduate);
    }
    auto *next = Theme::filledButton(u"Lanjut Paket"_s, Glyph::ArrowForward);
    next->setObjectName(u"continueButton"_s);
    connect(next, &QPushButton::clicked, this, [this] { choose(u"continue"_s); });
    actions->addWidget(next);
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    layout->addLayout(actions);
    // The note was created without a parent and joined the dialog through the layout above, so
    // focus is set only now; typing starts in the note.
    m_note->setFocus();
}

// Stores the choice before accept(), because accept() signals at once and a listener that reads
// choice() must find it filled. A note of blanks is trimmed to an empty string and still counts as
// a choice.
void FollowUpDialog::choose(const QString &action)
{
    m_choice = Choice{action, m_note->toPlainText().trimmed()};
    accept();
}
