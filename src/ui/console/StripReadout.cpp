/*
 * Turns a strip's level into the readout's text and into what a screen reader says of the fader,
 * and moves the fader one accessibility step. The readout unit lives in one user default, read by
 * readoutShowsDB and flipped by toggleReadoutUnit. readoutText and faderAccessibilityValue both go
 * through truncatedPercent, so the percent shown and the percent spoken agree.
 */
#include "ui/console/StripReadout.h"

#include <cmath>

#include "base/Level.h"
#include "base/UserDefaults.h"
#include "ui/console/StripModel.h"

namespace quellor {

bool readoutShowsDB(const UserDefaults& defaults) { return defaults.boolOr(QString::fromLatin1(kReadoutDBKey), false); }

// Reads the stored unit and writes its opposite; as the key is shared, every strip's next readout
// follows.
void toggleReadoutUnit(UserDefaults& defaults) {
    defaults.setBool(QString::fromLatin1(kReadoutDBKey), !readoutShowsDB(defaults));
}

QString readoutText(float volume, bool isActive, bool showDB) {
    if (!isActive) return QStringLiteral("OFF");
    if (!showDB) return QString::number(truncatedPercent(volume)) + QLatin1Char('%');
    volume = clampLevel(volume);
    if (volume <= 0.0005f) return QStringLiteral("-∞");
    // Example: 0.5 gives 60 × log10(0.5) ≈ -18.06, printed "-18.1"; 0.999 gives about -0.026,
    // which the check below catches.
    const double dB = 60.0 * std::log10(double(volume));
    // Just below full level would print as "-0.0".
    if (std::abs(dB) < 0.05) return QStringLiteral("0.0");
    return QString::asprintf("%.1f", dB);
}

int truncatedPercent(float volume) {
    // Kept in a float on purpose: the product rounded to single precision is what is truncated.
    const float product = clampLevel(volume) * 100.0f;
    return int(product);
}

QString faderAccessibilityLabel(const QString& name, bool isCued) {
    if (name.isEmpty()) return QStringLiteral("Empty fader");
    return name + (isCued ? QStringLiteral(" fader, PHONES send") : QStringLiteral(" fader"));
}

QString faderAccessibilityDescription(const QString& name, bool isCued) {
    if (!isCued) return {};
    return QStringLiteral("Cued: it sets how much of %1 goes to PHONES; its level in MAIN stays as it was").arg(name);
}

QString readoutAccessibleName(const QString& stripName, const QString& shown, bool showDB, bool isActive, bool isMuted) {
    // In percent mode shown already ends in "%"; an inactive strip reads "off" whatever shown
    // holds.
    QString level = !isActive ? QStringLiteral("off") : showDB ? shown + QStringLiteral(" dB") : shown;
    QString name = QStringLiteral("%1 level: %2").arg(stripName, level);
    if (isMuted) name += QStringLiteral(", muted");
    return name;
}

QString faderAccessibilityValue(float volume) {
    return QString::number(truncatedPercent(volume)) + QStringLiteral(" percent");
}

std::optional<float> adjustedLevel(float volume, bool isActive, bool increment) {
    if (!isActive) return std::nullopt;
    // Example: 0.98 stepped up is 1.03, clamped to 1; 0.02 stepped down is -0.03, clamped to 0.
    const float moved = volume + (increment ? kAccessibilityStep : -kAccessibilityStep);
    return clampLevel(moved);
}

void adjustFader(const StripModel& model, bool increment) {
    // Nothing happens for an inactive strip or for a model without a setter.
    if (auto level = adjustedLevel(model.volume, model.isActive, increment); level && model.setVolume)
        model.setVolume(*level);
}

}  // namespace quellor
