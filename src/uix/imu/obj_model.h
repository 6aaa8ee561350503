#pragma once
// A small reader of Wavefront OBJ text: vertices ("v"), normals ("vn"), objects and groups ("o",
// "g"), vertex colours ("v x y z r g b", a common extension) and polygon faces ("f" with v, v/vt, v//vn or v/vt/vn references, 1-based or negative),
// each polygon cut into a fan of triangles. Texture coordinates, materials and smoothing groups
// are read over and ignored. A face without normals gets its flat normal. Every failure is a
// ValueError naming the line; a file that cannot be read is an IOError.

#include <QString>
#include <QVector3D>
#include <string>
#include <string_view>
#include <vector>

namespace velmor::uix {

// One object of a model as triangles: three vertices each, a position and a normal per vertex.
struct ObjObject {
    std::string name;
    std::vector<QVector3D> positions;  // 3 per triangle
    std::vector<QVector3D> normals;    // one per position
    std::vector<QVector3D> colors;     // one per position (0 to 1), or none when the file gives no colours
    QVector3D min, max;                // bounds of the positions
    size_t triangle_count() const { return positions.size() / 3; }
};

struct ObjModel {
    std::vector<ObjObject> objects;  // in file order; objects without faces are left out
};

// The largest OBJ file read (bytes) and the most vertices a model may hold; a file beyond either
// is refused rather than read into memory without end.
constexpr qint64 OBJ_MAX_FILE_BYTES = 32 * 1024 * 1024;
constexpr size_t OBJ_MAX_TRIANGLE_VERTICES = 3'000'000;

ObjModel parse_obj(std::string_view text);
ObjModel read_obj_file(const QString& path);

}  // namespace velmor::uix
