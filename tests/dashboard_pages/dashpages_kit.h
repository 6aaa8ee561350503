/*
 * Puts a real DashboardPages on temporary folders and a test window, so tests can seed
 * preferences, build the pages and read back what was stored. Seeding comes first: open_prefs()
 * and write_defaults() prepare the two folders, make() wires everything together, and only then
 * does names() have pages to walk.
 */
#pragma once
// The dashboard's page storage in a window: a preference store in a folder of its own, a base
// folder with default dashboard files, the carousel, the page collection and the page-settings
// and lock button, and the DashboardPages over them.
#include "core/fileio.h"
#include "core/json.h"
#include "core/prefs.h"
#include "dashboard/host/analysis_page.h"
#include "dashboard/layouts/analysis_carousel.h"
#include "dashboard/pages/dashboard_pages.h"

#include "support/look_window.h"
#include "support/testkit.h"

#include <memory>

namespace velmor::testing {

struct DashPagesRig {
    TempDir data;
    TempDir base;
    std::unique_ptr<UserPrefs> prefs;
    std::unique_ptr<LookWindow> window;
    dashboard::AnalysisCarousel* carousel = nullptr;
    dashboard::AnalysisPageCollection collection;
    dashboard::PreferencesLockComboButton* lock_button = nullptr;
    // Declared after the collection, window and preferences its context points to, so it is
    // destroyed before them.
    std::unique_ptr<dashboard::DashboardPages> pages;
    bool phone = false;

    explicit DashPagesRig(QSize size = {1280, 800}) { window = LookWindow::material(size); }

    void open_prefs(bool wait = true) {
        // The folder belongs to the rig, so resetting prefs and opening again reads what the
        // earlier store flushed.
        prefs = UserPrefs::create_instance(data.path(), QStringLiteral("/u"));
        if (wait) prefs->wait_loaded();
    }
    void write_defaults(const char* portrait, const char* landscape) {
        base.write("resource/defaults/default_dashboard_portrait.json", portrait);
        base.write("resource/defaults/default_dashboard_landscape.json", landscape);
    }
    dashboard::DashboardPages* make(QString base_dir = {}) {
        // A store opened earlier is kept, with its seeded pages or, after open_prefs(false),
        // possibly still loading.
        if (!prefs) open_prefs();
        QQuickItem* content = window->get()->contentItem();
        carousel = new dashboard::AnalysisCarousel(content);
        carousel->setSize(window->get()->size());
        lock_button = qobject_cast<dashboard::PreferencesLockComboButton*>(uix::create_qml_item(
            window->engine, QStringLiteral("Velmor.Dashboard"), QStringLiteral("PreferencesLockComboButton"), content));
        lock_button->setPosition({window->get()->width() - 70.0, 20.0});
        dashboard::DashboardPagesContext c;
        c.carousel = carousel;
        c.collection = &collection;
        c.fields.prefs = prefs.get();
        c.lock_button = lock_button;
        c.engine = &window->engine;
        // Reads the flag at each call through the rig's address, so the rig must not move while
        // the pages live.
        c.on_a_phone = [this] { return phone; };
        c.base_dir = base_dir.isEmpty() ? base.path() : base_dir;
        pages = std::make_unique<dashboard::DashboardPages>(std::move(c));
        return pages.get();
    }
    std::vector<QString> names() const {
        std::vector<QString> out;
        for (const auto& p : pages->pages()) out.push_back(p->dash_name());
        return out;
    }
    QByteArray file() {
        // Changes may still be only in memory; without the flush the bytes could be stale.
        prefs->flush();
        return read_file(prefs->prefs_file());
    }
    Json stored(const std::string& key) {
        auto& section = prefs->get_pref_section("analysis");
        const auto it = section.find(key);
        // A missing key gives a null Json, which tests use to tell "not stored" from a stored
        // page.
        return it == section.end() ? Json() : it->second;
    }
};

}  // namespace velmor::testing
