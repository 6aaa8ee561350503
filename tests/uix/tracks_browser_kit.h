#pragma once
// Shared by the track browser's tests: the shipped catalogue (the default archive) in a folder of
// its own, answered by a stub service on the REST form, and its tracks by name.
#include "core/resources.h"
#include "service/catalogue_kit.h"
#include "service/tracks/track_manager.h"
#include "uix/track/track_record.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

namespace velmor::testing {

// The shipped catalogue in a folder of its own, answered by a stub service on the REST form.
struct BrowserCatalogue {
    QTemporaryDir dir;
    CatalogueStubService stub;
    std::unique_ptr<velmor::TrackManager> tracks;

    BrowserCatalogue() {
        tracks = std::make_unique<velmor::TrackManager>(dir.path(), velmor::base_dir(), nullptr, stub.options(false));
        tracks->load_regions();
        tracks->prepare_local_cache();
        tracks->load_tracks();
    }
    std::string id_named(const std::string& name) const {
        for (const velmor::TrackPtr& t : tracks->tracks()) {
            if (t->name == name) return *t->track_id;
        }
        return {};
    }
    QString uri_of(const std::string& name) const {
        return velmor::uix::TrackRecord(tracks->get_track_by_id(id_named(name))).uri();
    }
    QStringList ids_named(const std::vector<std::string>& names) const {
        QStringList out;
        for (const auto& n : names) out << QString::fromStdString(id_named(n));
        return out;
    }
};

}  // namespace velmor::testing
