/*
 * Moves single style values between JSON and typed fields. Each reader checks the form first and
 * assigns out only once the value has passed, so a refused value leaves the field untouched; the
 * writers do the reverse. The integer and colour readers go through the number reader and so
 * refuse non-finite numbers too.
 */
#include "gauges/framework/style_values.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>

namespace velmor::gauges {

bool style_read(const Json& j, double& out) {
    if (!j.is_number()) return false;
    const double v = j.get<double>();
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}
bool style_read(const Json& j, int& out) {
    double d = 0;
    if (!style_read(j, d)) return false;
    // A fraction is cut towards zero, 2.9 to 2 and -2.9 to -2; the clamp keeps the conversion to
    // int defined.
    out = int(std::clamp(std::trunc(d), -1e6, 1e6));
    return true;
}
bool style_read(const Json& j, bool& out) {
    if (j.is_boolean()) out = j.get<bool>();
    else if (j.is_number_integer() && (j.get<long long>() == 0 || j.get<long long>() == 1)) out = j.get<long long>() == 1;
    else return false;
    return true;
}
bool style_read(const Json& j, std::string& out) {
    if (!j.is_string()) return false;
    out = j.get<std::string>();
    return true;
}
bool style_read(const Json& j, Rgba& out) {
    if (!j.is_array() || j.size() < 3 || j.size() > 4) return false;
    // Alpha stays 1 when only three entries come.
    Rgba c{1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!style_read(j[i], c[i])) return false;
        c[i] = std::clamp(c[i], 0.0, 1.0);
    }
    out = c;
    return true;
}
bool style_read(const Json& j, Json& out) {
    if (!j.is_object()) return false;
    // Starting from the present map lets a partial one update some digests and keep the rest.
    Json hashes = out.is_object() ? out : Json::object();
    for (const auto& [k, v] : j.items())
        if (hashes.contains(k) && v.is_string()) hashes[k] = v;
    out = hashes;
    return true;
}

Json style_write(double v) { return v; }
Json style_write(int v) { return v; }
Json style_write(bool v) { return v; }
Json style_write(const std::string& v) { return v; }
Json style_write(const Json& v) { return v; }
Json style_write(const Rgba& c) { return Json::array({c[0], c[1], c[2], c[3]}); }

std::string style_base64_of(const std::string& text) {
    return QByteArray(text.data(), qsizetype(text.size())).toBase64().toStdString();
}
std::string style_unbase64_of(const std::string& text) {
    return QByteArray::fromBase64(QByteArray(text.data(), qsizetype(text.size()))).toStdString();
}

}  // namespace velmor::gauges
