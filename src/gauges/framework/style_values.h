#pragma once
// Style dictionaries of the gauges: one value read with its form checked (a value of the wrong
// form leaves the field as it was), written back in the stored form, and the base64 layer of the
// stored pictures and fonts.

#include "core/color.h"
#include "core/json.h"

#include <array>
#include <string>

namespace velmor::gauges {

// Readers of style values: true when j has the form and out took it.
bool style_read(const Json& j, double& out);
bool style_read(const Json& j, int& out);
bool style_read(const Json& j, bool& out);
bool style_read(const Json& j, std::string& out);
bool style_read(const Json& j, Rgba& out);
// A digest map: only the keys out holds already, and only text values.
bool style_read(const Json& j, Json& out);
// An array of N values, each read as its own type; out is left as it was unless all are read.
template <typename T, size_t N>
bool style_read(const Json& j, std::array<T, N>& out) {
    if (!j.is_array() || j.size() != N) return false;
    std::array<T, N> v = out;
    for (size_t i = 0; i < N; ++i)
        if (!style_read(j[i], v[i])) return false;
    out = v;
    return true;
}

Json style_write(double v);
Json style_write(int v);
Json style_write(bool v);
Json style_write(const std::string& v);
Json style_write(const Json& v);
Json style_write(const Rgba& c);
template <typename T, size_t N>
Json style_write(const std::array<T, N>& a) {
    Json out = Json::array();
    for (const T& v : a) out.push_back(style_write(v));
    return out;
}

// The stored form of pictures and fonts.
std::string style_base64_of(const std::string& text);
std::string style_unbase64_of(const std::string& text);

}  // namespace velmor::gauges
