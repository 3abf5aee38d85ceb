#pragma once

#include <chrono>
#include <functional>

// Runs fn on this thread while every thread of Qt's global thread pool is held busy. Qt's painting
// splits large blends over that pool and sleeps until the parts are done, so a frame waited on
// whatever the machine ran first. Work fn hands the pool here cannot start: fn then waits until
// the hold lets go after `patience` (real time) and the answer is false. True when fn finished
// without the pool.
bool runsWithoutGlobalPool(const std::function<void()> &fn,
                           std::chrono::milliseconds patience = std::chrono::seconds(60));
