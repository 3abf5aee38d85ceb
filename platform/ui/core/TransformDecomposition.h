#pragma once

#include "CATransform3D.h"

#include <optional>

// The sixteen entries as a row-major 4x4 array, for the matrix arithmetic of transforms.
using TransformMatrix = double[4][4];
void transformToArray(const CATransform3D &t, TransformMatrix m);
CATransform3D transformFromArray(const TransformMatrix m);

// A 3D transform taken apart into perspective, translation, rotation (a unit quaternion), skew and
// scale, so an animation can turn a layer instead of squashing it through the straight line
// between two matrices.
struct DecomposedTransform {
    double perspective[4] = {0, 0, 0, 1};
    double translate[3] = {0, 0, 0};
    double quaternion[4] = {0, 0, 0, 1}; // x, y, z, w
    double skew[3] = {0, 0, 0};
    double scale[3] = {1, 1, 1};
};

// Nothing for a singular transform.
std::optional<DecomposedTransform> decomposeTransform(const CATransform3D &t);
CATransform3D recomposeTransform(const DecomposedTransform &d);
DecomposedTransform interpolateDecomposed(const DecomposedTransform &a, const DecomposedTransform &b, double f);
