/*
 * Stateless helpers: nothing is cached between calls, and a result depends on the arguments, the
 * platform or the file system. Platform answers are settled at compile time, except the processor
 * name, which is asked for at run time. The path helpers look at the disk, while sanitize_filename
 * works on the text alone. The aspect ratio methods read one constant table by enum value, and
 * both lookups walk members() in its order.
 */
#include "core/utils.h"

#include <QFileInfo>
#include <QSysInfo>
#include <cmath>

namespace velmor {

bool is_raspberry_pi(const std::string& cpu) {
    const std::string name = cpu.empty() ? QSysInfo::currentCpuArchitecture().toStdString() : cpu;
    // rfind with position 0 can match only at the first character, so this is a prefix test:
    // "arm64" passes and "aarch64" does not.
    return !is_mobile_platform() && name.rfind("arm", 0) == 0;
}

std::string platform_name() {
    // Android has to be answered before the Q_OS_LINUX branch below, because Qt defines that macro
    // on Android too.
    if constexpr (is_android()) return "android";
    if constexpr (is_ios()) return "ios";
    if constexpr (is_windows()) return "win";
    if constexpr (is_macosx()) return "macosx";
#if defined(Q_OS_LINUX)
    return "linux";
#else
    return "unknown";
#endif
}

bool is_small_screen(int width_px, int height_px) {
    // Widening before the multiplication keeps large sizes from overflowing int.
    return static_cast<long long>(width_px) * height_px < 1024LL * 576LL;
}

bool is_small_form_factor(double physical_px_per_dp) { return physical_px_per_dp >= 2.0; }

bool is_on_a_phone(double physical_px_per_dp) {
    return is_mobile_platform() && is_small_form_factor(physical_px_per_dp);
}

std::string get_window_orientation(int width, int height, bool reverse_orientation) {
    const bool horizontal = (width > height) != reverse_orientation;
    return horizontal ? "horizontal" : "vertical";
}

double convert_size_unit(qint64 size_in_bytes, SizeUnit unit) {
    const double size = static_cast<double>(size_in_bytes);
    switch (unit) {
    case SizeUnit::KB: return size / 1024.0;
    case SizeUnit::MB: return size / 1048576.0;
    case SizeUnit::GB: return size / 1073741824.0;
    case SizeUnit::BYTES: break;
    }
    return size;
}

QString extract_base_file_name(const QString& path) {
    if (path.isEmpty()) return {};
    const QFileInfo info(path);
    return info.isFile() ? info.fileName() : QString();
}

QString extract_path(const QString& file_path) {
    if (file_path.isEmpty()) return {};
    const QFileInfo info(file_path);
    // isFile() is false for a folder as well, so a folder's own path gives empty text.
    return info.isFile() ? info.absolutePath() : QString();
}

QString sanitize_filename(const QString& filename) {
    // The extension starts at the last "." that follows something other than dots, as with
    // ".bashrc" (no extension) or "a.tar.gz" (extension ".gz").
    qsizetype dot = filename.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        qsizetype first_other = 0;
        while (first_other < dot && filename[first_other] == QLatin1Char('.')) ++first_other;
        // In "..a" only dots come before the last dot, so the whole name is root and becomes
        // "__a".
        if (first_other == dot) dot = -1;
    }
    const QString root = dot >= 0 ? filename.left(dot) : filename;
    const QString extension = dot >= 0 ? filename.mid(dot) : QString();
    QString out;
    out.reserve(filename.size());
    // Works on code points, not UTF-16 units, so a character stored as a surrogate pair gives one
    // "_" instead of two. "my lap.v2.csv" becomes "my_lap_v2.csv".
    for (char32_t c : root.toUcs4()) {
        const bool keep = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'-';
        out += keep ? QChar(static_cast<char16_t>(c)) : QLatin1Char('_');
    }
    return out + extension;
}

QString strip_whitespace(const QString& value) {
    QString out = value;
    // Breaks are deleted, not replaced by a blank: "a\nb" becomes "ab".
    out.remove(QLatin1Char('\n'));
    out.remove(QLatin1Char('\r'));
    return out.trimmed();
}

std::vector<double>& remove_decreasing_numbers(std::vector<double>& data) {
    if (data.size() < 2) return data;
    size_t kept = 1;  // data[kept - 1] is the element kept last
    for (size_t i = 1; i < data.size(); ++i) {
        if (data[i] < data[kept - 1]) continue;
        // kept never exceeds i, so this write cannot overwrite an unread element. 1, 3, 2, 3, 5
        // becomes 1, 3, 3, 5; equal values stay.
        data[kept++] = data[i];
    }
    data.resize(kept);
    return data;
}

// floor and ceil keep their direction below zero: -3 goes down to -4 and up to -2.
double round_down_to_even(double value) { return std::floor(value / 2.0) * 2.0; }
double round_up_to_even(double value) { return std::ceil(value / 2.0) * 2.0; }

// ---- AspectRatio ----

namespace {
struct AspectInfo {
    const char* text;
    int width;
    int height;
};
// Rows must stay in the order of AspectRatio::Member, since member_ is the index into this table.
constexpr std::array<AspectInfo, 5> kAspects{{
    {"unconstrained", 0, 0},
    {"16:9", 16, 9},
    {"4:3", 4, 3},
    {"9:16", 9, 16},
    {"3:4", 3, 4},
}};
}  // namespace

std::string AspectRatio::string() const { return kAspects[member_].text; }

std::optional<std::pair<int, int>> AspectRatio::tuple() const {
    if (member_ == UNCONSTRAINED) return std::nullopt;
    return std::pair{kAspects[member_].width, kAspects[member_].height};
}

std::string AspectRatio::display_name() const {
    const auto parts = tuple();
    if (!parts) return string();
    return string() + (parts->first > parts->second ? " (horizontal)" : " (vertical)");
}

AspectRatio AspectRatio::from_string(std::string_view value) {
    for (AspectRatio ratio : members()) {
        if (ratio.string() == value) return ratio;
    }
    throw ValueError(format("No AspectRatio matches the value: '{}'", value));
}

AspectRatio AspectRatio::find_closest_by_dimensions(double width, double height) {
    if (height == 0.0) throw ValueError("AspectRatio: height must not be 0");
    const double target = width / height;
    AspectRatio best = LANDSCAPE_16_9;
    double best_distance = -1.0;
    for (AspectRatio ratio : members()) {
        const auto parts = ratio.tuple();
        if (!parts) continue;
        const double distance = std::abs(static_cast<double>(parts->first) / parts->second - target);
        // A negative best_distance means nothing has been measured yet; the strict comparison
        // keeps the earlier member on a tie. For 1920 x 1200 the target is 1.6: 16:9 is about
        // 0.178 away and 4:3 about 0.267, so 16:9 is chosen.
        if (best_distance < 0.0 || distance < best_distance) {
            best = ratio;
            best_distance = distance;
        }
    }
    return best;
}

const std::array<AspectRatio, 5>& AspectRatio::members() {
    static constexpr std::array<AspectRatio, 5> all{UNCONSTRAINED, LANDSCAPE_16_9, LANDSCAPE_4_3, PORTRAIT_9_16,
                                                    PORTRAIT_3_4};
    return all;
}

}  // namespace velmor
