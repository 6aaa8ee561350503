#version 440
layout(location = 1) in vec4 color;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    vec4 span;
    float feather;
    float qt_Opacity;
};
void main() {
    fragColor = color;
}
