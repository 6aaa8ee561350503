/*
 * Turns each call from a row into the matching signal, passing the argument on unchanged. The emit
 * runs inside guarded, which therefore covers directly connected handlers; a queued handler would
 * run later, outside it. The lambdas capture the arguments by reference, so they must run before
 * the call returns. Nothing is checked here: a null row or an empty address reaches the handler as
 * it is.
 */
#include "screens/lists/row_owner.h"

#include "core/threading.h"

namespace velmor::screens {

// Each call comes from a look; what the owner's handler throws is logged, not passed to QML.
void RowOwner::select_event(const QString& uri) { guarded([&] { emit event_selected(uri); }); }
void RowOwner::select_user(const QString& uri) { guarded([&] { emit user_selected(uri); }); }
void RowOwner::select_venue(const QString& uri) { guarded([&] { emit venue_selected(uri); }); }
void RowOwner::select_eventdevice(const EventDeviceRow& record) { guarded([&] { emit eventdevice_selected(record); }); }
void RowOwner::edit_event(const EventRow& event) { guarded([&] { emit edit_event_requested(event); }); }
void RowOwner::delete_event(const EventRow& event) { guarded([&] { emit delete_event_requested(event); }); }
void RowOwner::upload_logfile(const EventDeviceRow& record) { guarded([&] { emit upload_logfile_requested(record); }); }
void RowOwner::edit_eventdevice(const EventDeviceRow& record) { guarded([&] { emit edit_eventdevice_requested(record); }); }
void RowOwner::delete_eventdevice(const EventDeviceRow& record) {
    guarded([&] { emit delete_eventdevice_requested(record); });
}
void RowOwner::edit_device(const DeviceRow& device) { guarded([&] { emit edit_device_requested(device); }); }
void RowOwner::delete_device(const DeviceRow& device) { guarded([&] { emit delete_device_requested(device); }); }
void RowOwner::show_more(int category) { guarded([&] { emit more_requested(category); }); }

}  // namespace velmor::screens
