#pragma once

#include <QColor>
#include <QLineEdit>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QScrollArea;

// The frame of the pairing and login screens: from 900 wide a brand panel on the left (5 parts)
// and the form on the right (4 parts) on the page background; narrower, the form alone on a
// full-window colour. The same widgets stay in place when the width changes, so typed input
// survives a resize.
class AuthLayout final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int splitWidth = 900;

    AuthLayout(QWidget *brand, QWidget *form, const QColor &narrowColor, QWidget *parent = nullptr);

    bool showsBrand() const;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyWidth(int width);

    QWidget *m_brand;
    QWidget *m_formArea;
    QScrollArea *m_scroll;
    QWidget *m_centre;
    QColor m_narrowColor;
    std::optional<bool> m_wide;
};

// The brand panel: a colour field with two tilted decorative blocks at the upper right, the logo
// in a small cream square, a coloured title box and a cream tag at the bottom.
QWidget *makeBrandPanel(const QColor &background, const QColor &decorA, const QColor &decorB,
                        const QColor &titleBox, const QString &title, int titleSize, const QString &text,
                        const QString &tag);

// A one-line input with a leading icon.
QLineEdit *makeAuthInput(const QString &objectName, char32_t icon, const QString &placeholder);

// Makes a password input show or hide its text with an eye button at its end.
void addPasswordToggle(QLineEdit *input, const QString &toggleObjectName);

// The logo at a given height.
QWidget *makeLogo(int height);
