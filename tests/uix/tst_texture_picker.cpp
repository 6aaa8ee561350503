// The texture selector: textures made from colour lists, the chooser's list, the encoding (which
// leaves the texture as it is), the swatch's touch zone, and every choice announced.
#include "support/dialog_kit.h"

#include "core/errors.h"
#include "uix/host/window_host.h"
#include "uix/menu/fixed_md_dropdown_menu.h"
#include "uix/picker/texture_factory.h"
#include "uix/picker/texture_selector.h"

#include <QBuffer>
#include <QSignalSpy>
#include "support/test_main.h"

#include "uix/uix_plugins.h"

using namespace velmor::uix;
using namespace velmor::testing;

namespace {

// Decoding is strict: a character that is not base64 gives an empty array, and data that is not
// PNG does not load. Either way the image is null, and the callers' size or pixel comparisons
// fail.
QImage texture_decoded(const QByteArray& base64) {
    QImage image;
    image.loadFromData(QByteArray::fromBase64(base64, QByteArray::AbortOnBase64DecodingErrors), "PNG");
    return image;
}

}  // namespace

class TestTexturePicker : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { use_material_style(); }

    // Entry i lands at x = 1 - i % 2, y = i / 2. Entry 1, green, is therefore at (0, 0) and entry
    // 2, blue, at (1, 1). The last entry also shows that the fourth pair of digits is the alpha.
    void list_entries_land_on_the_documented_pixels() {
        // First entry top right, last bottom left: each list row shown right to left.
        const QImage t = make_texture({"ff0000ff", "00ff00ff", "0000ffff", "ffffff80"});
        QCOMPARE(t.size(), QSize(2, 2));
        QCOMPARE(t.pixelColor(1, 0), QColor(0xff, 0x00, 0x00, 0xff).toRgb());
        QCOMPARE(t.pixelColor(0, 0), QColor(0x00, 0xff, 0x00, 0xff));
        QCOMPARE(t.pixelColor(1, 1), QColor(0x00, 0x00, 0xff, 0xff));
        QCOMPARE(t.pixelColor(0, 1), QColor(0xff, 0xff, 0xff, 0x80));
        // Five entries make a 2 x 2 texture of the first four.
        QCOMPARE(make_texture({"000000ff", "000000ff", "000000ff", "000000ff", "ffffffff"}).pixelColor(0, 1),
                 QColor(Qt::black));
    }

    void bad_colour_lists_are_refused_data() {
        QTest::addColumn<QStringList>("colors");
        QTest::newRow("empty") << QStringList{};
        // Eight digits are required: a colour without its alpha pair is refused, not taken as
        // opaque.
        QTest::newRow("six digits") << QStringList{"ffffff"};
        QTest::newRow("not hex") << QStringList{"ffffffzz"};
    }
    void bad_colour_lists_are_refused() {
        QFETCH(QStringList, colors);
        std::vector<std::string> list;
        for (const QString& c : colors) list.push_back(c.toStdString());
        // The refusal must be an exception of type ValueError. A null image or another exception
        // type fails the row.
        QVERIFY_THROWS_EXCEPTION(velmor::ValueError, make_texture(list));
    }

    void plain_white_encodes_to_an_opaque_white_png() {
        // A fixed seed makes the list the same in every run, though the texture used here is the
        // first of the fixed ones.
        QRandomGenerator random(7);
        const std::vector<QImage> list = texture_list(random);
        const QImage decoded = texture_decoded(encode_texture(list[0]));
        QCOMPARE(decoded.size(), QSize(2, 2));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) QCOMPARE(decoded.pixelColor(x, y), QColor(255, 255, 255, 255));
    }

    void encoding_leaves_the_texture_as_it_is() {
        // An asymmetric texture: a flip would show.
        QImage texture = make_texture({"ff0000ff", "00ff00ff", "0000ffff", "ffff00ff"});
        // A deep copy: if encoding flipped the pixels in place, a plain second reference could not
        // be relied on to show it.
        const QImage before = texture.copy();
        const QByteArray first = encode_texture(texture);
        QCOMPARE(texture, before);
        QCOMPARE(encode_texture(texture), first);  // the same text every time
        // QImage's comparison also looks at the pixel format, and the PNG reader picks its own, so
        // the decoded image is converted before it is compared.
        QCOMPARE(texture_decoded(first).convertToFormat(QImage::Format_RGBA8888), before);  // as shown
    }

    // The centre is the pixel at (side / 2, side / 2), so (1, 1), (5, 5) or (2, 2) for sides of 2,
    // 10 and 5. The 10-pixel pair is told apart by its alpha, since both have the same side.
    void the_list_offers_sixteen_textures_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("centre_alpha");
        QTest::newRow("plain white") << 0 << 2 << 0xff;
        QTest::newRow("glow") << 1 << 10 << 0xde;
        QTest::newRow("vignette") << 2 << 10 << 0x3a;
        QTest::newRow("vertical band") << 3 << 5 << 0xff;
        QTest::newRow("horizontal band") << 4 << 5 << 0xff;
        QTest::newRow("cross") << 5 << 5 << 0xff;
    }
    void the_list_offers_sixteen_textures() {
        QFETCH(int, index);
        QFETCH(int, side);
        QFETCH(int, centre_alpha);
        QRandomGenerator random(1);
        const std::vector<QImage> list = texture_list(random);
        // Six fixed textures come first and the random ones follow, so index 6 is where the
        // gradients start, both here and in the next test.
        QCOMPARE(int(list.size()), 6 + RANDOM_TEXTURE_COUNT);
        const QImage& t = list[size_t(index)];
        QCOMPARE(t.width(), side);
        QCOMPARE(t.pixelColor(side / 2, side / 2).alpha(), centre_alpha);
        QCOMPARE(t.pixelColor(side / 2, side / 2).red(), 255);
        // The gradients' colours are random, so only what holds for each of them is checked: the
        // size and an opaque top left pixel.
        for (size_t i = 6; i < list.size(); ++i) {
            QCOMPARE(list[i].size(), QSize(2, 2));
            QCOMPARE(list[i].pixelColor(0, 0).alpha(), 255);
        }
    }

    void two_selectors_offer_different_gradients() {
        TextureSelector a, b;
        QCOMPARE(int(a.textures().size()), 16);
        for (size_t i = 0; i < 6; ++i) QCOMPARE(a.textures()[i], b.textures()[i]);
        // Single gradients may coincide by chance, so one difference among the ten is enough.
        bool differ = false;
        for (size_t i = 6; i < 16; ++i) differ = differ || a.textures()[i] != b.textures()[i];
        QVERIFY(differ);
    }

    // Follows a choice from the click on the swatch, through the dropdown's row, to the signal and
    // the encoded text, then makes the same choice again.
    void choosing_announces_every_time() {
        LookWindow w{{800, 600}};
        QVERIFY(w.exposed());
        ManualAnimationDriver driver;
        auto* s = qobject_cast<TextureSelector*>(create_in_window(w.get(), "TextureSelector"));
        s->setPosition({20, 200});
        s->setSize({400, 45});
        QVERIFY(s->dropdown());
        QCOMPARE(s->dropdown()->row_count(), 16);
        // The gradient on show is not a choice: until a row is released, there is no encoded
        // texture to hand out.
        QVERIFY(s->_get_encoded_texture().isEmpty());
        QVERIFY(!s->shown_texture().isNull());  // a gradient while none is chosen
        QSignalSpy announced(s, &TextureSelector::on_selected_texture);
        render_frame(w.get());

        // The selector covers x from 20 to 420 and y from 200 to 245, so y = 222 is about half its
        // height. x = 170 falls on the text, and x = 400 is 20 pixels from the right edge, inside
        // the swatch.
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, QPoint(20 + 150, 222));  // on the text
        QVERIFY(!s->dropdown()->in_window());
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, QPoint(20 + 400 - 20, 222));  // on the swatch
        QVERIFY(s->dropdown()->in_window());
        settle(driver);
        render_frame(w.get());
        // The row swatch found must belong to the first row, as it is compared with the first
        // texture.
        QQuickItem* swatch = find_named(s->dropdown(), "row_swatch");
        QVERIFY(swatch);
        QCOMPARE(swatch->property("texture").value<QImage>(), s->textures()[0]);  // the rows show their textures

        s->dropdown()->release_row(1);  // the glow
        QVERIFY(!s->dropdown()->in_window());  // the row's action closes the dropdown
        QCOMPARE(announced.count(), 1);
        // A width of 10 rules out the 2-pixel textures and the 5-pixel bands and cross.
        QCOMPARE(s->selected_texture().width(), 10);
        const QByteArray first = s->_get_encoded_texture();
        QCOMPARE(texture_decoded(first).width(), 10);

        s->dropdown()->open();
        settle(driver);
        s->dropdown()->release_row(1);  // the same one again
        // The count goes up although the selected texture is unchanged, so the signal reports the
        // act of choosing and not a change of value.
        QCOMPARE(announced.count(), 2);
        QCOMPARE(s->_get_encoded_texture(), first);
        settle(driver);
    }
};

VELMOR_TEST_MAIN(TestTexturePicker)
#include "tst_texture_picker.moc"
