#pragma once
// One half of the devices page's side switch: a symbol and the side's word, on a rounded fill while
// its side is chosen. The buttons of one switch are exclusive; the keys move between them as between
// radio buttons, and the focus shows as a ring.
//
// Threads: main thread only.

#include <QAbstractButton>
#include <QString>

namespace quellor {

class ThemeController;

class SideSwitchButtonWidget : public QAbstractButton {
    Q_OBJECT
public:
    SideSwitchButtonWidget(ThemeController& themes, QString symbol, QString label, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ThemeController& themes_;
    QString symbol_;
    QString label_;
};

}  // namespace quellor
