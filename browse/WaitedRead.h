#pragma once

#include <QString>

#include <functional>
#include <memory>

class NSTimer;

// A database read that a screen waits for with its spinner up. It ends once, with its answer,
// its failure or its deadline, whichever comes first; what comes after that (a late answer of a
// read given up on) is not its. The client itself gives up on a silent service only after
// minutes, far longer than a user looks at a spinner.
class WaitedRead final {
public:
    // How long a category or search read may take before the screen gives up and says so.
    static constexpr double deadlineSeconds = 20;
    // What the screen then says (in the app's language): the server could not be reached, try
    // again. The next visit or pick asks again.
    static QString failureText();

    WaitedRead() = default;
    ~WaitedRead();
    WaitedRead(const WaitedRead &) = delete;
    WaitedRead &operator=(const WaitedRead &) = delete;

    // Starts a wait (ending any earlier one unnoticed) and returns its number. onFailure runs on
    // fail() or at the deadline, with the reason, unless the wait has ended before.
    unsigned start(std::function<void(const QString &why)> onFailure);
    // Ends wait `number` with its answer: true when it was still on (the answer counts).
    bool answer(unsigned number);
    // Ends wait `number` as failed; onFailure runs when it was still on.
    void fail(unsigned number, const QString &why);
    bool isWaiting() const { return waiting_; }

private:
    void stopTimer();
    unsigned number_ = 0;
    bool waiting_ = false;
    std::function<void(const QString &)> onFailure_;
    // Invalidated with this, so its block may refer to this.
    std::shared_ptr<NSTimer> deadline_;
};
