/*
 * Builds the meter-source card from the shared setting card. It passes the meter-source defaults
 * key, the meterSourceSwitch builder and the meter icon, and names the card "meter-card".
 */
#include "ui/settings/MeterCard.h"

#include "engine/MeterSource.h"
#include "ui/settings/SettingCards.h"

namespace quellor {

MeterCard::MeterCard(UserDefaults& defaults, ThemeController& themes, QWidget* parent)
    : SettingCardWidget(defaults, themes, MeterSources::kDefaultsKey, meterSourceSwitch, SettingCardLook::meterIcon(), parent) {
    setObjectName(QStringLiteral("meter-card"));
}

}  // namespace quellor
