// The named palette: built-in values, accessors, and overriding from color_scheme.json.
#include "support/colors.h"
#include "core/color_scheme.h"
#include "core/errors.h"
#include "core/fileio.h"
#include "core/json.h"
#include "core/resources.h"
#include "support/testkit.h"

#include "support/test_main.h"
#include <cmath>

using namespace velmor;
using velmor::testing::near;
using velmor::testing::show;

namespace {

struct Accessor {
    const char* key;
    Rgba (*get)();
};

// Each accessor beside the JSON key of the value it must read.
const Accessor kAccessors[] = {
    {"alert", &ColorScheme::get_alert},
    {"error", &ColorScheme::get_error},
    {"error_background", &ColorScheme::get_error_background},
    {"normal_background", &ColorScheme::get_normal_background},
    {"happy", &ColorScheme::get_happy},
    {"primary", &ColorScheme::get_primary},
    {"dark_primary", &ColorScheme::get_dark_primary},
    {"light_primary", &ColorScheme::get_light_primary},
    {"accent", &ColorScheme::get_accent},
    {"dark_accent", &ColorScheme::get_dark_accent},
    {"medium_accent", &ColorScheme::get_medium_accent},
    {"dark_primary_text", &ColorScheme::get_dark_primary_text},
    {"light_primary_text", &ColorScheme::get_light_primary_text},
    {"disabled_primary_text", &ColorScheme::get_disabled_primary_text},
    {"secondary_text", &ColorScheme::get_secondary_text},
    {"divider", &ColorScheme::get_divider},
    {"dark_background", &ColorScheme::get_dark_background},
    {"medium_background", &ColorScheme::get_medium_background},
    {"dark_background_translucent", &ColorScheme::get_dark_background_translucent},
    {"widget_background_translucent", &ColorScheme::get_widget_translucent_background},
    {"background", &ColorScheme::get_background},
    {"shadow", &ColorScheme::get_shadow},
};

std::string builtin_of(std::string_view key) {
    for (const auto& entry : ColorScheme::entries()) {
        if (entry.key == key) return std::string(entry.builtin);
    }
    return {};
}

Json builtins_json() {
    Json out = Json::object();
    for (const auto& entry : ColorScheme::entries()) out[std::string(entry.key)] = std::string(entry.builtin);
    return out;
}

// Every colour except those named in changed still has its built-in value.
bool others_builtin(std::initializer_list<std::string_view> changed) {
    for (const Accessor& a : kAccessors) {
        if (std::find(changed.begin(), changed.end(), std::string_view(a.key)) != changed.end()) continue;
        if (a.get() != get_color_from_hex(builtin_of(a.key))) {
            qWarning("%s is not built in", a.key);
            return false;
        }
    }
    return true;
}


void expect_failure_log(const QString& path) {
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(
        "^ColorScheme: Failed to load colorscheme file " + QRegularExpression::escape(path) + ": .+"));
}

}  // namespace

class TestColorScheme : public QObject {
    Q_OBJECT
private slots:
    void init() { ColorScheme::reset_to_builtin(); }
    void cleanupTestCase() { ColorScheme::reset_to_builtin(); }

    void builtin_values_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("hex");
        const std::pair<const char*, const char*> table[] = {
            {"alert", "FFCC00"}, {"error", "E00000"}, {"error_background", "FF7F7F"},
            {"normal_background", "FFFFFF"}, {"happy", "00E000"}, {"primary", "F44336"},
            {"dark_primary", "D32F2F"}, {"light_primary", "FFCDD2"}, {"accent", "00BCD4"},
            {"dark_accent", "001e23"}, {"medium_accent", "006775"}, {"dark_primary_text", "313131"},
            {"light_primary_text", "FFFFFF"}, {"disabled_primary_text", "202020"}, {"secondary_text", "727272"},
            {"divider", "B6B6B6"}, {"dark_background", "202020"}, {"medium_background", "303030"},
            {"dark_background_translucent", "1A1A1A7F"}, {"widget_background_translucent", "0D0D0D7F"},
            {"background", "000000"}, {"shadow", "FFFFFF0D"},
        };
        QCOMPARE(ColorScheme::entries().size(), std::size(table));
        for (const auto& [key, hex] : table) QTest::newRow(key) << key << hex;
    }
    void builtin_values() {
        QFETCH(QString, key);
        QFETCH(QString, hex);
        QCOMPARE(QString::fromStdString(ColorScheme::held_value(key.toStdString())), hex);
        QCOMPARE(QString::fromStdString(builtin_of(key.toStdString())), hex);
    }

    void builtin_colors() {
        QVERIFY(near(ColorScheme::get_happy(), {0, 224 / 255.0, 0, 1}));
        QVERIFY(near(ColorScheme::get_shadow(), {1, 1, 1, 13 / 255.0}));
        QVERIFY(near(ColorScheme::get_dark_accent(), {0, 30 / 255.0, 35 / 255.0, 1}));
        QVERIFY(near(ColorScheme::get_widget_translucent_background(), {13 / 255.0, 13 / 255.0, 13 / 255.0, 127 / 255.0}));
        QVERIFY(near(ColorScheme::get_dark_background_translucent(), {26 / 255.0, 26 / 255.0, 26 / 255.0, 127 / 255.0}));
    }

    // Each accessor reads its own value, and converts anew on each call.
    void accessors_read_their_value_data() {
        QTest::addColumn<int>("which");
        for (int i = 0; i < int(std::size(kAccessors)); ++i) QTest::newRow(kAccessors[i].key) << i;
    }
    void accessors_read_their_value() {
        QFETCH(int, which);
        const Accessor& a = kAccessors[which];
        QCOMPARE(a.get(), get_color_from_hex(builtin_of(a.key)));
        ColorScheme::set_held_value(a.key, "336699CC");
        QCOMPARE(a.get(), (Rgba{0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 0xCC / 255.0}));
        QVERIFY(others_builtin({a.key}));
    }

    void set_held_value_checks() {
        QVERIFY_THROWS_EXCEPTION(KeyError, ColorScheme::set_held_value("errors", "00FF00"));
        QVERIFY_THROWS_EXCEPTION(KeyError, ColorScheme::held_value("ERROR"));
        QVERIFY_THROWS_EXCEPTION(ValueError, ColorScheme::set_held_value("error", "00FF0"));
        QCOMPARE(ColorScheme::held_value("error"), std::string("E00000"));
        ColorScheme::set_held_value("error", "#00ff00");
        QCOMPARE(ColorScheme::held_value("error"), std::string("00ff00"));
    }

    void override_only_error() {
        testing::TempDir dir;
        const QString path = dir.write("color_scheme.json", R"({"error": "00FF00"})");
        ColorScheme::init_from_config(path);
        QCOMPARE(ColorScheme::get_error(), (Rgba{0, 1, 0, 1}));
        QVERIFY(others_builtin({"error"}));
    }

    void override_ignores_unknown_keys() {
        testing::TempDir dir;
        const QString path = dir.write("color_scheme.json",
                                       "{\"bogus\": 5, \"ERROR\": \"123456\", \"accent\": \"#0000ff\", \"comment\": [\"x\"]}");
        ColorScheme::init_from_config(path);
        QCOMPARE(ColorScheme::get_accent(), (Rgba{0, 0, 1, 1}));
        QVERIFY(others_builtin({"accent"}));
    }

    // A file that cannot be used as a whole keeps every built-in value.
    void unusable_file_keeps_builtins_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("syntax error") << QByteArray(R"({"error": "00FF00",)");
        QTest::newRow("empty file") << QByteArray("");
        QTest::newRow("not an object") << QByteArray(R"(["error", "00FF00"])");
        QTest::newRow("first value not hex") << QByteArray(R"({"error": "green", "happy": "0000FF"})");
        QTest::newRow("first value not text") << QByteArray(R"({"error": 65280})");
    }
    void unusable_file_keeps_builtins() {
        QFETCH(QByteArray, contents);
        testing::TempDir dir;
        const QString path = dir.write("color_scheme.json", contents);
        expect_failure_log(path);
        ColorScheme::init_from_config(path);
        QVERIFY(others_builtin({}));
    }

    void missing_file_keeps_builtins() {
        testing::TempDir dir;
        const QString path = dir.file("theme/color_scheme.json");
        expect_failure_log(path);
        ColorScheme::init_from_config(path);
        QVERIFY(others_builtin({}));
    }

    // Values before the bad one stay set; the bad one and those after it are not applied.
    void failure_part_way_keeps_earlier_values() {
        testing::TempDir dir;
        const QString path = dir.write("color_scheme.json",
                                       R"({"unknown": "x", "alert": "111111", "error": "12345G", "happy": "222222"})");
        expect_failure_log(path);
        ColorScheme::init_from_config(path);
        QCOMPARE(ColorScheme::held_value("alert"), std::string("111111"));
        QVERIFY(others_builtin({"alert"}));
    }

    // The shipped file holds exactly the built-in values, in the persistent form.
    void shipped_file_equals_builtins() {
        const QString path = testing::build_base_dir() + "/resource/theme/color_scheme.json";
        const QByteArray text = read_file(path);
        const Json shipped = parse_json(text.toStdString());
        QCOMPARE(shipped.size(), size_t(22));
        for (const auto& entry : ColorScheme::entries()) {
            QCOMPARE(QString::fromStdString(shipped.value(std::string(entry.key), std::string())),
                     QString::fromStdString(std::string(entry.builtin)));
        }
        QCOMPARE(text.trimmed().toStdString(), to_canonical_json(builtins_json()));

        testing::ScopedBaseDir base(testing::build_base_dir());
        QCOMPARE(ColorScheme::default_config_path(), path);
        ColorScheme::set_held_value("happy", "010101");
        ColorScheme::init_from_config(ColorScheme::default_config_path());
        QVERIFY(others_builtin({}));
    }
};

VELMOR_TEST_GUILESS_MAIN(TestColorScheme)
#include "tst_color_scheme.moc"
