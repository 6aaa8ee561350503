#pragma once
// The REST interface of the devservice below /api/v1/: account, users, events, event devices,
// devices, venues, the system presets ("mappings") and live streams, each a collection of the
// generic engine.

#include "devservice/collections.h"
#include "devservice/rest_members.h"

namespace velmor::dev {

class RestApi {
public:
    RestApi();
    // The routes refer to the collections of this object.
    RestApi(const RestApi&) = delete;
    RestApi& operator=(const RestApi&) = delete;
    // The answer to a request below /api/v1/; the caller has checked its token.
    HttpReply answer(const HttpRequest& request, ApiContext& ctx) const;

    // The JSON form of the login's account.
    static Json account_json(const ApiContext& ctx);
    // The preview images of the mappings, GET /media/mappings/{id}/{name} (a sketch of a page,
    // or the gauge of a style drawn in its colours), and of the shared
    // presets, GET /media/presets/{id}/{name} (no login needed, as for any image of the service);
    // nothing for other paths.
    static std::optional<HttpReply> media_answer(const HttpRequest& request, const ApiContext& ctx);

private:
    Collection users_;
    Collection events_;
    Collection eventdevices_;
    Collection devices_;
    Collection venues_;
    Collection mappings_;
    MemberApi members_;
    Router router_;
};

}  // namespace velmor::dev
