/*
 * Looks up, stores and removes JSON rows that are known by a whole number or by a text id. Text
 * ids go through text_ids to a negative key in rows, so the two maps have to change together;
 * insert() and erase() see to that.
 */
#include "devservice/store.h"

#include <utility>

namespace velmor::dev {

Json* Table::find(qint64 id) {
    // as_const picks the const overload, so the lookup is written once and this does not call
    // itself.
    return const_cast<Json*>(std::as_const(*this).find(id));
}

const Json* Table::find(qint64 id) const {
    auto it = rows.find(id);
    // The key of a row with a text id is nobody's id.
    if (it == rows.end() || !it->second["id"].is_number_integer())
        return nullptr;
    return &it->second;
}

Json* Table::find(const Json& id) {
    return const_cast<Json*>(std::as_const(*this).find(id));
}

const Json* Table::find(const Json& id) const {
    if (id.is_number_integer())
        return find(id.get<qint64>());
    if (!id.is_string())
        return nullptr;
    const auto slot = text_ids.find(id.get<std::string>());
    if (slot == text_ids.end())
        return nullptr;
    const auto it = rows.find(slot->second);
    return it == rows.end() ? nullptr : &it->second;
}

// A number that the row brings as its "id" is ignored and replaced by next_id. In a new table a
// text row takes key -1 and leaves next_id at 1, so the next plain row is still number 1.
qint64 Table::insert(Json row) {
    const auto own = row.find("id");
    const bool text_id = own != row.end() && own->is_string() && !own->get<std::string>().empty();
    if (text_id)
        erase(*own);
    const qint64 key = text_id ? next_text_key-- : next_id++;
    Json stored = Json::object();
    stored["id"] = text_id ? *own : Json(key);
    for (auto it = row.begin(); it != row.end(); ++it) {
        if (it.key() != "id")
            stored[it.key()] = it.value();
    }
    if (text_id)
        text_ids[own->get<std::string>()] = key;
    rows.emplace(key, std::move(stored));
    return key;
}

bool Table::erase(qint64 id) {
    // find() refuses the negative key of a text row, which would otherwise vanish here and leave
    // its entry in text_ids.
    const Json* row = find(id);
    return row && rows.erase(id) > 0;
}

bool Table::erase(const Json& id) {
    if (id.is_number_integer())
        return erase(id.get<qint64>());
    if (!id.is_string())
        return false;
    const auto slot = text_ids.find(id.get<std::string>());
    if (slot == text_ids.end())
        return false;
    rows.erase(slot->second);
    text_ids.erase(slot);
    return true;
}

// Unlike table(), this does not create a table for an unknown name.
const Json* Store::row(const std::string& table_name, qint64 id) const {
    auto it = tables.find(table_name);
    return it == tables.end() ? nullptr : it->second.find(id);
}

const Json* Store::row(const std::string& table_name, const Json& id) const {
    auto it = tables.find(table_name);
    return it == tables.end() ? nullptr : it->second.find(id);
}

}  // namespace velmor::dev
