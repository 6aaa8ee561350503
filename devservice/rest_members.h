#pragma once
// The member collections of the REST interface below /api/v1/: friendships (follows), laps, log
// files with their upload slots, presets, ratings and alert messages, plus the follow lists of a
// user (users and venues themselves live in rest.cpp).
//
// Routes:
//   GET    /api/v1/users/{user}/friendships   page "users": the users that user follows
//   GET    /api/v1/users/{user}/followers     page "users": the users that follow that user
//          ({user}: "me", an identifier or a user name; a followed user that the login follows
//          carries the address of that follow in "friendship_uri")
//   GET    /api/v1/friendships                page "friendships": the login's follows
//   POST   /api/v1/friendships                friendship[user_id]: follow a user (302)
//   GET    /api/v1/friendships/{id}           {"friendship": ...}
//   DELETE /api/v1/friendships/{id}           unfollow (the follower only)
//   GET    /api/v1/eventdevices/{id}/laps     page "laps" of an event device, in lap order
//   GET    /api/v1/laps/{id}                  {"lap": ...}
//   GET    /api/v1/laps/{id}/data             the lap's samples at 10 Hz as JSON lines
//                                             ("application/x-json-stream")
//   GET    /api/v1/logfiles/new               upload slot for device_id (and event_id, when
//                                             given; without one the device is entered in a new
//                                             private event of the login)
//   GET    /api/v1/logfiles                   page "logfiles": the login's log files, newest first
//   POST   /api/v1/logfiles                   registers an uploaded slot (302)
//   GET    /api/v1/logfiles/{id}              {"logfile": ...}
//   GET    /api/v1/presets                    page "presets": the shared presets of other users
//                                             ("type" and "search" filter)
//   GET    /api/v1/users/{user}/presets       page "presets": "me": all of the login's presets;
//                                             another user: that user's shared presets
//   POST   /api/v1/presets                    (302); GET, PUT, DELETE /api/v1/presets/{id}
//   POST   /api/v1/presets/{id}/ratings       rating[rating], rating[report] (302); also below
//                                             /api/v1/preset/{id}/ratings
//   GET    /api/v1/ratings/{id}               {"rating": ...}
//   GET    /api/v1/events/{event}/devices/{device}/alertmessages   page "alertmessages" of
//          the event device of that device in that event, newest first
//   POST   the same address                   alertmessage[message], alertmessage[priority] (302)
//   GET    /api/v1/alertmessages/{id}         {"alertmessage": ...}

#include "devservice/collections.h"

namespace velmor::dev {

class MemberApi {
public:
    MemberApi();
    MemberApi(const MemberApi&) = delete;
    MemberApi& operator=(const MemberApi&) = delete;
    // Adds the routes of the member collections; they refer to this object's collections and
    // to the router itself (the follow lists answer users in the form of the users route).
    void add_routes(Router& router) const;

private:
    Collection friendships_;
    Collection laps_;
    Collection logfiles_;
    Collection presets_;
    Collection ratings_;
    Collection alertmessages_;
};

// Adds the demo data of the member collections (called by the "demo" seed after the users,
// events and event devices exist): follows between the demo users, laps for every event device
// of an event that has begun, log files of the demo user, shared and own presets with ratings
// (the dashboard presets each a page configuration with a picture),
// and pit messages to the demo user's car in the event that runs now.
void seed_members(Store& store, const QDateTime& now);
// The data set "presets": eleven more dashboard pages shared by the demo's other drivers (each
// a page the dashboard can build, with a picture, some with an aspect ratio, each rated once),
// after the demo.
void seed_shared_pages(Store& store);

// The samples of a lap as the REST form answers GET /api/v1/laps/{id}/data (JSON lines); the
// GraphQL form sends the same samples as MCAP.
HttpReply lap_data_answer(const Json& lap, const ApiContext& ctx);

}  // namespace velmor::dev
