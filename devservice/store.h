#pragma once
// The in-memory store of the devservice: one table of rows per collection, plus the one login
// (the demo user) that every seed holds.

#include "core/json.h"

#include <QDateTime>
#include <QString>
#include <map>
#include <string>

namespace velmor::dev {

// Rows by identifier, in identifier order. Each row is a JSON object holding its own "id".
struct Table {
    std::map<qint64, Json> rows;
    qint64 next_id = 1;

    Json* find(qint64 id);
    const Json* find(qint64 id) const;
    // Stores the row under the next identifier (written into its "id") and returns that id.
    qint64 insert(Json row);
    bool erase(qint64 id);
};

struct Store {
    // The login: the demo user's row in "users", its account and its credentials.
    qint64 user_id = 0;
    Json account = Json::object();  // "id", "account_type", "features" (JSON text)
    QString email;
    QString password;
    std::map<std::string, Table> tables;

    Table& table(const std::string& name) { return tables[name]; }
    const Json* row(const std::string& table_name, qint64 id) const;
};

// Fills the store with a named data set: "demo" (users, venues, events live now, recent and
// upcoming relative to now, devices and event devices) or "empty" (only the demo user and its
// account). False for an unknown name; the store is then left unchanged.
bool seed_store(Store& store, const QString& name, const QDateTime& now);

// The channel descriptions an event device starts with.
Json standard_channels();

}  // namespace velmor::dev
