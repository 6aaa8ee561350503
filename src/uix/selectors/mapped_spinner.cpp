/*
 * Keeps a sorted list of (value, text) entries and the shown text, and translates between the two.
 * entries_of flattens a map from QML, then the setValueMap that takes entries sorts them, rebuilds
 * the options, picks the default text and measures the width. The selection is held as text:
 * set_text changes it and reports through on_value the value found for it.
 */
#include "uix/selectors/mapped_spinner.h"

#include "core/threading.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QJSEngine>
#include <QJSValue>
#include <algorithm>

namespace velmor::uix {

namespace {

// A key that reads wholly as a number becomes that number.
QVariant mapped_key(const QString& key) {
    // Map keys are strings, so "10" would sort before "9" as text. Here "10" becomes the integer
    // 10 and "1.5" a double, while "abc" stays text.
    bool ok = false;
    const qlonglong whole = key.toLongLong(&ok);
    if (ok) return whole;
    const double d = key.toDouble(&ok);
    if (ok) return d;
    return key;
}

bool mapped_less(const QVariant& a, const QVariant& b) {
    return QVariant::compare(a, b) == QPartialOrdering::Less;
}

}  // namespace

MappedSpinner::MappedSpinner(QQuickItem* parent) : QQuickItem(parent) {
    // Both signals are passed on, so that a change of either the text or the options makes QML
    // read the index again.
    connect(this, &MappedSpinner::textChanged, this, &MappedSpinner::current_indexChanged);
    connect(this, &MappedSpinner::optionsChanged, this, &MappedSpinner::current_indexChanged);
}

std::vector<MappedSpinner::Entry> MappedSpinner::entries_of(const QVariant& given) {
    std::vector<Entry> out;
    // A JavaScript object or array from QML arrives as a script value.
    const QVariant map = given.metaType() == QMetaType::fromType<QJSValue>() ? given.value<QJSValue>().toVariant() : given;
    if (map.typeId() == QMetaType::QVariantMap) {
        const QVariantMap m = map.toMap();
        for (auto it = m.cbegin(); it != m.cend(); ++it) out.emplace_back(mapped_key(it.key()), it.value().toString());
    } else if (map.canConvert<QVariantList>()) {
        // Pairs keep their values' own types and may repeat a value; an element without exactly
        // two parts is left out.
        for (const QVariant& pair : map.toList()) {
            const QVariantList p = pair.toList();
            if (p.size() == 2) out.emplace_back(p.at(0), p.at(1).toString());
        }
    }
    return out;
}

// Side effect: the map is applied (setValueMap).
void MappedSpinner::set_value_map(const QVariant& map) {
    value_map_ = map;
    guarded([&] { setValueMap(entries_of(map)); }, "MappedSpinner");
    emit value_mapChanged();
}

// Side effect: every change reports the value of the new text.
void MappedSpinner::set_text(const QString& text) {
    // Setting the shown text again sends neither signal, which also stops a two-way binding from
    // looping.
    if (text == text_) return;
    text_ = text;
    emit textChanged();
    emit on_value(getValueFromKey(text_));
}

void MappedSpinner::setValueMap(std::vector<Entry> entries, const QString* default_text, const SortKey& sort_key) {
    if (sort_key) {
        // sort_key runs for both sides of each comparison, so it must give the same result for the
        // same value. Equal keys keep their given order.
        std::stable_sort(entries.begin(), entries.end(),
                         [&](const Entry& a, const Entry& b) { return mapped_less(sort_key(a.first), sort_key(b.first)); });
    } else {
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return mapped_less(a.first, b.first); });
    }
    entries_ = std::move(entries);
    options_.clear();
    QString longest;
    for (const Entry& e : entries_) {
        options_.append(e.second);
        if (e.second.size() > longest.size()) longest = e.second;
    }
    // The fallback is the first option after sorting, or an empty text for an empty map. A given
    // default is not checked against the options.
    default_text_ = default_text ? *default_text : (options_.isEmpty() ? QString() : options_.first());
    // Entries, options and default are complete before any signal goes out, and set_text needs the
    // new entries to find the value it reports.
    emit optionsChanged();
    set_text(default_text_);
    QFont font = QGuiApplication::font();
    // QFont refuses pixel sizes of 0 or less, and int() would cut a size of 0.5 to 0.
    font.setPixelSize(std::max(1, int(font_size_)));
    const qreal width = std::max(DEFAULT_WIDTH, QFontMetricsF(font).horizontalAdvance(longest) + 20);
    if (width != minimum_width_) {
        minimum_width_ = width;
        emit minimum_widthChanged();
    }
}

void MappedSpinner::setValueMap(const QVariant& map, const QVariant& default_text, const QJSValue& sort_key) {
    guarded([&] {
        const QString given = default_text.toString();
        // An undefined or null default means the first option, but an empty string counts as
        // given.
        const bool has_default = default_text.isValid() && !default_text.isNull();
        SortKey key;
        if (sort_key.isCallable()) {
            QJSEngine* engine = qjsEngine(this);
            key = [sort_key, engine](const QVariant& v) {
                QJSValue f = sort_key;
                // Without an engine the script function gets the value as text.
                return f.call({engine ? engine->toScriptValue(v) : QJSValue(v.toString())}).toVariant();
            };
        }
        value_map_ = map;
        setValueMap(entries_of(map), has_default ? &given : nullptr, key);
        emit value_mapChanged();
    }, "MappedSpinner");
}

// An unknown value falls back to the default text. When values 1 and 2 share a text, asking for 1
// shows that text but on_value reports 2, because getValueFromKey searches from the end.
void MappedSpinner::setFromValue(const QVariant& value) {
    for (const Entry& e : entries_) {
        if (e.first == value) {
            set_text(e.second);
            return;
        }
    }
    set_text(default_text_);
}

QVariant MappedSpinner::getValueFromKey(const QString& text) const {
    // The later value of a shared text wins.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (it->second == text) return it->first;
    }
    // A text outside the map gives an invalid QVariant, which set_text passes on through on_value.
    return {};
}

}  // namespace velmor::uix
