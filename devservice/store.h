#pragma once
// The in-memory store of the devservice: one table of rows per collection, plus the one login
// (the demo user) that every seed holds.

#include "core/json.h"

#include <QDateTime>
#include <QString>
#include <map>
#include <string>

namespace velmor::dev {

// Rows in identifier order. Each row is a JSON object holding its own "id": a whole number the
// table gives it, or a text id of its own (24 hexadecimal digits, as the venues of the shipped
// catalogue carry), which it keeps. The map's key is the row's number; a row with a text id has a
// negative key there, which is nobody's id, so no number finds it and the numbers the table gives
// stay as they were (text rows first, in the order they were stored).
struct Table {
    std::map<qint64, Json> rows;
    std::map<std::string, qint64> text_ids;  // a text id to its row's key in rows
    qint64 next_id = 1;
    qint64 next_text_key = -1;

    // The row of a whole-number id.
    Json* find(qint64 id);
    const Json* find(qint64 id) const;
    // The row of an id of either kind (a number or a text); null for anything else.
    Json* find(const Json& id);
    const Json* find(const Json& id) const;
    // Stores the row under the next number and returns it: written into its "id"; a row that
    // brings a text id of its own keeps it, under the next negative key (a row already stored under
    // that text id is replaced).
    qint64 insert(Json row);
    bool erase(qint64 id);
    bool erase(const Json& id);
};

struct Store {
    // The login: the demo user's row in "users", its account and its credentials.
    qint64 user_id = 0;
    Json account = Json::object();  // "id", "account_type", "features" (JSON text)
    QString email;
    QString password;
    std::map<std::string, Table> tables;
    // How many scripted changes advance_catalogues() has made to the venues and mappings.
    int catalogue_revision = 0;

    Table& table(const std::string& name) { return tables[name]; }
    const Json* row(const std::string& table_name, qint64 id) const;
    const Json* row(const std::string& table_name, const Json& id) const;
};

// The venues of the catalogue that ships with the application, with their own text ids (rows for
// the table "venues").
const Json& shipped_catalogue_venues();

// Fills the store with a named data set: "demo" (users, venues, events live now, recent and
// upcoming relative to now, devices and event devices) or "empty" (only the demo user and its
// account). False for an unknown name; the store is then left unchanged.
bool seed_store(Store& store, const QString& name, const QDateTime& now);

// The catalogues change over time: each call makes the next scripted change to the tables
// "venues" and "mappings" (the system presets: rows of "name", "notes", "created", "updated",
// "more_info_url", "image_name", "mapping", "mapping_type_id", "mapping_type"), stamping what it
// touches with now: 1: a venue's layout is changed, a venue and a mapping are added, a mapping's
// notes change; 2: the venue added in 1 and a mapping are removed, another venue changes. False
// (and nothing changed) once every change is made, and always on the "empty" seed.
bool advance_catalogues(Store& store, const QDateTime& now);

// The channel descriptions an event device starts with.
Json standard_channels();

}  // namespace velmor::dev
