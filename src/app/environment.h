#pragma once
// The process environment and window settings prepared before the window exists.

#include <QSize>
#include <QString>
#include <QStringList>

namespace velmor::app {

// Fills, only where unset: VELMOR_NATIVE_AUTH_APP_ID = "velmor_app",
// VELMOR_NATIVE_AUTH_APP_VERSION = version. The attestation secret
// (VELMOR_NATIVE_AUTH_SECRET, else VELMOR_APP_VELMOR_NATIVE_AUTH_SECRET) is taken into the
// process (take_native_auth_secret) and both variables leave the environment, so that no
// child process inherits them.
// The process is made not dumpable (Linux): a crash leaves no core file, and no other
// process of the user may trace it or read its memory, which holds the login token and the
// secret. Then turn_off_unwritable_shader_cache.
void apply_environment_defaults(const QString& version);

// The folders the graphics driver (Mesa) may keep its shader cache in: MESA_SHADER_CACHE_DIR
// when set; else mesa_shader_cache under XDG_CACHE_HOME when set; else under the .cache folder
// of the account's home folder, as the user database names it (where Mesa looks) and as HOME
// names it when that differs.
QStringList shader_cache_folders();

// Why the shader cache could not be kept in `folder`, or "" when it can: the folder (or, while
// it does not exist, the nearest one above it, made when missing) must take a file of the size
// of the cache's index with room to spare, set aside and given back at once.
QString shader_cache_folder_problem(const QString& folder);

// Turns the graphics driver's shader cache off for this run (MESA_SHADER_CACHE_DISABLE=true)
// when one of its folders cannot be written, with a warning naming the folder and why ("No
// space left on device"): the driver maps the cache's index into memory, and on a full disk the
// first page it touches ends the process with SIGBUS at the first frame. Runs before the GUI
// does; a MESA_SHADER_CACHE_DISABLE already set is left alone. True when the cache was turned
// off here.
bool turn_off_unwritable_shader_cache();

// Blocks of 256 KiB and more are mapped each on its own and given back when freed, however large
// the blocks freed before were (glibc only; MALLOC_MMAP_THRESHOLD_ set by the user is left alone).
// glibc's own threshold rises to the size of each large mapped block freed, after which blocks
// below it come from the heaps: the geometry a page's renderer uploads when the page slides in
// (megabytes, allocated anew and freed at every flip) then grows the heaps in steps that are not
// given back. Runs first thing in the process. True when the threshold was set here.
bool keep_large_blocks_mapped();

// 1200 x 675; 500 x 888 (phone-shaped) when the variable "phone" is present, whatever its value.
QSize initial_window_size();

// The first window's size on a screen whose free area is available: the wanted size, each side
// cut to the screen's so the window opens whole (an empty available size cuts nothing).
QSize fitted_window_size(QSize wanted, QSize available);

// The drawing area inside padding [left, top, right, bottom] of a window: (x, y, width,
// height) with y measured from the bottom (y = bottom padding).
struct RenderingCoords {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const RenderingCoords&) const = default;
};
RenderingCoords rendering_coords(QSize window, const QList<qreal>& padding);

}  // namespace velmor::app
