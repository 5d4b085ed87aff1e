/*
 * Assembles a strip's menu in a fixed order. First come Clear Slot and a separator, then any
 * entries from the handed-in source builder. After one separator shared by both targets come the
 * MIDI learn entries for the fader and for the cue, each only when the model carries that target.
 */
#include "ui/console/StripContextMenu.h"

#include <QPointer>

#include "engine/MixerEngine.h"
#include "ui/common/MIDILearnMenu.h"
#include "ui/console/StripModel.h"

namespace quellor {

MenuModel stripContextMenu(int index, const StripModel& model, MixerEngine& engine, MIDIMappingManager& mappings,
                           const SourceMenuBuilder& sourceMenu) {
    // The source's style stays with the engine, for when the source comes back to a slot.
    MenuModel menu{MenuItem::command(QStringLiteral("Clear Slot"), [engine = QPointer<MixerEngine>(&engine), index] {
                       // The weak pointer lets the menu outlive the engine; a click after the
                       // engine is gone does nothing.
                       if (engine) engine->setSlot(QString(), index);
                   }),
                   MenuItem::separator()};
    if (sourceMenu)
        for (MenuItem& item : sourceMenu(index)) menu.push_back(std::move(item));
    if (model.midiTarget || model.cueMIDITarget) menu.push_back(MenuItem::separator());
    auto append = [&](const QString& label, const std::optional<QString>& target) {
        if (!target) return;
        for (MenuItem& item : midiLearnItems(label, *target, mappings)) menu.push_back(std::move(item));
    };
    append(QStringLiteral("Fader"), model.midiTarget);
    append(QStringLiteral("PFL"), model.cueMIDITarget);
    return menu;
}

}  // namespace quellor
