/*
 * Answers the REC card's questions by reading the engine, the MIDI manager, the user defaults and
 * the recordings model through QPointers. If any of these is destroyed, its pointer reads as null
 * and the answers fall back: not recording, no MIDI items, PRE off. The widget asks again on every
 * change; the lambdas handed out capture the pointers by value and check them again when they run.
 */
#include "ui/settings/RecCard.h"

#include <cmath>
#include <numbers>

#include "base/UserDefaults.h"
#include "engine/MixerEngine.h"
#include "engine/RouteID.h"
#include "remote/MIDIMappingManager.h"
#include "ui/common/MIDILearnMenu.h"
#include "ui/settings/LatestRecordingModel.h"
#include "ui/settings/RecordingCardLook.h"
#include "ui/settings/SettingsMetrics.h"

namespace quellor {

RecCard::RecCard(MixerEngine& engine, MIDIMappingManager* midi, UserDefaults& defaults,
                 LatestRecordingModel& recordings, FolderChooser chooseFolder)
    : engine_(&engine), midi_(midi), defaults_(&defaults), recordings_(&recordings), chooseFolder_(std::move(chooseFolder)) {}

// A missing engine counts as not recording.
bool RecCard::isRecording() const { return engine_ && engine_->isRecording(); }

double RecCard::ballOpacity(bool isRecording, double seconds) {
    if (!isRecording) return 1.0;
    // The pulse is 0.75 ± 0.25 · sin(2π · 1.1 · t), so the opacity swings between 0.5 and 1. At t
    // = 0 it is 0.75, and at t ≈ 0.227 s (a quarter period) it is 1.0.
    return 0.75 + 0.25 * std::sin(2 * std::numbers::pi * kPulseHertz * seconds);
}

QRectF RecCard::ballRect(QSizeF size) {
    const double d = SettingsMetrics::RecCard::kBallDiameter;
    // Centred both ways. For example, an area 20 × 10 with a diameter of 6 gives a ball at (7, 2),
    // 6 × 6.
    return {(size.width() - d) / 2, (size.height() - d) / 2, d, d};
}

QString RecCard::ballLabel() const {
    return isRecording() ? QStringLiteral("Stop recording") : QStringLiteral("Record the main mix");
}

QString RecCard::ballHelp() const {
    return isRecording() ? QStringLiteral("Stop recording") : QStringLiteral("Record the main mix to one file");
}

void RecCard::pressBall() const {
    // The engine decides whether this starts or stops; the card only forwards the press.
    if (engine_) engine_->toggleRecording();
}

MenuModel RecCard::ballMenu() const {
    MenuModel menu;
    if (midi_)
        menu = midiLearnItems(MIDILearnTitles{QStringLiteral("Waiting for a MIDI button…"), QStringLiteral("Learn REC MIDI"),
                                             QStringLiteral("Re-learn REC MIDI"), QStringLiteral("Clear REC MIDI")},
                              RouteID::kRecordTransport, *midi_);
    // A separator is added only after MIDI items, so the menu never starts with one.
    if (!menu.empty()) menu.push_back(MenuItem::separator());
    // The chooser and the recordings pointer are captured by value, so the command holds its own
    // copies when it runs.
    menu.push_back(MenuItem::command(QStringLiteral("Choose Recording Folder…"),
                                     [choose = chooseFolder_, recordings = recordings_] {
                                         // A cancelled choice changes nothing.
                                         if (choose && choose() && recordings) recordings->refresh();
                                     }));
    return menu;
}

// An unset key reads as false, so a new install records POST.
bool RecCard::recordsPre() const { return defaults_ && defaults_->boolOr(kRecordPreFaderKey, false); }

SlideSwitchWidget::Options RecCard::sourceSwitch(const Palette& palette) const {
    const bool pre = recordsPre();
    SlideSwitchWidget::Options options;
    options.left = QStringLiteral("PRE");
    options.right = QStringLiteral("POST");
    options.leftName = QStringLiteral("Recording source PRE fader");
    options.rightName = QStringLiteral("Recording source POST fader");
    // The right side is POST. For example, with recordPreFader true, pre is true, isRight is false
    // and the switch shows PRE.
    options.isRight = !pre;
    options.rightLamp = RecordingCardLook::kRecRed;
    options.label = pre ? QStringLiteral("Recording source: PRE fader. Switch to POST")
                        : QStringLiteral("Recording source: POST fader. Switch to PRE");
    options.identifier = QStringLiteral("record-source");
    options.help = isRecording() ? QStringLiteral("The source cannot change during a recording")
                                 : QStringLiteral("What REC records: PRE = each source before its fader and mute, "
                                                  "POST = the mix as you hear it");
    options.captionColor = palette.textMuted;
    options.set = [engine = engine_, defaults = defaults_](bool isRight) {
        // The taps of a running take keep the side they record.
        if (!defaults || (engine && engine->isRecording())) return;
        // The stored value is the opposite of the side. Flipping to the left (PRE) gives isRight
        // false, which stores recordPreFader as true.
        defaults->setBool(kRecordPreFaderKey, !isRight);
    };
    return options;
}

}  // namespace quellor
