#pragma once
// The MIDI learn entries of a menu, for one control's target: learn, re-learn over a mapping, stop
// a learning in progress, or clear the mapping. The console's strips, the panels' controls and the
// settings' REC card put them into their menus, each under titles of its own; the CC number itself
// is the badge's to show.
//
// The entries are built from the mapping manager's state when the menu opens; their actions hold
// the manager weakly.
//
// Threads: main thread only.

#include <QString>

#include "ui/style/MenuModel.h"

namespace quellor {

class MIDIMappingManager;

// The titles of the learn entries: while learning (the entry stops it), to learn, to learn again
// over a mapping, and to clear the mapping.
struct MIDILearnTitles {
    QString learning;
    QString learn;
    QString relearn;
    QString clear;
};

// The learn entries of one target: stop a learning in progress, or learn (again); then, while a
// control is mapped to it, clear.
MenuModel midiLearnItems(const MIDILearnTitles& titles, const QString& target, MIDIMappingManager& mappings);
// The same under the strip's label ("Fader", "PFL").
MenuModel midiLearnItems(const QString& label, const QString& target, MIDIMappingManager& mappings);

}  // namespace quellor
