#version 440
layout(location = 0) in vec4 qt_VertexPosition;
layout(location = 1) in vec4 qt_VertexColor;
layout(location = 2) in float column_angle;
layout(location = 0) out vec4 color;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 end;  // the dial's centre x and y, the end (degrees clockwise from the top), the start
};
void main() {
    vec2 p = qt_VertexPosition.xy;
    if (end.z <= end.w) {
        // Ended at or before its start: every vertex on the centre, so that no rasteriser finds
        // a sliver of the folded columns to draw.
        p = end.xy;
    } else if (column_angle > end.z) {
        // A column past the end is moved onto it, at its own radius: what lies past the end has
        // no area.
        float a = radians(end.z);
        p = end.xy + length(p - end.xy) * vec2(sin(a), -cos(a));
    }
    color = qt_VertexColor * qt_Opacity;
    gl_Position = qt_Matrix * vec4(p, 0.0, 1.0);
}
