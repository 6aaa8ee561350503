#version 440
layout(location = 0) in vec2 coord;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    vec4 tint;
    vec4 turn;
    float qt_Opacity;
};
layout(binding = 1) uniform sampler2D picture;
void main() {
    // The picture is premultiplied; so is the tint.
    fragColor = texture(picture, coord) * vec4(tint.rgb * tint.a, tint.a) * qt_Opacity;
}
