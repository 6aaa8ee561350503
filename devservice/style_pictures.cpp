/*
 * Draws a small PNG preview of a gauge from its JSON style. style_picture_png() picks one of three
 * drawing functions by mapping type, and each reads the style through helpers that fall back to a
 * default when a key is absent or has the wrong type. The gauges all show the same share of their
 * range, SHOWN. Digits are drawn straight into the image, so the digital and linear gauges must
 * end the painter around that step and begin it again.
 */
#include "devservice/style_pictures.h"

#include "devservice/tiles.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>

namespace velmor::dev {

namespace {

constexpr int WIDTH = 320, HEIGHT = 180;
constexpr double SHOWN = 0.68;  // the share of the range the pictured gauge reads

// A style colour ([r, g, b, a] of 0..1), else the fallback.
QColor colour_of(const Json& value, const QColor& fallback) {
    // Needs at least three entries, and the first four must be numbers; later ones are ignored.
    // Values are clamped to 0..1, and a missing fourth makes the colour opaque: [1, 0.5, 0] is a
    // solid orange.
    if (!value.is_array() || value.size() < 3) return fallback;
    for (size_t i = 0; i < std::min<size_t>(value.size(), 4); ++i)
        if (!value[i].is_number()) return fallback;
    const double a = value.size() > 3 ? value[3].get<double>() : 1.0;
    return QColor::fromRgbF(float(qBound(0.0, value[0].get<double>(), 1.0)), float(qBound(0.0, value[1].get<double>(), 1.0)),
                            float(qBound(0.0, value[2].get<double>(), 1.0)), float(qBound(0.0, a, 1.0)));
}

QColor colour(const Json& style, const char* key, const QColor& fallback) {
    return style.contains(key) ? colour_of(style[key], fallback) : fallback;
}

// The index-th colour of a list of colours, else the fallback.
QColor listed_colour(const Json& style, const char* key, size_t index, const QColor& fallback) {
    if (!style.contains(key) || !style[key].is_array() || style[key].size() <= index) return fallback;
    return colour_of(style[key][index], fallback);
}

// Only a real JSON boolean counts; a 0, a 1 or a text gives the fallback.
bool flag(const Json& style, const char* key, bool fallback) {
    return style.contains(key) && style[key].is_boolean() ? style[key].get<bool>() : fallback;
}

double number(const Json& style, const char* key, double fallback) {
    return style.contains(key) && style[key].is_number() ? style[key].get<double>() : fallback;
}

// The sweep line's track and active colours, if the style draws it.
struct Sweep {
    bool shown = false;
    QColor track, active;
    double width = 0.04;  // a share of the gauge's size
};

// Reads the list by position: 0 is the track colour, 1 the active colour, 3 the width, held within
// 0.01 and 0.5. Colours and width are filled in even when the line is not shown, because
// draw_linear() uses them for its bar in either case.
Sweep sweep_of(const Json& style) {
    Sweep s;
    s.shown = flag(style, "show_sweep_line_drawing", false);
    // Gives the reference below an empty array to bind to, so the size checks simply leave the
    // defaults in place.
    const Json none = Json::array();
    const Json& p = style.contains("sweep_line_properties") && style["sweep_line_properties"].is_array()
                        ? style["sweep_line_properties"]
                        : none;
    s.track = p.size() > 0 ? colour_of(p[0], QColor(70, 70, 76)) : QColor(70, 70, 76);
    s.active = p.size() > 1 ? colour_of(p[1], QColor(60, 200, 90)) : QColor(60, 200, 90);
    if (p.size() > 3 && p[3].is_number()) s.width = qBound(0.01, p[3].get<double>(), 0.5);
    return s;
}

// A point of a dial: angle in degrees from the top, clockwise.
QPointF on_dial(const QPointF& centre, double radius, double degrees) {
    // The image's y axis points down, hence the minus before the cosine: 0 degrees lands above the
    // centre, 90 to its right and -90 to its left.
    const double a = qDegreesToRadians(degrees);
    return centre + QPointF(radius * std::sin(a), -radius * std::cos(a));
}

// Approximates the arc by straight pieces of about 3 degrees, so 270 degrees take 90 steps. A
// sweep that runs backwards works too, since only the step count uses the absolute value. It draws
// with the painter's current pen and brush; the caller has to clear the brush or the path gets
// filled.
void draw_arc(QPainter& p, const QPointF& centre, double radius, double from, double to) {
    QPainterPath path;
    const int steps = std::max(2, int(std::abs(to - from) / 3));
    for (int i = 0; i <= steps; ++i) {
        const QPointF pt = on_dial(centre, radius, from + (to - from) * i / steps);
        i == 0 ? path.moveTo(pt) : path.lineTo(pt);
    }
    p.drawPath(path);
}

void draw_analog(QPainter& p, const Json& style) {
    const QPointF c(WIDTH / 2.0, HEIGHT / 2.0);
    const double r = HEIGHT / 2.0 - 6;
    const double start = number(style, "angle_start", -135), end = number(style, "angle_end", 135);
    p.setPen(Qt::NoPen);
    p.setBrush(colour(style, "background_color", QColor(26, 26, 31)));
    p.drawEllipse(c, r, r);
    const Sweep sweep = sweep_of(style);
    const double ring = r - 4;
    if (sweep.shown) {
        p.setBrush(Qt::NoBrush);
        // The width is a share of the diameter: 0.04 gives 0.04 * 84 * 2 = 6.72 pixels. Drawing at
        // ring - w / 2 keeps the outer edge of the line on the ring however wide it is.
        const double w = std::max(2.0, sweep.width * r * 2);
        p.setPen(QPen(sweep.track, w, Qt::SolidLine, Qt::FlatCap));
        draw_arc(p, c, ring - w / 2, start, end);
        // The active part goes over the full track, from the start angle to the shown value.
        p.setPen(QPen(sweep.active, w, Qt::SolidLine, Qt::FlatCap));
        draw_arc(p, c, ring - w / 2, start, start + (end - start) * SHOWN);
    }
    // Outer end of both kinds of ticks, and the base for the dots and the needle. The default
    // offset gives 80 - 84 * 0.05 = 75.8.
    const double tick_out = ring - r * number(style, "major_ticks_offset_pct", 0.05);
    if (flag(style, "show_minor_ticks", true)) {
        p.setPen(QPen(colour(style, "minor_ticks_color", QColor(200, 200, 200)), 1.5));
        // 40 steps against 8 for the major ticks, so every fifth minor tick shares an angle with a
        // major one, which is drawn later and longer on top of it.
        for (int i = 0; i <= 40; ++i) {
            const double a = start + (end - start) * i / 40;
            p.drawLine(on_dial(c, tick_out, a), on_dial(c, tick_out - r * 0.07, a));
        }
    }
    if (flag(style, "show_major_ticks", true)) {
        p.setPen(QPen(colour(style, "major_ticks_color", Qt::white), 3, Qt::SolidLine, Qt::FlatCap));
        for (int i = 0; i <= 8; ++i) {
            const double a = start + (end - start) * i / 8;
            p.drawLine(on_dial(c, tick_out, a), on_dial(c, tick_out - r * 0.15, a));
        }
    }
    if (flag(style, "show_label_markers", true)) {
        // The tick labels as small dots where their numbers stand.
        p.setPen(Qt::NoPen);
        p.setBrush(colour(style, "label_markers_color", Qt::white));
        // The lower limit of 0.22 keeps the dots inside the major ticks, which reach 0.15 inwards.
        // The default offset gives 0.2 + 0.06 = 0.26, or about 54 pixels from the centre.
        const double at = tick_out - r * std::max(0.22, number(style, "label_markers_offset_pct", 0.2) + 0.06);
        for (int i = 0; i <= 8; ++i) p.drawEllipse(on_dial(c, at, start + (end - start) * i / 8), 2.5, 2.5);
    }
    if (flag(style, "show_needle", true)) {
        const QColor needle = colour(style, "needle_color", QColor(255, 140, 0));
        p.setPen(QPen(needle, 3.5, Qt::SolidLine, Qt::RoundCap));
        // Drawn after the ticks so that it lies over them; the hub that follows covers its inner
        // end.
        p.drawLine(c, on_dial(c, tick_out - r * 0.05, start + (end - start) * SHOWN));
        p.setPen(Qt::NoPen);
        p.setBrush(needle.darker(130));
        p.drawEllipse(c, r * 0.08, r * 0.08);
    }
}

// Paints the face, then the value, then the bar for the channel name. It needs the image besides
// the painter because draw_digits() works on the image itself.
void draw_digital(QImage& img, QPainter& p, const Json& style) {
    const QRectF face(20, 14, WIDTH - 40, HEIGHT - 28);
    const double radius = number(style, "corner_radius_pct", 0.05) * face.height();
    p.setBrush(colour(style, "background_color", QColor(20, 20, 24)));
    p.setPen(flag(style, "show_outline", true) ? QPen(QColor(150, 150, 160), 2) : QPen(Qt::NoPen));
    p.drawRoundedRect(face, radius, radius);
    const QColor digits = listed_colour(style, "channel_labels_colors", 0, Qt::white);
    // With one listed colour the name takes the colour of the digits.
    const QColor name = listed_colour(style, "channel_labels_colors", 1, digits);
    const bool top = !style.contains("channel_name_position") || style["channel_name_position"] == "top";
    const bool named = flag(style, "show_channel_name", true);
    // Share of the face height for the value, limited to 0.2..0.9 here and to 0.55 or 0.8 below,
    // depending on whether the name is shown. The default gives int(152 * 0.5 / 5) = 15 as the
    // scale.
    double size = 0.5;
    if (style.contains("channel_labels_font_size_pct") && style["channel_labels_font_size_pct"].is_array() &&
        !style["channel_labels_font_size_pct"].empty() && style["channel_labels_font_size_pct"][0].is_number())
        size = qBound(0.2, style["channel_labels_font_size_pct"][0].get<double>(), 0.9);
    // The value keeps clear of the name's bar: it fills at most what is left of the face.
    const int scale = std::max(2, int(face.height() * std::min(size, named ? 0.55 : 0.8) / 5));
    // Moves the value away from the name's bar by 0.12 of the face height, about 18 pixels: down
    // when the name is on top, up when it is at the bottom.
    const double value_y = face.center().y() + (named ? (top ? 1 : -1) * face.height() * 0.12 : 0);
    // The painter must let go of the image before something else draws into it. A new begin()
    // starts with default settings, so antialiasing is switched on again, and pen and brush are
    // set anew for the bar.
    p.end();
    draw_digits(img, QStringLiteral("142"), int(face.center().x()), int(value_y), scale, digits.rgba());
    p.begin(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (named) {
        // The channel's name as a short bar where its text stands.
        const double y = top ? face.top() + face.height() * 0.1 : face.bottom() - face.height() * 0.18;
        p.setPen(Qt::NoPen);
        p.setBrush(name);
        p.drawRoundedRect(QRectF(face.center().x() - face.width() * 0.15, y, face.width() * 0.3, face.height() * 0.08), 3, 3);
    }
}

// A missing orientation, or one other than "horizontal", gives the upright form. The direction
// decides which end of the bar the filled part starts from, and the needle sits at its other end.
void draw_linear(QImage& img, QPainter& p, const Json& style) {
    const bool vertical = !style.contains("orientation") || style["orientation"] != "horizontal";
    const QRectF panel = vertical ? QRectF(WIDTH / 2.0 - 45, 8, 90, HEIGHT - 16) : QRectF(20, HEIGHT / 2.0 - 40, WIDTH - 40, 80);
    p.setPen(Qt::NoPen);
    p.setBrush(colour(style, "background_color", QColor(26, 26, 28)));
    p.drawRoundedRect(panel, 6, 6);
    Sweep sweep = sweep_of(style);
    // The bar is painted even when the style has no sweep line, with a darker track.
    if (!sweep.shown) sweep.track = sweep.track.darker(150);
    const bool labelled = flag(style, "show_central_value_label", true);
    // The bar keeps the panel's lower part free for the value when it is written.
    QRectF bar = vertical ? QRectF(panel.center().x() - 14, panel.top() + 10, 28, panel.height() - (labelled ? 50 : 20))
                          : QRectF(panel.left() + 10, panel.top() + 12, panel.width() - 20, 22);
    p.setBrush(sweep.track);
    p.drawRect(bar);
    const std::string direction = style.value("movement_direction", std::string(vertical ? "bottom-to-top" : "left-to-right"));
    // Starts as the whole bar, is cut to the shown share and then pushed to the end it grows from.
    // An upright bar of 114 pixels is filled for 77.5; cutting keeps the top edge, so
    // bottom-to-top has to move it down.
    QRectF filled = bar;
    if (vertical) {
        filled.setHeight(bar.height() * SHOWN);
        if (direction != "top-to-bottom") filled.moveBottom(bar.bottom());
    } else {
        filled.setWidth(bar.width() * SHOWN);
        if (direction == "right-to-left") filled.moveRight(bar.right());
    }
    p.setBrush(sweep.active);
    p.drawRect(filled);
    if (flag(style, "show_needle", true)) {
        // Marks the moving end of the filled part and sticks out 6 pixels on both sides of the
        // bar.
        p.setPen(QPen(colour(style, "needle_color", Qt::white), 3));
        if (vertical) {
            const double y = direction == "top-to-bottom" ? filled.bottom() : filled.top();
            p.drawLine(QPointF(bar.left() - 6, y), QPointF(bar.right() + 6, y));
        } else {
            const double x = direction == "right-to-left" ? filled.left() : filled.right();
            p.drawLine(QPointF(x, bar.top() - 6), QPointF(x, bar.bottom() + 6));
        }
    }
    if (labelled) {
        const QColor text = listed_colour(style, "central_markers_color", 0, Qt::white);
        const QPointF at = vertical ? QPointF(panel.center().x(), panel.bottom() - 20) : QPointF(panel.center().x(), panel.bottom() - 20);
        p.end();
        // The number agrees with SHOWN and has to be changed along with it.
        draw_digits(img, QStringLiteral("68"), int(at.x()), int(at.y()), 4, text.rgba());
        // Nothing is painted after this, so no settings are restored; the caller ends the painter.
        p.begin(&img);
    }
}

}  // namespace

// Returns empty bytes for a style that is not an object and for an unknown mapping type, before
// any image is made.
QByteArray style_picture_png(const QString& mapping_type, const Json& style) {
    if (!style.is_object()) return {};
    if (mapping_type != QLatin1String("analog_gauge") && mapping_type != QLatin1String("digital_gauge") &&
        mapping_type != QLatin1String("linear_gauge"))
        return {};
    QImage img(WIDTH, HEIGHT, QImage::Format_ARGB32);
    img.fill(QColor(24, 27, 33));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (mapping_type == QLatin1String("analog_gauge"))
        draw_analog(p, style);
    else if (mapping_type == QLatin1String("digital_gauge"))
        draw_digital(img, p, style);
    else
        draw_linear(img, p, style);
    // The painting must be finished before the image is converted and saved.
    if (p.isActive()) p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Translucent style colours have been blended over the background fill by now, so the picture
    // is saved without an alpha channel.
    img.convertToFormat(QImage::Format_RGB32).save(&buffer, "PNG");
    return bytes;
}

}  // namespace velmor::dev
