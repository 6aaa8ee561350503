#pragma once
// The owner the service lists copy their attributes from, for the list tests of tests_screens:
// what it lends (the connection, the track catalogue, the events address, the user) set by the
// test, and the typed owner a list is given.
#include "screens/lists/event_list_view.h"
#include "screens/lists/list_owner.h"

namespace velmor::testing {

struct ListsOwner : screens::ListLoan {
    screens::ListOwner owner{[this] { return screens::ListLoan(*this); }};

    // Makes itself the owner the event list copies from.
    void adopt(screens::EventListView& list) { list.set_owner(&owner); }
};

}  // namespace velmor::testing
