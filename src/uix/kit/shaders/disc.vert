#version 440
layout(location = 0) in vec4 qt_VertexPosition;
layout(location = 1) in vec4 color;
layout(location = 2) in vec2 corner;
layout(location = 0) out vec4 v_color;
layout(location = 1) out vec2 v_corner;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
};
void main() {
    v_color = color * qt_Opacity;
    v_corner = corner;
    gl_Position = qt_Matrix * qt_VertexPosition;
}
