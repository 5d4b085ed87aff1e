/*
 * Builds the strip-count card from SettingCardWidget, passing it the stored key, stripCountSwitch
 * and the strip icon; this constructor adds only the object name.
 */
#include "ui/settings/StripCountCardWidget.h"

#include "ui/common/StoredStripCount.h"
#include "ui/settings/SettingCards.h"

namespace quellor {

StripCountCardWidget::StripCountCardWidget(UserDefaults& defaults, ThemeController& themes, QWidget* parent)
    : SettingCardWidget(defaults, themes, QString::fromLatin1(kConsoleStripsKey), stripCountSwitch, SettingCardLook::stripIcon(),
                        parent) {
    setObjectName(QStringLiteral("strip-count-card"));
}

}  // namespace quellor
