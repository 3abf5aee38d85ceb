/*
 * Launches the app. UIApplicationLaunch builds the delegate from its registered class name, puts
 * the main storyboard's initial controller in a window, runs the delegate's launch method, shows
 * the window and makes the application active. UIApplicationMain wraps that with a Qt application
 * and maps desktop window activation onto the life-cycle steps. It hosts the key window while the
 * event loop runs and calls terminate once the loop has ended.
 */
#include "platform/ui/app/UIApplication.h"

#include "platform/ui/controllers/UIViewController.h"
#include "platform/ui/core/UIScreen.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/host/WindowHost.h"
#include "platform/ui/storyboard/NSClassRegistry.h"
#include "platform/ui/storyboard/UIKitClasses.h"
#include "platform/ui/storyboard/UIStoryboard.h"

#include <QDebug>
#include <QGuiApplication>

bool UIApplicationLaunch(const char *delegateClassName, const UIApplicationLaunchOptions &options,
                         const std::string &storyboardName)
{
    // The classes must be registered before NSClassRegistry::make can resolve the delegate's class
    // name.
    registerUIKitClasses();
    auto &app = UIApplication::sharedApplication();
    std::shared_ptr<UIApplicationDelegate> delegate;
    if (delegateClassName) {
        auto object = NSClassRegistry::make(QString::fromLatin1(delegateClassName), QString());
        delegate = std::dynamic_pointer_cast<UIApplicationDelegate>(object);
        if (!delegate)
            qWarning("%s is not an application delegate class", delegateClassName);
    }
    // A null name, or one naming a class that is not a delegate, falls back to the empty default
    // delegate, so the launch still goes on.
    if (!delegate)
        delegate = std::make_shared<UIApplicationDelegate>();
    app.setDelegate(delegate);

    // The storyboard's window and first screen exist before the delegate hears of the launch.
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    // The window and its root exist before didFinishLaunchingWithOptions runs, and the delegate
    // may still replace the window through setWindow.
    delegate->setWindow(window);
    if (auto storyboard = UIStoryboard::storyboardWithName(QString::fromStdString(storyboardName)))
        if (auto root = storyboard->instantiateInitialViewController())
            window->setRootViewController(root);

    const bool answer = delegate->didFinishLaunchingWithOptions(app, options);
    // The delegate is asked again after launch, so a window it set in
    // didFinishLaunchingWithOptions is the one shown.
    if (auto shown = delegate->window())
        shown->makeKeyAndVisible();
    app.becomeActive();
    return answer;
}

int UIApplicationMain(int argc, char **argv, const char *principalClassName,
                      const char *delegateClassName)
{
    if (principalClassName && QLatin1String(principalClassName) != QLatin1String("UIApplication"))
        qWarning("Unknown principal class %s: using UIApplication", principalClassName);
    // Qt's ffmpeg media back end crashes without an audio device; GStreamer does not.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    std::unique_ptr<QGuiApplication> owned;
    // An existing Qt application is used as it is. Only one made here is owned, and it is
    // destroyed on return, after terminate.
    if (!QCoreApplication::instance())
        owned = std::make_unique<QGuiApplication>(argc, argv);
    // The launch method's answer is not used here.
    UIApplicationLaunch(delegateClassName);
    // The desktop's window activation is the phone's foreground and background.
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, qGuiApp,
                     [](Qt::ApplicationState state) {
                         auto &app = UIApplication::sharedApplication();
                         // Active maps to becomeActive and Inactive to resignActive. Every other
                         // state, such as hidden or suspended, maps to enterBackground.
                         if (state == Qt::ApplicationActive)
                             app.becomeActive();
                         else if (state == Qt::ApplicationInactive)
                             app.resignActive();
                         else
                             app.enterBackground();
                     });
    int status = 0;
    if (auto window = UIApplication::sharedApplication().keyWindow()) {
        // The host lives on the stack for the whole event loop; with no key window the loop runs
        // without one.
        WindowHost host(window);
        host.show();
        status = QCoreApplication::exec();
    } else {
        status = QCoreApplication::exec();
    }
    // Runs only after the loop quits, so applicationWillTerminate comes after the last event.
    UIApplication::sharedApplication().terminate();
    return status;
}
