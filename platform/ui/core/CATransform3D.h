#pragma once

#include "Geometry.h"

#include <QTransform>

// A 4x4 transform, row-vector convention as the platform's: a point p maps to p * M. m34 holds
// the perspective (-1/eye distance).
struct CATransform3D {
    CGFloat m11 = 1, m12 = 0, m13 = 0, m14 = 0;
    CGFloat m21 = 0, m22 = 1, m23 = 0, m24 = 0;
    CGFloat m31 = 0, m32 = 0, m33 = 1, m34 = 0;
    CGFloat m41 = 0, m42 = 0, m43 = 0, m44 = 1;
    bool operator==(const CATransform3D &) const = default;
};

inline const CATransform3D CATransform3DIdentity{};

bool CATransform3DIsIdentity(const CATransform3D &t);
bool CATransform3DEqualToTransform(const CATransform3D &a, const CATransform3D &b);
CATransform3D CATransform3DMakeTranslation(CGFloat tx, CGFloat ty, CGFloat tz);
CATransform3D CATransform3DMakeScale(CGFloat sx, CGFloat sy, CGFloat sz);
// Rotation by angle radians about the axis (x, y, z); a zero axis gives the identity.
CATransform3D CATransform3DMakeRotation(CGFloat angle, CGFloat x, CGFloat y, CGFloat z);
// a then b: a point goes through a first.
CATransform3D CATransform3DConcat(const CATransform3D &a, const CATransform3D &b);
// t with the step applied first: Translate(t, ...) = Concat(MakeTranslation(...), t).
CATransform3D CATransform3DTranslate(const CATransform3D &t, CGFloat tx, CGFloat ty, CGFloat tz);
CATransform3D CATransform3DScale(const CATransform3D &t, CGFloat sx, CGFloat sy, CGFloat sz);
CATransform3D CATransform3DRotate(const CATransform3D &t, CGFloat angle, CGFloat x, CGFloat y,
                                  CGFloat z);
CATransform3D CATransform3DInvert(const CATransform3D &t);

// Interpolation used by animations (element-wise; exact at 0 and 1).
CATransform3D CATransform3DInterpolate(const CATransform3D &a, const CATransform3D &b, double f);

// The projective 2D transform of the plane z = 0 (what a layer on that plane looks like).
QTransform CATransform3DToQTransform(const CATransform3D &t);
// Maps a point of the plane z = 0; w is the homogeneous weight (w <= 0: behind the viewer).
CGPoint CATransform3DApply(const CATransform3D &t, CGPoint p, CGFloat *w = nullptr);

// A 2D affine transform (a view's `transform`): x' = a x + c y + tx, y' = b x + d y + ty.
struct CGAffineTransform {
    CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool operator==(const CGAffineTransform &) const = default;
};
inline const CGAffineTransform CGAffineTransformIdentity{};
CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle);
CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy);
CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty);
CGAffineTransform CGAffineTransformConcat(const CGAffineTransform &t1, const CGAffineTransform &t2);
CGAffineTransform CGAffineTransformRotate(const CGAffineTransform &t, CGFloat angle);
CGAffineTransform CGAffineTransformScale(const CGAffineTransform &t, CGFloat sx, CGFloat sy);
CGAffineTransform CGAffineTransformTranslate(const CGAffineTransform &t, CGFloat tx, CGFloat ty);
bool CGAffineTransformIsIdentity(const CGAffineTransform &t);
CATransform3D CATransform3DMakeAffineTransform(const CGAffineTransform &t);
// The affine part of a 3D transform (meaningful when it is affine).
CGAffineTransform CATransform3DGetAffineTransform(const CATransform3D &t);
