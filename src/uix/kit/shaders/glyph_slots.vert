#version 440
// A text's glyph quads placed from uniforms: each vertex names its slot and its corner, so a new
// text changes the uniforms and leaves the vertices as they are. The vertex position only spans
// where the text may draw (the renderer's bounds); the quad itself comes from the slot.
layout(location = 0) in vec4 qt_VertexPosition;
layout(location = 1) in vec3 slot_corner;  // x and y: 0 or 1 (left/top, right/bottom); z: slot
layout(location = 0) out vec2 coord;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 rect[16];  // left, top, right, bottom
    vec4 uv[16];    // the same corners in the atlas
};
void main() {
    int s = int(slot_corner.z + 0.5);
    vec4 r = rect[s];
    vec4 t = uv[s];
    coord = mix(t.xy, t.zw, slot_corner.xy);
    gl_Position = qt_Matrix * vec4(mix(r.xy, r.zw, slot_corner.xy), qt_VertexPosition.z, 1.0);
}
