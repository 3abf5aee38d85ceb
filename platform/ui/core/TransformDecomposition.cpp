/*
 * Converts transforms to and from row-major arrays, takes a transform apart into perspective,
 * translation, scale, skew and a rotation quaternion, and builds it back. decomposeTransform
 * normalises by m44, solves the perspective part and reads translation from the last row. It then
 * orthogonalises the upper 3x3 rows one after another, collecting scale and skew as it goes, and
 * turns the rotation left over into a quaternion. interpolateDecomposed mixes two decompositions
 * part by part, and recomposeTransform multiplies the parts back into a matrix. An animation step
 * therefore decomposes both ends, interpolates, then recomposes.
 */
#include "TransformDecomposition.h"

#include <cmath>

void transformToArray(const CATransform3D &t, TransformMatrix m)
{
    // Row by row, so m[i][j] holds entry m(i+1)(j+1); e.g. i = 6 lands in m[1][2], which is m23.
    const double v[16] = {t.m11, t.m12, t.m13, t.m14, t.m21, t.m22, t.m23, t.m24,
                          t.m31, t.m32, t.m33, t.m34, t.m41, t.m42, t.m43, t.m44};
    for (int i = 0; i < 16; ++i)
        m[i / 4][i % 4] = v[i];
}

CATransform3D transformFromArray(const TransformMatrix m)
{
    return {m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3],
            m[2][0], m[2][1], m[2][2], m[2][3], m[3][0], m[3][1], m[3][2], m[3][3]};
}

namespace {
using M4 = TransformMatrix;

double length3(const double v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

void scale3(double v[3], double s)
{
    for (int i = 0; i < 3; ++i)
        v[i] *= s;
}

double dot3(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// a = a + k * b
void addScaled(double a[3], const double b[3], double k)
{
    for (int i = 0; i < 3; ++i)
        a[i] += k * b[i];
}
} // namespace

std::optional<DecomposedTransform> decomposeTransform(const CATransform3D &t)
{
    M4 m;
    transformToArray(t, m);
    if (m[3][3] == 0)
        return std::nullopt;
    // Every entry is divided by m44, so m44 becomes 1; e.g. m44 = 2 halves all sixteen.
    for (auto &row : m)
        for (double &v : row)
            v /= t.m44;
    DecomposedTransform d;

    // Perspective: solve for the row-vector p with p * (m with an identity last column) = last column.
    CATransform3D pm = transformFromArray(m);
    // pm is m with its last column replaced by (0, 0, 0, 1).
    pm.m14 = pm.m24 = pm.m34 = 0;
    pm.m44 = 1;
    const CATransform3D inv = CATransform3DInvert(pm);
    // An inverse equal to its input is taken as failure, except for the identity, which is its own
    // inverse.
    if (inv == pm && !CATransform3DIsIdentity(pm))
        return std::nullopt; // singular
    // With no perspective entries, perspective keeps its default (0, 0, 0, 1).
    if (m[0][3] != 0 || m[1][3] != 0 || m[2][3] != 0) {
        const double rhs[4] = {m[0][3], m[1][3], m[2][3], m[3][3]};
        M4 iv;
        transformToArray(inv, iv);
        for (int j = 0; j < 4; ++j)
            d.perspective[j] = rhs[0] * iv[j][0] + rhs[1] * iv[j][1] + rhs[2] * iv[j][2] + rhs[3] * iv[j][3];
    }
    // Translation sits in the last row because points are row vectors.
    for (int i = 0; i < 3; ++i)
        d.translate[i] = m[3][i];

    double row[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            row[i][j] = m[i][j];
    d.scale[0] = length3(row[0]);
    if (d.scale[0] == 0)
        return std::nullopt;
    scale3(row[0], 1 / d.scale[0]);
    // skew[0] is the part of the second row along the unit first row; subtracting it leaves the
    // two rows perpendicular.
    d.skew[0] = dot3(row[0], row[1]);
    addScaled(row[1], row[0], -d.skew[0]);
    d.scale[1] = length3(row[1]);
    if (d.scale[1] == 0)
        return std::nullopt;
    scale3(row[1], 1 / d.scale[1]);
    // Made relative to the y scale; e.g. rows (2,0,0) and (1,3,0) give scale 2, skew 1, row
    // (0,3,0), scale 3 and finally skew 1/3.
    d.skew[0] /= d.scale[1];
    d.skew[1] = dot3(row[0], row[2]);
    addScaled(row[2], row[0], -d.skew[1]);
    d.skew[2] = dot3(row[1], row[2]);
    addScaled(row[2], row[1], -d.skew[2]);
    d.scale[2] = length3(row[2]);
    if (d.scale[2] == 0)
        return std::nullopt;
    scale3(row[2], 1 / d.scale[2]);
    d.skew[1] /= d.scale[2];
    d.skew[2] /= d.scale[2];
    const double cross[3] = {row[1][1] * row[2][2] - row[1][2] * row[2][1],
                             row[1][2] * row[2][0] - row[1][0] * row[2][2],
                             row[1][0] * row[2][1] - row[1][1] * row[2][0]};
    // A negative triple product means a reflection; negating all three rows and scales flips the
    // determinant's sign, leaving a proper rotation.
    if (dot3(row[0], cross) < 0)
        for (int i = 0; i < 3; ++i) {
            d.scale[i] = -d.scale[i];
            scale3(row[i], -1);
        }
    double *q = d.quaternion;
    // Component sizes come from the diagonal, floored at 0 so rounding never feeds sqrt a
    // negative; the identity gives (0, 0, 0, 1).
    q[0] = 0.5 * std::sqrt(std::max(1 + row[0][0] - row[1][1] - row[2][2], 0.0));
    q[1] = 0.5 * std::sqrt(std::max(1 - row[0][0] + row[1][1] - row[2][2], 0.0));
    q[2] = 0.5 * std::sqrt(std::max(1 - row[0][0] - row[1][1] + row[2][2], 0.0));
    q[3] = 0.5 * std::sqrt(std::max(1 + row[0][0] + row[1][1] + row[2][2], 0.0));
    // Signs come from comparing each pair of mirrored off-diagonal entries.
    if (row[2][1] > row[1][2])
        q[0] = -q[0];
    if (row[0][2] > row[2][0])
        q[1] = -q[1];
    if (row[1][0] > row[0][1])
        q[2] = -q[2];
    return d;
}

CATransform3D recomposeTransform(const DecomposedTransform &d)
{
    // Built in the order the parts act on a row vector: scale, skew, rotation, translation,
    // perspective.
    CATransform3D r = CATransform3DMakeScale(d.scale[0], d.scale[1], d.scale[2]);
    // The three shears sit below the diagonal, where decomposeTransform took them out.
    CATransform3D skew;
    skew.m21 = d.skew[0];
    skew.m31 = d.skew[1];
    skew.m32 = d.skew[2];
    r = CATransform3DConcat(r, skew);
    const double x = d.quaternion[0], y = d.quaternion[1], z = d.quaternion[2], w = d.quaternion[3];
    CATransform3D rot;
    // The rotation matrix of a unit quaternion, laid out for row vectors.
    rot.m11 = 1 - 2 * (y * y + z * z);
    rot.m12 = 2 * (x * y + z * w);
    rot.m13 = 2 * (x * z - y * w);
    rot.m21 = 2 * (x * y - z * w);
    rot.m22 = 1 - 2 * (x * x + z * z);
    rot.m23 = 2 * (y * z + x * w);
    rot.m31 = 2 * (x * z + y * w);
    rot.m32 = 2 * (y * z - x * w);
    rot.m33 = 1 - 2 * (x * x + y * y);
    r = CATransform3DConcat(r, rot);
    r = CATransform3DConcat(r, CATransform3DMakeTranslation(d.translate[0], d.translate[1], d.translate[2]));
    CATransform3D persp;
    // The perspective goes in the last column, the reverse of the solve in decomposeTransform.
    persp.m14 = d.perspective[0];
    persp.m24 = d.perspective[1];
    persp.m34 = d.perspective[2];
    persp.m44 = d.perspective[3];
    return CATransform3DConcat(r, persp);
}

DecomposedTransform interpolateDecomposed(const DecomposedTransform &a, const DecomposedTransform &b, double f)
{
    DecomposedTransform r;
    // f = 0 gives a and f = 1 gives b; values outside 0...1 extrapolate.
    auto mix = [f](double x, double y) { return x + (y - x) * f; };
    for (int i = 0; i < 4; ++i)
        r.perspective[i] = mix(a.perspective[i], b.perspective[i]);
    for (int i = 0; i < 3; ++i) {
        r.translate[i] = mix(a.translate[i], b.translate[i]);
        r.skew[i] = mix(a.skew[i], b.skew[i]);
        r.scale[i] = mix(a.scale[i], b.scale[i]);
    }
    // Spherical interpolation along the shorter arc.
    double qa[4], qb[4];
    for (int i = 0; i < 4; ++i) {
        qa[i] = a.quaternion[i];
        qb[i] = b.quaternion[i];
    }
    double cosHalf = qa[0] * qb[0] + qa[1] * qb[1] + qa[2] * qb[2] + qa[3] * qb[3];
    // q and -q are the same rotation; negating one keeps the path on the shorter arc.
    if (cosHalf < 0) {
        for (double &v : qb)
            v = -v;
        cosHalf = -cosHalf;
    }
    double wa = 1 - f, wb = f;
    // Near 1 the sine below nears zero, so the linear weights stay; the renormalisation further
    // down repairs their length. E.g. cosHalf 0 and f 0.5 give half π/2 and weights of about 0.707
    // each.
    if (cosHalf < 0.9995) {
        // min keeps rounding above 1 out of acos.
        const double half = std::acos(std::min(1.0, cosHalf));
        const double s = std::sin(half);
        wa = std::sin((1 - f) * half) / s;
        wb = std::sin(f * half) / s;
    }
    double norm = 0;
    for (int i = 0; i < 4; ++i) {
        r.quaternion[i] = wa * qa[i] + wb * qb[i];
        norm += r.quaternion[i] * r.quaternion[i];
    }
    norm = std::sqrt(norm);
    if (norm > 0)
        for (double &v : r.quaternion)
            v /= norm;
    return r;
}
