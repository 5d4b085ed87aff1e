// Where tapped streams play and which links a mix needs, decided without a server.
#include <gtest/gtest.h>

#include "platform/PipeWireRouting.h"

namespace quellor::routing {
namespace {

const Target kSink{"Spa:String", "quellor.strip.chat.speakers"};  // the tap sink, by node.name
const Target kHeadset{"Spa:Id", "31"};      // a target the user chose (object.serial)
const Target kStoredNode{"Spa:Id", "44"};   // a restored target, by registry id
const Target kElsewhere{"Spa:Id", "77"};
const Target kOtherSink{"Spa:Id", "91"};    // another sink of ours, by object.serial

// Where a stream of a tapped application goes, from what the graph holds at one turn.
TEST(PipeWireRoutingTest, AStreamGoesIntoItsStripOnceReadIsHeldWhileItsStripMayFollowAndIsReleasedOtherwise) {
    using P = Placement;
    const std::string speakers = "speakers", headset = "headset";  // the default is the speakers
    const Strip onSpeakers{speakers, true, true, false}, notReadYet{speakers, true, false, false},
        routed{headset, false, true, false}, parked{speakers, true, true, true};
    auto stream = [](std::optional<std::string> home, bool held = false, bool live = true, bool over = false,
                     bool linked = false) {
        StreamState s;
        s.home = std::move(home);
        s.held = held;
        s.heldByLive = held && live;
        s.holdIsOver = over;
        s.linked = linked;
        return s;
    };
    // Held, then sent to the headset by the user: it plays there now; or gone along with another
    // stream of its application the user sent there, still in the strip it was in.
    auto sentToHeadset = [&](bool plays, bool kept, bool over = false) {
        StreamState s = stream(headset, true, true, over);
        s.elsewhere = plays;
        s.keptOnHome = kept;
        return s;
    };
    struct Case {
        const char* what;
        StreamState stream;
        std::optional<Strip> strip;
        Placement expected;
    };
    StreamState unanswered = stream(""), linkedNew = stream("", false, true, false, true);
    unanswered.awaitsAnswer = true;
    const Case cases[] = {
        {"follows the default, strip read: in", stream(""), onSpeakers, P::Aim},
        {"chose the strip's device: in", stream(speakers), onSpeakers, P::Aim},
        {"properties not come yet: waits", stream(std::nullopt), onSpeakers, P::Leave},
        {"a PulseAudio stream not answered yet: plays on its device until then", unanswered, onSpeakers, P::Leave},
        {"strip not read yet: left where it plays", stream(""), notReadYet, P::Leave},
        {"strip not read yet, held by the old strip: stays there", stream("", true), notReadYet, P::Hold},
        {"chose another device, never held: keeps it", stream(headset), onSpeakers, P::Leave},
        // A move is one relink: never back into the strip it left.
        {"sent elsewhere by the user while held: plays there while the strip may follow", sentToHeadset(true, false),
         onSpeakers, P::Leave},
        {"sent where its application's strip is kept: straight into it", sentToHeadset(true, true), onSpeakers, P::AimHome},
        {"gone along with the user's move: stays in the strip while it may follow", sentToHeadset(false, false),
         onSpeakers, P::Hold},
        {"gone along, its application's strip kept there: straight into it", sentToHeadset(false, true), onSpeakers,
         P::AimHome},
        {"... and let go to the user's device once the hold is over", sentToHeadset(true, true, true), onSpeakers, P::Release},
        {"the strip followed it there: in", sentToHeadset(true, false), Strip{headset, true, true, false}, P::Aim},
        {"held by a sink that went, away from the strip's device: back where it played", stream(headset, true, false), onSpeakers, P::Release},
        {"held by a sink that went, strip not read: left where the session manager put it", stream("", true, false), notReadYet, P::Leave},
        {"routed in the mix: every stream, as it shows, even one that chose elsewhere", stream(std::nullopt), routed, P::Aim},
        {"routed in the mix, sent elsewhere by the user: taken back", stream(speakers, true), routed, P::Aim},
        {"no strip any more: back where it played", stream("", true), std::nullopt, P::Release},
        {"no strip, not ours: nothing", stream(""), std::nullopt, P::Leave},
        {"parked: a new stream goes in before it is linked", stream(""), parked, P::Aim},
        {"parked: one that plays already is never moved", linkedNew, parked, P::Leave},
        {"parked: what it holds stays", stream("", true), parked, P::Leave},
        {"parked: what it holds and the user sent elsewhere goes there at once", stream(headset, true), parked, P::Release},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(place(c.stream, c.strip, speakers), c.expected);
    }
}

// A run that was killed leaves its streams aimed at sinks of ours by name: those go before a strip of
// that name is made, and nothing else does; a strip another running program has is its own.
TEST(PipeWireRoutingTest, TargetsNamingOurSinksThatThisRunDoesNotHoldAreStale) {
    const Target leftBehind{"Spa:String", "quellor.strip.chat.speakers"};
    const Target anothers{"Spa:String", "quellor.strip.chat.headset"};
    const std::map<std::uint32_t, Targets> targets{
        {3, {leftBehind, std::nullopt}},          // a killed run's
        {4, {leftBehind, std::nullopt}},          // ours: this run holds it
        {5, {kHeadset, std::nullopt}},            // the user's
        {6, {std::nullopt, kStoredNode}},         // the session manager's, by id
        {7, {Target{"Spa:String", "quellor-speakers"}, std::nullopt}},  // a device that only looks like one
        {8, {anothers, std::nullopt}},            // in a strip of another program that runs
        {9, {Target{"Spa:String", "quellor.strip.chat.gone"}, std::nullopt}},  // in a strip this run let go
    };
    EXPECT_EQ(staleTargets(targets, "quellor.strip.", {4}, {anothers.value}, {"quellor.strip.chat.gone"}),
              std::vector<std::uint32_t>{3});
}

TEST(PipeWireRoutingTest, ReleasingPutsBothTargetsBackUnlessTheStreamWentOrWasMovedOrIsHeld) {
    struct Case {
        const char* what;
        Targets before;
        Targets now;
        bool present;
        std::set<std::int32_t> held;
        std::vector<Write> writes;
    };
    const Case cases[] = {
        {"no target before: cleared", {}, {kSink, std::nullopt}, true, {}, {{3, kTargetObject, std::nullopt}}},
        {"our write not echoed yet: still ours", {kHeadset, std::nullopt}, {}, true, {}, {{3, kTargetObject, kHeadset}}},
        // Clearing the object would have the session manager forget it: the object names the same node.
        {"a stored target by id, named by its serial too so that it is stored again",
         {std::nullopt, kStoredNode}, {kSink, kStoredNode}, true, {},
         {{3, kTargetObject, Target{"Spa:Id", "440"}}, {3, kTargetNode, kStoredNode}}},
        {"a target.node written meanwhile is taken away", {}, {kSink, kStoredNode}, true, {},
         {{3, kTargetObject, std::nullopt}, {3, kTargetNode, std::nullopt}}},
        {"moved elsewhere by the user: left there", {kHeadset, std::nullopt}, {kElsewhere, std::nullopt}, true, {}, {}},
        {"in another sink of ours that handed it over: put back", {kHeadset, std::nullopt}, {kOtherSink, std::nullopt},
         true, {}, {{3, kTargetObject, kHeadset}}},
        {"the stream is gone", {kHeadset, std::nullopt}, {kSink, std::nullopt}, false, {}, {}},
        {"another tap holds the process: it takes the stream", {kHeadset, std::nullopt}, {kSink, std::nullopt}, true, {100}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TapRoute tap{{100}, kSink.value, {{3, Moved{100, c.before}}}};
        std::map<std::uint32_t, Targets> current;
        if (c.now.object || c.now.node) current[3] = c.now;
        std::set<std::uint32_t> present;
        if (c.present) present = {3, 12};
        EXPECT_EQ(releaseWrites(tap, current, present, c.held, {"91"}, {{kStoredNode.value, "440"}}), c.writes);
    }
}

TEST(PipeWireRoutingTest, LinksJoinTheSinkMonitorTheFilterAndEachDeviceChannelByChannel) {
    // Sink 10 (monitor ports 11, 12 and playback inputs 13, 14), filter 20, devices 30 (stereo) and 40 (mono).
    std::map<std::uint32_t, Port> ports;
    auto add = [&](std::uint32_t id, std::uint32_t node, bool output, bool monitor, std::uint32_t index, std::string name) {
        ports[id] = Port{id, node, output, monitor, index, std::move(name)};
    };
    add(12, 10, true, true, 1, "monitor_FR");
    add(11, 10, true, true, 0, "monitor_FL");
    add(13, 10, false, false, 0, "playback_FL");
    add(14, 10, false, false, 1, "playback_FR");
    add(21, 20, false, false, 0, "in_1");
    add(22, 20, false, false, 1, "in_2");
    add(23, 20, true, false, 0, "out_1_1");
    add(24, 20, true, false, 1, "out_1_2");
    add(25, 20, true, false, 2, "out_2_1");
    add(31, 30, false, false, 0, "playback_FL");
    add(32, 30, false, false, 1, "playback_FR");
    add(33, 30, true, true, 0, "monitor_FL");
    add(41, 40, false, false, 0, "playback_MONO");
    const std::vector<std::string> kIn{"in_1", "in_2"};

    const LinkPlan all = planLinks(ports, 10, 20, kIn, {30, 40}, {2, 1});
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected{{11, 21}, {12, 22}, {23, 31}, {24, 32}, {25, 41}};
    EXPECT_EQ(all.links, expected);
    EXPECT_TRUE(all.complete);

    // A device not in the registry yet: what can be linked is, and the plan is not complete.
    const LinkPlan partial = planLinks(ports, 10, 20, kIn, {30, std::nullopt}, {2, 1});
    EXPECT_EQ(partial.links.size(), 4u);
    EXPECT_FALSE(partial.complete);
    ports.erase(22);
    EXPECT_FALSE(planLinks(ports, 10, 20, kIn, {30, 40}, {2, 1}).complete);
    EXPECT_TRUE(planLinks(ports, std::nullopt, 20, kIn, {30, 40}, {2, 1}).links.size() == 3u);

    // A sink shaped like its device: every channel of a quad one reaches an input of its own (the
    // mix folds them), the one channel of a mono one its one input.
    add(22, 20, false, false, 1, "in_2");
    add(51, 50, true, true, 2, "monitor_RL");
    add(52, 50, true, true, 0, "monitor_FL");
    add(53, 50, true, true, 3, "monitor_RR");
    add(54, 50, true, true, 1, "monitor_FR");
    add(61, 60, true, true, 0, "monitor_MONO");
    add(28, 20, false, false, 7, "in_5");
    add(29, 20, false, false, 8, "in_6");
    using Links = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    const std::vector<std::string> kQuadIn{"in_1", "in_2", "in_5", "in_6"};
    const LinkPlan quad = planLinks(ports, 50, 20, kQuadIn, {}, {});
    EXPECT_EQ(quad.links, (Links{{52, 21}, {54, 22}, {51, 28}, {53, 29}}));
    EXPECT_TRUE(quad.complete);
    const LinkPlan mono = planLinks(ports, 60, 20, {"in_1"}, {}, {});
    EXPECT_EQ(mono.links, (Links{{61, 21}}));
    EXPECT_TRUE(mono.complete);
    // A sink whose second port has not shown yet: its first is not taken for both.
    ports.erase(54);
    const LinkPlan early = planLinks(ports, 50, 20, kQuadIn, {}, {});
    EXPECT_EQ(early.links, (Links{{52, 21}, {51, 28}, {53, 29}}));
    EXPECT_FALSE(early.complete);

    // The mix runs after its graph's clock: the clock node 70's "sync" output to the mix's "sync"
    // input, and nothing counts as complete without it.
    add(71, 70, true, false, 0, "sync");
    add(81, 20, false, false, 9, "sync");
    const LinkPlan clocked = planLinks(ports, 60, 20, {"in_1"}, {40}, {1}, 70);
    EXPECT_EQ(clocked.links, (Links{{71, 81}, {61, 21}, {23, 41}}));
    EXPECT_TRUE(clocked.complete);
    ports.erase(71);
    EXPECT_FALSE(planLinks(ports, 60, 20, {"in_1"}, {40}, {1}, 70).complete);
}

// Every mix of a strip is linked by one rule, whatever the state of its readers (live, kept for a
// move back, parked at unity, or leaving while its sink empties): a link taken away is made again
// while the mix and its sink stay, and a sink counts as read only once every link from it and the
// clock to its devices carries audio.
TEST(PipeWireRoutingTest, EveryMixHasItsLinksMadeAgainAndReadsOnceTheyAllCarry) {
    // A stereo sink 10 (monitor ports 11, 12) read on the inputs 21, 22 of mix 20, after clock 70,
    // onto the mono device 40.
    std::map<std::uint32_t, Port> ports{{11, {11, 10, true, true, 0, "monitor_FL"}},
                                        {12, {12, 10, true, true, 1, "monitor_FR"}},
                                        {21, {21, 20, false, false, 0, "in_1"}},
                                        {22, {22, 20, false, false, 1, "in_2"}},
                                        {29, {29, 20, false, false, 2, "sync"}},
                                        {23, {23, 20, true, false, 0, "out_1_1"}},
                                        {41, {41, 40, false, false, 0, "playback_MONO"}},
                                        {71, {71, 70, true, false, 0, "sync"}}};
    using Ends = std::pair<std::uint32_t, std::uint32_t>;
    const Ends clock{71, 29}, left{11, 21}, right{12, 22}, out{23, 41};
    const std::set<Ends> all{clock, left, right, out};
    auto reader = [&](std::set<Ends> made, std::set<Ends> active) {
        Reader r;
        r.sink = 10;
        r.filter = 20;
        r.clock = 70;
        r.inputs = {"in_1", "in_2"};
        r.devices = {40};
        r.deviceChannels = {1};
        r.made = std::move(made);
        r.active = std::move(active);
        return r;
    };
    Reader dead = reader(all, all), sinkGone = reader({right}, {right}), filterGone = reader({}, {}),
           clockGone = reader(all, all);
    dead.dead = true;
    sinkGone.sink.reset();
    filterGone.filter.reset();
    clockGone.clock.reset();
    struct Case {
        const char* what;
        Reader reader;
        ReaderPlan expected;
    };
    const Case cases[] = {
        {"new: every link made", reader({}, {}), {{clock, left, right, out}, false}},
        {"every link carries audio: reads", reader(all, all), {{}, true}},
        {"a link not carrying audio yet: not read", reader(all, {clock, left, out}), {{}, false}},
        {"its output not carrying audio: not read", reader(all, {clock, left, right}), {{}, false}},
        {"its clock's link not carrying: not read", reader(all, {left, right, out}), {{}, false}},
        // A link a patchbay removed is made again, whoever reads through the mix.
        {"its left link removed: made again", reader({clock, right, out}, {clock, right, out}), {{left}, false}},
        {"dead: nothing", dead, {{}, false}},
        {"its sink on its way out: nothing made again", sinkGone, {{}, false}},
        {"the mix gone: nothing", filterGone, {{}, false}},
        {"its clock gone: nothing", clockGone, {{}, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(planReader(ports, c.reader), c.expected);
    }
    // A port of the sink not shown yet: what can be linked is, and it does not read.
    ports.erase(12);
    EXPECT_EQ(planReader(ports, reader({clock, left, out}, {clock, left, out})), (ReaderPlan{{}, false}));
}

// Each reader of a strip is in one state, and what it does follows from that state alone.
TEST(PipeWireRoutingTest, AReadersStateFollowsFromItsFactsAndItsConductFromItsState) {
    using S = StripState;
    struct Case {
        const char* what;
        StripFacts facts;
        StripState state;
        StripConduct conduct;  // linked, own procedures, follows its lead, pass-through, goes
    };
    StripFacts held{true, false, true, false, false, false, false};
    StripFacts letGo = held;
    letGo.held = false;
    auto with = [](StripFacts f, auto change) {
        change(f);
        return f;
    };
    const Case cases[] = {
        {"the program's, its sink there", held, S::Live, {true, true, false, false, false}},
        {"the program's, its application back at its defaults meanwhile", with(held, [](auto& f) { f.sinkParked = true; }),
         S::Live, {true, true, false, false, false}},
        {"the program's, dead: the program lets it go", with(held, [](auto& f) { f.dead = true; }), S::Leaving,
         {false, false, false, false, false}},
        {"let go for a strip on another device", letGo, S::Kept, {true, false, true, false, false}},
        {"let go, its application back at its defaults", with(letGo, [](auto& f) { f.sinkParked = true; }), S::Parked,
         {true, false, false, true, false}},
        {"let go as the program quits", with(letGo, [](auto& f) { f.quitting = true; }), S::Parked,
         {true, false, false, true, false}},
        {"let go, its sink retired: silent while its streams leave", with(letGo, [](auto& f) {
             f.sinkLive = false;
             f.sinkRetired = true;
         }),
         S::Leaving, {true, false, false, false, false}},
        {"let go, its sink retired as the program quits", with(letGo, [](auto& f) {
             f.sinkLive = false;
             f.sinkRetired = true;
             f.quitting = true;
         }),
         S::Parked, {true, false, false, true, false}},
        {"let go, its sink gone", with(letGo, [](auto& f) { f.sinkLive = false; }), S::Leaving,
         {false, false, false, false, true}},
        {"let go, a live reader of its sink took over", with(letGo, [](auto& f) { f.readByLive = true; }), S::Leaving,
         {false, false, false, false, true}},
        {"let go, dead", with(letGo, [](auto& f) { f.dead = true; }), S::Leaving, {false, false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(stripState(c.facts), c.state);
        EXPECT_EQ(conductOf(c.state, c.facts), c.conduct);
    }
}

// What PipeWire 0.3.65 puts into each channel of a sink from each channel of a stream
// (`carries[sinkChannel][streamChannel]`), as measured on a private server with pw-cat and paplay
// (both alike) of a tone per channel, read on the sink's monitor.
constexpr float h = 0.70710678f, q = 0.35355339f, r2 = 1.41421356f;
using Carries = std::vector<std::vector<float>>;
const std::vector<std::string> kStereo{"FL", "FR"}, kQuad{"FL", "FR", "RL", "RR"},
    k51{"FL", "FR", "FC", "LFE", "RL", "RR"}, k51Side{"FL", "FR", "FC", "LFE", "SL", "SR"},
    kProAudio{"AUX0", "AUX1", "AUX2", "AUX3"};

// The pair a stream plays as through a tap sink: each of its channels on each side.
Carries pairOf(const std::vector<Fold>& fold, const Carries& carries) {
    Carries pair(2, std::vector<float>(carries.empty() ? 0 : carries[0].size(), 0.0f));
    for (std::size_t c = 0; c < fold.size(); ++c)
        for (std::size_t s = 0; s < carries[c].size(); ++s) {
            pair[0][s] += fold[c].left * carries[c][s];
            pair[1][s] += fold[c].right * carries[c][s];
        }
    return pair;
}

// Mono, stereo and 5.1 applications on devices of 2, 4 and 6 channels (and a card of channels of no
// known place): the tap's pair carries each of the stream's channels as PipeWire plays it on a
// stereo device, so the MAIN pair is that times the fader's gain and the PHONES pair that times the
// cue's, and nothing PipeWire made up from a stream's channels on a device of more is counted again.
TEST(PipeWireRoutingTest, EveryLayoutPlaysThroughItsStripOnAnyDeviceAsOnAStereoDevice) {
    struct Layout {
        const char* name;
        std::vector<std::string> positions;
        Carries onStereo;  // the reference: the stream on a stereo device
    };
    const Layout mono{"mono", {"MONO"}, {{1}, {1}}}, stereo{"stereo", kStereo, {{1, 0}, {0, 1}}},
        surround{"5.1", k51, {{1, 0, h, q, h, 0}, {0, 1, h, q, 0, h}}},
        sideSurround{"5.1 with side surrounds", k51Side, {{1, 0, h, q, h, 0}, {0, 1, h, q, 0, h}}},
        centre{"a mono stream placed in the centre", {"FC"}, {{r2}, {r2}}};
    const Carries identity6{{1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0},
                            {0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}};
    const std::vector<float> silent(6, 0.0f);
    const Carries surroundOnQuad{{1, 0, h, q, 0, 0}, {0, 1, h, q, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}};
    struct Case {
        const Layout& layout;
        const std::vector<std::string>& device;
        Carries carries;
    };
    const Case cases[] = {
        {mono, kStereo, {{1}, {1}}},
        {mono, kQuad, {{1}, {1}, {1}, {1}}},
        {mono, k51, {{1}, {1}, {1}, {0}, {1}, {1}}},
        {mono, k51Side, {{1}, {1}, {1}, {0}, {1}, {1}}},
        {mono, kProAudio, {{1}, {1}, {0}, {0}}},
        {stereo, kStereo, {{1, 0}, {0, 1}}},
        {stereo, kQuad, {{1, 0}, {0, 1}, {h, h}, {h, h}}},
        {stereo, k51, {{1, 0}, {0, 1}, {q, q}, {0, 0}, {h, h}, {h, h}}},
        {stereo, k51Side, {{1, 0}, {0, 1}, {q, q}, {0, 0}, {h, h}, {h, h}}},
        {stereo, kProAudio, {{1, 0}, {0, 1}, {0, 0}, {0, 0}}},
        {surround, kStereo, surround.onStereo},
        {surround, kQuad, surroundOnQuad},
        {surround, k51, identity6},
        {surround, k51Side, identity6},
        {surround, kProAudio, {surround.onStereo[0], surround.onStereo[1], silent, silent}},
        {sideSurround, kStereo, sideSurround.onStereo},
        {sideSurround, kQuad, surroundOnQuad},
        {sideSurround, k51, identity6},
        {sideSurround, k51Side, identity6},
        {centre, kStereo, {{r2}, {r2}}},
        {centre, kQuad, {{r2}, {r2}, {0}, {0}}},
        {centre, k51, {{h}, {h}, {1}, {0}, {0}, {0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout.name) + " on a device of " + std::to_string(c.device.size()) + " channels " +
                     c.device.back());
        for (bool running : {true, false}) {
            const Carries pair = pairOf(stereoFold(c.device, {{c.layout.positions, running}}), c.carries);
            for (std::size_t side = 0; side < 2; ++side)
                for (std::size_t s = 0; s < c.layout.positions.size(); ++s)
                    EXPECT_NEAR(pair[side][s], c.layout.onStereo[side][s], 1e-6) << "side " << side << ", channel " << s;
        }
    }
}

// Which of a sink's channels are read when an application's streams differ, and what each read
// channel adds to each side whatever the sink's order.
TEST(PipeWireRoutingTest, OnlyTheChannelsEveryPlayingStreamPlaysItselfAreReadAndEachFoldsAsOnAStereoDevice) {
    const std::vector<Fold> pairOnly{{1, 0}, {0, 1}, {}, {}, {}, {}},
        whole51{{1, 0}, {0, 1}, {h, h}, {q, q}, {h, 0}, {0, h}};
    const SinkStream film{k51, true}, voice{{"MONO"}, true}, music{kStereo, true}, unknown{{}, true};
    auto idle = [](SinkStream s) {
        s.running = false;
        return s;
    };
    struct Case {
        const char* what;
        std::vector<std::string> device;
        std::vector<SinkStream> streams;
        std::vector<Fold> fold;
    };
    const Case cases[] = {
        {"nothing known: the pair", k51, {}, pairOnly},
        {"a stream of unknown layout counts for nothing", k51, {unknown}, pairOnly},
        {"a 5.1 film beside one of unknown layout", k51, {film, unknown}, whole51},
        {"a film and a voice: what both play", k51, {film, voice}, pairOnly},
        {"a film and music: what both play", k51, {film, music}, pairOnly},
        {"a film beside paused music", k51, {film, idle(music)}, whole51},
        {"nothing runs: every stream counts", k51, {idle(film), idle(voice)}, pairOnly},
        {"nothing runs but the film's", k51, {idle(film)}, whole51},
        {"a 7.1 film on 7.1", {"FL", "FR", "FC", "LFE", "RL", "RR", "SL", "SR"},
         {{{"FL", "FR", "FC", "LFE", "RL", "RR", "SL", "SR"}, true}},
         {{1, 0}, {0, 1}, {h, h}, {q, q}, {h, 0}, {0, h}, {h, 0}, {0, h}}},
        {"an order of its own", {"FC", "FR", "FL", "LFE2"}, {{{"FC", "FR", "FL", "LFE2"}, true}},
         {{h, h}, {0, 1}, {1, 0}, {q, q}}},
        {"a pro-audio card with a stream of its channels", kProAudio, {{kProAudio, true}},
         {{1, 0}, {0, 1}, {h, 0}, {0, h}}},
        {"a pro-audio card with a stereo stream", kProAudio, {music}, {{1, 0}, {0, 1}, {}, {}}},
        {"one channel", {"MONO"}, {music}, {{1, 1}}},
        {"one channel of no known place", {"AUX0"}, {}, {{1, 1}}},
        {"no channels", {}, {film}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(stereoFold(c.device, c.streams), c.fold);
    }
    EXPECT_EQ(monoFold(k51, {film}), (std::vector<float>{0.5f, 0.5f, h, q, h / 2, h / 2}));
}

// Once a stream is sent to a tap sink, its next writes wait until it is linked there, goes, or a
// second has passed; they then go in order, the newest of each key, up to the next move.
TEST(PipeWireRoutingTest, AStreamsWritesWaitWhileItsMoveToASinkIsInFlight) {
    const std::uint64_t second = WriteGate::kLongestFlight;
    const Write toSink{5, kTargetObject, kSink};
    const Write backObject{5, kTargetObject, std::nullopt};
    const Write backNode{5, kTargetNode, kStoredNode};
    const Write toOther{5, kTargetObject, kElsewhere};
    const std::set<std::uint32_t> present{5};
    const std::map<std::uint32_t, Link> none;
    const std::map<std::uint32_t, Link> landed{{70, {5, 90}}};
    const std::map<std::uint32_t, Link> elsewhere{{70, {5, 30}}};

    struct Case {
        const char* what;
        std::map<std::uint32_t, Link> links;
        std::set<std::uint32_t> present;
        std::uint64_t now;
        bool all;
        std::vector<Write> due;
    };
    const std::vector<Case> cases{
        {"still linking", none, present, 10, false, {}},
        {"linked to another node", elsewhere, present, 10, false, {}},
        {"linked to the sink", landed, present, 10, false, {backObject, backNode}},
        {"stream gone", none, {}, 10, false, {}},
        {"a second passed", none, present, second, false, {backObject, backNode}},
        {"everything at once", none, present, 10, true, {backObject, backNode}},
    };
    for (const Case& c : cases) {
        WriteGate gate;
        EXPECT_EQ(gate.submit(toSink, 90, 0), std::vector<Write>{toSink}) << c.what;
        EXPECT_TRUE(gate.submit(toOther, std::nullopt, 1).empty()) << c.what;
        EXPECT_TRUE(gate.submit(backObject, std::nullopt, 2).empty()) << c.what;  // replaces toOther
        EXPECT_TRUE(gate.submit(backNode, std::nullopt, 3).empty()) << c.what;
        std::map<std::uint32_t, Targets> projected;
        gate.project(projected);
        EXPECT_EQ(projected[5], (Targets{std::nullopt, kStoredNode})) << c.what;
        EXPECT_EQ(gate.due(c.links, c.present, c.now, c.all), c.due) << c.what;
        EXPECT_EQ(gate.idle(), !c.due.empty() || c.present.empty()) << c.what;
    }

    // A held move starts a flight of its own when it goes: what follows it waits again.
    WriteGate gate;
    gate.submit(toSink, 90, 0);
    const Write toSecondSink{5, kTargetObject, kHeadset};
    gate.submit(toSecondSink, 91, 1);
    gate.submit(backNode, std::nullopt, 2);
    EXPECT_EQ(gate.due(landed, present, 3, false), std::vector<Write>{toSecondSink});
    EXPECT_TRUE(gate.due(landed, present, 4, false).empty());
    EXPECT_EQ(gate.due({{71, {5, 91}}}, present, 5, false), std::vector<Write>{backNode});
    EXPECT_TRUE(gate.idle());
    // Writes of a stream with nothing in flight, and other streams' writes, go at once.
    EXPECT_EQ(gate.submit(backObject, std::nullopt, 6), std::vector<Write>{backObject});
}

// A buffer size is asked of a graph only once no stream has been linked into it for a while, by
// anyone: the latest link of a stream into one of the graph's nodes tells since when it is quiet.
TEST(PipeWireRoutingTest, AGraphIsQuietSinceTheLastStreamLinkedIntoAnyOfItsNodes) {
    // Streams 5 and 6; device 30 and our sink 11 in the graph; device 40 and our mix 20 not.
    const std::set<std::uint32_t> streams{5, 6}, graph{30, 11};
    struct Case {
        const char* what;
        std::map<std::uint32_t, Link> links;
        std::uint64_t last;
    };
    const Case cases[] = {
        {"nothing linked", {}, 0},
        {"a stream linked to the device by the session manager", {{70, {5, 30, 100}}}, 100},
        {"a stream moved into our sink later", {{70, {5, 30, 100}}, {71, {6, 11, 250}}}, 250},
        {"a stream linked to another device's graph does not count", {{70, {5, 30, 100}}, {72, {6, 40, 900}}}, 100},
        {"our own links (sink to mix, mix to device) do not count", {{73, {11, 20, 800}}, {74, {20, 30, 900}}}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(lastStreamLink(c.links, streams, graph), c.last) << c.what;
}

TEST(PipeWireRoutingTest, ARetiredSinkGoesOnlyOnceItsStreamsAreLinkedElsewhereOrItsTimeIsUp) {
    // Sink 11, its monitor read by 40; stream 5 was put back (device 30), stream 6 sent to the sink.
    const std::map<std::uint32_t, Link> feeding{{70, {5, 11}}, {71, {11, 40}}};
    const std::map<std::uint32_t, Link> between{{71, {11, 40}}};  // 5 unlinked, not yet on its device
    const std::map<std::uint32_t, Link> landed{{71, {11, 40}}, {72, {5, 30}}};
    WriteGate idle;
    WriteGate moving;
    moving.submit({6, kTargetObject, kSink}, 11, 0);
    const std::set<std::uint32_t> present{5, 6}, gone{6}, withoutSix{5};
    const std::set<std::uint32_t> aimedBy6{6}, aimedByNone;
    struct Case {
        const char* what;
        const WriteGate& gate;
        const std::map<std::uint32_t, Link>& links;
        const std::set<std::uint32_t>& present;
        std::uint32_t sink;
        std::uint64_t now;
        bool all, goes;
        const std::set<std::uint32_t>& aimed;
    };
    const std::vector<Case> cases{
        {"a stream still plays into it", idle, feeding, present, 11, 99, false, false, aimedByNone},
        {"a stream left it but is not on its device yet", idle, between, present, 11, 99, false, false, aimedByNone},
        {"every stream put back is on its device", idle, landed, present, 11, 99, false, true, aimedByNone},
        {"the stream put back went", idle, between, gone, 11, 99, false, true, aimedByNone},
        {"a stream is on its way to it", moving, landed, present, 11, 99, false, false, aimedByNone},
        {"a stream is on its way to another sink", moving, landed, present, 12, 99, false, true, aimedByNone},
        {"a stream's target still names it", idle, landed, present, 11, 99, false, false, aimedBy6},
        {"the stream whose target names it went", idle, landed, withoutSix, 11, 99, false, true, aimedBy6},
        {"its time is up", idle, feeding, present, 11, 100, false, true, aimedByNone},
        {"the program quits at once", moving, feeding, present, 11, 0, true, true, aimedByNone},
        {"it never reached the registry", moving, feeding, present, 0, 0, false, true, aimedByNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sinkCanGo(c.sink, {5}, 100, c.gate, c.links, c.present, c.now, c.all, c.aimed), c.goes) << c.what;
}

TEST(PipeWireRoutingTest, WhatAStreamHadIsWorthRestoringUnlessItNamesOurSinksOrFollowsTheDefault) {
    const std::set<std::string> serials{kSink.value, "90"}, ids{"12"};
    const Target ourSinkById{"Spa:Id", "12"}, followDefault{"Spa:Id", "-1"};
    struct Case {
        Targets before, kept;
    };
    const Case cases[] = {
        {{kHeadset, kStoredNode}, {kHeadset, kStoredNode}},
        {{kSink, ourSinkById}, {}},
        {{Target{"Spa:Id", "90"}, std::nullopt}, {}},
        {{std::nullopt, followDefault}, {}},
        {{followDefault, kStoredNode}, {std::nullopt, kStoredNode}},
        // A serial and an id are different numbers: an id equal to one of our serials is another node.
        {{std::nullopt, Target{"Spa:Id", "90"}}, {std::nullopt, Target{"Spa:Id", "90"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(worthRestoring(c.before, serials, ids), c.kept);
}

// As our target lands, the "target.node" the metadata holds is the stream's own, unless somebody
// else has chosen where it goes since.
TEST(PipeWireRoutingTest, WhatAStreamGoesBackToTakesTheLandingsTargetNodeUnlessSomebodyChoseIt) {
    const std::set<std::string> serials{kSink.value}, ids{"12"};
    const Target followDefault{"Spa:Id", "-1"}, oldDevice{"Spa:Id", "31"};
    struct Case {
        const char* what;
        Targets before;
        bool chosen;
        Targets now, after;
    };
    const Case cases[] = {
        {"restored by the session manager after our move", {}, false, {kSink, kStoredNode}, {std::nullopt, kStoredNode}},
        {"a target of its own kept", {kHeadset, std::nullopt}, false, {kSink, kStoredNode}, {kHeadset, kStoredNode}},
        {"a target.node naming our sink", {}, false, {kSink, Target{"Spa:Id", "12"}}, {}},
        {"a target.node that follows the default", {}, false, {kSink, followDefault}, {}},
        // Its sibling was sent to the default device: the key it still has names the device both left.
        {"went along to the default", {}, true, {kSink, oldDevice}, {}},
        {"the user's move", {oldDevice, oldDevice}, true, {kSink, oldDevice}, {oldDevice, oldDevice}},
    };
    for (const Case& c : cases) EXPECT_EQ(beforeAtLanding(c.before, c.chosen, c.now, serials, ids), c.after) << c.what;
}

TEST(PipeWireRoutingTest, AHeldStreamIsMovedByAnotherProgramThroughEitherTargetKey) {
    const std::set<std::string> ours{kSink.value, kOtherSink.value}, ourIds{"12"};
    const Target pactlObject{"Spa:Id", "31"}, pactlNode{"Spa:Id", "31"};
    struct Case {
        const char* what;
        Targets now;
        std::optional<Target> nodeAtLanding;
        std::optional<Targets> choice;
    };
    const Case cases[] = {
        {"where we aimed it", {kSink, std::nullopt}, std::nullopt, std::nullopt},
        {"where we aimed it, with the node it had", {kSink, kStoredNode}, kStoredNode, std::nullopt},
        {"taken over by another sink of ours", {kOtherSink, std::nullopt}, std::nullopt, std::nullopt},
        {"pactl writes both keys", {pactlObject, pactlNode}, std::nullopt, Targets{pactlObject, pactlNode}},
        {"our target cleared: it follows the default", {}, std::nullopt, Targets{}},
        // The session manager reads the object first and would never follow this one.
        {"a tool writes only target.node", {kSink, kElsewhere}, std::nullopt, Targets{std::nullopt, kElsewhere}},
        {"a new target.node over the one it had", {kSink, kElsewhere}, kStoredNode, Targets{std::nullopt, kElsewhere}},
        {"the target.node it had taken away: it follows the default", {kSink, std::nullopt}, kStoredNode, Targets{}},
        {"a target.node naming our sink by id", {kSink, Target{"Spa:Id", "12"}}, std::nullopt, std::nullopt},
        {"a target.node that follows the default", {kSink, Target{"Spa:Id", "-1"}}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(userChoice(c.now, kSink.value, c.nodeAtLanding, ours, ourIds), c.choice) << c.what;
}

TEST(PipeWireRoutingTest, AStreamChoseTheFirstDeviceItsMetadataOrItsOwnPropertiesName) {
    // Registry id, object.serial, node.name, a device's sink or not.
    const std::vector<NamedNode> nodes{{40, 400, "speakers", true},
                                       {41, 401, "headset", true},
                                       {50, 500, "quellor.strip.chat.speakers", false},
                                       {60, 600, "a-source", false}};
    const std::string none;
    struct Case {
        const char* what;
        StreamAims aims;
        std::string chosen;
    };
    const Case cases[] = {
        {"nothing names a place", {}, none},
        {"its own target.object, by name", {std::nullopt, std::nullopt, "headset", std::nullopt}, "headset"},
        {"its own target.object, by serial", {std::nullopt, std::nullopt, "401", std::nullopt}, "headset"},
        {"its own node.target, by id", {std::nullopt, std::nullopt, std::nullopt, "41"}, "headset"},
        {"a serial is no id", {std::nullopt, std::nullopt, std::nullopt, "401"}, none},
        {"the user's move wins over its own", {"400", std::nullopt, "headset", std::nullopt}, "speakers"},
        {"a restored target by id wins over its own", {std::nullopt, "40", "headset", std::nullopt}, "speakers"},
        {"our sink in the metadata is passed over", {"quellor.strip.chat.speakers", std::nullopt, "headset", std::nullopt}, "headset"},
        {"our sink, then a restored target", {"quellor.strip.chat.speakers", "41", "speakers", std::nullopt}, "headset"},
        {"follow the default in the metadata", {std::nullopt, "-1", "headset", std::nullopt}, none},
        {"a node that is no device's sink", {std::nullopt, std::nullopt, "a-source", std::nullopt}, none},
        {"a device that is gone", {std::nullopt, std::nullopt, "dock", std::nullopt}, none},
    };
    for (const Case& c : cases) EXPECT_EQ(chosenDevice(c.aims, nodes), c.chosen) << c.what;
}

TEST(PipeWireRoutingTest, AStreamGoesToTheSinkOfTheDeviceItChoseUnlessTheMixRoutesItsApplication) {
    struct Case {
        bool keepsChosen;
        std::string chosen, sinkDevice, defaultSink;
        bool goes;
    };
    const Case cases[] = {
        {true, "", "speakers", "speakers", true},          // follows the default, which the sink feeds
        {true, "", "headset", "speakers", false},          // follows the default, the sink feeds another
        {true, "headset", "headset", "speakers", true},    // chose the sink's device
        {true, "headset", "speakers", "speakers", false},  // chose another device than the default
        {true, "speakers", "speakers", "headset", true},   // chose a device that is not the default
        {false, "headset", "speakers", "speakers", true},  // routed in the mix: every stream
        {false, "", "headset", "speakers", true},
        {true, "", "speakers", "", false},                 // no default known yet
    };
    for (const Case& c : cases)
        EXPECT_EQ(goesToSink(c.keepsChosen, c.chosen, c.sinkDevice, c.defaultSink), c.goes)
            << c.keepsChosen << " " << c.chosen << " " << c.sinkDevice << " " << c.defaultSink;
}

}  // namespace
}  // namespace quellor::routing
