#include "service/api/uri.h"

#include "core/text.h"

#include <vector>

namespace velmor {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_scheme_char(char c) {
    return is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// authority and path are views into the text given to split_address, so that text must outlive
// this value.
struct SplitAddress {
    std::string scheme;  // lower case
    std::string_view authority;
    std::string_view path;
};

// URL split in the usual way: scheme ":" ["//" authority] path ["?" query] ["#" fragment].
// Nothing is decoded or normalised.
SplitAddress split_address(std::string_view s) {
    SplitAddress out;
    const auto colon = s.find(':');
    // A scheme needs at least one character before the colon and must begin with a letter;
    // otherwise the text is kept whole and scheme stays empty.
    if (colon != std::string_view::npos && colon > 0 && is_alpha(s[0])) {
        bool ok = true;
        for (std::size_t i = 0; i < colon; ++i) {
            if (!is_scheme_char(s[i])) {
                ok = false;
                break;
            }
        }
        if (ok) {
            out.scheme = lower_ascii(std::string(s.substr(0, colon)));
            s.remove_prefix(colon + 1);
        }
    }
    // The query and fragment go before the authority is looked for, so a "/" inside a query cannot
    // end up in the path.
    const auto end = s.find_first_of("?#");
    if (end != std::string_view::npos) s = s.substr(0, end);
    if (s.substr(0, 2) == "//") {
        s.remove_prefix(2);
        const auto slash = s.find('/');
        out.authority = s.substr(0, slash);
        s = slash == std::string_view::npos ? std::string_view() : s.substr(slash);
    }
    out.path = s;
    return out;
}

std::vector<std::string_view> segments(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at <= path.size()) {
        const auto slash = path.find('/', at);
        const auto stop = slash == std::string_view::npos ? path.size() : slash;
        // Doubled, leading and trailing slashes give zero-length pieces, which are dropped:
        // "/a//b/" gives "a" and "b".
        if (stop > at) out.push_back(path.substr(at, stop - at));
        if (slash == std::string_view::npos) break;
        at = slash + 1;
    }
    return out;
}

std::optional<std::string> segment_at(const std::vector<std::string_view>& parts, std::size_t i) {
    if (i < parts.size()) return std::string(parts[i]);
    return std::nullopt;
}

}  // namespace

std::string CompatURI::text() const {
    return "CompatURI(" + collection + ", " + object_id.value_or("None") + ", " +
           child_collection.value_or("None") + ")";
}

// The parts are joined as given, without escaping.
std::string make_uri(std::string_view collection, std::string_view object_id,
                     std::optional<std::string_view> child_collection) {
    std::string out = make_collection_uri(collection);
    out += '/';
    out += object_id;
    if (child_collection && !child_collection->empty()) {
        out += '/';
        out += *child_collection;
    }
    return out;
}

std::string make_collection_uri(std::string_view collection) {
    std::string out(COMPAT_SCHEME);
    out += "://";
    out += collection;
    return out;
}

CompatURI parse_uri(std::string_view address) {
    const SplitAddress split = split_address(address);
    const std::vector<std::string_view> parts = segments(split.path);
    CompatURI uri;
    if (split.scheme == COMPAT_SCHEME) {
        uri.collection = std::string(split.authority);
        uri.object_id = segment_at(parts, 0);
        uri.child_collection = segment_at(parts, 1);
        return uri;
    }
    bool has_api = false;
    std::optional<std::size_t> first_v1;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] == "api") has_api = true;
        // With the segments api, v1, events, 12, devices the first "v1" is at 1, so collection is
        // read at 2, id at 3 and child at 4.
        if (parts[i] == "v1" && !first_v1) first_v1 = i;
    }
    if (has_api && first_v1) {
        const std::size_t at = *first_v1 + 1;
        uri.collection = segment_at(parts, at).value_or(std::string());
        uri.object_id = segment_at(parts, at + 1);
        uri.child_collection = segment_at(parts, at + 2);
        return uri;
    }
    if (parts.size() >= 2) uri.collection = std::string(parts[parts.size() - 2]);
    if (!parts.empty()) uri.object_id = std::string(parts.back());
    return uri;
}

CompatURI parse_uri(const QString& address) { return parse_uri(address.toStdString()); }

CompatURI parse_uri(const QByteArray& address) {
    return parse_uri(std::string_view(address.constData(), static_cast<std::size_t>(address.size())));
}

}  // namespace velmor
