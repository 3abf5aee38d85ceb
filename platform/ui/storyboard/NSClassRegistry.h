#pragma once

#include "platform/ui/storyboard/NibValue.h"

#include <QJsonValue>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <typeindex>

class UIResponder;

// An object a storyboard or nib connects an outlet to: a view, a controller, or a plain object
// (a constraint, a gesture recognizer) known by its type.
struct NibObject {
    std::shared_ptr<UIResponder> responder;
    std::shared_ptr<void> plain;
    std::type_index plainType = typeid(void);
};

// What the storyboard knows of a class: how to make one and, by name, its outlets, its action
// methods and the keys its key-value settings may use. Lookups walk up the superclass names.
struct NSClassDescription {
    using Factory = std::function<std::shared_ptr<UIResponder>()>;
    using Outlet = std::function<bool(UIResponder &owner, const NibObject &target)>;
    using Action = std::function<void(UIResponder &owner, const std::shared_ptr<UIResponder> &sender)>;
    using Property = std::function<bool(UIResponder &object, const QJsonValue &value,
                                        const NibContext &context)>;

    QString name;
    QString superclass;
    const std::type_info *type = nullptr;
    Factory make;
    std::map<QString, Outlet> outlets;
    std::map<QString, Action> actions;
    std::map<QString, Property> properties;
};

class NSClassRegistry final {
public:
    static void add(NSClassDescription description);
    static const NSClassDescription *find(const QString &name);
    static bool isKindOf(const QString &name, const QString &ancestor);

    // Makes an object of the class. An unknown class (or one that cannot be made) falls back to
    // `fallback` with a console line, as the platform does with a class missing from the binary.
    static std::shared_ptr<UIResponder> make(const QString &name, const QString &fallback);

    static const NSClassDescription::Outlet *outlet(const QString &cls, const QString &key);
    static const NSClassDescription::Action *action(const QString &cls, const QString &selector);
    static const NSClassDescription::Property *property(const QString &cls, const QString &key);

    // The registered class name of an object made by make() (its dynamic class).
    static QString classNameOf(const UIResponder &object);
};

// Builds the description of class T (name, superclass name) and adds it when it goes out of scope.
template <class T> class NSClassBuilder final {
public:
    NSClassBuilder(const char *name, const char *superclass)
    {
        d_.name = QString::fromLatin1(name);
        d_.superclass = superclass ? QString::fromLatin1(superclass) : QString();
        d_.type = &typeid(T);
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            d_.make = [] { return std::static_pointer_cast<UIResponder>(std::make_shared<T>()); };
    }
    ~NSClassBuilder() { NSClassRegistry::add(std::move(d_)); }
    NSClassBuilder(const NSClassBuilder &) = delete;
    NSClassBuilder &operator=(const NSClassBuilder &) = delete;

    template <class F> NSClassBuilder &outlet(const char *name, std::shared_ptr<F> T::*member)
    {
        d_.outlets[QString::fromLatin1(name)] = [member](UIResponder &owner, const NibObject &t) {
            auto target = cast<F>(t);
            if (!target)
                return false;
            static_cast<T &>(owner).*member = target;
            return true;
        };
        return *this;
    }
    template <class F> NSClassBuilder &outlet(const char *name, std::weak_ptr<F> T::*member)
    {
        d_.outlets[QString::fromLatin1(name)] = [member](UIResponder &owner, const NibObject &t) {
            auto target = cast<F>(t);
            if (!target)
                return false;
            static_cast<T &>(owner).*member = target;
            return true;
        };
        return *this;
    }
    // An outlet set through a setter taking a shared pointer.
    template <class F>
    NSClassBuilder &outletSetter(const char *name, void (T::*setter)(const std::shared_ptr<F> &))
    {
        d_.outlets[QString::fromLatin1(name)] = [setter](UIResponder &owner, const NibObject &t) {
            auto target = cast<F>(t);
            if (!target)
                return false;
            (static_cast<T &>(owner).*setter)(target);
            return true;
        };
        return *this;
    }
    // An outlet set through any function (setters taking weak pointers, delegates).
    template <class F>
    NSClassBuilder &outletFn(const char *name, std::function<void(T &, std::shared_ptr<F>)> set)
    {
        d_.outlets[QString::fromLatin1(name)] = [set](UIResponder &owner, const NibObject &t) {
            auto target = cast<F>(t);
            if (!target)
                return false;
            set(static_cast<T &>(owner), target);
            return true;
        };
        return *this;
    }
    // "shareApp:" style: the method takes the sender.
    NSClassBuilder &action(const char *selector,
                           void (T::*method)(const std::shared_ptr<UIResponder> &sender))
    {
        d_.actions[QString::fromLatin1(selector)] =
            [method](UIResponder &owner, const std::shared_ptr<UIResponder> &sender) {
                (static_cast<T &>(owner).*method)(sender);
            };
        return *this;
    }
    NSClassBuilder &action(const char *selector, void (T::*method)())
    {
        d_.actions[QString::fromLatin1(selector)] =
            [method](UIResponder &owner, const std::shared_ptr<UIResponder> &) {
                (static_cast<T &>(owner).*method)();
            };
        return *this;
    }
    // A key-value setting through a setter; the file's value is converted to the setter's type.
    template <class V> NSClassBuilder &property(const char *key, void (T::*setter)(V))
    {
        using Value = std::remove_cvref_t<V>;
        d_.properties[QString::fromLatin1(key)] =
            [setter](UIResponder &object, const QJsonValue &json, const NibContext &context) {
                Value value{};
                if (!NibValue<Value>::read(json, context, value))
                    return false;
                (static_cast<T &>(object).*setter)(value);
                return true;
            };
        return *this;
    }
    // A key-value setting into a plain field (custom views' inspectable properties).
    template <class V> NSClassBuilder &field(const char *key, V T::*member)
    {
        d_.properties[QString::fromLatin1(key)] =
            [member](UIResponder &object, const QJsonValue &json, const NibContext &context) {
                return NibValue<V>::read(json, context, static_cast<T &>(object).*member);
            };
        return *this;
    }
    NSClassBuilder &custom(const char *key,
                           std::function<bool(T &, const QJsonValue &, const NibContext &)> f)
    {
        d_.properties[QString::fromLatin1(key)] =
            [f = std::move(f)](UIResponder &object, const QJsonValue &json, const NibContext &c) {
                return f(static_cast<T &>(object), json, c);
            };
        return *this;
    }

private:
    template <class F> static std::shared_ptr<F> cast(const NibObject &t)
    {
        if constexpr (std::is_base_of_v<UIResponder, F> || std::is_polymorphic_v<F>) {
            if (t.responder)
                if (auto p = std::dynamic_pointer_cast<F>(t.responder))
                    return p;
        }
        if (t.plain && t.plainType == std::type_index(typeid(F)))
            return std::static_pointer_cast<F>(t.plain);
        return nullptr;
    }

    NSClassDescription d_;
};

// Registers a class with the storyboard. Use at namespace scope in the class's .cpp file:
//
//     MIRVO_REGISTER_CLASS(MoreViewController, UIViewController) {
//         cls.outlet("myLabel", &MoreViewController::myLabel);
//         cls.action("shareApp:", &MoreViewController::shareApp);
//     }
//
// Static libraries drop object files nothing refers to, so a registration cannot rely on a static
// initialiser. The macro defines mirvoRegisterClass_<Class>(); each layer calls those from one
// function of its own (see MIRVO_USE_CLASS), and the program calls the layers' functions before
// UIApplicationMain.
#define MIRVO_REGISTER_CLASS(Class, Super)                                                        \
    static void mirvoDescribe_##Class(NSClassBuilder<Class> &cls);                               \
    void mirvoRegisterClass_##Class()                                                            \
    {                                                                                            \
        NSClassBuilder<Class> builder(#Class, #Super);                                           \
        mirvoDescribe_##Class(builder);                                                          \
    }                                                                                            \
    static void mirvoDescribe_##Class([[maybe_unused]] NSClassBuilder<Class> &cls)

// Inside a layer's registration function: registers a class declared with MIRVO_REGISTER_CLASS.
#define MIRVO_USE_CLASS(Class)                                                                    \
    do {                                                                                         \
        extern void mirvoRegisterClass_##Class();                                                \
        mirvoRegisterClass_##Class();                                                            \
    } while (0)
