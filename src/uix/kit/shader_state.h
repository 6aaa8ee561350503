#pragma once
// The kit's shaders' common uniforms: the combined matrix first, the opacity at opacity_at,
// written when the renderer says they changed.

#include <QSGMaterialShader>
#include <cstring>

namespace velmor::uix {

inline void write_matrix_and_opacity(QSGMaterialShader::RenderState& state, char* buf, int opacity_at) {
    if (state.isMatrixDirty()) std::memcpy(buf, state.combinedMatrix().constData(), 64);
    if (state.isOpacityDirty()) {
        const float opacity = state.opacity();
        std::memcpy(buf + opacity_at, &opacity, 4);
    }
}

}  // namespace velmor::uix
