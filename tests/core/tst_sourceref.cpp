// The lap key (equality, hashing, text form) and the cursor event.
#include "core/sourceref.h"
#include "core/text.h"

#include <QHash>
#include <QVariant>
#include "support/test_main.h"
#include <unordered_map>

using namespace velmor;

// Pins down the lap key as a pair of lap and device, in that order, and the marker event that
// carries such a key. The identity tests use the key in std::unordered_map and in QHash, so
// operator== and both hash functions have to agree with each other. Slots ending in _data fill a
// table of rows, and Qt Test runs the slot of the same name without the suffix once per row. The
// remaining tests cover the text form, reading a lap number back and the default of env.
class TestSourceRef : public QObject {
    Q_OBJECT
private slots:
    void env_takes_no_part_in_identity() {
        const SourceRef a(3, 12, Json{{"track_id", 7}});
        const SourceRef b(3, 12, Json{{"track_id", 9}, {"track_length", 4.2}});
        QVERIFY(a == b);
        QVERIFY(!(a != b));
        // Keys that compare equal must hash equal, or a map would file a and b as two entries. The
        // qHash check passes the same seed, 17, to both sides, since results under different seeds
        // say nothing about each other.
        QCOMPARE(std::hash<SourceRef>{}(a), std::hash<SourceRef>{}(b));
        QCOMPARE(qHash(a, 17), qHash(b, 17));

        std::unordered_map<SourceRef, int> std_map;
        std_map[a] = 1;
        // b finds the entry made for a, so the 1 is overwritten with 2 and the map stays at one
        // entry. Had env counted, the size would be 2 and a would still read 1.
        std_map[b] = 2;
        QCOMPARE(std_map.size(), size_t(1));
        QCOMPARE(std_map.at(a), 2);

        QHash<SourceRef, int> qt_map;
        qt_map.insert(a, 1);
        qt_map.insert(b, 2);
        QCOMPARE(qt_map.size(), 1);
        QCOMPARE(qt_map.value(a), 2);
        // The stored key is the first one inserted; its env is untouched by the second.
        QCOMPARE(qt_map.keys().front().env, a.env);
    }

    void distinct_keys_data() {
        QTest::addColumn<SourceRef>("a");
        QTest::addColumn<SourceRef>("b");
        QTest::newRow("other device") << SourceRef(3, 12) << SourceRef(3, 13);
        QTest::newRow("other lap") << SourceRef(3, 12) << SourceRef(4, 12);
        // The two differ in the lap part alone: the word "live" against the number 3, both on
        // device 12.
        QTest::newRow("live and lap") << SourceRef::live(12) << SourceRef(3, 12);
        QTest::newRow("parts swapped") << SourceRef(3, 12) << SourceRef(12, 3);
        // Both read "1_2_3" as text; they are still two keys.
        QTest::newRow("same text form") << SourceRef("1_2", "3") << SourceRef("1", "2_3");
    }
    void distinct_keys() {
        QFETCH(SourceRef, a);
        QFETCH(SourceRef, b);
        QVERIFY(a != b);
        // Shared hash values would be allowed here; what must hold is that equality keeps the two
        // entries apart, so each key still finds its own value.
        QHash<SourceRef, int> qt_map{{a, 1}, {b, 2}};
        QCOMPARE(qt_map.size(), 2);
        QCOMPARE(qt_map.value(a), 1);
        QCOMPARE(qt_map.value(b), 2);
        std::unordered_map<SourceRef, int> std_map{{a, 1}, {b, 2}};
        QCOMPARE(std_map.size(), size_t(2));
    }

    void constructors_agree() {
        // A lap or device given as a number is the same key as the same given as text.
        QCOMPARE(SourceRef(3, 12), SourceRef("3", "12"));
        // One part as a number and the other as text, both ways round, so the mixed constructors
        // are covered as well.
        QCOMPARE(SourceRef(3, "12"), SourceRef("3", 12));
        QCOMPARE(SourceRef::live(12), SourceRef("live", "12"));
        QCOMPARE(SourceRef("live", 12LL), SourceRef::live("12"));
        QCOMPARE(std::hash<SourceRef>{}(SourceRef(3, 12)), std::hash<SourceRef>{}(SourceRef("3", "12")));
    }

    void text_form_data() {
        QTest::addColumn<SourceRef>("ref");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("live");
        QTest::newRow("live key") << SourceRef::live(12) << "live_12" << true;
        QTest::newRow("recorded lap") << SourceRef(3, 12) << "3_12" << false;
        // Lap 0 is an ordinary recorded lap; it must not be taken for a live one.
        QTest::newRow("lap zero") << SourceRef(0, 5) << "0_5" << false;
        QTest::newRow("text device id") << SourceRef("7", "dev-a1") << "7_dev-a1" << false;
    }
    void text_form() {
        QFETCH(SourceRef, ref);
        QFETCH(QString, text);
        QFETCH(bool, live);
        QCOMPARE(QString::fromStdString(ref.text()), text);
        // The formatter used by format() has to give the same text as text(), so "key {}" with lap
        // 3 and device 12 reads "key 3_12".
        QCOMPARE(QString::fromStdString(format("key {}", ref)), QStringLiteral("key ") + text);
        QCOMPARE(ref.is_live(), live);
        QCOMPARE(QString::fromStdString(ref.text()).contains(QLatin1String("live")), live);
    }

    void lap_number_data() {
        QTest::addColumn<QString>("lap");
        QTest::addColumn<qlonglong>("number");
        QTest::addColumn<bool>("has_number");
        QTest::newRow("number") << "3" << 3LL << true;
        QTest::newRow("zero") << "0" << 0LL << true;
        QTest::newRow("live") << "live" << 0LL << false;
        QTest::newRow("empty") << "" << 0LL << false;
        // The whole text has to be a number; a leading digit is not enough, so "3a" gives no value
        // instead of 3.
        QTest::newRow("trailing text") << "3a" << 0LL << false;
    }
    void lap_number() {
        QFETCH(QString, lap);
        QFETCH(qlonglong, number);
        QFETCH(bool, has_number);
        const SourceRef ref(lap.toStdString(), "12");
        QCOMPARE(ref.lap_number().has_value(), has_number);
        // Dereferencing an empty optional is undefined, so the number is compared only in rows
        // that promise one.
        if (has_number) QCOMPARE(*ref.lap_number(), number);
    }

    void env_defaults_to_empty_dictionary() {
        QVERIFY(SourceRef(3, 12).env.is_object());
        QVERIFY(SourceRef(3, 12).env.empty());
        // A default-made Json passed explicitly must end up as an object too, just like an env
        // that was left out.
        QVERIFY(SourceRef(3, 12, Json()).env.is_object());
        QVERIFY(SourceRef().env.is_object());
    }

    void marker_event() {
        const MarkerEvent none{std::nullopt, SourceRef(3, 12)};
        QVERIFY(!none.data_index.has_value());
        const MarkerEvent at{41, SourceRef(3, 12, Json{{"track_id", 1}})};
        QCOMPARE(*at.data_index, 41LL);
        // Equality of events follows that of their keys: the env with track_id 1 on one side makes
        // no difference, while another device or a missing index does.
        QVERIFY(at == (MarkerEvent{41, SourceRef(3, 12)}));
        QVERIFY(at != none);
        QVERIFY(at != (MarkerEvent{41, SourceRef(3, 13)}));
        // Carried through QVariant, as the chart gauges hand them on.
        const QVariant v = QVariant::fromValue(at);
        QCOMPARE(v.value<MarkerEvent>().sourceref.text(), std::string("3_12"));
    }
};

VELMOR_TEST_GUILESS_MAIN(TestSourceRef)
#include "tst_sourceref.moc"
