#pragma once
// The LCD at the top of a console strip: the level in % or dB (StripReadout's text) and the fader's
// MIDI badge. A click, Space or Return runs onClick (the strip switches every readout's unit); a
// right click or the menu key opens the fade menu. It takes the focus as a button does, and a
// screen reader takes it for one (press: the unit; show menu: the fades); its owner names it.
//
// Threads: main thread only.

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "ui/console/StripLook.h"
#include "ui/style/AccessibleControl.h"
#include "ui/style/MIDIStatusBadge.h"
#include "ui/style/MenuModel.h"

namespace quellor {

class MIDIStatusBadgeWidget;
class ThemeController;

class StripReadoutWidget : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    StripReadoutWidget(ThemeController& themes, QWidget* parent);

    void set(const QString& text, const StripLook& look, std::optional<MIDIStatusBadge> badge);
    const QString& text() const { return text_; }

    std::function<void()> onClick;
    std::function<MenuModel()> fadeMenu;

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QStringList accessibleActions() const override;
    void doAccessibleAction(const QString& name) override;

protected:
    void resizeEvent(QResizeEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void relayout();
    void openFadeMenu(QPoint globalPos, MenuOpening opening);

    ThemeController& themes_;
    MIDIStatusBadgeWidget* badge_;
    QString text_;
    StripLook look_;
};

}  // namespace quellor
