#pragma once

#include <cstdint>
#include <functional>
#include <utility>

// A uniform random integer in 0 ..< bound (bound > 0).
using UniformRandomSource = std::function<uint32_t(uint32_t bound)>;
// The system's source, uniform without modulo bias.
uint32_t systemUniformRandom(uint32_t bound);

// In place, forward Fisher–Yates: every order is equally likely; the elements themselves (texts,
// or references to the same MovieModels) stay the same, only their places change.
template <class List>
void shuffle(List &list, const UniformRandomSource &random = systemUniformRandom)
{
    const auto n = list.size();
    if (n < 2)
        return;
    for (decltype(list.size()) i = 0; i + 1 < n; ++i) {
        const auto j = i + random(uint32_t(n - i));
        if (j != i) {
            using std::swap;
            swap(list[i], list[j]);
        }
    }
}
