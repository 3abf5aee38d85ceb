/*
 * Keeps one process-wide table of class descriptions keyed by name, plus a map from each
 * registered C++ type to its name. add() fills both, after first making sure the platform's own
 * classes are registered. find() is a plain lookup by name. outlet(), action() and property()
 * resolve a key by walking up the superclass names. make() builds an object by name, falling back
 * to a second class, and classNameOf() maps an object back to its name through its dynamic type.
 */
#include "platform/ui/storyboard/NSClassRegistry.h"

#include "platform/foundation/Console.h"
#include "platform/ui/core/UIResponder.h"
#include "platform/ui/storyboard/UIKitClasses.h"

#include <typeinfo>
#include <unordered_map>

namespace {
// Keyed by class name; a later add() under the same name replaces the earlier description.
struct Registry {
    std::map<QString, NSClassDescription> classes;
    // Dynamic type of objects made here -> registered name (for lookups on the object itself).
    std::unordered_map<std::type_index, QString> names;
};

Registry &registry()
{
    // Function-local static, so it is built on first use whatever order the registrations run in.
    static Registry r;
    return r;
}

// Checks the class, then its superclass, and so on; e.g. a key missing on "MyController" is looked
// for on "UIViewController" next. Any class name in the chain that is not registered ends the walk
// with nullptr.
template <class Table>
const typename Table::mapped_type *lookup(QString cls, const QString &key,
                                          Table NSClassDescription::*table)
{
    // Superclass chains are short; the depth cap guards against a cycle in bad registrations.
    for (int depth = 0; depth < 32 && !cls.isEmpty(); ++depth) {
        const auto *d = NSClassRegistry::find(cls);
        if (!d)
            return nullptr;
        auto it = (d->*table).find(key);
        if (it != (d->*table).end())
            return &it->second;
        cls = d->superclass;
    }
    return nullptr;
}
} // namespace

void NSClassRegistry::add(NSClassDescription description)
{
    // The platform's own classes come first, whichever layer registers first: a later load of
    // them must not rename a type that an app layer registered under a second name.
    registerUIKitClasses();
    auto &r = registry();
    // try_emplace keeps the first name registered for a type; a later description for the same
    // type does not rename it.
    if (description.type)
        r.names.try_emplace(std::type_index(*description.type), description.name);
    r.classes[description.name] = std::move(description);
}

const NSClassDescription *NSClassRegistry::find(const QString &name)
{
    auto &classes = registry().classes;
    auto it = classes.find(name);
    return it == classes.end() ? nullptr : &it->second;
}

bool NSClassRegistry::isKindOf(const QString &name, const QString &ancestor)
{
    QString cls = name;
    // A name equal to the ancestor counts even when that name is not registered.
    for (int depth = 0; depth < 32 && !cls.isEmpty(); ++depth) {
        if (cls == ancestor)
            return true;
        const auto *d = find(cls);
        if (!d)
            return false;
        cls = d->superclass;
    }
    return false;
}

std::shared_ptr<UIResponder> NSClassRegistry::make(const QString &name, const QString &fallback)
{
    // The console line is printed both for an unknown name and for a known class without a factory
    // (abstract or not default-constructible).
    if (const auto *d = find(name); d && d->make)
        return d->make();
    Console::print(QStringLiteral("Unknown class %1 in Interface Builder file.").arg(name));
    if (const auto *d = find(fallback); d && d->make)
        return d->make();
    return nullptr;
}

const NSClassDescription::Outlet *NSClassRegistry::outlet(const QString &cls, const QString &key)
{
    return lookup(cls, key, &NSClassDescription::outlets);
}

const NSClassDescription::Action *NSClassRegistry::action(const QString &cls,
                                                          const QString &selector)
{
    return lookup(cls, selector, &NSClassDescription::actions);
}

const NSClassDescription::Property *NSClassRegistry::property(const QString &cls,
                                                              const QString &key)
{
    return lookup(cls, key, &NSClassDescription::properties);
}

QString NSClassRegistry::classNameOf(const UIResponder &object)
{
    auto &names = registry().names;
    // typeid of the reference gives the object's dynamic type, which must match a registered type
    // exactly; a subclass that is not registered gives an empty name, with no walk up to its
    // bases.
    auto it = names.find(std::type_index(typeid(object)));
    return it == names.end() ? QString() : it->second;
}
