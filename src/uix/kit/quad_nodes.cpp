/*
 * Keeps coloured quads in a ring of fixed vertex slots and tracks which slots were written. Quads
 * are addressed from the front, and slot_of() maps that index to a slot through start_, so
 * dropping from the front moves start_ rather than the vertices. Writers change the vertices in
 * place and call mark(); nothing reaches the scene graph until sync() marks the geometry dirty, so
 * a batch of writes, including one by fill_bars or fill_heat_band, has to end with it. Squares and
 * discs share this code, since a disc's vertex begins with the same coloured point.
 */
#include "uix/kit/quad_nodes.h"

#include "uix/kit/shader_state.h"

#include <QSGMaterial>
#include <QSGMaterialShader>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <cmath>

namespace velmor::uix {

namespace {

// Rounded to the nearest byte (halves up; the value is not negative).
uchar qn_byte(double v) { return uchar(std::clamp(v, 0.0, 1.0) * 255 + 0.5); }

void qn_color(QSGGeometry::ColoredPoint2D& v, const Rgba& c) {
    // Premultiplied, as the vertex-colour material blends.
    const double a = std::clamp(c[3], 0.0, 1.0);
    v.r = qn_byte(c[0] * a);
    v.g = qn_byte(c[1] * a);
    v.b = qn_byte(c[2] * a);
    v.a = qn_byte(a);
}

// Undoes the premultiplication: red 1 at alpha 0.5 is stored as 128 and 128, and dividing gives 1
// again. Alpha 0 has lost its colour and would divide by zero.
Rgba qn_rgba(const QSGGeometry::ColoredPoint2D& v) {
    if (v.a == 0) return {0, 0, 0, 0};
    const double a = v.a / 255.0;
    return {v.r / 255.0 / a, v.g / 255.0 / a, v.b / 255.0 / a, a};
}

// A disc's vertex: the coloured point, then where the corner lies on the disc's square
// (-1 .. 1 either way); the fragment shader keeps what lies inside the unit circle.
struct DiscVertex {
    QSGGeometry::ColoredPoint2D point;
    float u, v;
};

// The set refers to the attribute array and the geometry refers to the set, so both are static to
// outlive every node. Locations and order must match DiscVertex and the shader inputs.
const QSGGeometry::AttributeSet& qn_disc_attributes() {
    static const QSGGeometry::Attribute attributes[] = {
        QSGGeometry::Attribute::createWithAttributeType(0, 2, QSGGeometry::FloatType, QSGGeometry::PositionAttribute),
        QSGGeometry::Attribute::createWithAttributeType(1, 4, QSGGeometry::UnsignedByteType, QSGGeometry::ColorAttribute),
        QSGGeometry::Attribute::createWithAttributeType(2, 2, QSGGeometry::FloatType, QSGGeometry::TexCoordAttribute),
    };
    static const QSGGeometry::AttributeSet set = {3, int(sizeof(DiscVertex)), attributes};
    return set;
}

class DiscMaterial : public QSGMaterial {
public:
    DiscMaterial() { setFlag(Blending, true); }
    QSGMaterialType* type() const override {
        static QSGMaterialType t;
        return &t;
    }
    QSGMaterialShader* createShader(QSGRendererInterface::RenderMode) const override;
    // A disc material holds no values of its own, so any two are equal and the renderer may batch
    // their nodes.
    int compare(const QSGMaterial*) const override { return 0; }
};

class DiscShader : public QSGMaterialShader {
public:
    DiscShader() {
        setShaderFileName(VertexStage, QStringLiteral(":/velmor/kit/shaders/disc.vert.qsb"));
        setShaderFileName(FragmentStage, QStringLiteral(":/velmor/kit/shaders/disc.frag.qsb"));
    }
    bool updateUniformData(RenderState& state, QSGMaterial*, QSGMaterial*) override {
        write_matrix_and_opacity(state, state.uniformData()->data(), 64);
        return state.isMatrixDirty() || state.isOpacityDirty();
    }
};

QSGMaterialShader* DiscMaterial::createShader(QSGRendererInterface::RenderMode) const { return new DiscShader; }

}  // namespace

QuadsNode::QuadsNode(QuadShape shape) : shape_(shape) {
    auto* g = new QSGGeometry(shape == QuadShape::Disc ? qn_disc_attributes() : QSGGeometry::defaultAttributes_ColoredPoint2D(),
                              0, 0, QSGGeometry::UnsignedIntType);
    g->setDrawingMode(QSGGeometry::DrawTriangles);
    g->setVertexDataPattern(QSGGeometry::DynamicPattern);
    setGeometry(g);
    setFlag(OwnsGeometry);
    if (shape == QuadShape::Disc) setMaterial(new DiscMaterial);
    else setMaterial(new QSGVertexColorMaterial);
    setFlag(OwnsMaterial);
}

// Steps by the geometry's real vertex size, as a disc's vertex is longer than the ColoredPoint2D
// returned. This relies on point being the first member of DiscVertex.
QSGGeometry::ColoredPoint2D* QuadsNode::vertex(int k) const {
    auto* base = static_cast<char*>(const_cast<QSGGeometry*>(geometry())->vertexData());
    return reinterpret_cast<QSGGeometry::ColoredPoint2D*>(base + size_t(k) * size_t(geometry()->sizeOfVertex()));
}

void QuadsNode::reset(int count) {
    count = std::max(0, count);
    QSGGeometry* g = geometry();
    g->allocate(4 * count, 6 * count);
    // All corners at 0, 0 give triangles without area, so an unused slot draws nothing although
    // its indices are still submitted.
    for (int k = 0; k < 4 * count; ++k) *vertex(k) = QSGGeometry::ColoredPoint2D{0, 0, 0, 0, 0, 0};
    if (shape_ == QuadShape::Disc) {
        // Corners: top-left, top-right, bottom-left, bottom-right.
        static constexpr float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        // The corner coordinates depend only on the place in the slot. They are written here once;
        // set_quad and clear_quad touch only the coloured point and leave them valid.
        auto* d = static_cast<DiscVertex*>(g->vertexData());
        for (int k = 0; k < 4 * count; ++k) {
            d[k].u = corners[k % 4][0];
            d[k].v = corners[k % 4][1];
        }
    }
    auto* idx = g->indexDataAsUInt();
    for (int s = 0; s < count; ++s) {
        const auto b = quint32(4 * s);
        // Two triangles sharing the top-right to bottom-left diagonal; slot 1 gets 4, 5, 6 and 5,
        // 7, 6. Indices belong to slots, so they stay as they are when the ring turns.
        const quint32 q[6] = {b, b + 1, b + 2, b + 1, b + 3, b + 2};
        std::copy(q, q + 6, idx + 6 * s);
    }
    start_ = 0;
    count_ = count;
    dirty_.clear();
    is_dirty_.assign(size_t(count), 0);
    all_dirty_ = true;
}

// Lists a slot at most once between syncs, however often it is written. After a reset everything
// counts as written, so single slots are not listed.
void QuadsNode::mark(int slot) {
    if (all_dirty_ || is_dirty_[size_t(slot)]) return;
    is_dirty_[size_t(slot)] = 1;
    dirty_.push_back(slot);
}

void QuadsNode::set_quad(int i, const QRectF& r, const Rgba& left, const Rgba& right) {
    if (i < 0 || i >= count_) return;
    const int s = slot_of(i);
    QuadVertices v{this, 4 * s};
    // Corners: top-left, top-right, bottom-left, bottom-right.
    v[0].x = float(r.left()), v[0].y = float(r.top());
    v[1].x = float(r.right()), v[1].y = float(r.top());
    v[2].x = float(r.left()), v[2].y = float(r.bottom());
    v[3].x = float(r.right()), v[3].y = float(r.bottom());
    qn_color(v[0], left);
    if (right == left) {
        v[1].r = v[2].r = v[3].r = v[0].r;
        v[1].g = v[2].g = v[3].g = v[0].g;
        v[1].b = v[2].b = v[3].b = v[0].b;
        v[1].a = v[2].a = v[3].a = v[0].a;
    } else {
        qn_color(v[2], left);
        qn_color(v[1], right);
        qn_color(v[3], right);
    }
    mark(s);
}

void QuadsNode::set_color(int i, const Rgba& color) {
    if (i < 0 || i >= count_) return;
    const int s = slot_of(i);
    QuadVertices v{this, 4 * s};
    qn_color(v[0], color);
    for (int k = 1; k < 4; ++k) v[k].r = v[0].r, v[k].g = v[0].g, v[k].b = v[0].b, v[k].a = v[0].a;
    mark(s);
}

void QuadsNode::clear_quad(int i) {
    if (i < 0 || i >= count_) return;
    const int s = slot_of(i);
    for (int k = 0; k < 4; ++k) *vertex(4 * s + k) = QSGGeometry::ColoredPoint2D{0, 0, 0, 0, 0, 0};
    mark(s);
}

// Doubles the ring, starting at 16 slots. The quads are copied out in order from the front,
// because reset() discards the vertices and sets start_ to 0; put back from slot 0, a ring that
// had wrapped is straight again. reset() also zeroes count_, hence the saved copy, and leaves
// all_dirty_ set, so the copies need no mark().
void QuadsNode::grow() {
    const int old_cap = capacity();
    const int cap = std::max(16, old_cap * 2);
    std::vector<QSGGeometry::ColoredPoint2D> kept;
    kept.reserve(size_t(4 * count_));
    for (int i = 0; i < count_; ++i)
        for (int k = 0; k < 4; ++k) kept.push_back(*vertex(4 * slot_of(i) + k));
    const int count = count_;
    reset(cap);
    count_ = count;
    for (size_t k = 0; k < kept.size(); ++k) *vertex(int(k)) = kept[k];
}

void QuadsNode::append(const QRectF& rect, const Rgba& color) {
    if (count_ == capacity()) grow();
    // Counted first, since set_quad ignores an index at or past count_.
    ++count_;
    set_quad(count_ - 1, rect, color);
}

void QuadsNode::drop_front(int n) {
    n = std::clamp(n, 0, count_);
    // Emptied before start_ moves, while i still leads to the old front. With 16 slots and start_
    // 14, dropping 3 empties slots 14, 15 and 0 and leaves start_ at 1.
    for (int i = 0; i < n; ++i) clear_quad(i);
    if (capacity() > 0) start_ = (start_ + n) % capacity();
    count_ -= n;
}

bool QuadsNode::sync() {
    const bool any = all_dirty_ || !dirty_.empty();
    last_synced_ = all_dirty_ ? capacity() : int(dirty_.size());
    for (const int s : dirty_) is_dirty_[size_t(s)] = 0;
    dirty_.clear();
    all_dirty_ = false;
    if (any) markDirty(DirtyGeometry);
    return any;
}

QRectF QuadsNode::rect(int i) const {
    if (i < 0 || i >= count_) return {};
    QuadVertices v{this, 4 * slot_of(i)};
    return QRectF(QPointF(v[0].x, v[0].y), QPointF(v[3].x, v[3].y));
}

Rgba QuadsNode::color(int i, bool right) const {
    if (i < 0 || i >= count_) return {0, 0, 0, 0};
    return qn_rgba(*vertex(4 * slot_of(i) + (right ? 1 : 0)));
}

void fill_bars(QuadsNode& node, const QRectF& area, const std::vector<double>& counts, double gap,
               const std::vector<Rgba>& colors) {
    // With counts 2 and 4, an area 100 wide and 50 high and a gap of 2, each share is 50 wide; the
    // first bar is 48 wide, starts 1 pixel in and is 25 high. A zero, negative or NaN count
    // empties its quad, so an earlier bar does not linger. Bars beyond the colours given take the
    // last one, or white if there are none.
    const int n = int(counts.size());
    if (node.count() != n) node.reset(n);
    double top = 0;
    for (const double c : counts)
        if (c > top) top = c;
    const double w = n > 0 ? area.width() / n : 0;
    for (int i = 0; i < n; ++i) {
        const double c = counts[size_t(i)];
        const Rgba color = i < int(colors.size()) ? colors[size_t(i)] : (colors.empty() ? Rgba{1, 1, 1, 1} : colors.back());
        if (!(c > 0) || top <= 0) {
            node.clear_quad(i);
            continue;
        }
        const double h = c / top * area.height();
        node.set_quad(i, QRectF(area.left() + i * w + gap / 2, area.bottom() - h, std::max(0.0, w - gap), h), color);
    }
}

void fill_heat_band(QuadsNode& node, const QRectF& band, const std::vector<Rgba>& colors) {
    const int n = int(colors.size());
    if (node.count() != n) node.reset(n);
    const double w = n > 0 ? band.width() / n : 0;
    for (int i = 0; i < n; ++i) {
        // Colours A, B, C give quads A to B, B to C and C to C, so neighbours meet in the same
        // colour.
        const Rgba& right = i + 1 < n ? colors[size_t(i + 1)] : colors[size_t(i)];
        node.set_quad(i, QRectF(band.left() + i * w, band.top(), w, band.height()), colors[size_t(i)], right);
    }
}

}  // namespace velmor::uix
