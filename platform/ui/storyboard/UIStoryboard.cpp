/*
 * Turns a storyboard JSON document into a table of scenes keyed by id, and makes live view
 * controllers from those scenes on demand. storyboardWithName and storyboardWithData parse the
 * document once, rejecting missing or repeated scene ids and an initial scene that does not exist.
 * instantiateScene creates the controller through the class registry and links it back to this
 * storyboard. configureScene then applies properties and bar items and builds container children
 * by recursing into instantiateScene, with nesting bounded by the shared depth_ counter. Views are
 * built later through instantiateViewForController; segues are found by identifier, each makes a
 * fresh destination, lets the source prepare it, then performs.
 */
#include "platform/ui/storyboard/UIStoryboard.h"

#include "platform/ui/controllers/UIBarButtonItem.h"
#include "platform/ui/controllers/UINavigationBar.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UITabBar.h"
#include "platform/ui/controllers/UINavigationItem.h"
#include "platform/ui/controllers/UITabBarController.h"
#include <QDir>
#include "platform/ui/storyboard/NibLoader.h"
#include "platform/ui/storyboard/UIKitClasses.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
// Maps a presentation name from the file to the enum; an unknown or empty name returns the
// fallback, which perform passes as the destination's current style.
UIModalPresentationStyle presentationFrom(const QString &s, UIModalPresentationStyle fallback)
{
    static const QMap<QString, UIModalPresentationStyle> names = {
        {"fullScreen", UIModalPresentationStyle::fullScreen},
        {"overCurrentContext", UIModalPresentationStyle::overCurrentContext},
        {"overFullScreen", UIModalPresentationStyle::overFullScreen},
        {"currentContext", UIModalPresentationStyle::currentContext},
        {"formSheet", UIModalPresentationStyle::formSheet},
        {"pageSheet", UIModalPresentationStyle::pageSheet},
        {"popover", UIModalPresentationStyle::popover},
    };
    return names.value(s, fallback);
}

// Only two transition names are recognised; any other, e.g. "flipHorizontal", returns the fallback
// unchanged.
UIModalTransitionStyle transitionFrom(const QString &s, UIModalTransitionStyle fallback)
{
    if (s == QLatin1String("crossDissolve"))
        return UIModalTransitionStyle::crossDissolve;
    if (s == QLatin1String("coverVertical"))
        return UIModalTransitionStyle::coverVertical;
    return fallback;
}
// A bar button item of a navigation item: title or image, action on the scene's controller (the
// item's button is the sender), optional outlet.
std::shared_ptr<UIBarButtonItem> makeBarButtonItem(const std::shared_ptr<UIViewController> &vc,
                                                   const QJsonObject &o, const NibContext &context)
{
    auto item = std::make_shared<UIBarButtonItem>();
    item->setTitle(o.value("title").toString());
    UIImage::Ptr image;
    if (NibValue<UIImage::Ptr>::read(o.value("image"), context, image))
        item->setImage(image);
    item->setEnabled(o.value("enabled").toBool(true));
    item->setTag(o.value("tag").toInt());
    UIColor tint;
    if (NibValue<UIColor>::read(o.value("tintColor"), context, tint))
        item->setTintColor(tint);
    // Action and outlet lookups use the registered name of the actual controller's class, so a
    // registered subclass resolves its own selectors and keys.
    const QString cls = NSClassRegistry::classNameOf(*vc);
    if (o.value("action").isString()) {
        if (const auto *method = NSClassRegistry::action(cls, o.value("action").toString())) {
            // The action holds the controller weakly because the controller keeps this item
            // through its navigation item; a strong capture would form a cycle, and once the
            // controller is gone a tap does nothing.
            std::weak_ptr<UIViewController> weakVc = vc;
            auto call = *method;
            item->setAction([weakVc, call](UIBarButtonItem &sender) {
                if (auto owner = weakVc.lock())
                    call(*owner, sender.view());
            });
        } else {
            qWarning("Unrecognized selector %s for %s", qPrintable(o.value("action").toString()),
                     qPrintable(cls));
        }
    }
    if (o.value("outlet").isString()) {
        const auto *setter = NSClassRegistry::outlet(cls, o.value("outlet").toString());
        // The setter receives a NibObject carrying the item and its type; a missing setter and a
        // setter that returns false both end in the same warning, and the item is still returned.
        if (!setter || !(*setter)(*vc, NibObject{nullptr, item, typeid(UIBarButtonItem)}))
            qWarning("This class is not key value coding-compliant for the key %s",
                     qPrintable(o.value("outlet").toString()));
    }
    return item;
}
// Bounds how many scene or view instantiations may be in progress inside one another on one
// storyboard.
constexpr int kMaxDepth = 32;

// Increments on construction and decrements on destruction, so depth_ is restored on every return
// path of the guarded call.
struct DepthGuard {
    explicit DepthGuard(int &d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
    int &depth;
};
} // namespace

// ---- UIStoryboardSegue ----

UIStoryboardSegue::UIStoryboardSegue(QString identifier, std::shared_ptr<UIViewController> source,
                                     std::shared_ptr<UIViewController> destination,
                                     QJsonObject entry)
    : identifier_(std::move(identifier)), source_(std::move(source)),
      destination_(std::move(destination)), entry_(std::move(entry))
{
}

QString UIStoryboardSegue::kind() const
{
    // A segue entry without a "kind" string is treated as "show".
    return entry_.value("kind").toString(QStringLiteral("show"));
}

void UIStoryboardSegue::perform()
{
    // A segue missing either controller does nothing.
    if (!source_ || !destination_)
        return;
    const bool animated = entry_.value("animated").toBool(true);
    const QString k = kind();
    // For a presentation, the entry's presentation and transition names override the destination's
    // styles only when they are known values; otherwise the styles already set stay.
    if (k == QLatin1String("present") || k == QLatin1String("modal")) {
        destination_->setModalPresentationStyle(presentationFrom(
            entry_.value("presentation").toString(), destination_->modalPresentationStyle()));
        destination_->setModalTransitionStyle(transitionFrom(
            entry_.value("transition").toString(), destination_->modalTransitionStyle()));
        source_->presentViewController(destination_, animated);
        return;
    }
    // "show" and anything else: push where there is a navigation controller.
    if (auto nav = source_->navigationController())
        nav->pushViewController(destination_, animated);
    else
        source_->presentViewController(destination_, animated);
}

// ---- UIStoryboard ----

std::shared_ptr<UIStoryboard> UIStoryboard::storyboardWithName(const QString &name,
                                                               const QString &bundlePath)
{
    QFile file(QDir(bundlePath).filePath(name + QStringLiteral(".storyboard.json")));
    // Empty names, names containing "..", and files that cannot be opened all give the same
    // warning and a null result.
    if (name.isEmpty() || name.contains(QLatin1String("..")) || !file.open(QIODevice::ReadOnly)) {
        qWarning("Could not find a storyboard named '%s'", qPrintable(name));
        return nullptr;
    }
    QString error;
    auto sb = storyboardWithData(file.readAll(), &error);
    if (!sb)
        qWarning("Storyboard '%s' cannot be read: %s", qPrintable(name), qPrintable(error));
    else
        sb->context_.bundlePath = bundlePath;
    return sb;
}

std::shared_ptr<UIStoryboard> UIStoryboard::storyboardWithData(const QByteArray &json,
                                                               QString *error)
{
    registerUIKitClasses();
    // For valid JSON whose top level is not an object, e.g. an array, parseError reports no error,
    // and that text is what error receives.
    QJsonParseError parseError{};
    const auto doc = QJsonDocument::fromJson(json, &parseError);
    if (!doc.isObject()) {
        if (error)
            *error = parseError.errorString();
        return nullptr;
    }
    // The constructor is private, so make_shared cannot call it; the object must be owned by a
    // shared_ptr before instantiateScene calls shared_from_this.
    auto sb = std::shared_ptr<UIStoryboard>(new UIStoryboard());
    if (!sb->parse(doc.object(), error))
        return nullptr;
    return sb;
}

bool UIStoryboard::parse(const QJsonObject &root, QString *error)
{
    context_.readNamedColors(root.value("colors").toObject());
    // The first scene with an empty or repeated id aborts the whole parse, e.g. two scenes with id
    // "a" fail with "a" in the message.
    for (const auto &s : root.value("scenes").toArray()) {
        const auto scene = s.toObject();
        const QString id = scene.value("id").toString();
        if (id.isEmpty() || scenes_.contains(id)) {
            if (error)
                *error = QStringLiteral("scene without id or with a repeated id '%1'").arg(id);
            return false;
        }
        scenes_.insert(id, scene);
        const QString sid = scene.value("storyboardIdentifier").toString();
        // Storyboard identifiers map to scene ids; a later scene with the same identifier replaces
        // the earlier mapping because QMap::insert overwrites.
        if (!sid.isEmpty())
            identifiers_.insert(sid, id);
    }
    initial_ = root.value("initialScene").toString();
    // A missing initialScene is allowed, and instantiateInitialViewController then returns null;
    // one that names no scene fails the parse.
    if (!initial_.isEmpty() && !scenes_.contains(initial_)) {
        if (error)
            *error = QStringLiteral("initial scene '%1' does not exist").arg(initial_);
        return false;
    }
    return true;
}

std::shared_ptr<UIViewController> UIStoryboard::instantiateInitialViewController()
{
    return initial_.isEmpty() ? nullptr : instantiateScene(initial_);
}

std::shared_ptr<UIViewController>
UIStoryboard::instantiateViewControllerWithIdentifier(const QString &id)
{
    if (!identifiers_.contains(id)) {
        qWarning("Storyboard doesn't contain a view controller with identifier '%s'",
                 qPrintable(id));
        return nullptr;
    }
    return instantiateScene(identifiers_.value(id));
}

std::shared_ptr<UIViewController> UIStoryboard::instantiateScene(const QString &sceneId)
{
    if (!scenes_.contains(sceneId)) {
        qWarning("Storyboard has no scene '%s'", qPrintable(sceneId));
        return nullptr;
    }
    // Each nested instantiateScene call (tab child or navigation root) adds one level, so a scene
    // that lists itself stops after 32 levels with a warning and a null child, which the container
    // skips.
    if (depth_ >= kMaxDepth) {
        qWarning("Storyboard scenes nest too deeply (a scene contains itself?) at '%s'",
                 qPrintable(sceneId));
        return nullptr;
    }
    DepthGuard guard(depth_);
    const auto scene = scenes_.value(sceneId);
    const QString cls = scene.value("class").toString(QStringLiteral("UIViewController"));
    // A container's missing subclass falls back to the container, not a plain controller.
    QString fallback = QStringLiteral("UIViewController");
    // For example, an unregistered class "MyTabs" on a scene with "viewControllers" yields a
    // UITabBarController, so configureScene's cast still finds a container and builds its
    // children.
    if (scene.contains("viewControllers"))
        fallback = QStringLiteral("UITabBarController");
    else if (scene.contains("rootViewController"))
        fallback = QStringLiteral("UINavigationController");
    auto vc = std::dynamic_pointer_cast<UIViewController>(NSClassRegistry::make(cls, fallback));
    // If the registry returns nothing usable as a controller, a plain UIViewController is used, so
    // this path does not return null.
    if (!vc)
        vc = std::make_shared<UIViewController>();
    // The storyboard and scene id are recorded before configuring, because
    // instantiateViewForController and performSegue later find the scene through the controller's
    // scene id.
    vc->setStoryboard(shared_from_this(), sceneId);
    configureScene(vc, scene);
    return vc;
}

void UIStoryboard::configureScene(const std::shared_ptr<UIViewController> &vc,
                                  const QJsonObject &scene)
{
    // Scenes without a storyboard identifier get an empty restoration identifier.
    vc->setRestorationIdentifier(scene.value("storyboardIdentifier").toString());
    const QString cls = NSClassRegistry::classNameOf(*vc);
    NibLoader loader(vc, context_, shared_from_this());
    NibLoader::applyProperties(*vc, cls, scene.value("properties").toObject(), context_);
    if (scene.value("title").isString())
        vc->setTitle(scene.value("title").toString());

    if (scene.value("tabBarItem").isObject()) {
        const auto o = scene.value("tabBarItem").toObject();
        auto item = vc->tabBarItem();
        UIImage::Ptr image;
        if (o.value("title").isString())
            item->setTitle(o.value("title").toString());
        if (NibValue<UIImage::Ptr>::read(o.value("image"), context_, image))
            item->setImage(image);
        if (NibValue<UIImage::Ptr>::read(o.value("selectedImage"), context_, image))
            item->setSelectedImage(image);
        // The tag is always set, and it is 0 when the file gives none.
        item->setTag(o.value("tag").toInt());
    }
    if (scene.value("navigationItem").isObject()) {
        const auto o = scene.value("navigationItem").toObject();
        auto nav = vc->navigationItem();
        if (o.value("title").isString())
            nav->setTitle(o.value("title").toString());
        if (o.value("titleView").isObject())
            nav->setTitleView(loader.buildView(o.value("titleView").toObject()));
        // Each entry becomes a bar button item bound to this controller; an absent list produces
        // an empty vector, which is still set.
        auto items = [&](const QJsonArray &list) {
            UINavigationItem::Items out;
            for (const auto &i : list)
                out.push_back(makeBarButtonItem(vc, i.toObject(), context_));
            return out;
        };
        nav->setLeftBarButtonItems(items(o.value("leftBarButtonItems").toArray()));
        nav->setRightBarButtonItems(items(o.value("rightBarButtonItems").toArray()));
    }
    // connect runs after the title view has been built by this loader, so its outlets and actions
    // reach the controller.
    loader.connect();

    if (auto tab = std::dynamic_pointer_cast<UITabBarController>(vc)) {
        std::vector<std::shared_ptr<UIViewController>> children;
        // Child scenes are built only after the container is configured; ids that fail are
        // dropped, so a list ["a", "missing", "b"] ends with two children.
        for (const auto &c : scene.value("viewControllers").toArray())
            if (auto child = instantiateScene(c.toString()))
                children.push_back(child);
        tab->setViewControllers(children);
        NibLoader::applyProperties(*tab->tabBar(), "UITabBar", scene.value("tabBar").toObject(),
                                   context_);
    } else if (auto nav = std::dynamic_pointer_cast<UINavigationController>(vc)) {
        // The root is installed without animation; when the root scene cannot be made, the
        // navigation stack is left as it was.
        if (auto root = instantiateScene(scene.value("rootViewController").toString()))
            nav->setViewControllers({root}, false);
        NibLoader::applyProperties(*nav->navigationBar(), "UINavigationBar",
                                   scene.value("navigationBar").toObject(), context_);
    }
}

std::shared_ptr<UIView> UIStoryboard::instantiateViewForController(UIViewController &controller)
{
    // A controller without a known scene id gets an empty scene here, so there is no "view" object
    // and null is returned.
    const auto scene = scenes_.value(controller.storyboardSceneId());
    if (!scene.value("view").isObject() || depth_ >= kMaxDepth)
        return nullptr;
    DepthGuard guard(depth_);
    NibLoader loader(controller.shared_from_this(), context_, shared_from_this());
    const auto node = scene.value("view").toObject();
    std::shared_ptr<UIView> view;
    // A plain root view reports its layout passes to the controller.
    if (node.value("class").toString(QStringLiteral("UIView")) == QLatin1String("UIView")) {
        view = controller.makeRootView(CGRectZero);
        loader.fillView(view, node);
    } else {
        view = loader.buildView(node);
    }
    // Outlets and actions are connected only after the whole view tree exists.
    loader.connect();
    return view;
}

QJsonObject UIStoryboard::findSegue(const QString &sceneId, const QString &identifier) const
{
    const auto scene = scenes_.value(sceneId);
    // Segues on the scene itself are checked before those of prototype cells, and within each the
    // first match in file order wins.
    for (const auto &s : scene.value("segues").toArray())
        if (s.toObject().value("id").toString() == identifier)
            return s.toObject();
    // Segues of the scene's prototype cells can be performed by identifier too.
    std::function<QJsonObject(const QJsonObject &)> search = [&](const QJsonObject &node) {
        for (const auto &p : node.value("prototypes").toArray())
            for (const auto &s : p.toObject().value("segues").toArray())
                if (s.toObject().value("id").toString() == identifier)
                    return s.toObject();
        for (const auto &child : node.value("subviews").toArray())
            if (auto found = search(child.toObject()); !found.isEmpty())
                return found;
        return QJsonObject();
    };
    return search(scene.value("view").toObject());
}

void UIStoryboard::performSegue(const std::shared_ptr<UIViewController> &source,
                                const QString &identifier,
                                const std::shared_ptr<UIResponder> &sender)
{
    // An identifier found neither on the scene nor in its prototype cells only warns, and nothing
    // is instantiated.
    const auto segue = findSegue(source->storyboardSceneId(), identifier);
    if (segue.isEmpty()) {
        qWarning("Receiver has no segue with identifier '%s'", qPrintable(identifier));
        return;
    }
    performSegueEntry(source, segue, sender);
}

void UIStoryboard::performSegueEntry(const std::shared_ptr<UIViewController> &source,
                                     const QJsonObject &entry,
                                     const std::shared_ptr<UIResponder> &sender)
{
    // Every segue makes a new destination controller; an unknown destination id stops here after
    // instantiateScene's warning.
    auto destination = instantiateScene(entry.value("destination").toString());
    if (!destination)
        return;
    UIStoryboardSegue segue(entry.value("id").toString(), source, destination, entry);
    // prepareForSegue runs before perform, so the source can configure the destination before it
    // is pushed or presented.
    source->prepareForSegue(segue, sender);
    segue.perform();
}
