#pragma once

// The X server as a user meets it: what the screen shows (screenshots taken
// from the server, not from the plug-in's own rendering) and pointer clicks
// sent through the server (XTest), as if from a real mouse. Plain Xlib, so
// that hosts with and without JUCE can use it.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Xlib's own header is left to the source file: its macros (None, Bool,
// Status) clash with other headers.
struct _XDisplay;

namespace XDisplay
{
using Window = unsigned long; // Xlib's XID

// An RGB picture, 0x00RRGGBB per pixel, row by row.
struct Picture
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;

    bool isEmpty() const noexcept { return width <= 0 || height <= 0; }
    uint32_t at (int x, int y) const { return pixels[(size_t) y * (size_t) width + (size_t) x]; }

    // Mean of each channel over a rectangle, as 0..255 values.
    std::array<double, 3> meanColour (int x, int y, int w, int h) const;

    bool savePng (const std::string& path) const;
    static Picture loadPng (const std::string& path); // empty when unreadable
};

// How far a window's screenshot is from a reference picture that fills the
// same 750 x 500 design space (the plug-in's background, say), over the given
// design rectangle: the mean absolute difference of each channel of 50 x 50
// design-unit cells, 0..255. Both pictures are compared at their own scale,
// so resampling differences average out.
double meanCellDifference (const Picture& shot, const Picture& reference, int designX, int designY, int designW, int designH);

class Connection
{
public:
    Connection();
    ~Connection();

    bool isOpen() const noexcept { return display != nullptr; }

    // A mapped top-level window, as a host's own window would be.
    Window createWindow (int width, int height) const;
    void destroyWindow (Window) const;
    void resizeWindow (Window, int width, int height) const;

    std::vector<Window> childrenOf (Window) const;
    // Follows the first viewable child down to a window without children.
    Window innermostChild (Window) const;
    bool isViewable (Window) const;
    std::pair<int, int> sizeOf (Window) const;
    std::pair<int, int> rootPositionOf (Window) const;

    // What the screen shows over the window's area, its children included.
    Picture grab (Window) const;

    // A left click at (x, y) in the window's coordinates, sent through the
    // server as a real pointer's would be.
    void click (Window, int x, int y) const;

    // The same in steps, for a drag: the pointer moved to (x, y) in the
    // window's coordinates, the left button pressed there and held, and let go.
    void moveTo (Window, int x, int y) const;
    void press (Window, int x, int y) const;
    void release() const;

    Connection (const Connection&) = delete;
    Connection& operator= (const Connection&) = delete;

private:
    _XDisplay* display = nullptr;
};

// Runs pumpOnce until done() holds or the timeout passes; returns done().
bool waitUntil (const std::function<bool()>& done, const std::function<void()>& pumpOnce,
                std::chrono::milliseconds timeout = std::chrono::seconds (20));
} // namespace XDisplay
