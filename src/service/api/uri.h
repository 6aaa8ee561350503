#pragma once
// Record addresses. On the REST form records carry service URLs; on the GraphQL form they carry
// addresses velmor://collection/id/child (optionally with a query), which are routed back to
// GraphQL operations. parse_uri reads both forms.

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace velmor {

inline constexpr std::string_view COMPAT_SCHEME = "velmor";

// The parsed form of an address, compared field by field.
struct CompatURI {
    std::string collection;                       // may be empty
    std::optional<std::string> object_id;
    std::optional<std::string> child_collection;

    bool operator==(const CompatURI&) const = default;
    // "CompatURI(collection, id, child)" with None for a missing part (for logs and tests).
    std::string text() const;
};

// "velmor://" + collection + "/" + object_id, then "/" + child when a non-empty child is given.
std::string make_uri(std::string_view collection, std::string_view object_id,
                     std::optional<std::string_view> child_collection = std::nullopt);

// "velmor://" + collection.
std::string make_collection_uri(std::string_view collection);

// Reads three kinds of address:
// 1. velmor://collection/id/child: further segments, the query and the fragment are ignored;
// 2. any other URL whose path has the segments "api" and "v1": the segments after the first
//    "v1" give collection (empty when none), id and child;
// 3. anything else: collection is the second-to-last path segment (empty when there are fewer
//    than two), id the last, no child ("…/oauth/token" gives "oauth", "token").
// Empty segments (doubled or trailing slashes) are skipped. Never fails.
CompatURI parse_uri(std::string_view address);
CompatURI parse_uri(const QString& address);
CompatURI parse_uri(const QByteArray& address);
inline CompatURI parse_uri(const char* address) {
    return parse_uri(std::string_view(address ? address : ""));
}
inline CompatURI parse_uri(const std::string& address) { return parse_uri(std::string_view(address)); }

}  // namespace velmor
