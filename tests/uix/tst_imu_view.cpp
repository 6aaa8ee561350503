// The IMU view: the OBJ reader (good models and a table of broken ones), the models folder that
// a setting's name cannot leave, the pose the accelerations and rates give the model, and the
// gestures (tap, drag, pinch, wheel).
#include "core/errors.h"
#include "uix/imu/imu_view.h"
#include "uix/imu/model_path.h"
#include "uix/imu/obj_model.h"

#include "support/qtest_lean.h"
#include "support/test_main.h"
#include "support/testkit.h"

#include <QFile>
#include <QQuickWindow>
#include <QSignalSpy>

using velmor::ValueError;
using velmor::testing::TempDir;
using velmor::uix::ImuView;
using velmor::uix::ObjModel;
using velmor::uix::parse_obj;
using velmor::uix::read_obj_file;
using velmor::uix::resolve_model_file;

// QTest::addColumn and QFETCH identify a column by its meta-type, and the tables below have
// columns of vectors.
Q_DECLARE_METATYPE(QVector3D)

namespace {

// Two objects: a unit quad (a fan of two triangles) with its normal given, and a triangle
// addressed from the end of the vertex list, its normal left to the reader.
const char* const TWO_OBJECTS =
    "# two objects\n"
    "mtllib car.mtl\n"
    "o plate\n"
    "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\n"
    "vn 0 2 0\n"
    "vt 0 0\n"
    "usemtl grey\ns off\n"
    "f 1//1 2//1 3//1 4//1\n"
    "o body\n"
    "v 0 1 0 1 0 0\nv 1 1 0 0 1 0\nv 0 2 0 0 0 1\n"
    "f -3/1 -2/1 -1/1\n";

// The file name is fixed, so a second call in the same folder replaces the first model. Tests that
// need a good and a broken model side by side give the broken one another name.
QString write_model(const TempDir& dir, const char* text = TWO_OBJECTS) { return dir.write("model.obj", text); }

}  // namespace

// Qt Test runs the private slots one after another. A slot whose name ends in _data is no test of
// its own: it fills the table for the slot named before the suffix, which then runs once per row.
class TestImuView : public QObject {
    Q_OBJECT

private slots:
    void obj_objects_triangles_and_normals() {
        const ObjModel m = parse_obj(TWO_OBJECTS);
        QCOMPARE(m.objects.size(), size_t(2));
        QCOMPARE(m.objects[0].name, std::string("plate"));
        // Corners are not shared between triangles: the quad's four vertices become two triangles
        // and six positions, with corners 1 and 3 stored twice.
        QCOMPARE(m.objects[0].triangle_count(), size_t(2));
        // A polygon is cut as a fan from its first corner: (1 2 3) and (1 3 4).
        QCOMPARE(m.objects[0].positions,
                 (std::vector<QVector3D>{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 0}, {1, 0, 1}, {0, 0, 1}}));
        for (const QVector3D& n : m.objects[0].normals) QCOMPARE(n, QVector3D(0, 1, 0));  // given, made unit
        // The bounds belong to one object. The body reaches y = 2 in the same file, yet the
        // plate's largest y stays 0.
        QCOMPARE(m.objects[0].max, QVector3D(1, 0, 1));
        const auto& body = m.objects[1];
        // Negative references count back from the newest vertex. Seven are defined by then, so -3,
        // -2 and -1 are vertices 5, 6 and 7, the three of the body. The number after the slash
        // refers to the vt list.
        QCOMPARE(body.positions, (std::vector<QVector3D>{{0, 1, 0}, {1, 1, 0}, {0, 2, 0}}));
        QCOMPARE(body.normals[0], QVector3D(0, 0, 1));  // the flat normal of the face, wound counter-clockwise
        // One vertex with a colour gives every vertex one, white where none was given.
        QCOMPARE(body.colors[1], QVector3D(0, 1, 0));
        // The plate's vertices come before the first coloured one, so white also has to reach
        // vertices that were already read, and in another object.
        QCOMPARE(m.objects[0].colors[0], QVector3D(1, 1, 1));
        // Without any colour there is none.
        QVERIFY(parse_obj("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n").objects[0].colors.empty());
    }

    // Every corner's normal is of unit length and points the face's way, however small the face
    // or the given normal; without any direction it is the face's, or up.
    void obj_normals_are_unit_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QVector3D>("normal");
        // The cross product of the edges is only 0.000001 long here and in the next row. That is
        // below the 0.00001 under which qFuzzyIsNull takes a float for zero, so a length check of
        // that kind would lose the direction.
        QTest::newRow("nearly flat triangle") << QByteArray("v 0 0 0\nv 1 0 0\nv 1 0.000001 0\nf 1 2 3\n") << QVector3D(0, 0, 1);
        QTest::newRow("tiny triangle") << QByteArray("v 0 0 0\nv 0.001 0 0\nv 0 0.001 0\nf 1 2 3\n") << QVector3D(0, 0, 1);
        QTest::newRow("short given normal")
            << QByteArray("v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0.000001 0 0\nf 1//1 2//1 3//1\n") << QVector3D(1, 0, 0);
        // A given normal of length zero has no direction to scale, so the one computed from the
        // face takes its place: edges along x and y give +z.
        QTest::newRow("zero given normal") << QByteArray("v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 0\nf 1//1 2//1 3//1\n")
                                           << QVector3D(0, 0, 1);
        // The three points lie on the x axis, so the cross product is zero too and the last
        // resort, straight up, is left.
        QTest::newRow("no area") << QByteArray("v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n") << QVector3D(0, 1, 0);
    }
    void obj_normals_are_unit() {
        QFETCH(QByteArray, text);
        QFETCH(QVector3D, normal);
        // The view carries its length, so the reader has to stop at the end of the view and not at
        // a terminating zero.
        const ObjModel m = parse_obj(std::string_view(text.constData(), size_t(text.size())));
        QCOMPARE(m.objects.size(), size_t(1));
        QCOMPARE(m.objects[0].normals.size(), size_t(3));
        for (const QVector3D& n : m.objects[0].normals) QCOMPARE(n, normal);
    }

    // The message column holds a fragment that the error text must contain, not the whole text.
    // Where the fragment has a line number, the row also checks that lines are counted from 1.
    void obj_broken_inputs_are_refused_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        const QByteArray tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
        QTest::newRow("empty") << QByteArray() << "no faces";
        QTest::newRow("vertices only") << tri << "no faces";
        // The literal is in two parts because a hex escape swallows all hex digits that follow,
        // and E is one. The explicit size of 7 counts 7f, the three letters and the three bytes
        // after them.
        QTest::newRow("binary junk") << QByteArray("\x7f" "ELF\x02\x01\x01", 7) << "line 1: unknown statement";
        QTest::newRow("vertex not a number") << QByteArray("v 0 x 0\n") << "line 1: \"x\" is not a number";
        QTest::newRow("vertex too short") << QByteArray("v 0 0\n") << "three coordinates expected";
        // Number parsers such as strtod accept "nan", so a successful conversion alone does not
        // make a coordinate valid.
        QTest::newRow("vertex nan") << QByteArray("v nan 0 0\n") << "is not a number";
        // Five values fit neither form: a fourth value makes four numbers and a colour makes six.
        QTest::newRow("vertex five values") << QByteArray("v 0 0 0 1 1\n") << "a fourth or three colour values";
        QTest::newRow("colour out of range") << QByteArray("v 0 0 0 2 0 0\n") << "colour runs from 0 to 1";
        QTest::newRow("face of two") << tri + "f 1 2\n" << "line 4: a face needs at least three vertices";
        // The message gives the number of vertices read up to the face, which here is the three
        // from tri.
        QTest::newRow("face past the vertices") << tri + "f 1 2 4\n" << "vertex 4 does not exist (3 defined so far)";
        // References start at 1 from the front and at -1 from the back, which leaves 0 without a
        // meaning.
        QTest::newRow("face index zero") << tri + "f 0 1 2\n" << "\"0\" is no vertex reference";
        // With three vertices -3 is the first one, so -4 points in front of the list.
        QTest::newRow("face before the end") << tri + "f -4 1 2\n" << "vertex -4 does not exist";
        QTest::newRow("face index not a number") << tri + "f 1 two 3\n" << "\"two\" is no vertex reference";
        // Normals are numbered in a list of their own: vertex 2 exists, but only one normal was
        // given.
        QTest::newRow("normal past the list") << tri + "vn 0 0 1\nf 1//1 2//2 3//1\n" << "normal 2 does not exist";
        QTest::newRow("unknown statement") << tri + "cube 1\n" << "line 4: unknown statement \"cube\"";
    }
    void obj_broken_inputs_are_refused() {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        // QFAIL records the failure and returns from the slot, so the catch below does not see it.
        // An exception of another type is not caught here and fails the test as well.
        try {
            parse_obj(std::string_view(text.constData(), size_t(text.size())));
            QFAIL("no error");
        } catch (const ValueError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
        }
    }

    void obj_file_errors_name_the_file() {
        TempDir dir;
        // A file that cannot be read raises IOError, while readable text with bad content raises
        // ValueError as in parse_obj. Callers can tell the two cases apart by type.
        QVERIFY_THROWS_EXCEPTION(velmor::IOError, read_obj_file(dir.file("none.obj")));
        QVERIFY_THROWS_EXCEPTION(velmor::IOError, read_obj_file(dir.path()));  // a folder
        const QString bad = dir.write("bad.obj", "v 0 0 0\nf 1 1\n");
        try {
            read_obj_file(bad);
            QFAIL("no error");
        } catch (const ValueError& e) {
            // The reader was given the full path, but the message starts with the bare file name,
            // followed by the parser's own text with its line number.
            QVERIFY2(QString::fromUtf8(e.what()).startsWith("bad.obj: OBJ line 2"), e.what());
        }
    }

    // The shipped models read, each one object (only the last object of a model moves).
    void shipped_models_read() {
        for (const char* name : {"car.obj", "kart.obj"}) {
            // The path leads into the build's base folder, so the models must be present there
            // before the test runs.
            const QString path = velmor::testing::build_base_dir() + "/resource/models/" + name;
            const ObjModel m = read_obj_file(path);
            QCOMPARE(m.objects.size(), size_t(1));
            QVERIFY(m.objects[0].triangle_count() > 100);
            QVERIFY(!m.objects[0].colors.empty());
        }
    }

    void model_names_stay_inside_the_folder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refused");  // empty: resolved
        QTest::newRow("plain") << "car.obj" << "";
        QTest::newRow("sub-folder") << "karts/kart.obj" << "";
        // A link is not refused for being a link; what counts is where it ends.
        QTest::newRow("link inside") << "alias.obj" << "";
        QTest::newRow("empty") << "" << "no model file named";
        QTest::newRow("parent") << "../outside.obj" << "not a file name inside";
        // This name would end at a file inside the folder and is refused all the same, because the
        // parts of the name are judged and not just the result.
        QTest::newRow("parent inside") << "karts/../car.obj" << "not a file name inside";
        QTest::newRow("dot") << "./car.obj" << "not a file name inside";
        QTest::newRow("absolute") << "/etc/passwd" << "not a file name inside";
        // On Unix a backslash is an ordinary character in a file name, while on Windows it
        // separates folders. The name is refused on either.
        QTest::newRow("backslash") << "..\\outside.obj" << "not a file name inside";
        // On Windows such a name is relative to the current folder of drive C, although it has no
        // slash.
        QTest::newRow("drive") << "C:car.obj" << "not a file name inside";
        QTest::newRow("link out") << "escape.obj" << "leads outside the models folder";
        // Here the link is a folder in the middle of the path and the last part is a plain file,
        // so checking the last part alone for a link would let it through.
        QTest::newRow("folder link out") << "out/outside.obj" << "leads outside the models folder";
        QTest::newRow("missing") << "none.obj" << "no model file";
        QTest::newRow("a folder") << "karts" << "is not a file";
    }
    void model_names_stay_inside_the_folder() {
        QFETCH(QString, name);
        QFETCH(QString, refused);
        TempDir dir;
        const QString models = dir.path() + "/models";
        dir.write("models/car.obj", TWO_OBJECTS);
        dir.write("models/karts/kart.obj", TWO_OBJECTS);
        // This file really exists beside the models folder, so "../outside.obj" is refused for its
        // name and not because nothing is found there.
        const QString outside = dir.write("outside.obj", TWO_OBJECTS);
        // QFile::link takes the target first and the new link second. The next link, "out", points
        // to the parent of the models folder, which makes outside.obj reachable through it.
        QVERIFY(QFile::link(outside, models + "/escape.obj"));
        QVERIFY(QFile::link(dir.path(), models + "/out"));
        QVERIFY(QFile::link(models + "/car.obj", models + "/alias.obj"));
        try {
            const QString path = resolve_model_file(models, name);
            // Reaching this line means that the name was resolved, so a row that expects a refusal
            // fails here and shows the path it got.
            QVERIFY2(refused.isEmpty(), qPrintable(path));
            // The folder is made canonical first, since the temporary folder may itself be reached
            // through a link. The closing slash keeps a sibling whose name merely begins with
            // "models" from passing.
            QVERIFY(path.startsWith(QFileInfo(models).canonicalFilePath() + "/"));
        } catch (const ValueError& e) {
            QVERIFY2(!refused.isEmpty() && QString::fromUtf8(e.what()).contains(refused), e.what());
        }
    }

    // A model that cannot be read leaves an empty scene and a message; a good one replaces both.
    void broken_model_gives_an_empty_scene() {
        TempDir dir;
        ImuView view;
        QSignalSpy objects(&view, &ImuView::objectsChanged);
        // set_model_path catches the reader's error and keeps its text in error_message, whereas
        // load_model further down lets the exception out and sets the message as well.
        view.set_model_path(dir.write("broken.obj", "v 0 0 0\nf 1 2 3\n"));
        QVERIFY(view.objects().empty());
        QVERIFY(view.imu_obj() == nullptr);
        QVERIFY(view.error_message().contains("vertex 2 does not exist"));
        // With a model loaded, 0 would lift it by 2, from y = -0.3 to 1.7. The position checked
        // after the good model is loaded is still -0.3.
        view.set_accel_z(0);  // ignored without a model
        QVERIFY_THROWS_EXCEPTION(velmor::IOError, view.load_model(dir.file("missing.obj")));
        QVERIFY(view.error_message().contains("no model file"));
        view.set_model_path(write_model(dir));
        QCOMPARE(view.objects().size(), size_t(2));
        // The object that moves is the last one in the file.
        QCOMPARE(view.imu_obj()->name(), QString("body"));
        QVERIFY(view.error_message().isEmpty());
        // Both objects start at the rest pose; a value set before the model moved nothing.
        QCOMPARE(view.model_position(), QVector3D(0, -0.3f, -5));
        QCOMPARE(view.rest_rotation(), QVector3D(-5, 180, 0));
        // The loaded model must not survive a failed change of path: the scene is emptied again.
        view.set_model_path(dir.write("broken.obj", "v 1\n"));
        QVERIFY(view.objects().empty());
        // At least one signal for the good model and one for clearing it; the exact number is left
        // open.
        QVERIFY(objects.count() >= 2);
    }

    // Accelerations and rates are offsets from the rest pose: y = -0.3 - 2 * (accel_z - 1), so 1.5
    // gives -1.3, and z = -5 - 5 * accel_x, so 0.2 gives -6. Yaw and pitch are subtracted from the
    // rest angles and roll is added. position_z and rotation_y replace the value outright.
    void values_move_the_model_data() {
        QTest::addColumn<QString>("property");
        QTest::addColumn<double>("value");
        QTest::addColumn<QVector3D>("position");
        QTest::addColumn<QVector3D>("rotation");
        const QVector3D rest_p(0, -0.3f, -5), rest_r(-5, 180, 0);
        QTest::newRow("accel_z 1 g: rest height") << "accel_z" << 1.0 << rest_p << rest_r;
        QTest::newRow("accel_z 0: up by 2") << "accel_z" << 0.0 << QVector3D(0, 1.7f, -5) << rest_r;
        QTest::newRow("accel_z 1.5: down by 1") << "accel_z" << 1.5 << QVector3D(0, -1.3f, -5) << rest_r;
        QTest::newRow("accel_x: deeper by 5 per unit") << "accel_x" << 0.2 << QVector3D(0, -0.3f, -6) << rest_r;
        QTest::newRow("accel_x braking: nearer") << "accel_x" << -0.1 << QVector3D(0, -0.3f, -4.5f) << rest_r;
        QTest::newRow("accel_y: sideways by 1 per unit") << "accel_y" << 0.5 << QVector3D(0.5f, -0.3f, -5) << rest_r;
        QTest::newRow("gyro_yaw turns y back") << "gyro_yaw" << 10.0 << rest_p << QVector3D(-5, 170, 0);
        QTest::newRow("gyro_pitch turns x back") << "gyro_pitch" << 10.0 << rest_p << QVector3D(-15, 180, 0);
        QTest::newRow("gyro_roll turns z on") << "gyro_roll" << 10.0 << rest_p << QVector3D(-5, 180, 10);
        QTest::newRow("position_z sets depth") << "position_z" << -11.0 << QVector3D(0, -0.3f, -11) << rest_r;
        QTest::newRow("rotation_y sets heading") << "rotation_y" << 90.0 << rest_p << QVector3D(-5, 90, 0);
    }
    void values_move_the_model() {
        QFETCH(QString, property);
        QFETCH(double, value);
        QFETCH(QVector3D, position);
        QFETCH(QVector3D, rotation);
        TempDir dir;
        ImuView view;
        // The model has to be loaded first, because a value set without one moves nothing.
        view.load_model(write_model(dir));
        // setProperty returns false for a name that is not a declared property, so a misspelt row
        // fails here and does not pass as "nothing moved".
        QVERIFY(view.setProperty(property.toLatin1(), value));
        QCOMPARE(view.model_position(), position);
        QCOMPARE(view.model_rotation(), rotation);
        // The other objects keep the pose of the build.
        QCOMPARE(view.rest_position(), QVector3D(0, -0.3f, -5));
    }

    // Each value is relative to the rest pose, not to the last value; a missing sample moves nothing.
    void values_are_relative_to_the_rest_pose() {
        TempDir dir;
        ImuView view;
        view.load_model(write_model(dir));
        view.set_gyro_yaw(30);
        view.set_gyro_yaw(-30);
        // 180 - (-30) = 210. Had the second value been added to the result of the first, 150, the
        // angle would be 180.
        QCOMPARE(view.model_rotation().y(), 210.0f);
        view.set_accel_x(std::nan(""));
        QCOMPARE(view.accel_x(), 0.0);
        QCOMPARE(view.accel(), QVector3D(0, 0, 0));
        // A depth set by hand becomes the base for later accelerations: -8 - 5 * 0.2 = -9, not the
        // -6 that the rest depth of -5 would give.
        view.set_position_z(-8);
        view.set_accel_x(0.2);
        QCOMPARE(view.model_position().z(), -9.0f);
    }

    void gestures_data() {
        // Each step: d(own), m(ove), u(p), r(ight-button press), w(heel up), s (wheel down),
        // D/M/U for a second finger; then x y.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("taps");
        QTest::addColumn<double>("rotation_x");
        QTest::addColumn<double>("rotation_y");
        QTest::addColumn<double>("position_z");
        // A move of (dx, dy) turns y by dx / 400 * 72 and x by -dy / 200 * 72.
        QTest::newRow("tap") << "d 100 100, m 103 104, u 103 104" << 1 << -6.44 << 180.54 << -5.0;
        QTest::newRow("moved 10 is no tap") << "d 100 100, m 106 104, u 106 104" << 0 << -6.44 << 181.08 << -5.0;
        QTest::newRow("full width turns y by 72") << "d 0 100, m 400 100, u 400 100" << 0 << -5.0 << 252.0 << -5.0;
        QTest::newRow("full height down tips x by 72") << "d 100 0, m 100 200, u 100 200" << 0 << -77.0 << 180.0 << -5.0;
        // The view is 400 wide, so x = 500 lies outside. No move is sent, and the release by
        // itself turns nothing.
        QTest::newRow("release outside taps nothing") << "d 100 100, u 500 100" << 0 << -5.0 << 180.0 << -5.0;
        QTest::newRow("second release taps nothing") << "d 100 100, u 100 100, u 100 100" << 1 << -5.0 << 180.0 << -5.0;
        // The single tap comes from the left press; the right press and the release after it add
        // none.
        QTest::newRow("right press keeps the drag") << "d 100 100, u 100 100, r 100 100, u 100 100" << 1 << -5.0 << 180.0 << -5.0;
        QTest::newRow("wheel up zooms in, no tap") << "w 100 100, u 100 100" << 0 << -5.0 << 180.0 << -4.8;
        QTest::newRow("wheel down zooms out") << "s 100 100, s 100 100" << 0 << -5.0 << 180.0 << -5.4;
        QTest::newRow("wheel outside is ignored") << "w 450 100" << 0 << -5.0 << 180.0 << -5.0;
        // The fingers go from 100 to 150 apart, which is one step of 0.2. Neither release is a
        // tap, although the first finger never moved.
        QTest::newRow("pinch out zooms in") << "d 100 100, D 200 100, M 250 100, U 250 100, u 100 100" << 0 << -5.0 << 180.0 << -4.8;
        // The distance falls from 100 to 50 and then to 40. Both moves count as one step, whatever
        // their size, so the depth ends at -5 - 2 * 0.2.
        QTest::newRow("pinch in zooms out") << "d 100 100, D 200 100, M 150 100, M 140 100" << 0 << -5.0 << 180.0 << -5.4;
    }
    void gestures() {
        QFETCH(QString, steps);
        QFETCH(int, taps);
        QFETCH(double, rotation_x);
        QFETCH(double, rotation_y);
        QFETCH(double, position_z);
        TempDir dir;
        ImuView view;
        // Drags are scaled by the size of the view, and the checks for inside and outside use it
        // too, so it must be set before the first step.
        view.setSize({400, 200});
        view.load_model(write_model(dir));
        QSignalSpy tapped(&view, &ImuView::on_customize);
        for (const QString& step : steps.split(", ")) {
            const QStringList p = step.split(' ');
            const QPointF at(p[1].toDouble(), p[2].toDouble());
            const QChar c = p[0][0];
            if (c == 'd') view.touch_down(1, at, ImuView::Button::left);
            else if (c == 'r') view.touch_down(1, at, ImuView::Button::right);
            else if (c == 'D') view.touch_down(2, at);
            else if (c == 'm') view.touch_move(1, at);
            else if (c == 'M') view.touch_move(2, at);
            else if (c == 'u') view.touch_up(1, at);
            else if (c == 'U') view.touch_up(2, at);
            else if (c == 'w') view.wheel_steps(1, at);
            else if (c == 's') view.wheel_steps(-1, at);
        }
        QCOMPARE(tapped.count(), taps);
        QCOMPARE(view.rotation_x(), rotation_x);
        QCOMPARE(view.rotation_y(), rotation_y);
        // The depth is a sum of steps of 0.2, which binary fractions cannot hold exactly. The
        // model's position is stored in floats, hence the wider tolerance in the next check.
        QVERIFY2(qAbs(view.position_z() - position_z) < 1e-9, qPrintable(QString::number(view.position_z())));
        QVERIFY(qAbs(double(view.model_position().z()) - view.position_z()) < 1e-5);
    }

    // The zoom step follows the display's density: 0.2 scene units a step at one physical pixel
    // per dp, half of it at two (the test runs again as tst_imu_view_dense, QT_SCALE_FACTOR=2).
    void zoom_step_follows_density() {
        QQuickWindow window;
        window.resize(400, 300);
        // The view needs a window to learn the pixel ratio. The content item given as parent also
        // owns the view, so nothing deletes it here.
        auto* view = new ImuView(window.contentItem());
        view->setSize({400, 200});
        const bool dense = qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2");
        QCOMPARE(window.effectiveDevicePixelRatio(), dense ? 2.0 : 1.0);
        QCOMPARE(view->zoom_step(), dense ? 0.1 : 0.2);
        // An angle delta of 120 is one notch of a usual wheel. No model is loaded, yet position_z
        // follows the wheel.
        QWheelEvent e(QPointF(50, 50), QPointF(50, 50), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &e);
        QVERIFY(qAbs(view->position_z() - (-5.0 + view->zoom_step())) < 1e-9);
    }

    // Qt's own events reach the gestures: a mouse click taps, a wheel notch zooms, and after
    // cleanup_view the wheel is ignored.
    void qt_events_reach_the_gestures() {
        TempDir dir;
        ImuView view;
        view.setSize({400, 200});
        view.load_model(write_model(dir));
        QSignalSpy tapped(&view, &ImuView::on_customize);
        // The last two arguments before the modifiers are the button that changed and the buttons
        // still held, so the release below names the left button but holds none.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), QPointF(50, 50), Qt::LeftButton, Qt::LeftButton, {});
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 50), QPointF(50, 50), Qt::LeftButton, {}, {});
        QCoreApplication::sendEvent(&view, &press);
        QCoreApplication::sendEvent(&view, &release);
        QCOMPARE(tapped.count(), 1);
        auto wheel = [&](int delta) {
            QWheelEvent e(QPointF(50, 50), QPointF(50, 50), {}, QPoint(0, delta), Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&view, &e);
        };
        // Deltas add up until a whole notch of 120 is reached: the first 60 moves nothing and the
        // second completes the step.
        wheel(60);
        QCOMPARE(view.position_z(), -5.0);  // half a notch
        wheel(60);
        QVERIFY(qAbs(view.position_z() + 4.8) < 1e-9);
        view.cleanup_view();
        // Two whole notches, which would bring the depth to -4.4 if the view still listened.
        wheel(240);
        QVERIFY(qAbs(view.position_z() + 4.8) < 1e-9);
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
VELMOR_TEST_MAIN(TestImuView)
#include "tst_imu_view.moc"
