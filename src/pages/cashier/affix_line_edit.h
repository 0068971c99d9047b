#pragma once

#include <QLineEdit>
#include <QString>

// A line edit with a fixed text before or after what is typed ("Rp ", "%", "/ 120"), drawn in
// the field's own frame and never part of text(); the text margins keep the cursor clear of it.
class AffixLineEdit final : public QLineEdit
{
    Q_OBJECT

public:
    explicit AffixLineEdit(QWidget *parent = nullptr);

    QString prefix() const { return m_prefix; }
    void setPrefix(const QString &prefix);
    QString suffix() const { return m_suffix; }
    void setSuffix(const QString &suffix);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateMargins();

    QString m_prefix;
    QString m_suffix;
};
