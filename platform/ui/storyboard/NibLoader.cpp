/*
 * Builds view trees from the JSON nodes of a storyboard or nib. buildView() makes a view by class
 * name, and fillView() sets its frame, autoresizing and properties, records its id, and queues its
 * outlets and actions. It then recurses into subviews before adding constraints, cell prototypes
 * and an embedded scene. connect() must run after the whole tree is built: it resolves the queued
 * outlets against the ids recorded in ids_ and wires the actions to the owner. Cell prototypes
 * keep their JSON node and use a fresh loader for each cell they make, with that cell as the
 * owner.
 */
#include "platform/ui/storyboard/NibLoader.h"

#include "platform/ui/controllers/UIViewController.h"
#include "platform/ui/controls/UIControl.h"
#include "platform/ui/controls/UIStackView.h"
#include "platform/ui/core/NSLayoutConstraint.h"
#include "platform/ui/lists/UICollectionView.h"
#include "platform/ui/lists/UITableView.h"
#include "platform/ui/storyboard/StoryboardLists.h"
#include "platform/ui/storyboard/UIStoryboard.h"

#include <QDebug>
#include <QJsonArray>

namespace {
// A number is taken as the raw mask. Otherwise the value is read as an array of names, and their
// bits are ORed together; e.g. ["flexibleWidth", "flexibleHeight"] gives both bits. Unknown names
// add nothing, and any other value gives 0.
unsigned autoresizingFrom(const QJsonValue &v)
{
    if (v.isDouble())
        return unsigned(v.toInt());
    static const QMap<QString, unsigned> names = {
        {"flexibleLeftMargin", UIViewAutoresizingFlexibleLeftMargin},
        {"flexibleWidth", UIViewAutoresizingFlexibleWidth},
        {"flexibleRightMargin", UIViewAutoresizingFlexibleRightMargin},
        {"flexibleTopMargin", UIViewAutoresizingFlexibleTopMargin},
        {"flexibleHeight", UIViewAutoresizingFlexibleHeight},
        {"flexibleBottomMargin", UIViewAutoresizingFlexibleBottomMargin},
    };
    unsigned mask = 0;
    for (const auto &n : v.toArray())
        mask |= names.value(n.toString(), 0);
    return mask;
}

// An unknown or missing name gives notAnAttribute, which addConstraints() treats as having no
// attribute.
NSLayoutAttribute attributeFrom(const QString &name)
{
    static const QMap<QString, NSLayoutAttribute> names = {
        {"left", NSLayoutAttribute::left},         {"right", NSLayoutAttribute::right},
        {"top", NSLayoutAttribute::top},           {"bottom", NSLayoutAttribute::bottom},
        {"leading", NSLayoutAttribute::leading},   {"trailing", NSLayoutAttribute::trailing},
        {"width", NSLayoutAttribute::width},       {"height", NSLayoutAttribute::height},
        {"centerX", NSLayoutAttribute::centerX},   {"centerY", NSLayoutAttribute::centerY},
    };
    return names.value(name, NSLayoutAttribute::notAnAttribute);
}

// Cells keep their subviews in their content view.
UIView::Ptr contentViewOf(const UIView::Ptr &view)
{
    if (auto cell = std::dynamic_pointer_cast<UICollectionViewCell>(view))
        return cell->contentView();
    if (auto cell = std::dynamic_pointer_cast<UITableViewCell>(view))
        return cell->contentView();
    return view;
}
} // namespace

// An empty name means touchUpInside. An unknown name gives 0, and connect() rejects an action
// whose events are 0.
unsigned nibControlEvents(const QString &name)
{
    static const QMap<QString, unsigned> names = {
        {"touchDown", UIControlEventTouchDown},
        {"touchUpInside", UIControlEventTouchUpInside},
        {"touchUpOutside", UIControlEventTouchUpOutside},
        {"valueChanged", UIControlEventValueChanged},
        {"primaryActionTriggered", UIControlEventPrimaryActionTriggered},
        {"editingDidBegin", UIControlEventEditingDidBegin},
        {"editingChanged", UIControlEventEditingChanged},
        {"editingDidEnd", UIControlEventEditingDidEnd},
        {"editingDidEndOnExit", UIControlEventEditingDidEndOnExit},
    };
    return names.value(name.isEmpty() ? QStringLiteral("touchUpInside") : name, 0);
}

NibLoader::NibLoader(std::shared_ptr<UIResponder> owner, const NibContext &context,
                     std::shared_ptr<UIStoryboard> storyboard)
    : owner_(std::move(owner)), context_(context), storyboard_(std::move(storyboard))
{
}

// "owner" is a reserved id. Any other unknown id gives an empty NibObject, which every outlet
// setter refuses because its cast finds nothing.
NibObject NibLoader::objectWithId(const QString &id) const
{
    if (id == QLatin1String("owner"))
        return {owner_, nullptr, typeid(void)};
    return ids_.value(id, NibObject{});
}

// Each key is resolved along the class's superclass chain. A missing key or a bad value is only
// logged, and the remaining keys are still applied.
void NibLoader::applyProperties(UIResponder &object, const QString &cls, const QJsonObject &props,
                                const NibContext &context)
{
    for (auto it = props.begin(); it != props.end(); ++it) {
        const auto *setter = NSClassRegistry::property(cls, it.key());
        if (!setter) {
            // As the platform does with an unknown key in the file: say so and go on.
            qWarning("Failed to set (%s) user defined inspected property on (%s)",
                     qPrintable(it.key()), qPrintable(cls));
            continue;
        }
        if (!(*setter)(object, it.value(), context))
            qWarning("Bad value for key %s on %s", qPrintable(it.key()), qPrintable(cls));
    }
}

std::shared_ptr<UIView> NibLoader::buildView(const QJsonObject &node)
{
    // A node without "class" is a plain UIView.
    QString cls = node.value("class").toString(QStringLiteral("UIView"));
    // make() already falls back to UIView for an unknown name. The cast catches a registered class
    // that is not a view (e.g. a controller), which then becomes a plain UIView.
    auto view = std::dynamic_pointer_cast<UIView>(NSClassRegistry::make(cls, "UIView"));
    if (!view) {
        qWarning("%s is not a view class", qPrintable(cls));
        view = UIView::make();
        cls = QStringLiteral("UIView");
    }
    fillView(view, node);
    return view;
}

void NibLoader::fillView(const std::shared_ptr<UIView> &view, const QJsonObject &node)
{
    // The registered name of the object that was actually made comes first, since make() may have
    // fallen back. The file's class is used only when the object's type is unregistered.
    QString cls = NSClassRegistry::classNameOf(*view);
    if (cls.isEmpty())
        cls = node.value("class").toString(QStringLiteral("UIView"));
    CGRect frame;
    // The frame is set only when it reads; otherwise the view keeps the frame it was made with.
    if (NibValue<CGRect>::read(node.value("frame"), context_, frame))
        view->setFrame(frame);
    if (node.contains("autoresizing"))
        view->setAutoresizingMask(autoresizingFrom(node.value("autoresizing")));
    QString id = node.value("id").toString();
    const auto outlets = node.value("outlet");
    // A view that has outlets but no id gets a private id numbered from the current size of ids_;
    // e.g. with 3 ids recorded it becomes "#v3". The '#' keeps it out of the accessibility
    // identifier.
    if (id.isEmpty() && !outlets.isUndefined())
        id = QStringLiteral("#v%1").arg(ids_.size()); // a private id for the outlet's target
    if (!id.isEmpty()) {
        ids_[id] = NibObject{view, nullptr, typeid(void)};
        if (!id.startsWith('#'))
            view->setAccessibilityIdentifier(id);
    }
    applyProperties(*view, cls, node.value("properties").toObject(), context_);
    // "outlet" may be one string or an array of them. Each entry names an outlet of the owner (a
    // null source means the owner in connect()) that points at this view. With no "outlet", the
    // one-element array holds a non-string, which is skipped.
    for (const auto &name : outlets.isArray() ? outlets.toArray() : QJsonArray{outlets})
        if (name.isString())
            outlets_.push_back({nullptr, QString(), name.toString(), id});
    // "connections" are outlets of this view itself: each key is the outlet and each value is the
    // target's id.
    const auto connections = node.value("connections").toObject();
    for (auto it = connections.begin(); it != connections.end(); ++it)
        outlets_.push_back({view, cls, it.key(), it.value().toString()});
    // Actions are always sent to the owner; the selector is resolved in connect().
    for (const auto &a : node.value("actions").toArray()) {
        const auto o = a.toObject();
        actions_.push_back({view, o.value("selector").toString(),
                            nibControlEvents(o.value("event").toString())});
    }

    // Children of a cell go into its content view, and children of a stack view become its
    // arranged subviews.
    auto parent = contentViewOf(view);
    auto stack = std::dynamic_pointer_cast<UIStackView>(view);
    for (const auto &child : node.value("subviews").toArray()) {
        if (!child.isObject())
            continue;
        // A stack view's children in the file are its arranged subviews.
        if (stack)
            stack->addArrangedSubview(buildView(child.toObject()));
        else
            parent->addSubview(buildView(child.toObject()));
    }
    // Constraints come after the subviews, so ids of views built so far can be referenced and
    // first->superview() is already set.
    addConstraints(view, node.value("constraints").toArray());
    addPrototypes(view, node.value("prototypes").toArray());
    if (node.value("embed").isString())
        embed(view, node.value("embed").toString());
}

void NibLoader::addConstraints(const std::shared_ptr<UIView> &view, const QJsonArray &constraints)
{
    for (const auto &c : constraints) {
        const auto o = c.toObject();
        // Without "item" the constraint is on this view. An id that is not a view gives null, and
        // the entry is skipped.
        auto first = o.contains("item") ? std::dynamic_pointer_cast<UIView>(
                                              objectWithId(o.value("item").toString()).responder)
                                        : view;
        const auto attr = attributeFrom(o.value("attribute").toString());
        if (!first || attr == NSLayoutAttribute::notAnAttribute) {
            qWarning("Constraint without item or attribute");
            continue;
        }
        UIView::Ptr second;
        NSLayoutAttribute attr2 = NSLayoutAttribute::notAnAttribute;
        // Without "to", second stays null and attr2 stays notAnAttribute, as for a fixed width or
        // height. "toAttribute" defaults to "attribute".
        if (o.value("to").isString()) {
            const QString to = o.value("to").toString();
            second = to == QLatin1String("superview") ? first->superview()
                                                      : std::dynamic_pointer_cast<UIView>(
                                                            objectWithId(to).responder);
            attr2 = attributeFrom(o.value("toAttribute").toString(o.value("attribute").toString()));
        }
        // The relation is always equal; the multiplier defaults to 1 and the constant to 0.
        auto constraint = NSLayoutConstraint::constraintWithItem(
            first, attr, NSLayoutRelation::equal, second, attr2,
            o.value("multiplier").toDouble(1.0), o.value("constant").toDouble(0.0));
        constraint->setIdentifier(o.value("id").toString());
        view->addConstraint(constraint);
        // The constraint is recorded as a plain object of the exact type NSLayoutConstraint, which
        // is what the outlet setters' cast compares against. Without an id it gets a private one
        // such as "#c4".
        const QString cid = o.value("id").toString(QStringLiteral("#c%1").arg(ids_.size()));
        ids_[cid] = NibObject{nullptr, constraint, typeid(NSLayoutConstraint)};
        if (o.value("outlet").isString())
            outlets_.push_back({nullptr, QString(), o.value("outlet").toString(), cid});
    }
}

void NibLoader::addPrototypes(const std::shared_ptr<UIView> &view, const QJsonArray &prototypes)
{
    if (prototypes.isEmpty())
        return;
    // The scene is null when the owner is not a view controller, and the cell factories only hold
    // it weakly.
    auto scene = std::dynamic_pointer_cast<UIViewController>(owner_);
    bool cellSegues = false;
    for (const auto &p : prototypes) {
        const auto node = p.toObject();
        const QString reuseId = node.value("reuseIdentifier").toString();
        if (reuseId.isEmpty())
            continue;
        // These are copied so that each factory keeps working after this loader is gone.
        const NibContext context = context_;
        auto storyboard = storyboard_;
        std::weak_ptr<UIViewController> weakScene = scene;
        // Each new cell is built from the prototype with the cell as its owner.
        auto build = [node, context, storyboard, weakScene](const QString &fallback) {
            auto cell = std::dynamic_pointer_cast<UIView>(
                NSClassRegistry::make(node.value("class").toString(fallback), fallback));
            if (!cell)
                return UIView::Ptr();
            // Each cell gets its own loader, with the cell as owner, so the prototype's "outlet"
            // entries land on the cell; connect() runs at once.
            NibLoader loader(cell, context, storyboard);
            QJsonObject own = node;
            own.remove("id"); // every cell is its own owner
            loader.fillView(cell, own);
            loader.connect();
            if (auto segues = node.value("segues").toArray(); !segues.isEmpty())
                StoryboardCellSegues::attach(cell, segues, storyboard, weakScene);
            return cell;
        };
        // One prototype with segues is enough to install the tap handler below.
        cellSegues = cellSegues || !node.value("segues").toArray().isEmpty();
        // A prototype whose class is not a cell still gives a (plain) cell.
        if (auto cv = std::dynamic_pointer_cast<UICollectionView>(view))
            cv->registerCell(reuseId, [build] {
                auto cell = std::dynamic_pointer_cast<UICollectionViewCell>(build("UICollectionViewCell"));
                if (!cell)
                    qWarning("A collection view's prototype is not a cell class");
                return cell ? cell : std::make_shared<UICollectionViewCell>(CGRectZero);
            });
        else if (auto tv = std::dynamic_pointer_cast<UITableView>(view))
            tv->registerCell(reuseId, [build] {
                auto cell = std::dynamic_pointer_cast<UITableViewCell>(build("UITableViewCell"));
                if (!cell)
                    qWarning("A table view's prototype is not a cell class");
                return cell ? cell : std::make_shared<UITableViewCell>();
            });
    }
    // Cell taps are routed to StoryboardCellSegues only when some prototype declared segues.
    if (!cellSegues)
        return;
    auto fire = [](const std::shared_ptr<UIView> &cell) { StoryboardCellSegues::trigger(cell); };
    if (auto cv = std::dynamic_pointer_cast<UICollectionView>(view))
        cv->setCellTapHandler(fire);
    else if (auto tv = std::dynamic_pointer_cast<UITableView>(view))
        tv->setCellTapHandler(fire);
}

// Nothing happens without a storyboard, a view-controller owner or a scene for the id. The child's
// view fills the container and resizes with it. Order: the child is added as a child controller,
// its view is inserted, then it is told it moved to the parent.
void NibLoader::embed(const std::shared_ptr<UIView> &container, const QString &sceneId)
{
    auto parent = std::dynamic_pointer_cast<UIViewController>(owner_);
    if (!storyboard_ || !parent)
        return;
    auto child = storyboard_->instantiateScene(sceneId);
    if (!child)
        return;
    parent->addChildViewController(child);
    auto v = child->view();
    v->setFrame(container->bounds());
    v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    container->addSubview(v);
    child->didMoveToParentViewController(parent.get());
}

// Outlets are connected first, then actions. Both queues are cleared, so a second call does not
// connect anything twice.
void NibLoader::connect()
{
    for (const auto &p : outlets_) {
        auto source = p.source ? p.source : owner_;
        if (!source)
            continue;
        // A queued "connections" entry carries its own view and class. For an owner outlet, the
        // class comes from the owner's registered name.
        QString cls = p.source ? p.sourceClass : NSClassRegistry::classNameOf(*source);
        const auto *setter = NSClassRegistry::outlet(cls, p.property);
        const NibObject target = objectWithId(p.destination);
        // A missing outlet, an unknown target id, or a target of the wrong type all end in this
        // warning.
        if (!setter || !(*setter)(*source, target))
            qWarning("This class is not key value coding-compliant for the key %s (%s)",
                     qPrintable(p.property), qPrintable(cls));
    }
    outlets_.clear();
    // The control's closure holds the owner weakly and does nothing once the owner is gone.
    std::weak_ptr<UIResponder> weakOwner = owner_;
    const QString ownerClass = owner_ ? NSClassRegistry::classNameOf(*owner_) : QString();
    for (const auto &a : actions_) {
        auto control = std::dynamic_pointer_cast<UIControl>(a.control);
        // Selectors are always looked up on the owner's class, never on the control's class.
        const auto *method = NSClassRegistry::action(ownerClass, a.selector);
        if (!control || !method || !a.events) {
            qWarning("Unrecognized selector %s for %s", qPrintable(a.selector),
                     qPrintable(ownerClass));
            continue;
        }
        auto call = *method;
        control->addTarget(owner_, [weakOwner, call](UIControl &sender) {
            if (auto owner = weakOwner.lock())
                call(*owner, sender.sharedAs<UIResponder>());
        }, a.events);
    }
    actions_.clear();
}
