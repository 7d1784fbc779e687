/*
 * Implements the X11 helpers. Picture converts its packed 0x00RRGGBB pixels to and from PNG
 * through libpng's simplified API and averages colour over rectangles. meanCellDifference compares
 * two pictures cell by cell in a shared 750-unit-wide design space. Connection wraps one Xlib
 * display to create, query, grab and click windows, and most of its calls end with XSync so the
 * server has acted before the caller looks at the screen. waitUntil drives a caller's loop until a
 * condition holds or time runs out.
 */
#include "XDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <png.h>

#include <cmath>

namespace XDisplay
{
std::array<double, 3> Picture::meanColour (int x, int y, int w, int h) const
{
    std::array<double, 3> sum {};
    long count = 0;

    // The rectangle is clipped to the picture, so a region partly outside averages only the pixels
    // it covers; one wholly outside gives 0 for every channel.
    for (auto row = std::max (0, y); row < std::min (height, y + h); ++row)
    {
        for (auto column = std::max (0, x); column < std::min (width, x + w); ++column)
        {
            const auto p = at (column, row);
            sum[0] += (p >> 16) & 0xff;
            sum[1] += (p >> 8) & 0xff;
            sum[2] += p & 0xff;
            ++count;
        }
    }

    for (auto& s : sum)
        s = count > 0 ? s / (double) count : 0.0;

    return sum;
}

bool Picture::savePng (const std::string& path) const
{
    if (isEmpty())
        return false;

    // Each pixel becomes three bytes, and the uint8_t casts keep only the low byte of each shift,
    // so the higher channels drop away.
    std::vector<uint8_t> rgb ((size_t) width * (size_t) height * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        rgb[i * 3 + 0] = (uint8_t) (pixels[i] >> 16);
        rgb[i * 3 + 1] = (uint8_t) (pixels[i] >> 8);
        rgb[i * 3 + 2] = (uint8_t) pixels[i];
    }

    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32) width;
    image.height = (png_uint_32) height;
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 lets libpng use width * 3 for this format; a failed write returns false.
    return png_image_write_to_file (&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

Picture Picture::loadPng (const std::string& path)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;

    if (png_image_begin_read_from_file (&image, path.c_str()) == 0)
        return {};

    // Transparent parts over black, as nothing in the window shows through.
    image.format = PNG_FORMAT_RGB;
    // PNG_IMAGE_SIZE reads the format set just above, so the buffer holds three bytes per pixel;
    // without an alpha channel in that format, libpng composites transparent pixels onto the black
    // background passed below.
    std::vector<uint8_t> rgb (PNG_IMAGE_SIZE (image));
    png_color black {};

    if (png_image_finish_read (&image, &black, rgb.data(), 0, nullptr) == 0)
        return {};

    Picture picture;
    picture.width = (int) image.width;
    picture.height = (int) image.height;
    picture.pixels.resize ((size_t) picture.width * (size_t) picture.height);

    for (size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = (uint32_t) rgb[i * 3] << 16 | (uint32_t) rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2];

    return picture;
}

double meanCellDifference (const Picture& shot, const Picture& reference, int designX, int designY, int designW, int designH)
{
    constexpr int cell = 50;
    // Pixels per design unit, taken from the width: a 1500-pixel-wide shot has scale 2, so the
    // cell at design (100, 50) is read from pixels (200, 100), 100 x 100 in size.
    const auto shotScale = shot.width / 750.0;
    const auto referenceScale = reference.width / 750.0;
    double total = 0.0;
    int cells = 0;

    // Only whole cells are compared: with designX 0 and designW 120, x takes 0 and 50, and the
    // last 20 units are skipped.
    for (auto y = designY; y + cell <= designY + designH; y += cell)
    {
        for (auto x = designX; x + cell <= designX + designW; x += cell)
        {
            const auto place = [x, y] (double scale)
            {
                return std::array<int, 4> { (int) std::lround (x * scale), (int) std::lround (y * scale),
                                            (int) std::lround (cell * scale), (int) std::lround (cell * scale) };
            };
            const auto a = place (shotScale), b = place (referenceScale);
            const auto mine = shot.meanColour (a[0], a[1], a[2], a[3]);
            const auto theirs = reference.meanColour (b[0], b[1], b[2], b[3]);

            for (size_t c = 0; c < 3; ++c)
                total += std::abs (mine[c] - theirs[c]);

            // The count is of channels, three per cell, so total / cells is the mean per channel;
            // with no whole cell the result is 255, the largest possible difference.
            cells += 3;
        }
    }

    return cells > 0 ? total / cells : 255.0;
}

//==============================================================================
// Like any X11 application, a host installs an error handler: Xlib's own
// ends the process on the first error, and the plug-in's windows meet some
// on a server without a window manager.
static int ignoreErrors (Display*, XErrorEvent*) { return 0; }

Connection::Connection()
{
    // The handler is set before opening, so it covers this connection too; display stays null when
    // no server can be reached, which isOpen reports.
    XSetErrorHandler (ignoreErrors);
    display = XOpenDisplay (nullptr);
}

Connection::~Connection()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

Window Connection::createWindow (int width, int height) const
{
    // Placed at the root's origin with border width, border and background all 0.
    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0,
                                             (unsigned int) width, (unsigned int) height, 0, 0, 0);
    XMapWindow (display, window);
    XSync (display, False);
    return window;
}

void Connection::destroyWindow (Window window) const
{
    XDestroyWindow (display, window);
    XSync (display, False);
}

void Connection::resizeWindow (Window window, int width, int height) const
{
    XResizeWindow (display, window, (unsigned int) width, (unsigned int) height);
    XSync (display, False);
}

std::vector<Window> Connection::childrenOf (Window window) const
{
    // Syncing first lets requests still queued, such as a plug-in reparenting its window, show in
    // the tree; a failed query yields an empty list.
    XSync (display, False);
    Window root = 0, parent = 0, *list = nullptr;
    unsigned int count = 0;
    std::vector<Window> result;

    if (XQueryTree (display, window, &root, &parent, &list, &count) != 0 && list != nullptr)
    {
        result.assign (list, list + count);
        XFree (list);
    }

    return result;
}

Window Connection::innermostChild (Window window) const
{
    // At each level the first viewable child in XQueryTree's order (bottom of the stack first) is
    // taken; the walk stops at a window with no viewable child, which may still have unmapped
    // ones.
    for (;;)
    {
        Window next = 0;

        for (auto child : childrenOf (window))
        {
            if (isViewable (child))
            {
                next = child;
                break;
            }
        }

        if (next == 0)
            return window;

        window = next;
    }
}

bool Connection::isViewable (Window window) const
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

std::pair<int, int> Connection::sizeOf (Window window) const
{
    XWindowAttributes attributes {};
    // The result is not checked: on failure the attributes stay zeroed and the size is (0, 0).
    XGetWindowAttributes (display, window, &attributes);
    return { attributes.width, attributes.height };
}

std::pair<int, int> Connection::rootPositionOf (Window window) const
{
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
    return { x, y };
}

Picture Connection::grab (Window window) const
{
    XSync (display, False);
    const auto [x, y] = rootPositionOf (window);
    const auto [width, height] = sizeOf (window);

    // From the root window: the screen's pixels, whoever drew them.
    auto* image = XGetImage (display, DefaultRootWindow (display), x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return {};

    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize ((size_t) width * (size_t) height);

    // The mask keeps the low 24 bits of each pixel, which on a 24-bit TrueColor visual are red,
    // green and blue in Picture's layout.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            picture.pixels[(size_t) row * (size_t) width + (size_t) column] = (uint32_t) XGetPixel (image, column, row) & 0xffffffu;

    XDestroyImage (image);
    return picture;
}

void Connection::click (Window window, int x, int y) const
{
    press (window, x, y);
    release();
}

void Connection::moveTo (Window window, int x, int y) const
{
    const auto [left, top] = rootPositionOf (window);
    // XTest moves the pointer in root coordinates, so the window's root position is added; button
    // 1 is the left button.
    XTestFakeMotionEvent (display, DefaultScreen (display), left + x, top + y, CurrentTime);
    XSync (display, False);
}

void Connection::press (Window window, int x, int y) const
{
    moveTo (window, x, y);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XSync (display, False);
}

void Connection::release() const
{
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
}

//==============================================================================
bool waitUntil (const std::function<bool()>& done, const std::function<void()>& pumpOnce, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;

    while (! done())
    {
        // The deadline is checked only between pumps and done() is asked once more after it, so a
        // condition met during the last pump still counts, and a slow pumpOnce can overrun the
        // timeout.
        if (std::chrono::steady_clock::now() > end)
            return done();

        pumpOnce();
    }

    return true;
}
} // namespace XDisplay
