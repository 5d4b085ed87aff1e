/*
 * Turns a MIDI badge state into its text and builds the MIDI learn menu entries for a panel
 * target, with one fixed set of titles shared by every panel.
 */
#include "ui/panels/PanelMIDI.h"

#include "ui/common/MIDILearnMenu.h"

namespace quellor {

QString panelBadgeText(const MIDIStatusBadge& badge) {
    switch (badge.state) {
    case MIDIStatusBadge::State::None: return QString();
    case MIDIStatusBadge::State::Learn: return QStringLiteral("• Learn MIDI...");
    // The mapped state names the controller number; ccNumber 7 gives "CC 7".
    case MIDIStatusBadge::State::Mapped: return QStringLiteral("CC ") + QString::number(badge.ccNumber);
    }
    // Reached only for a state value outside the listed cases, which then shows no text.
    return QString();
}

MenuModel panelLearnItems(const QString& target, MIDIMappingManager& mappings) {
    static const MIDILearnTitles titles{QStringLiteral("Learning MIDI... (Move fader now)"),
                                        QStringLiteral("Learn MIDI fader"), QStringLiteral("Re-learn MIDI fader"),
                                        QStringLiteral("Clear MIDI Mapping")};
    return midiLearnItems(titles, target, mappings);
}

MenuModel busCardMenu(OutputBus bus, MIDIMappingManager& mappings) {
    // The bus is learned under its route ID.
    return panelLearnItems(routeID(bus), mappings);
}

}  // namespace quellor
