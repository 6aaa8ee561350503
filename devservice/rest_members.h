#pragma once
// The member collections of the REST interface below /api/v1/: friendships, laps, log files,
// presets, ratings and alert messages (users and venues live in rest.cpp).

#include "devservice/collections.h"

namespace velmor::dev {

class MemberApi {
public:
    MemberApi();
    MemberApi(const MemberApi&) = delete;
    MemberApi& operator=(const MemberApi&) = delete;
    // Adds the routes of the member collections; they refer to this object's collections.
    void add_routes(Router& router) const;
};

// Adds the demo data of the member collections (called by the "demo" seed after the users,
// events and event devices exist).
void seed_members(Store& store, const QDateTime& now);

}  // namespace velmor::dev
