#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

// A search row: a wide input with a search icon and the given hint, and a filled "Cari" button.
// Enter in the input and the button both emit searched(); the page reads the input itself.
class SearchToolbar final : public QWidget
{
    Q_OBJECT

public:
    explicit SearchToolbar(const QString &hint, QWidget *parent = nullptr);

    QLineEdit *input() const { return m_input; }
    QPushButton *button() const { return m_button; }
    QString text() const;

Q_SIGNALS:
    void searched();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_input;
    QPushButton *m_button;
};
