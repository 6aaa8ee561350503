#pragma once
// The free-form layout's arithmetic, free of items. Positions are in the gauge area's own
// coordinates with the origin at its lower left corner and y upwards (the stored "center_y"
// counts from the bottom); the items flip once where they place a frame.

#include "core/json.h"

#include <QRectF>
#include <optional>
#include <string>
#include <vector>

namespace velmor::dashboard {

// A frame in area coordinates, y up: left, bottom, width, height.
struct FreeRect {
    double left = 0, bottom = 0, width = 0, height = 0;
    double right() const { return left + width; }
    double top() const { return bottom + height; }
    friend bool operator==(const FreeRect&, const FreeRect&) = default;
};

// A frame as stored: centre and size as fractions of the area.
struct FreePlacement {
    double center_x = 0.5, center_y = 0.5, size_hint_x = 0.5, size_hint_y = 0.5;
    friend bool operator==(const FreePlacement&, const FreePlacement&) = default;
};

enum class FreeHandle { None, TopLeft, TopRight, BottomLeft, BottomRight };
// "top_left", ... ; empty for None.
std::string free_handle_name(FreeHandle handle);

// The snap options: value and label, in menu order.
struct FreeSnapOption {
    int value;
    const char* label;
};
const std::vector<FreeSnapOption>& snap_grid_options();
// A stored or chosen value: one of the options' values, else 0 (also for a non-whole number).
int normalize_snap_percent(const Json& value);
std::string snap_grid_label(int percent);

// Clamps a centre fraction into [size / 2, 1 - size / 2] (0.5 when the frame is larger than
// the area).
double clamp_center(double center, double size);

// The entry's placement with its centre clamped so the frame lies inside the area; none when
// a placement key is missing or not a number.
std::optional<FreePlacement> placement_from_entry(const Json& entry);

// Relative placement of an absolute frame (centres clamped).
FreePlacement relative_placement(const FreeRect& r, double area_w, double area_h);
// The frame of a relative placement in an area.
FreeRect absolute_rect(const FreePlacement& p, double area_w, double area_h);

// The move rule: the nearest to v of lo, the grid line nearest to v among those within
// [lo, hi], and hi; on a tie the first of them. lo when hi <= lo.
double snap_move_value(double v, double step, double lo, double hi);

// Snaps a frame (snap_percent > 0) as the handle moved it, then clamps it into the area.
FreeRect snap_frame(const FreeRect& frame, FreeHandle handle, int snap_percent, double area_w, double area_h,
                    double min_size);

// A corner drag: the grabbed corner follows the finger (dx, dy from touch down, y up), the
// opposite corner stays; width and height are taken separately, only when at least min_size
// and within the area, else the current value stays.
FreeRect resize_by_corner(const FreeRect& start, const FreeRect& current, FreeHandle handle, double dx, double dy,
                          double area_w, double area_h, double min_size);

// The handle under a point of the frame (frame coordinates, y up), tested bottom right, top
// right, top left, bottom left; None for a move.
FreeHandle handle_at(double x, double y, double width, double height, double corner);

// Positions of the snap grid's lines along one side: 0, step, ... while not beyond the extent
// plus epsilon.
std::vector<double> snap_grid_positions(double extent, double step, double epsilon = 0.5);
// A line's rectangle (span along the side, thickness across): centred on its position on whole
// pixels and shifted inside [0, extent].
std::pair<double, double> snap_line_span(double position, double thickness, double extent);

}  // namespace velmor::dashboard
