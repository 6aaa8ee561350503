#pragma once
// The texture row of the gauge style editors: a label with a round texture swatch at its right
// end; a tap on the swatch opens a dropdown of the textures (texture_list()), and the chosen one
// becomes selected_texture. Every assignment of selected_texture is announced through
// on_selected_texture, also of the texture already selected, so the editors store the encoding
// again.

#include "uix/picker/swatch_label.h"

#include <QImage>
#include <QPointer>
#include <QVariant>
#include <QVariantList>
#include <vector>

namespace velmor::uix {

class FixedMDDropdownMenu;

class TextureSelector : public velmor::uix::SwatchLabel {
    Q_OBJECT
    QML_ELEMENT
    // The chosen texture; a null image: none.
    // (Variants holding images, for QML.)
    Q_PROPERTY(QVariant selected_texture READ selected_texture_variant WRITE set_selected_texture_variant NOTIFY
                   on_selected_texture)
    // What the swatch shows: the chosen texture, or a random gradient while none is chosen.
    Q_PROPERTY(QVariant shown_texture READ shown_texture_variant NOTIFY shown_textureChanged)
    // The look's dropdown, anchored to the selector (the look sets it).
    Q_PROPERTY(velmor::uix::FixedMDDropdownMenu* dropdown READ dropdown WRITE set_dropdown NOTIFY dropdownChanged)

public:
    explicit TextureSelector(QQuickItem* parent = nullptr);

    QImage selected_texture() const { return selected_; }
    // Announces every assignment (on_selected_texture), also of the same texture.
    void set_selected_texture(const QImage& texture);
    QImage shown_texture() const { return selected_.isNull() ? placeholder_ : selected_; }
    QVariant selected_texture_variant() const { return selected_.isNull() ? QVariant() : QVariant(selected_); }
    void set_selected_texture_variant(const QVariant& texture) { set_selected_texture(texture.value<QImage>()); }
    QVariant shown_texture_variant() const { return shown_texture(); }
    const std::vector<QImage>& textures() const { return textures_; }
    FixedMDDropdownMenu* dropdown() const { return dropdown_; }
    void set_dropdown(FixedMDDropdownMenu* dropdown);

    // The selected texture as base64 text of a PNG; empty when none is selected. The texture is
    // left as it is.
    QByteArray _get_encoded_texture() const;

    // Opens the dropdown (a tap on the swatch does).
    Q_INVOKABLE void open_dropdown();

signals:
    void on_selected_texture();
    void shown_textureChanged();
    void dropdownChanged();

protected:
    void swatch_released() override;

private:
    void fill_dropdown();

    QImage selected_;
    QImage placeholder_;
    std::vector<QImage> textures_;
    QPointer<FixedMDDropdownMenu> dropdown_;
};

}  // namespace velmor::uix
