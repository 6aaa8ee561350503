#version 440
// A part drawn across a span (span_paint.h): the vertices span the part's whole box, and the span
// from the uniforms clamps them along x, so a new span changes the uniforms only. The picture's
// u follows from the clamped x; the smoothed edges' rows move by half a pixel along y.
layout(location = 0) in vec4 qt_VertexPosition;
layout(location = 1) in vec2 v_feather;     // x: the picture's v; y: -1, 0 or +1 half pixels along y
layout(location = 2) in vec4 vertex_color;  // premultiplied
layout(location = 0) out vec2 coord;
layout(location = 1) out vec4 color;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    vec4 span;  // left, right, the picture's left edge, one over its width
    float feather;
    float qt_Opacity;
};
void main() {
    float x = clamp(qt_VertexPosition.x, span.x, span.y);
    coord = vec2((x - span.z) * span.w, v_feather.x);
    color = vertex_color * qt_Opacity;
    gl_Position = qt_Matrix * vec4(x, qt_VertexPosition.y + v_feather.y * feather, 0.0, 1.0);
}
