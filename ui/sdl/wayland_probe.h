// Whether the Wayland display the environment names is a Wayland compositor
// at all, asked on a connection of our own before SDL's Wayland driver is
// let near it: SDL 2.26 crashes inside its Wayland start-up when the socket
// answers as something else (WAYLAND_DISPLAY naming the X server's socket).
#pragma once

namespace ui::sdl {

enum class WaylandProbe {
    Absent,         // no socket to connect to: SDL's own attempt fails cleanly
    Compositor,     // it answered as a Wayland compositor
    NotCompositor,  // something else answers there, or nothing does
};

// Connects to $WAYLAND_DISPLAY (wayland-0 when unset) as libwayland does,
// an absolute name as it is and a relative one inside $XDG_RUNTIME_DIR,
// sends the opening requests of every client (the registry, then a sync)
// and judges the first reply. The whole probe, connecting included, ends
// within a few seconds: a peer that has not taken the connection and said
// a message's first words by then is NotCompositor, however it trickles.
// A socket handed over in $WAYLAND_SOCKET is not touched (only one
// connection can use it): Compositor.
WaylandProbe probe_wayland();

}  // namespace ui::sdl
