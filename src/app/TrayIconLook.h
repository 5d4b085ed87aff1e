#pragma once
// The recording item's icon as a desktop's tray shows it: a square of 16 to 24 pixels on most
// panels (more on a dense screen), so the wide recording card of a menu bar is no fit. Its three
// states differ in shape as well as in colour, so that they are told apart at a glance and without
// telling red from amber:
//   idle        a hollow ring: nothing is being recorded
//   recording   the ring filled with a red disc: the record lamp is lit
//   take ready  the ring holding three amber bars of a waveform: a take waits to be used
// Neither protocol tells the program the panel's colour (a StatusNotifierItem host never does, and
// Qt reads no X tray's colours), so every light line carries a dark edge on each side and reads on
// dark and light panels alike.
//
// Values only: any thread.
#include <QIcon>
#include <QImage>

namespace quellor {

struct TrayIconState {
    bool recording = false;
    bool takeReady = false;  // a finished take is ready (shown while not recording)
};

// The icon drawn for a square of `side` device pixels.
QImage drawTrayIcon(TrayIconState state, int side);
// The icon at the sizes trays ask for.
QIcon makeTrayIcon(TrayIconState state);

// The sizes makeTrayIcon() holds.
inline constexpr int kTrayIconSizes[] = {16, 22, 24, 32, 48, 64};

}  // namespace quellor
