/*
 * Backs each SessionEngine query with a public field that the test sets and reads. Each setter
 * writes its field and appends one entry to calls. Only setSlot and setStripStyles go on to run
 * onMixChanged, and only when it is set. A test therefore acts through the SessionEngine
 * interface, then checks both the fields and the exact order of logged calls.
 */
#pragma once
// An engine stand-in for setups tests: plain state behind the SessionEngine operations, a log of
// the calls that change something (in order), and the mix-change hook that a real engine calls
// after storing styles or a changed slot.
#include <functional>

#include "setups/SessionEngine.h"

namespace quellor::test {

class FakeSessionEngine : public SessionEngine {
public:
    // Holds the values of the last setTapMix for one id; the defaulted equality lets tests compare
    // whole records.
    struct TapMix {
        float volume;
        bool isMuted;
        float cueVolume;
        bool operator==(const TapMix&) const = default;
    };

    AppVolumeMap volumeMap;
    std::vector<OutputDevice> devices;
    std::optional<std::uint32_t> defaultDeviceID;
    float main = 0.5f;
    std::optional<float> phones;  // present: the output has a PHONES pair
    std::map<QString, TapMix> taps;
    // Sixteen empty slots; setSlot accepts only indices inside this list.
    QStringList strips = QStringList(16, QString());
    StripStyleMap styles;
    QStringList calls;
    std::function<void()> onMixChanged;

    bool mixHeld = true;  // false: the engine has not loaded its mix yet
    bool holdsMix() const override { return mixHeld; }

    AppVolumeMap volumes() const override { return volumeMap; }
    void setVolumes(const AppVolumeMap& v) override {
        volumeMap = v;
        calls << "setVolumes";
    }
    void scheduleSave() override { calls << "scheduleSave"; }

    std::vector<OutputDevice> outputDevices() const override { return devices; }
    // Returns the device whose id equals defaultDeviceID, or nullopt when none is set or no listed
    // device matches.
    std::optional<OutputDevice> currentOutputDevice() const override {
        for (const auto& d : devices)
            if (defaultDeviceID && d.id == *defaultDeviceID) return d;
        return std::nullopt;
    }
    void setDefaultOutputDevice(std::uint32_t id) override {
        defaultDeviceID = id;
        calls << QString("setDefaultOutputDevice %1").arg(id);
    }

    float mainLevel() const override { return main; }
    void setMainLevel(float level) override {
        main = level;
        calls << "setMainLevel";
    }
    std::optional<float> phonesLevel() const override { return phones; }
    // Logs the call even when phones is empty, but stores the level only when the output has the
    // pair.
    void setPhonesLevel(float level) override {
        if (phones) phones = level;
        calls << "setPhonesLevel";
    }

    void restartMismatchedTaps() override { calls << "restartMismatchedTaps"; }
    // Ids come out in the map's sorted key order, not in the order the taps were set.
    QStringList liveTapBundleIDs() const override {
        QStringList ids;
        for (const auto& [id, mix] : taps) ids << id;
        return ids;
    }
    void setTapMix(const QString& id, float volume, bool isMuted, float cueVolume) override {
        taps[id] = TapMix{volume, isMuted, cueVolume};
        calls << "setTapMix " + id;
    }
    void applyCueModes() override { calls << "applyCueModes"; }

    QStringList consoleSlots() const override { return strips; }
    // An out-of-range index, or a slot already holding id, returns early with no log entry and no
    // hook. With the default 16 slots, index 16 or -1 changes nothing.
    void setSlot(const QString& id, int index) override {
        if (index < 0 || index >= strips.size() || strips[index] == id) return;
        strips[index] = id;
        calls << QString("setSlot %1").arg(index);
        if (onMixChanged) onMixChanged();
    }
    StripStyleMap stripStyles() const override { return styles; }
    // Unlike setSlot, this logs and fires the hook even when the new styles equal the stored ones.
    void setStripStyles(const StripStyleMap& s) override {
        styles = s;
        calls << "setStripStyles";
        if (onMixChanged) onMixChanged();
    }

    void sendAppList() override { calls << "sendAppList"; }
};

}  // namespace quellor::test
