#include "support/animation_driver.h"

#include <QtCore/private/qabstractanimation_p.h>

namespace velmor::testing {

namespace {

// Qt's animation timer keeps its drivers in private members and tells no one which is installed.
// An explicit instantiation may name a private member, which is how they are reached here: the
// friend defined by the instantiation hands out the member pointer.
struct InstalledDriverMember {
    using type = QAnimationDriver* QUnifiedTimer::*;
    friend type member_of(InstalledDriverMember);
};
struct OwnDriverMember {
    using type = QDefaultAnimationDriver QUnifiedTimer::*;
    friend type member_of(OwnDriverMember);
};
template <typename Member, typename Member::type pointer>
struct MemberReach {
    friend typename Member::type member_of(Member) { return pointer; }
};
template struct MemberReach<InstalledDriverMember, &QUnifiedTimer::driver>;
template struct MemberReach<OwnDriverMember, &QUnifiedTimer::defaultDriver>;

}  // namespace

QAnimationDriver* installed_animation_driver() {
    QUnifiedTimer* timer = QUnifiedTimer::instance(true);
    QAnimationDriver* installed = timer->*member_of(InstalledDriverMember{});
    return installed == &(timer->*member_of(OwnDriverMember{})) ? nullptr : installed;
}

}  // namespace velmor::testing
