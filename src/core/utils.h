#pragma once
// Small decisions many screens share, without a window: the platform, screen-size tests on given
// sizes, file names and folders, byte-size units, number lists, an insertion-ordered set and the
// dashboard's aspect ratios. The forms that read the live window, the clipboard, the file chooser,
// full screen and the Escape key belong to the application shell.

#include "core/errors.h"
#include "core/text.h"

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmor {

// ---- Platform ----------------------------------------------------------------------------

constexpr bool is_android() {
#if defined(Q_OS_ANDROID)
    return true;
#else
    return false;
#endif
}

constexpr bool is_ios() {
#if defined(Q_OS_IOS)
    return true;
#else
    return false;
#endif
}

constexpr bool is_mobile_platform() { return is_android() || is_ios(); }
// Not a mobile platform, on a processor whose name begins with "arm" (cpu: the processor's
// name; empty: this machine's).
bool is_raspberry_pi(const std::string& cpu = {});

constexpr bool is_windows() {
#if defined(Q_OS_WIN)
    return true;
#else
    return false;
#endif
}

constexpr bool is_macosx() {
#if defined(Q_OS_MACOS)
    return true;
#else
    return false;
#endif
}

// "android", "ios", "win", "macosx", "linux", or "unknown" for any other system.
std::string platform_name();

// ---- Screen and window sizes (in physical pixels) ------------------------------------------

// True when width times height is below 1024 x 576 (589824) pixels.
bool is_small_screen(int width_px, int height_px);
// True when one density-independent pixel is 2.0 physical pixels or more.
bool is_small_form_factor(double physical_px_per_dp);
// A mobile platform with a small form factor.
bool is_on_a_phone(double physical_px_per_dp);
// "horizontal" when wider than high, else "vertical" (a square is "vertical"); reversed, the two
// answers swap.
std::string get_window_orientation(int width, int height, bool reverse_orientation = false);

// ---- Files and sizes ---------------------------------------------------------------------

enum class SizeUnit { BYTES = 1, KB = 2, MB = 3, GB = 4 };

// The size divided by 1024 (KB), 1048576 (MB) or 1073741824 (GB); unchanged for BYTES.
double convert_size_unit(qint64 size_in_bytes, SizeUnit unit);

// The file name with its extension of an existing file; empty text when the path is empty or
// names no existing file.
QString extract_base_file_name(const QString& path);
// The folder, as an absolute path, of an existing file; empty text otherwise.
QString extract_path(const QString& file_path);
// Every character of the name before its extension that is not an ASCII letter, digit or "-"
// becomes "_"; the extension (from the last ".", a leading "." not counting) is kept.
QString sanitize_filename(const QString& filename);
// Drops every line break, then the blanks at both ends.
QString strip_whitespace(const QString& value);

// ---- Numbers -----------------------------------------------------------------------------

// Walks the list from its second element and removes, in place, every element smaller than the
// element kept before it, leaving a non-decreasing list. Returns the same list.
std::vector<double>& remove_decreasing_numbers(std::vector<double>& data);

// The value halved, taken down (up) to a whole number, doubled.
double round_down_to_even(double value);
double round_up_to_even(double value);

// ---- OrderedSet --------------------------------------------------------------------------

// A set that keeps its elements in insertion order; adding an element already present keeps its
// place. T needs std::hash and ==; sort() without a key needs <.
template <typename T>
class OrderedSet {
public:
    using value_type = T;
    using const_iterator = typename std::list<T>::const_iterator;
    using Less = std::function<bool(const T&, const T&)>;

    OrderedSet() = default;
    OrderedSet(std::initializer_list<T> items) { add_all(items); }
    template <typename Range>
        requires(!std::is_same_v<std::remove_cvref_t<Range>, OrderedSet> &&
                 requires(const Range& r) { std::begin(r); std::end(r); })
    explicit OrderedSet(const Range& items) { add_all(items); }
    // key_func: the sort key used by sort().
    template <typename Range, typename KeyFunc>
    OrderedSet(const Range& items, KeyFunc key_func) : less_(make_less(std::move(key_func))) {
        add_all(items);
    }

    OrderedSet(const OrderedSet& other) : less_(other.less_) { add_all(other.data_); }
    OrderedSet& operator=(const OrderedSet& other) {
        if (this != &other) {
            clear();
            less_ = other.less_;
            add_all(other.data_);
        }
        return *this;
    }
    OrderedSet(OrderedSet&&) noexcept = default;
    OrderedSet& operator=(OrderedSet&&) noexcept = default;

    // True when the element was new.
    bool add(const T& item) {
        if (index_.count(item)) return false;
        data_.push_back(item);
        index_.emplace(item, std::prev(data_.end()));
        return true;
    }
    // KeyError when the element is absent.
    void remove(const T& item) {
        if (!discard(item)) throw KeyError(key_text(item));
    }
    // True when the element was there.
    bool discard(const T& item) {
        const auto found = index_.find(item);
        if (found == index_.end()) return false;
        data_.erase(found->second);
        index_.erase(found);
        return true;
    }
    void clear() {
        index_.clear();
        data_.clear();
    }
    // Reorders by the key given at construction, else by the elements' own order (stable).
    void sort() {
        if (less_) data_.sort(less_);
        else data_.sort();
    }
    // Reorders by key_func (stable).
    template <typename KeyFunc>
    void sort(KeyFunc key_func) {
        data_.sort(make_less(std::move(key_func)));
    }

    bool contains(const T& item) const { return index_.count(item) != 0; }
    size_t size() const { return data_.size(); }
    bool empty() const { return data_.empty(); }
    const_iterator begin() const { return data_.begin(); }
    const_iterator end() const { return data_.end(); }
    std::vector<T> items() const { return {data_.begin(), data_.end()}; }

    // Same elements in the same order.
    friend bool operator==(const OrderedSet& a, const OrderedSet& b) { return a.data_ == b.data_; }

    // "OrderedSet([a, b])".
    std::string text() const {
        std::string out = "OrderedSet([";
        bool first = true;
        for (const T& item : data_) {
            if (!first) out += ", ";
            first = false;
            out += to_text(item);
        }
        out += "])";
        return out;
    }

private:
    template <typename Range>
    void add_all(const Range& items) {
        for (const auto& item : items) add(item);
    }
    template <typename KeyFunc>
    static Less make_less(KeyFunc key_func) {
        return [key = std::move(key_func)](const T& a, const T& b) { return key(a) < key(b); };
    }
    static std::string key_text(const T& item) {
        if constexpr (requires { to_text(item); }) return to_text(item);
        else return "element not in set";
    }

    std::list<T> data_;
    std::unordered_map<T, const_iterator> index_;
    Less less_;
};

// ---- AspectRatio -------------------------------------------------------------------------

// The dashboard's page aspect ratios. The member order decides ties.
class AspectRatio {
public:
    enum Member { UNCONSTRAINED, LANDSCAPE_16_9, LANDSCAPE_4_3, PORTRAIT_9_16, PORTRAIT_3_4 };

    constexpr AspectRatio(Member member = UNCONSTRAINED) : member_(member) {}
    constexpr Member member() const { return member_; }

    // "unconstrained", "16:9", "4:3", "9:16", "3:4".
    std::string string() const;
    // (width, height) parts of the text; none for UNCONSTRAINED.
    std::optional<std::pair<int, int>> tuple() const;
    // "16:9 (horizontal)", "9:16 (vertical)", ...; "unconstrained" for UNCONSTRAINED.
    std::string display_name() const;
    std::string text() const { return string(); }

    // The member whose text equals value; ValueError "No AspectRatio matches the value: '<value>'".
    static AspectRatio from_string(std::string_view value);
    // Among the members other than UNCONSTRAINED, the one whose width-to-height ratio is nearest
    // to width / height, the earlier one on a tie. ValueError when height is 0.
    static AspectRatio find_closest_by_dimensions(double width, double height);
    // All members in order.
    static const std::array<AspectRatio, 5>& members();

    friend constexpr bool operator==(AspectRatio a, AspectRatio b) { return a.member_ == b.member_; }

private:
    Member member_;
};

}  // namespace velmor
