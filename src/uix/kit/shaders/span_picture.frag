#version 440
layout(location = 0) in vec2 coord;
layout(location = 1) in vec4 color;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    vec4 span;
    float feather;
    float qt_Opacity;
};
layout(binding = 1) uniform sampler2D picture;
void main() {
    // The picture is premultiplied, as is the colour.
    fragColor = texture(picture, coord) * color;
}
