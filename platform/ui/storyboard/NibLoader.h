#pragma once

#include "platform/ui/storyboard/NSClassRegistry.h"

#include <QJsonObject>
#include <QMap>

#include <functional>
#include <memory>
#include <vector>

class UIView;
class UIStoryboard;
class UIViewController;

// Builds the view trees of storyboard scenes, prototype cells and nibs from their file form, and
// connects their outlets and actions to an owner (the scene's controller, the cell, the nib's
// owner). Connections are made once the whole tree exists, in file order.
class NibLoader final {
public:
    // owner: what "owner" means in the file; context: named colours and bundle.
    NibLoader(std::shared_ptr<UIResponder> owner, const NibContext &context,
              std::shared_ptr<UIStoryboard> storyboard = nullptr);

    // A view tree; null only when its node is not an object. The root's class may be overridden
    // with an instance made elsewhere (a prototype cell made by its class).
    std::shared_ptr<UIView> buildView(const QJsonObject &node);
    // Applies the node's settings and children to an existing view (a cell's own view, a
    // controller's view made by the controller).
    void fillView(const std::shared_ptr<UIView> &view, const QJsonObject &node);
    // Makes the pending connections (outlets, actions). Call once, after building.
    void connect();

    // Key-value settings on any registered object.
    static void applyProperties(UIResponder &object, const QString &cls, const QJsonObject &props,
                                const NibContext &context);

    // The object with that id in this load ("owner" is the owner).
    NibObject objectWithId(const QString &id) const;
    const std::shared_ptr<UIResponder> &owner() const { return owner_; }

private:
    struct Pending {
        std::shared_ptr<UIResponder> source; // object whose property is set (null: the owner)
        QString sourceClass;
        QString property;
        QString destination; // id or "owner"
    };
    struct PendingAction {
        std::shared_ptr<UIResponder> control;
        QString selector;
        unsigned events;
    };
    void addConstraints(const std::shared_ptr<UIView> &view, const QJsonArray &constraints);
    void addPrototypes(const std::shared_ptr<UIView> &view, const QJsonArray &prototypes);
    void embed(const std::shared_ptr<UIView> &container, const QString &sceneId);

    std::shared_ptr<UIResponder> owner_;
    NibContext context_;
    std::shared_ptr<UIStoryboard> storyboard_;
    QMap<QString, NibObject> ids_;
    std::vector<Pending> outlets_;
    std::vector<PendingAction> actions_;
};

// Control events by their file names ("touchUpInside", "valueChanged", "editingChanged", ...).
unsigned nibControlEvents(const QString &name);
