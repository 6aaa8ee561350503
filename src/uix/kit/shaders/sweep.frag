#version 440
layout(location = 0) in vec4 color;
layout(location = 1) in vec2 local;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 cut;
};
void main() {
    // The angle about the centre, clockwise from the top (y grows downwards), from the start.
    vec2 d = local - cut.xy;
    float from_start = mod(degrees(atan(d.x, -d.y)) - cut.z, 360.0);
    if (cut.w <= 0.0 || from_start > cut.w) discard;
    fragColor = color;
}
