/*
 * Builds the meter-source card as a SettingCardWidget. It gives the card the meter-source defaults
 * key, the meterSourceSwitch builder and the meter icon, and the object name "meter-card".
 */
#include "ui/settings/MeterCardWidget.h"

#include "engine/MeterSource.h"
#include "ui/settings/SettingCards.h"

namespace quellor {

MeterCardWidget::MeterCardWidget(UserDefaults& defaults, ThemeController& themes, QWidget* parent)
    : SettingCardWidget(defaults, themes, MeterSources::kDefaultsKey, meterSourceSwitch, SettingCardLook::meterIcon(), parent) {
    setObjectName(QStringLiteral("meter-card"));
}

}  // namespace quellor
