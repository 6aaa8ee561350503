/*
 * Holds the chosen texture and a random stand-by for the time when none is chosen, and fills a
 * dropdown with one row for each texture on offer. A release on the swatch opens the dropdown; a
 * row's release closes it and assigns its texture through set_selected_texture, which signals the
 * change. The texture list is built once in the constructor, so the rows can be filled again for
 * another dropdown with the same textures.
 */
#include "uix/picker/texture_selector.h"

#include "core/threading.h"
#include "core/theme.h"
#include "uix/menu/fixed_md_dropdown_menu.h"
#include "uix/picker/texture_factory.h"

#include <QColor>

namespace velmor::uix {

TextureSelector::TextureSelector(QQuickItem* parent) : SwatchLabel(parent) {
    textures_ = texture_list(*QRandomGenerator::global());
    // Made at once, so that shown_texture() has an image before anything is assigned.
    placeholder_ = make_texture(random_gradient_colors(*QRandomGenerator::global()));
}

// Hand-written: announces every assignment, and a new placeholder whenever none is selected.
void TextureSelector::set_selected_texture(const QImage& texture) {
    selected_ = texture;
    // Replaced before the signals go out, so that their slots already read the new gradient.
    if (selected_.isNull()) placeholder_ = make_texture(random_gradient_colors(*QRandomGenerator::global()));
    emit on_selected_texture();
    emit shown_textureChanged();
}

void TextureSelector::set_dropdown(FixedMDDropdownMenu* dropdown) {
    if (dropdown_ == dropdown) return;
    dropdown_ = dropdown;
    fill_dropdown();
    emit dropdownChanged();
}

void TextureSelector::fill_dropdown() {
    // Assigning null only detaches the selector; there is nothing to fill then.
    if (!dropdown_) return;
    std::vector<MenuRow> rows;
    rows.reserve(textures_.size());
    for (const QImage& texture : textures_) {
        MenuRow row;
        row.properties = {{"viewclass", QStringLiteral("TextureIcon")}, {"texture", texture}, {"height", 45}};
        // The texture is captured by value, as the loop variable is gone when the row is tapped.
        // dropdown_ is a QPointer, which turns null when the menu is destroyed, hence the second
        // test.
        row.on_release = [this, texture] {
            if (dropdown_) dropdown_->dismiss();
            set_selected_texture(texture);
        };
        rows.push_back(std::move(row));
    }
    dropdown_->set_rows(std::move(rows));
    dropdown_->set_caller(this);
    dropdown_->set_position(QStringLiteral("center"));
    dropdown_->set_width_mult(1);
    dropdown_->set_background_color(QColor(QLatin1Char('#') + QLatin1String(theme::primary_dark)));
}

QByteArray TextureSelector::_get_encoded_texture() const {
    // encode_texture throws for a null image, so having no selection is answered here with an
    // empty result.
    if (selected_.isNull()) return {};
    return encode_texture(selected_);
}

void TextureSelector::open_dropdown() {
    guarded([this] {
        if (dropdown_) dropdown_->open();
    }, "TextureSelector");
}

void TextureSelector::swatch_released() { open_dropdown(); }

}  // namespace velmor::uix
