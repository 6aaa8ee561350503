#include "devservice/store.h"

namespace velmor::dev {

Json* Table::find(qint64 id) {
    auto it = rows.find(id);
    return it == rows.end() ? nullptr : &it->second;
}

const Json* Table::find(qint64 id) const {
    auto it = rows.find(id);
    return it == rows.end() ? nullptr : &it->second;
}

qint64 Table::insert(Json row) {
    const qint64 id = next_id++;
    Json stored = Json::object();
    stored["id"] = id;
    for (auto it = row.begin(); it != row.end(); ++it) {
        if (it.key() != "id")
            stored[it.key()] = it.value();
    }
    rows.emplace(id, std::move(stored));
    return id;
}

bool Table::erase(qint64 id) { return rows.erase(id) > 0; }

const Json* Store::row(const std::string& table_name, qint64 id) const {
    auto it = tables.find(table_name);
    return it == tables.end() ? nullptr : it->second.find(id);
}

}  // namespace velmor::dev
