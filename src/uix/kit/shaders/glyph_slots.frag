#version 440
layout(location = 0) in vec2 coord;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 rect[16];
    vec4 uv[16];
};
layout(binding = 1) uniform sampler2D atlas;
void main() {
    // The atlas is premultiplied, drawn in the text's colour.
    fragColor = texture(atlas, coord) * qt_Opacity;
}
