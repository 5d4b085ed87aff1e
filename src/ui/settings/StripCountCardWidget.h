#pragma once
// The strip-count card ("strip-count-card", its switch "strip-count"): 8 or 16 strips, stored
// under "consoleStrips".
//
// Threads: main thread only. The defaults and the theme controller must outlive the card.
#include "ui/settings/SettingCardWidget.h"

namespace quellor {

class StripCountCardWidget : public SettingCardWidget {
    Q_OBJECT
public:
    StripCountCardWidget(UserDefaults& defaults, ThemeController& themes, QWidget* parent = nullptr);
};

}  // namespace quellor
