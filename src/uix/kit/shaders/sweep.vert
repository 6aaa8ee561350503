#version 440
layout(location = 0) in vec4 qt_VertexPosition;
layout(location = 1) in vec4 qt_VertexColor;
layout(location = 0) out vec4 color;
layout(location = 1) out vec2 local;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 cut;  // centre x, centre y, start, span (degrees clockwise from the top)
};
void main() {
    color = qt_VertexColor * qt_Opacity;
    local = qt_VertexPosition.xy;
    gl_Position = qt_Matrix * qt_VertexPosition;
}
