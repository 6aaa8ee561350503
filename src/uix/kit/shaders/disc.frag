#version 440
layout(location = 0) in vec4 v_color;
layout(location = 1) in vec2 v_corner;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
};
void main() {
    // The disc inscribed in the quad; its edge fades over about one pixel (the colour is
    // premultiplied, so all four channels fade together).
    float r = length(v_corner);
    float edge = max(fwidth(r), 1e-4);
    fragColor = v_color * (1.0 - smoothstep(1.0 - edge, 1.0, r));
}
