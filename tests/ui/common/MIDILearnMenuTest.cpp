// The MIDI learn entries of a menu: learn, learn again over a mapping, stop a learning and clear the
// mapping, each acting on the mapping manager.
#include "TestEnvironment.h"
#include "remote/MIDIMappingManager.h"
#include "ui/common/MIDILearnMenu.h"

namespace quellor::test {
namespace {

const QString kFader = "com.example.player";
const QString kCue = "cue:com.example.player";

class MIDILearnMenu : public QuellorTest {
protected:
    // The fader's entries, then the cue's, as a console strip lists them.
    MenuModel items() {
        MenuModel menu = midiLearnItems(QString("Fader"), kFader, mappings);
        for (MenuItem& item : midiLearnItems(QString("PFL"), kCue, mappings)) menu.push_back(std::move(item));
        return menu;
    }
    QStringList titles() {
        QStringList out;
        for (const MenuItem& item : items()) out << item.title;
        return out;
    }
    void choose(const QString& title) {
        const MenuModel m = items();
        const MenuItem* item = findMenuItem(m, title);
        ASSERT_TRUE(item) << qPrintable(title);
        item->action();
    }
    MIDIMappingManager mappings{defaults()};
};

TEST_F(MIDILearnMenu, LearnRelearnStopAndClear) {
    EXPECT_EQ(titles(), QStringList({"Learn Fader MIDI", "Learn PFL MIDI"}));
    choose("Learn PFL MIDI");
    EXPECT_EQ(mappings.learningTarget(), kCue);
    EXPECT_EQ(titles(), QStringList({"Learn Fader MIDI", "Learning PFL MIDI... (move a control now)"}));

    choose("Learn Fader MIDI");  // moves the learning over
    EXPECT_EQ(mappings.learningTarget(), kFader);
    mappings.routeForControl(7, std::nullopt);  // the learn completes
    EXPECT_EQ(titles(), QStringList({"Re-learn Fader MIDI", "Clear Fader MIDI Mapping", "Learn PFL MIDI"}));

    choose("Re-learn Fader MIDI");
    EXPECT_EQ(titles(),
              QStringList({"Learning Fader MIDI... (move a control now)", "Clear Fader MIDI Mapping", "Learn PFL MIDI"}));
    choose("Learning Fader MIDI... (move a control now)");
    EXPECT_EQ(mappings.learningTarget(), std::nullopt);

    choose("Clear Fader MIDI Mapping");
    EXPECT_EQ(mappings.ccNumber(kFader), std::nullopt);
    EXPECT_EQ(titles(), QStringList({"Learn Fader MIDI", "Learn PFL MIDI"}));
}

}  // namespace
}  // namespace quellor::test
