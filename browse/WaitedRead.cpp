/*
 * Numbers each database read a screen waits for and ends it exactly once, with an answer, a
 * failure or the deadline timer. start() raises the number, so answer() and fail() carrying an
 * older number do nothing.
 */
#include "browse/WaitedRead.h"

#include "platform/foundation/RunLoop.h"

QString WaitedRead::failureText()
{
    return QString::fromUtf8("تعذّر الاتصال بالخادم، حاول مرة أخرى");
}

WaitedRead::~WaitedRead()
{
    stopTimer();
}

void WaitedRead::stopTimer()
{
    if (deadline_)
        deadline_->invalidate();
    deadline_.reset();
}

unsigned WaitedRead::start(std::function<void(const QString &why)> onFailure)
{
    stopTimer();
    // A wait still running from an earlier start keeps its old number, so its later answer returns
    // false.
    const unsigned number = ++number_;
    waiting_ = true;
    onFailure_ = std::move(onFailure);
    deadline_ = NSTimer::timerWithTimeInterval(deadlineSeconds, false, [this, number](NSTimer &) {
        fail(number, QStringLiteral("no answer within %1 s").arg(deadlineSeconds));
    });
    NSRunLoop::mainRunLoop().addTimer(deadline_, NSRunLoopCommonModes);
    return number;
}

bool WaitedRead::answer(unsigned number)
{
    if (!waiting_ || number != number_)
        return false;
    waiting_ = false;
    stopTimer();
    return true;
}

void WaitedRead::fail(unsigned number, const QString &why)
{
    if (!waiting_ || number != number_)
        return;
    waiting_ = false;
    stopTimer();
    // The callback is moved out before it runs, so a start() made inside it installs a new
    // callback that is not wiped.
    auto onFailure = std::move(onFailure_);
    onFailure_ = nullptr;
    if (onFailure)
        onFailure(why);
}
