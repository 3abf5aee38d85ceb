/*
 * Loads a nib file from a bundle folder and returns the objects built from it. It checks the name,
 * reads "<name>.nib.json" as JSON and collects the file's named colours into a NibContext. One
 * NibLoader then builds each top-level object node in file order, and after all nodes are built it
 * connects outlets and actions against the owner. Every failure logs a warning and returns an
 * empty list or an empty path, not an error. resourceBundlePath only looks under the resource root
 * ":/".
 */
#include "platform/ui/storyboard/UINib.h"

#include "platform/ui/core/UIView.h"
#include "platform/ui/storyboard/NibLoader.h"
#include "platform/ui/storyboard/UIKitClasses.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

std::vector<std::shared_ptr<UIResponder>>
UINib::loadNibNamed(const QString &name, const std::shared_ptr<UIResponder> &owner,
                    const QString &bundlePath)
{
    // Classes must be registered before buildView can turn class names from the file into objects.
    registerUIKitClasses();
    std::vector<std::shared_ptr<UIResponder>> objects;
    // Rejecting ".." keeps a name such as "../other" from reaching outside the bundle folder;
    // empty names are refused too.
    if (name.isEmpty() || name.contains(QLatin1String(".."))) {
        qWarning("Could not load NIB with name '%s'", qPrintable(name));
        return objects;
    }
    QFile file(QDir(bundlePath).filePath(name + QStringLiteral(".nib.json")));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Could not load NIB in bundle '%s' with name '%s'", qPrintable(bundlePath),
                 qPrintable(name));
        return objects;
    }
    const auto doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject()) {
        qWarning("NIB '%s' is not readable", qPrintable(name));
        return objects;
    }
    const auto root = doc.object();
    NibContext context;
    context.bundlePath = bundlePath;
    context.readNamedColors(root.value("colors").toObject());
    NibLoader loader(owner, context);
    // Array entries that are not JSON objects are skipped, so they leave no placeholder in the
    // result.
    for (const auto &node : root.value("objects").toArray())
        if (node.isObject())
            objects.push_back(loader.buildView(node.toObject()));
    // connect is called once, after the same loader has built every top-level tree, so what it
    // wires covers all of them.
    loader.connect();
    return objects;
}

QString UINib::resourceBundlePath(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return QString();
    const QString path = QStringLiteral(":/%1.bundle").arg(name);
    // A path such as ":/Icons.bundle" is returned only when it exists as a directory; a missing
    // path or a plain file gives an empty string.
    return QFileInfo(path).isDir() ? path : QString();
}
