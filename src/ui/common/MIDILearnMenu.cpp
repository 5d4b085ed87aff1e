/*
 * Builds the learn entries from the manager's state at the moment of the call. The actions capture
 * a QPointer rather than the reference, so an action run after the manager is destroyed does
 * nothing.
 */
#include "ui/common/MIDILearnMenu.h"

#include <QPointer>

#include "remote/MIDIMappingManager.h"

namespace quellor {

MenuModel midiLearnItems(const MIDILearnTitles& titles, const QString& target, MIDIMappingManager& mappings) {
    const QPointer<MIDIMappingManager> manager = &mappings;
    // Read once, when the menu is built; entries already shown do not follow a mapping that
    // changes while the menu is open.
    const bool mapped = mappings.ccNumber(target).has_value();
    MenuModel items;
    if (mappings.learningTarget() == target) {
        // Setting no target ends the learning in progress.
        items.push_back(MenuItem::command(titles.learning, [manager] {
            if (manager) manager->setLearningTarget(std::nullopt);
        }));
    } else {
        // Learning another target moves over to this one.
        items.push_back(MenuItem::command(mapped ? titles.relearn : titles.learn, [manager, target] {
            if (manager) manager->setLearningTarget(target);
        }));
    }
    if (mapped)
        items.push_back(MenuItem::command(titles.clear, [manager, target] {
            if (manager) manager->clearMapping(target);
        }));
    return items;
}

MenuModel midiLearnItems(const QString& label, const QString& target, MIDIMappingManager& mappings) {
    // Each title puts the label into its %1 slot; label "Fader" gives, for example, "Learn Fader
    // MIDI".
    return midiLearnItems({QStringLiteral("Learning %1 MIDI... (move a control now)").arg(label),
                           QStringLiteral("Learn %1 MIDI").arg(label), QStringLiteral("Re-learn %1 MIDI").arg(label),
                           QStringLiteral("Clear %1 MIDI Mapping").arg(label)},
                          target, mappings);
}

}  // namespace quellor
