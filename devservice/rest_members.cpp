#include "devservice/rest_members.h"

namespace velmor::dev {

MemberApi::MemberApi() = default;

void MemberApi::add_routes(Router&) const {}

void seed_members(Store&, const QDateTime&) {}

}  // namespace velmor::dev
