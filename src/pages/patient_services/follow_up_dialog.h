#pragma once

#include <QDialog>
#include <QJsonObject>
#include <optional>

class QPlainTextEdit;

// "Tindak Lanjut Paket": the package's sessions are used up; continue, request graduation or
// stop. The dialog only asks: the page sends what was chosen.
class FollowUpDialog final : public QDialog
{
    Q_OBJECT

public:
    struct Choice
    {
        QString action; // "continue", "graduate" or "stop"
        QString note;   // trimmed
    };

    FollowUpDialog(const QJsonObject &record, bool canRequestDecision, QWidget *parent = nullptr);
    std::optional<Choice> choice() const { return m_choice; }
    QPlainTextEdit *noteField() const { return m_note; }

private:
    void choose(const QString &action);

    QPlainTextEdit *m_note;
    std::optional<Choice> m_choice;
};
