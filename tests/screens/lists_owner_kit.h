#pragma once
// The owner the service lists copy their attributes from, for the list tests of tests_screens:
// what it lends (the connection, the track catalogue, the events address, the user) set by the
// test, and the typed owner a list is given.
#include "screens/lists/event_list_view.h"
#include "screens/screen_owner.h"

namespace velmor::testing {

struct ListsOwner : screens::OwnerLoan {
    screens::ScreenOwner owner{[this] { return screens::OwnerLoan(*this); }};

    // Makes itself the owner the event list copies from.
    void adopt(screens::EventListView& list) { list.set_widget_parent_ref(&owner); }
};

}  // namespace velmor::testing
