/*
 * Shows one volume control as a slider with an optional note under it. Each refresh builds a fresh
 * LevelRow model from the control and pushes it into the slider, the slider's opacity effect and
 * the note. The slider writes back only through the control's setVolume and toggleMute. The
 * control's change signals, its destruction and theme changes all lead into refresh, which hides
 * the row whenever control_ is null.
 */
#include "ui/panels/LevelRowWidget.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/panels/ControlSliderWidget.h"
#include "ui/panels/PanelMetrics.h"
#include "ui/panels/PanelParts.h"
#include "ui/style/ThemeController.h"

namespace quellor {

LevelRowWidget::LevelRowWidget(ThemeController& themes, bool showsNote, QWidget* parent)
    : QWidget(parent), themes_(themes), showsNote_(showsNote) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(PanelMetrics::LevelRow::kSpacing);
    // model_ is still default-built here, so the slider starts with the default model's icon until
    // the first refresh with a control.
    slider_ = new ControlSliderWidget(model_.icon(), PanelMetrics::LevelRow::kSliderHeight, this);
    slider_->setObjectName(QStringLiteral("level-slider"));
    fade_ = new QGraphicsOpacityEffect(slider_);
    slider_->setGraphicsEffect(fade_);
    // control_ is a QPointer, so this check covers a control that was destroyed while the slider
    // can still report a level.
    slider_->onLevel = [this](float level) {
        if (control_) control_->setVolume(level);
    };
    note_ = panelLabel(QStringLiteral("level-note"), 10, QFont::Normal, this);
    note_->setText(LevelRow::kDeviceControlledNote);
    layout->addWidget(slider_);
    layout->addWidget(note_);
    connect(&themes_, &ThemeController::themeChanged, this, &LevelRowWidget::refresh);
    // The row starts hidden, because refresh with no control hides it and returns before touching
    // the slider.
    setControl(nullptr);
}

void LevelRowWidget::setControl(VolumeControlling* control) {
    // For the same non-null control the connections already exist, so only a refresh is done.
    // Connecting again would add duplicate connections and refresh several times per signal.
    if (control == control_ && control) return refresh();
    // Drops every connection from the old control to this row, so its signals no longer refresh
    // it.
    if (control_) disconnect(control_, nullptr, this, nullptr);
    control_ = control;
    if (control) {
        for (auto signal : {&VolumeControlling::volumeChanged, &VolumeControlling::mutedChanged,
                            &VolumeControlling::canSetVolumeChanged, &VolumeControlling::canMuteChanged})
            connect(control, signal, this, &LevelRowWidget::refresh);
        // Refreshes when the control is destroyed, so the row can hide once control_ no longer
        // points at it.
        connect(control, &QObject::destroyed, this, &LevelRowWidget::refresh);
    }
    refresh();
}

void LevelRowWidget::setWording(QString icon, QString mutedIcon, QString note) {
    icon_ = std::move(icon);
    mutedIcon_ = std::move(mutedIcon);
    note_->setText(note);
    refresh();
}

void LevelRowWidget::setSliderName(const QString& name) { slider_->setAccessibleName(name); }

void LevelRowWidget::refresh() {
    setVisible(control_ != nullptr);
    if (!control_) return;
    model_ = LevelRow::of(*control_);
    slider_->setLevel(model_.volume);
    // Without custom wording (icon_ empty), the model's own icon is used. With it, the muted icon
    // shows while muted and the normal icon otherwise.
    slider_->setIcon(icon_.isEmpty() ? model_.icon() : (model_.isMuted ? mutedIcon_ : icon_));
    slider_->setIconDimmed(model_.iconDimmed());
    // A tap toggles mute only when the model allows taps; otherwise the tap handler is cleared.
    if (model_.iconTaps)
        slider_->onIconTap = [this] {
            if (control_) control_->toggleMute();
        };
    else
        slider_->onIconTap = nullptr;
    slider_->setEnabled(model_.enabled);
    fade_->setOpacity(model_.opacity());
    // The note appears only in rows built with showsNote and only when the model has a note.
    note_->setVisible(showsNote_ && !model_.note().isEmpty());
    // The colour is reapplied on every refresh, which is how a theme change reaches the note.
    setTextColor(*note_, themes_.palette().textMuted);
}

}  // namespace quellor
