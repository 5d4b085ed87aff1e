#pragma once
// Process taps, private aggregate devices and IO procedures on a PipeWire server.
//
// A tapped application plays into a private sink of ours: a null sink of media class
// "Audio/Sink/Internal" (the session manager links streams to it on request but never makes it the
// default, and the desktop does not list it as a device), one per application and device, named
// "quellor.strip.<application>.<device>" so that the name is the same in every run and what the
// session manager stores for a stream never grows with new names. It has the rate, channel count
// and positions of the device it feeds (PipeWireFormat.h), so a stream moved there and back keeps
// the ports it has, and it is a driver of its own, so the streams in it run even while no mix reads
// it. The sink is made with the first aggregate that reads it and kept while any tap of the
// application uses it: a tap rebuilt (its device or rate changed, a watchdog, a retry) finds it again, and
// the streams in it are not touched. Every stream of the application's processes is moved there
// through the "default" metadata's "target.object" once an aggregate has read it, and from then on as
// soon as the registry shows it, before the session manager links it elsewhere; a stream of a new
// process running the executable of one of them is another copy of that application and goes there
// too, as does one of a new process of the application the tap names (TapDescription::bundleIDs,
// as ProcRunningApplications names the process's owner). A tap that names its application and none
// of whose processes runs is made all the same: its sink waits for the application's next copy,
// whose first sound then goes through the mix. A stream the PulseAudio server made for one of its
// applications goes only once that server has answered the application, which it does only for a
// stream linked to a sink it knows (a device): until then it plays where the session manager sends
// it. The moves name the sink by its node.name, which the session manager's store of stream targets
// cannot resolve, so that it never stores a sink of ours for an application (an earlier version's
// sinks, "quellor.app.<application>.<device>", may be stored for some: no sink has such a name any
// more, since the session manager would send a new stream straight there). The tap's mixdown is
// that sink's monitor, every channel of it, folded to the pair by the mix (routing::stereoFold):
// the sink keeps the device's shape, so no stream's format changes under it. On a stereo device
// the sink is a pair, and PipeWire's own converter folds a 5.1 stream into it (its LFE too) as it
// would into the device itself. On a device of more channels PipeWire fills the sink's channels a
// stream lacks from those it has (a mono stream is on all four of a 4-channel sink), so the fold
// reads only the channels the streams that play there play themselves (each stream's layout is
// its node's Format), and folds them as PipeWire folds them into a stereo device: the strip hears
// every application as it would play on a stereo device.
//
// A sink goes once no tap has used it for a turn of the main loop: the targets the streams had
// before are put back (PipeWireRouting.h; a key that held nothing, or only our own sink, is deleted,
// never left with "-1"), unless another sink of ours holds their process and takes them over; the
// sink is removed only once the session manager has linked each of them elsewhere, or after a
// second. A stream put back moves to a sink again only once a core sync tells that the server has
// the writes. The sink and every link we make belong to our client, so the server removes them when
// we disconnect or die, and the session manager then sends the streams back to the default device. A
// link the server refuses kills the aggregate and lets the sink's streams go.
//
// The taps work on the program's one PipeWire connection (PipeWireConnection.h) as its guest: the
// hardware attaches them to each connection it makes and detaches them before it closes one. They
// learn the process of a stream from the connection and see the same registry it reports from.
//
// The aggregates read through mixes: one filter node (node.name "quellor.mix.<n>") for each
// application's sink and shape of devices, reading every channel of the sink's monitor on an input
// port of its own ("in_<c>") and playing on the playback ports of each sub-device ("out_<s>_<c>").
// Nothing of one application's sound waits for another application's client: a mix runs once its
// own sink has its streams' frames, and the device plays what every mix made when its cycle ends,
// as it plays what any client made, so a player stopped or late holds up its own strip alone. The
// mixes of one device's graph share its clock node (node.name "quellor.clock.<n>"), linked to each
// of them ("sync"): it runs first in every cycle and counts it, so that they all hand their
// procedures the same times and a take gets one frame for each frame the device played. That costs
// a node for each strip and one for each device (each wakes the program once a cycle), and no
// latency. A mix's process callback runs on PipeWire's data thread and, for each aggregate reading
// through it, calls the started IO procedures with the tap's frames (last input buffer, interleaved,
// the sink's channels folded) and one zeroed interleaved buffer per sub-device, then hands the sum of
// what they wrote to the output ports. Everything the callback uses is allocated up front, and the
// list of aggregates it runs changes only between two of its cycles. Every link of ours is passive:
// a strip with nothing playing into it lets its device idle, and the session manager suspends the
// device as it would without the program; a stream coming back wakes the graph as it stands.
// The streams of a sink only ever play where its device drives: they move in once every link of its
// mix is ready, and an aggregate destroyed while its sink holds streams stays, with its mix, until
// another reader of that sink reads it (a tap rebuilt in the same shape takes it over whole) or the
// sink goes, since on this server a player whose graph changes driver under it can stall for good or
// crash. Each such reader is in one state (live, kept, parked or leaving: routing::stripState), from
// which its procedures, its pass-through, its links and its going follow. A mix goes with the last
// aggregate that reads through it, a clock with the last mix of its graph.
// A sub-device that goes away, or a filter that fails, marks the aggregates that read through it not
// alive (kDeviceIsAlive 0). An aggregate runs at the quantum of its device's graph until its
// kBufferFrameSize is written, which asks the graph for that one (its mix's node.latency is the
// smallest its aggregates ask for): on 0.3.65 a quantum that shrinks under a stream that has just
// started again can crash its player, so none is asked unless chosen, and a chosen one only once the
// strip plays and no stream of its graph has been linked for 300 ms, by us or anyone else
// (PipeWireMixes::apply()). For the same reason a strip is made only once the stream targets the
// session held as we connected are known, after the targets a killed run left naming our strips are
// gone: the session manager would pull their streams into the new strip before it joins its device's
// graph. The filters run on the context's realtime data thread (PipeWireLoop.h); each cycle takes
// its length from its mix's buffers and its times from its graph's clock (PipeWireCycle). Nothing is
// handed to the data thread to run: it picks up what changed as its next cycle begins, and stopping
// an IO procedure (stopProcedure(), destroyIOProc(), an aggregate let go) returns, with the loop's
// lock held, once no cycle of any mix that may still call it runs (PipeWireMixRender.h); the data
// thread never takes the lock.
//
// A stream somebody else sends elsewhere (the user with pactl move-sink-input or the desktop's sound
// settings) plays where it was sent, and the device it was sent to becomes the one it chose: its
// strip follows it there (the engine rebuilds the tap on that device, and the strip it left is kept
// in its device's graph) and it goes from where it was sent straight into the new strip once that is
// read: a move is one relink. Where the application's strip on that device is kept already (a move
// back), it goes straight in at once, heard at the fader's level (the kept strip plays the
// application's procedures while a stream is in it). Where the mix routes its application it goes
// back into its strip. One that the strip does not follow within PipeWireAppSinks::kLongestHold (an
// application whose streams play on two devices) is let go to that device. At quit every stream
// plays where it was last sent.
//
// The parts (src/platform/README.md draws them): PipeWireAppSinks holds the application sinks and
// where their streams play, PipeWireMixes the mixes, clocks and aggregates, PipeWireMixRender
// what their cycles run on the data thread, PipeWireRouting the pure decisions; this class is the
// glue that owns the connection's state, records its events in the graph and reconciles the parts
// once a turn of the loop.
//
// Tap and aggregate objects live in the hardware's object store (plain objects with the properties
// an aggregate device shows, by their hal:: constants: kDeviceUID, kName, kTransportType,
// kNominalSampleRate, kBufferFrameSize, kBufferFrameSizeRange, kDeviceIsAlive,
// kFullSubDeviceList, kStreamConfiguration, kStreamFormat).
//
// Threads: owns() and setPropertyData() from any non-realtime thread (every write to any object asks
// owns()); detach() and the other AudioHardware calls from the main thread, and none of them waits
// for the server but detach() as the program quits; the guest's events on the connection's loop
// thread; the process callback on the data thread, lock-free.

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/AudioHardware.h"
#include "platform/PipeWireConnection.h"

namespace quellor {

class AudioObjectStore;

class PipeWireTaps {
public:
    // Objects go into `model`, which must outlive this.
    explicit PipeWireTaps(AudioObjectStore& model);
    ~PipeWireTaps();
    PipeWireTaps(const PipeWireTaps&) = delete;
    PipeWireTaps& operator=(const PipeWireTaps&) = delete;

    // What a connection attaches (PipeWireConnection::connect()).
    PipeWireConnection::Guest& guest();
    // Lets go of the connection, which the caller closes next: our objects on the server go with
    // it. While the connection is still up (as the program quits) the stream targets we changed are
    // put back first, the sinks go once the session manager has linked their streams to their
    // devices (a second at the most), and this waits for the server to have it all, a second more
    // at the most; after a lost connection nothing is sent and nothing waits. Taps made from then on
    // fail until the next connection attaches.
    void detach();
    // As the program quits, before its taps are raised to full level and stopped: an aggregate let
    // go from now on keeps playing its sink at unity (what its taps played at full level), so that
    // nothing falls silent between the taps' stop and their streams' return to their devices.
    void prepareToRelease();

    // Whether the object is one of ours (its writes come here).
    bool owns(AudioObjectID object) const;
    OSStatus setPropertyData(AudioObjectID object, const PropertyAddress& address, std::uint32_t size,
                             const void* data);

    // What the hardware's process taps are here (AudioHardware's createProcessTap and
    // destroyProcessTap): a claim on an application's streams, kept by the program; nothing reaches
    // the server until an aggregate reads the application's sink.
    OSStatus claimApplication(const TapDescription& description, AudioObjectID& tap);
    OSStatus dropClaim(AudioObjectID tap);
    // Why the last create call that failed did, in words ("its process has ended"); main thread.
    std::string lastFailure() const;
    // An aggregate: the application's sink for its clock device (made or found) and input ports of its
    // own on the mix of its devices.
    OSStatus createAggregateDevice(const QVariantMap& description, AudioObjectID& device);
    OSStatus destroyAggregateDevice(AudioObjectID device);
    OSStatus createIOProc(AudioObjectID device, IOBlock block, IOProcID& proc);
    OSStatus destroyIOProc(AudioObjectID device, IOProcID proc);
    // What starting and stopping a device is here (AudioHardware's startDevice and stopDevice): the
    // mix's cycles call the procedure, or stop calling it; the graph runs either way.
    OSStatus runProcedure(AudioObjectID device, IOProcID proc);
    OSStatus stopProcedure(AudioObjectID device, IOProcID proc);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace quellor
