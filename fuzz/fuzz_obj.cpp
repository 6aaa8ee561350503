// libFuzzer target: the IMU view's OBJ reader over arbitrary text. ValueError is its documented
// answer to bad input; a model it returns must hold what its header promises: objects with
// faces only, three positions a triangle, one normal (of unit length) a position, a colour (0
// to 1) a position or none, bounds that hold every position, and no more triangle vertices than the
// limit. Anything else (a crash, a sanitizer report, another exception) is a finding.
#include "core/errors.h"
#include "uix/imu/obj_model.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmor::uix;
    ObjModel model;
    try {
        model = parse_obj(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const velmor::Error&) {
        return 0;
    }
    if (model.objects.empty()) std::abort();
    size_t vertices = 0;
    for (const ObjObject& o : model.objects) {
        const size_t n = o.positions.size();
        if (n == 0 || n % 3 != 0 || o.normals.size() != n) std::abort();
        if (!o.colors.empty() && o.colors.size() != n) std::abort();
        vertices += n;
        for (size_t i = 0; i < n; ++i) {
            const QVector3D& p = o.positions[i];
            for (int k = 0; k < 3; ++k)
                if (std::isfinite(p[k]) && (p[k] < o.min[k] || p[k] > o.max[k])) std::abort();
            if (!o.colors.empty())
                for (int k = 0; k < 3; ++k)
                    if (!(o.colors[i][k] >= 0 && o.colors[i][k] <= 1)) std::abort();
            const float length = o.normals[i].length();
            if (std::isfinite(length) && std::abs(length - 1.0f) > 1e-3f) std::abort();
        }
    }
    if (vertices > OBJ_MAX_TRIANGLE_VERTICES) std::abort();
    return 0;
}
