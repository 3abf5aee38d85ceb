/*
 * Drives a WindowHost with synthetic Qt mouse, key, input-method and clipboard events and checks
 * what reaches the platform window: clicks become taps, typing and pasting reach the first
 * responder, Ctrl+R rotates, and grabbed frames come out at the screen's scale.
 */
#include "UITestCase.h"

#include "platform/ui/host/WindowHost.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {
class HostTests : public UITestCase {};

// Builds a mouse event at the same local and scene point, with no button held on release as Qt
// reports it, and sends it straight to the host.
void send(WindowHost &host, QEvent::Type type, QPointF pixel, Qt::MouseButton button)
{
    QMouseEvent e(type, pixel, pixel, button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(&host, &e);
}

TEST_F(HostTests, DesktopInputBecomesTouchesKeysAndRotation)
{
    auto window = makeWindow();
    auto button = std::make_shared<UIButton>(CGRectMake(100, 100, 100, 50));
    auto field = UITextField::make(CGRectMake(20, 300, 300, 40));
    window->addSubview(button);
    window->addSubview(field);
    int taps = 0;
    button->addTarget(nullptr, [&](UIControl &) { ++taps; }, UIControlEventTouchUpInside);

    WindowHost host(window);
    EXPECT_EQ(host.size(), QSize(375, 667)); // the screen in points: fits any desktop
    // Host pixels equal points here, so (150, 125) falls inside the button at (100, 100, 100, 50).
    send(host, QEvent::MouseButtonPress, {150, 125}, Qt::LeftButton);
    send(host, QEvent::MouseButtonRelease, {150, 125}, Qt::LeftButton);
    EXPECT_EQ(taps, 1);

    send(host, QEvent::MouseButtonPress, {50, 310}, Qt::LeftButton);
    send(host, QEvent::MouseButtonRelease, {50, 310}, Qt::LeftButton);
    ASSERT_TRUE(field->isFirstResponder());
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&host, &a);
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("ب"));
    // Text committed by an input method is inserted like typed keys, after the "a" typed before
    // it.
    QCoreApplication::sendEvent(&host, &composed);
    EXPECT_EQ(field->text(), QStringLiteral("aب"));
    // Pasting into the one-line field: line breaks become spaces, control characters go.
    QGuiApplication::clipboard()->setText(QStringLiteral(" Blue\r\nHour\n\x01سر\t"));
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QCoreApplication::sendEvent(&host, &paste);
    EXPECT_EQ(field->text(), QStringLiteral("aب Blue Hour سر "));

    // Rotation needs the orientation query to allow landscape; the query is cleared afterwards so
    // later tests get the default.
    UIWindow::setSupportedOrientationsQuery([](UIWindow &) { return unsigned(UIInterfaceOrientationMaskAll); });
    QKeyEvent rotate(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier, QStringLiteral("r"));
    QCoreApplication::sendEvent(&host, &rotate);
    EXPECT_EQ(host.size(), QSize(667, 375));
    EXPECT_EQ(window->frame().size, (CGSize{667, 375}));
    UIWindow::setSupportedOrientationsQuery(nullptr);

    EXPECT_EQ(host.grabFrame().size(), QSize(1334, 750)); // painted at the screen's scale
}
} // namespace
