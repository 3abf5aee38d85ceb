/*
 * Implements the 4×4 layer transform and the 2×3 affine helpers using row vectors. A point is
 * multiplied on the left, so the translation sits in m41–m43 and Concat(a, b) applies a first and
 * then b. The Translate, Scale and Rotate variants prepend the new step, so it acts before the
 * given transform. Interpolation goes through the decomposition helpers when both ends decompose,
 * and conversion to QTransform keeps only the 2D part and its perspective entries.
 */
#include "CATransform3D.h"

#include "TransformDecomposition.h"

#include <cmath>

namespace {
using M = TransformMatrix;
} // namespace

bool CATransform3DIsIdentity(const CATransform3D &t)
{
    return t == CATransform3DIdentity;
}

bool CATransform3DEqualToTransform(const CATransform3D &a, const CATransform3D &b)
{
    return a == b;
}

CATransform3D CATransform3DMakeTranslation(CGFloat tx, CGFloat ty, CGFloat tz)
{
    CATransform3D t;
    t.m41 = tx;
    t.m42 = ty;
    t.m43 = tz;
    return t;
}

CATransform3D CATransform3DMakeScale(CGFloat sx, CGFloat sy, CGFloat sz)
{
    CATransform3D t;
    t.m11 = sx;
    t.m22 = sy;
    t.m33 = sz;
    return t;
}

CATransform3D CATransform3DMakeRotation(CGFloat angle, CGFloat x, CGFloat y, CGFloat z)
{
    // The axis is normalised, so (0,0,2) acts like (0,0,1); a zero-length or NaN axis gives the
    // identity.
    const double len = std::sqrt(x * x + y * y + z * z);
    if (len == 0 || std::isnan(len))
        return CATransform3DIdentity;
    x /= len;
    y /= len;
    z /= len;
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    CATransform3D r;
    // This is the axis-angle rotation in row-vector form. For 90° about z, m12 is 1 and m21 is -1,
    // which sends (1,0) to (0,1).
    r.m11 = t * x * x + c;
    r.m12 = t * x * y + s * z;
    r.m13 = t * x * z - s * y;
    r.m21 = t * x * y - s * z;
    r.m22 = t * y * y + c;
    r.m23 = t * y * z + s * x;
    r.m31 = t * x * z + s * y;
    r.m32 = t * y * z - s * x;
    r.m33 = t * z * z + c;
    return r;
}

CATransform3D CATransform3DConcat(const CATransform3D &a, const CATransform3D &b)
{
    M ma, mb, mr;
    transformToArray(a, ma);
    transformToArray(b, mb);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += ma[i][k] * mb[k][j];
            mr[i][j] = s;
        }
    return transformFromArray(mr);
}

CATransform3D CATransform3DTranslate(const CATransform3D &t, CGFloat tx, CGFloat ty, CGFloat tz)
{
    // Prepending means the translation acts in the space before t: translating a scale-by-2
    // transform by 10 moves points by 20.
    return CATransform3DConcat(CATransform3DMakeTranslation(tx, ty, tz), t);
}

CATransform3D CATransform3DScale(const CATransform3D &t, CGFloat sx, CGFloat sy, CGFloat sz)
{
    return CATransform3DConcat(CATransform3DMakeScale(sx, sy, sz), t);
}

CATransform3D CATransform3DRotate(const CATransform3D &t, CGFloat angle, CGFloat x, CGFloat y, CGFloat z)
{
    return CATransform3DConcat(CATransform3DMakeRotation(angle, x, y, z), t);
}

CATransform3D CATransform3DInvert(const CATransform3D &t)
{
    // Gauss-Jordan; a singular matrix is returned unchanged, as the platform does.
    M a, inv;
    transformToArray(t, a);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            inv[i][j] = i == j ? 1 : 0;
    for (int col = 0; col < 4; ++col) {
        // Partial pivoting picks the row with the largest entry in this column, which limits
        // rounding error.
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::abs(a[r][col]) > std::abs(a[pivot][col]))
                pivot = r;
        // A pivot this close to zero means the matrix is treated as singular.
        if (std::abs(a[pivot][col]) < 1e-12)
            return t;
        for (int j = 0; j < 4; ++j) {
            std::swap(a[col][j], a[pivot][j]);
            std::swap(inv[col][j], inv[pivot][j]);
        }
        const double d = a[col][col];
        for (int j = 0; j < 4; ++j) {
            a[col][j] /= d;
            inv[col][j] /= d;
        }
        // The column is cleared in every other row, so after all four columns a is the identity
        // and inv holds the inverse.
        for (int r = 0; r < 4; ++r) {
            if (r == col)
                continue;
            const double f = a[r][col];
            for (int j = 0; j < 4; ++j) {
                a[r][j] -= f * a[col][j];
                inv[r][j] -= f * inv[col][j];
            }
        }
    }
    return transformFromArray(inv);
}

CATransform3D CATransform3DInterpolate(const CATransform3D &a, const CATransform3D &b, double f)
{
    // A fraction outside 0–1 returns the nearer end unchanged.
    if (f <= 0)
        return a;
    if (f >= 1)
        return b;
    // Turning layers turn (the platform interpolates the parts, not the matrix entries).
    if (auto da = decomposeTransform(a))
        if (auto db = decomposeTransform(b))
            return recomposeTransform(interpolateDecomposed(*da, *db, f));
    // If either side fails to decompose, entries are blended linearly: halfway between 1 and 3
    // gives 2.
    M ma, mb, mr;
    transformToArray(a, ma);
    transformToArray(b, mb);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            mr[i][j] = ma[i][j] + (mb[i][j] - ma[i][j]) * f;
    return transformFromArray(mr);
}

QTransform CATransform3DToQTransform(const CATransform3D &t)
{
    // The z row and column are dropped. QTransform uses the same row-vector layout, so m14, m24
    // and m44 still act as perspective and m41, m42 as translation.
    return QTransform(t.m11, t.m12, t.m14, t.m21, t.m22, t.m24, t.m41, t.m42, t.m44);
}

CGPoint CATransform3DApply(const CATransform3D &t, CGPoint p, CGFloat *w)
{
    const double x = p.x * t.m11 + p.y * t.m21 + t.m41;
    const double y = p.x * t.m12 + p.y * t.m22 + t.m42;
    const double ww = p.x * t.m14 + p.y * t.m24 + t.m44;
    if (w)
        *w = ww;
    // A zero w is returned undivided instead of dividing by zero.
    if (ww == 0)
        return {x, y};
    return {x / ww, y / ww};
}

CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    // In row-vector form a = cos, b = sin, c = -sin and d = cos, so 90° sends (1,0) to (0,1).
    return {c, s, -s, c, 0, 0};
}

CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy)
{
    return {sx, 0, 0, sy, 0, 0};
}

CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty)
{
    return {1, 0, 0, 1, tx, ty};
}

CGAffineTransform CGAffineTransformConcat(const CGAffineTransform &t1, const CGAffineTransform &t2)
{
    // This is the product t1 × t2, so t1 applies first and then t2.
    return {t1.a * t2.a + t1.b * t2.c,   t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,   t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

CGAffineTransform CGAffineTransformRotate(const CGAffineTransform &t, CGFloat angle)
{
    return CGAffineTransformConcat(CGAffineTransformMakeRotation(angle), t);
}

CGAffineTransform CGAffineTransformScale(const CGAffineTransform &t, CGFloat sx, CGFloat sy)
{
    return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), t);
}

CGAffineTransform CGAffineTransformTranslate(const CGAffineTransform &t, CGFloat tx, CGFloat ty)
{
    return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), t);
}

bool CGAffineTransformIsIdentity(const CGAffineTransform &t)
{
    return t == CGAffineTransformIdentity;
}

CATransform3D CATransform3DMakeAffineTransform(const CGAffineTransform &t)
{
    // Only the 2D entries are set; the z row, z column and perspective entries keep their
    // default-constructed values.
    CATransform3D r;
    r.m11 = t.a;
    r.m12 = t.b;
    r.m21 = t.c;
    r.m22 = t.d;
    r.m41 = t.tx;
    r.m42 = t.ty;
    return r;
}

CGAffineTransform CATransform3DGetAffineTransform(const CATransform3D &t)
{
    // The z and perspective entries are dropped.
    return {t.m11, t.m12, t.m21, t.m22, t.m41, t.m42};
}
