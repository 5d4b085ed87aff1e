/*
 * Two builders that turn a stored user default into the full option set of a two-position switch:
 * captions, accessible names, the current side, lamp and caption colours, a spoken label naming
 * the current state and the one a flip goes to, and a setter. Each reads the store when called, so
 * the card calls it again after every change to get a fresh label and position. The setter holds
 * the store through a QPointer and writes nothing once the store is gone.
 */
#include "ui/settings/SettingCards.h"

#include <QPointer>

#include "base/UserDefaults.h"
#include "engine/MeterSource.h"
#include "ui/common/StoredStripCount.h"

namespace quellor {

SlideSwitchWidget::Options meterSourceSwitch(UserDefaults& defaults, const Palette& palette) {
    const MeterSource source = MeterSources::read(defaults);
    SlideSwitchWidget::Options options;
    options.left = MeterSources::label(MeterSource::pre);
    options.right = MeterSources::label(MeterSource::post);
    options.leftName = QStringLiteral("Meter source ") + options.left;
    options.rightName = QStringLiteral("Meter source ") + options.right;
    // Only POST puts the switch on the right; PRE is the left position.
    options.isRight = source == MeterSource::post;
    options.rightLamp = palette.brand;
    options.label = QStringLiteral("Meter source: %1. Switch to %2")
                        .arg(MeterSources::label(source), MeterSources::label(MeterSources::toggled(source)));
    options.identifier = QStringLiteral("meter-source");
    options.help = QStringLiteral("Meters read before the fader (PRE) or after it (POST)");
    options.captionColor = palette.textMuted;
    // Right stores POST and left stores PRE, each as its raw string under the meter-source key.
    options.set = [store = QPointer<UserDefaults>(&defaults)](bool isRight) {
        if (store) store->setString(MeterSources::kDefaultsKey, MeterSources::rawValue(isRight ? MeterSource::post : MeterSource::pre));
    };
    return options;
}

SlideSwitchWidget::Options stripCountSwitch(UserDefaults& defaults, const Palette& palette) {
    // Any stored count other than 16 shows as the left, 8-strip position.
    const bool sixteen = storedStripCount(defaults) == 16;
    SlideSwitchWidget::Options options;
    options.left = QStringLiteral("8");
    options.right = QStringLiteral("16");
    options.leftName = QStringLiteral("8 strips");
    options.rightName = QStringLiteral("16 strips");
    options.isRight = sixteen;
    options.rightLamp = palette.brand;
    options.label = sixteen ? QStringLiteral("Fader mode: 16 strips. Switch to 8") : QStringLiteral("Fader mode: 8 strips. Switch to 16");
    options.identifier = QStringLiteral("strip-count");
    options.help = QStringLiteral("Fader mode: 8 faders, or 16 in two rows. Strips 9-16 keep their sources when you go back to 8");
    options.captionColor = palette.textMuted;
    options.set = [store = QPointer<UserDefaults>(&defaults)](bool isRight) {
        // Only 16 or 8 is ever written; a flip to 8 changes no strip's sources.
        if (store) store->setInteger(QString::fromLatin1(kConsoleStripsKey), isRight ? 16 : 8);
    };
    return options;
}

}  // namespace quellor
