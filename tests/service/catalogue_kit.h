#pragma once
// Shared by the catalogue tests: a stand-in for the service's documents (answers by address,
// every request recorded, chosen addresses failing, an optional gate that holds a request until
// the test opens it), the record of one call's callbacks, and small builders of venue and mapping
// records.
#include "core/errors.h"
#include "core/json.h"
#include "service/util/catalogue_base.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace velmor::testing {

// What the callbacks of one threaded catalogue call saw (they run on the catalogue's worker).
struct CatalogueCallbackRecord {
    std::mutex mutex;
    std::vector<CatalogueProgress> reports;
    std::atomic<int> successes{0};
    std::atomic<int> failures{0};
    QString failure;

    CatalogueProgressCallback progress() {
        return [this](const CatalogueProgress& p) {
            std::lock_guard lock(mutex);
            reports.push_back(p);
        };
    }
    CatalogueDoneCallback success() {
        return [this] { ++successes; };
    }
    CatalogueFailureCallback fail() {
        return [this](const QString& details) {
            {
                std::lock_guard lock(mutex);
                failure = details;
            }
            ++failures;
        };
    }
    int ends() const { return successes + failures; }
};

class CatalogueStubService {
public:
    void answer(const std::string& url, Json document) {
        std::lock_guard lock(mutex_);
        answers_[url] = std::move(document);
    }
    void fail(const std::string& url) {
        std::lock_guard lock(mutex_);
        failing_.insert(url);
    }
    // Requests wait until open() while the gate is closed.
    void close_gate() {
        std::lock_guard lock(mutex_);
        gate_open_ = false;
    }
    void open_gate() {
        {
            std::lock_guard lock(mutex_);
            gate_open_ = true;
        }
        cv_.notify_all();
    }
    std::vector<std::string> requested() const {
        std::lock_guard lock(mutex_);
        return requested_;
    }
    int count(const std::string& url) const {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& r : requested_) n += r == url;
        return n;
    }
    void clear_requested() {
        std::lock_guard lock(mutex_);
        requested_.clear();
    }

    CatalogueOptions options(bool graphql) {
        CatalogueOptions o;
        o.graphql_form = [graphql] { return graphql; };
        o.retry_delay = 0;
        o.fetch_document = [this](const std::string& url, const Json&, double) { return fetch(url); };
        o.fetch_bytes = [this](const std::string& url, const Json&, double) {
            return QByteArray::fromStdString(fetch(url).get<std::string>());
        };
        return o;
    }

private:
    Json fetch(const std::string& url) {
        std::unique_lock lock(mutex_);
        requested_.push_back(url);
        cv_.wait(lock, [this] { return gate_open_; });
        if (failing_.count(url)) throw RuntimeError("stub: refused " + url);
        const auto it = answers_.find(url);
        if (it == answers_.end()) throw RuntimeError("stub: no answer for " + url);
        return it->second;
    }

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool gate_open_ = true;
    std::map<std::string, Json> answers_;
    std::set<std::string> failing_;
    std::vector<std::string> requested_;
};

// A page of a list: {payload: entries, "total": n, "nextURI": next or null}.
inline Json catalogue_page(const std::string& payload, Json entries, const std::string& next = {}) {
    const size_t total = entries.size();
    return Json{{payload, std::move(entries)}, {"total", total}, {"nextURI", next.empty() ? Json(nullptr) : Json(next)}};
}

// A venue around (lat, lon): a small closed outline of eight points.
inline Json catalogue_venue(const std::string& id, const std::string& name, double lat, double lon,
                            const std::string& created = "2020-01-01T00:00:00Z",
                            const std::string& updated = "2020-01-01T00:00:00Z") {
    Json outline = Json::array();
    for (int i = 0; i < 8; ++i) {
        const double a = 6.283185307179586 * i / 8;
        outline.push_back(Json::array({lat + 0.004 * std::sin(a), lon + 0.006 * std::cos(a)}));
    }
    return Json{{"id", id},           {"URI", "velmor://venues/" + id},
                {"name", name},       {"configuration", nullptr},
                {"created", created}, {"updated", updated},
                {"length", 1.5},      {"track_map_array", outline},
                {"start_finish", outline[0]}, {"sector_points", Json::array({outline[3], outline[5]})}};
}

inline QByteArray catalogue_file_text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file names of a folder, in name order.
inline QStringList catalogue_files(const QString& dir) { return QDir(dir).entryList(QDir::Files, QDir::Name); }

}  // namespace velmor::testing
