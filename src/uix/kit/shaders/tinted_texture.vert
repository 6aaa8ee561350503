#version 440
layout(location = 0) in vec4 qt_VertexPosition;
layout(location = 1) in vec2 qt_VertexTexCoord;
layout(location = 0) out vec2 coord;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    vec4 tint;
    float qt_Opacity;
};
void main() {
    coord = qt_VertexTexCoord;
    gl_Position = qt_Matrix * qt_VertexPosition;
}
