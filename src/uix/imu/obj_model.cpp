/*
 * Reads OBJ text line by line into objects made of plain triangles, every corner written out with
 * its own position, normal and colour. read_obj_file checks and loads the file and passes the
 * bytes to parse_obj, which splits lines into words with LineReader and gathers faces in the
 * current object until an o or g line or the end of the text closes it. References are resolved as
 * they are read, so a face can use only vertices and normals from lines above it. A refused line
 * ends the parse with a ValueError that carries its number, and no partial model is returned.
 */
#include "uix/imu/obj_model.h"

#include "core/errors.h"
#include "core/text.h"

#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cmath>

namespace velmor::uix {

namespace {

// v made unit length, or fallback where v has no direction to keep (zero, or too long to
// measure). The length is taken in double: a nearly flat triangle's cross product is too short
// for QVector3D::normalized(), which gives back a zero vector below its fuzzy length.
QVector3D unit_or(const QVector3D& v, const QVector3D& fallback) {
    const double x = v.x(), y = v.y(), z = v.z();
    const double length = std::sqrt(x * x + y * y + z * z);
    // The negated test also sends a NaN length to the fallback, since every comparison with NaN is
    // false.
    if (!(length > 0) || !std::isfinite(length)) return fallback;
    return QVector3D(float(x / length), float(y / length), float(z / length));
}

// A cursor over one line: word() eats from the front of rest, while number serves only the error
// text. The words are views into the parsed text, so they must not outlive it.
struct LineReader {
    std::string_view rest;
    size_t number;

    [[noreturn]] void fail(const std::string& what) const {
        throw ValueError(format("OBJ line {}: {}", number, what));
    }
    // The next word of the line; empty at its end.
    std::string_view word() {
        size_t b = 0;
        while (b < rest.size() && is_blank(rest[b])) ++b;
        size_t e = b;
        while (e < rest.size() && !is_blank(rest[e])) ++e;
        const std::string_view w = rest.substr(b, e - b);
        rest.remove_prefix(e);
        return w;
    }
    float number_of(std::string_view w) const {
        double v = 0;
        const char* first = w.data();
        // std::from_chars accepts a minus sign but no plus, so a leading plus is stepped over.
        if (!w.empty() && *first == '+') ++first;
        const auto [end, ec] = std::from_chars(first, w.data() + w.size(), v);
        // The whole word must be used up, so 1.5x is refused. The limit of 1e30 keeps the value
        // within float range for the narrowing below.
        if (ec != std::errc() || end != w.data() + w.size() || !std::isfinite(v) || std::fabs(v) > 1e30)
            fail(format("\"{}\" is not a number", std::string(w)));
        return float(v);
    }
    QVector3D vector3() {
        // Declarators are evaluated from left to right, which three word() calls as function
        // arguments would not guarantee.
        const std::string_view x = word(), y = word(), z = word();
        if (x.empty() || y.empty() || z.empty()) fail("three coordinates expected");
        return {number_of(x), number_of(y), number_of(z)};
    }
    // A 1-based or negative (from the end) reference into a list of count entries, as a 0-based
    // index.
    size_t reference(std::string_view w, size_t count, const char* kind) const {
        long long v = 0;
        const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
        if (ec != std::errc() || end != w.data() + w.size() || v == 0)
            fail(format("\"{}\" is no {} reference", std::string(w), kind));
        // With 8 entries, 3 becomes index 2 and -1 becomes 7, while 9 and -9 fall outside and are
        // refused.
        const long long index = v > 0 ? v - 1 : static_cast<long long>(count) + v;
        if (index < 0 || index >= static_cast<long long>(count))
            fail(format("{} {} does not exist ({} defined so far)", kind, v, count));
        return static_cast<size_t>(index);
    }
};

void grow_bounds(ObjObject& o, const QVector3D& p) {
    // The point is already in positions when this runs, so a size of 1 means the first one. It
    // sets both corners; growing from a zero box would always take in the origin.
    if (o.positions.size() == 1) {
        o.min = o.max = p;
        return;
    }
    o.min = QVector3D(std::min(o.min.x(), p.x()), std::min(o.min.y(), p.y()), std::min(o.min.z(), p.z()));
    o.max = QVector3D(std::max(o.max.x(), p.x()), std::max(o.max.y(), p.y()), std::max(o.max.z(), p.z()));
}

}  // namespace

ObjModel parse_obj(std::string_view text) {
    ObjModel model;
    // These lists run through the whole file and survive close_object, because references count
    // across objects. colours has one entry for each vertex, at the same index.
    std::vector<QVector3D> vertices, normals, colours;
    bool any_colour = false;
    ObjObject current;
    size_t total = 0;
    auto close_object = [&] {
        // An object without faces is dropped. Assigning a fresh one afterwards resets name and
        // bounds and gives the moved-from current a known state.
        if (!current.positions.empty()) model.objects.push_back(std::move(current));
        current = ObjObject{};
    };

    size_t line_number = 0;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // A last line without a line break takes all that is left, which ends the loop.
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        ++line_number;
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        LineReader r{line, line_number};
        const std::string_view keyword = r.word();
        if (keyword.empty()) continue;
        if (keyword == "v") {
            vertices.push_back(r.vector3());
            // A fourth (w) coordinate is ignored; three more are the vertex's colour.
            const std::string_view a = r.word(), b = r.word(), c = r.word();
            // White stands in for a vertex without colour, so colours stays parallel to vertices
            // when a file mixes both kinds.
            QVector3D colour(1, 1, 1);
            if (!c.empty()) {
                colour = QVector3D(r.number_of(a), r.number_of(b), r.number_of(c));
                if (colour.x() < 0 || colour.y() < 0 || colour.z() < 0 || colour.x() > 1 || colour.y() > 1 || colour.z() > 1)
                    r.fail("a vertex colour runs from 0 to 1");
                any_colour = true;
            } else if (!a.empty()) {
                // Called only for its check; the value itself is dropped.
                r.number_of(a);
                if (!b.empty()) r.fail("a vertex has three coordinates, a fourth or three colour values");
            }
            colours.push_back(colour);
        } else if (keyword == "vn") {
            normals.push_back(r.vector3());
        } else if (keyword == "o" || keyword == "g") {
            const std::string name = trimmed(r.rest);
            // A group line inside an object that has no faces yet names it; otherwise it starts
            // the next object.
            if (!current.positions.empty()) close_object();
            current.name = name;
        } else if (keyword == "f") {
            struct Corner {
                size_t v;
                // -1 means that the corner names no normal and takes the flat one of its triangle.
                long long n = -1;
            };
            std::vector<Corner> corners;
            for (std::string_view w = r.word(); !w.empty(); w = r.word()) {
                // Corners come as v, v/t, v//n or v/t/n. The part between the slashes is not read,
                // and nothing after the second slash means no normal.
                const size_t s1 = w.find('/');
                Corner c{r.reference(w.substr(0, s1), vertices.size(), "vertex")};
                if (s1 != std::string_view::npos) {
                    const std::string_view after = w.substr(s1 + 1);
                    const size_t s2 = after.find('/');
                    if (s2 != std::string_view::npos && s2 + 1 < after.size())
                        c.n = static_cast<long long>(r.reference(after.substr(s2 + 1), normals.size(), "normal"));
                }
                corners.push_back(c);
            }
            if (corners.size() < 3) r.fail("a face needs at least three vertices");
            // Splits the face into a fan around its first corner: corners 0 1 2 3 give the
            // triangles 0 1 2 and 0 2 3. The fan covers the face properly only if it is convex.
            for (size_t k = 1; k + 1 < corners.size(); ++k) {
                const Corner tri[3] = {corners[0], corners[k], corners[k + 1]};
                const QVector3D a = vertices[tri[0].v], b = vertices[tri[1].v], c = vertices[tri[2].v];
                // The normal points to the side from which a, b, c run counter-clockwise. A
                // triangle without area gets straight up instead.
                const QVector3D flat = unit_or(QVector3D::crossProduct(b - a, c - a), QVector3D(0, 1, 0));
                for (const Corner& corner : tri) {
                    // Counts written corners over all objects, 6 for a quad, and stops before the
                    // push. A short file that repeats references therefore cannot grow the model
                    // past the limit.
                    if (++total > OBJ_MAX_TRIANGLE_VERTICES)
                        r.fail(format("the model has more than {} triangle vertices", OBJ_MAX_TRIANGLE_VERTICES));
                    current.positions.push_back(vertices[corner.v]);
                    current.colors.push_back(colours[corner.v]);
                    const QVector3D n = corner.n >= 0 ? normals[size_t(corner.n)] : flat;
                    // A normal of zero length in the file gives way to the flat one.
                    current.normals.push_back(unit_or(n, flat));
                    grow_bounds(current, current.positions.back());
                }
            }
        } else if (keyword == "vt" || keyword == "vp" || keyword == "s" || keyword == "mtllib" || keyword == "usemtl" ||
                   keyword == "l" || keyword == "p") {
            // read over: texture coordinates, materials, smoothing, lines and points draw nothing here
        } else {
            r.fail(format("unknown statement \"{}\"", std::string(keyword)));
        }
    }
    // No o or g line follows the last object, so it is closed here.
    close_object();
    if (model.objects.empty()) throw ValueError("OBJ: the model has no faces");
    // Colours are kept for all objects or for none; one coloured vertex is enough to keep them.
    // ImuModelGeometry takes a non-empty colors as the sign to add the colour attribute.
    if (!any_colour)
        for (ObjObject& o : model.objects) o.colors.clear();
    return model;
}

ObjModel read_obj_file(const QString& path) {
    QFile file(path);
    if (path.isEmpty()) throw IOError("OBJ: no model file given");
    const QFileInfo info(path);
    if (!info.isFile()) throw IOError(format("OBJ: no model file {}", path));
    if (info.size() > OBJ_MAX_FILE_BYTES)
        throw ValueError(format("OBJ: {} is larger than {} bytes", path, OBJ_MAX_FILE_BYTES));
    if (!file.open(QIODevice::ReadOnly)) throw IOError(format("OBJ: cannot read {}: {}", path, file.errorString()));
    // Asks for one byte more than allowed, so a file that has grown since the size check is still
    // noticed.
    const QByteArray bytes = file.read(OBJ_MAX_FILE_BYTES + 1);
    if (bytes.size() > OBJ_MAX_FILE_BYTES)
        throw ValueError(format("OBJ: {} is larger than {} bytes", path, OBJ_MAX_FILE_BYTES));
    try {
        return parse_obj(std::string_view(bytes.constData(), size_t(bytes.size())));
    } catch (const ValueError& e) {
        // Puts the file name in front of the parser's message, which knows only the line.
        throw ValueError(format("{}: {}", QFileInfo(path).fileName(), e.what()));
    }
}

}  // namespace velmor::uix
