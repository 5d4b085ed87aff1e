/*
 * Owns the recording card widget and, separately, seeds the status items' preferred positions in
 * the user defaults once.
 */
#include "app/MenuBarExportCard.h"

namespace quellor {

MenuBarExportCard::MenuBarExportCard() : view_(std::make_unique<MenuBarCardWidget>()) {}
MenuBarExportCard::~MenuBarExportCard() = default;

void seedStatusItemPositions(UserDefaults& defaults) {
    // The flag is written only after the three positions, and once it is set the function returns
    // at once, so positions changed later are never overwritten.
    if (defaults.boolOr(QStringLiteral("menuBarPriorityV3"), false)) return;
    defaults.setInteger(QStringLiteral("NSStatusItem Preferred Position QuellorMain"), 2);
    defaults.setInteger(QStringLiteral("NSStatusItem Preferred Position QuellorRecording"), 3);
    defaults.setInteger(QStringLiteral("NSStatusItem Preferred Position Item-0"), 4);
    defaults.setBool(QStringLiteral("menuBarPriorityV3"), true);
}

}  // namespace quellor
