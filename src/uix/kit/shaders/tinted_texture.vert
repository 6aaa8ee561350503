#version 440
layout(location = 0) in vec4 qt_VertexPosition;
layout(location = 1) in vec2 qt_VertexTexCoord;
layout(location = 0) out vec2 coord;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    vec4 tint;
    // cos, sin, centre x, centre y of the quad's turn in the item's frame.
    vec4 turn;
    float qt_Opacity;
};
void main() {
    coord = qt_VertexTexCoord;
    vec2 d = qt_VertexPosition.xy - turn.zw;
    vec2 p = turn.zw + vec2(turn.x * d.x - turn.y * d.y, turn.y * d.x + turn.x * d.y);
    gl_Position = qt_Matrix * vec4(p, qt_VertexPosition.zw);
}
