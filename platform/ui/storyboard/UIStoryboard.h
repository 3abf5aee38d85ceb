#pragma once

#include "platform/ui/storyboard/NibValue.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <memory>

class UIResponder;
class UIView;
class UIViewController;

// A transition between two scenes. The source prepares the destination in prepareForSegue, then
// perform() shows it the way the file says: "show" pushes in a navigation controller (or presents
// without one), "present" (also "modal") presents.
class UIStoryboardSegue {
public:
    UIStoryboardSegue(QString identifier, std::shared_ptr<UIViewController> source,
                      std::shared_ptr<UIViewController> destination, QJsonObject entry = {});
    virtual ~UIStoryboardSegue() = default;

    const QString &identifier() const { return identifier_; }
    const std::shared_ptr<UIViewController> &sourceViewController() const { return source_; }
    const std::shared_ptr<UIViewController> &destinationViewController() const { return destination_; }
    QString kind() const;
    virtual void perform();

private:
    QString identifier_;
    std::shared_ptr<UIViewController> source_;
    std::shared_ptr<UIViewController> destination_;
    QJsonObject entry_;
};

// A storyboard file (resources/<name>.storyboard.json): scenes with their controller class, view
// tree, containers and segues. See docs for the format.
class UIStoryboard final : public std::enable_shared_from_this<UIStoryboard> {
public:
    // "<name>.storyboard.json" in the bundle (the main bundle, ":/", or a resource bundle's
    // folder). Null (and a warning) when the file is missing or not a storyboard.
    static std::shared_ptr<UIStoryboard> storyboardWithName(const QString &name,
                                                            const QString &bundlePath = ":/");
    // From file contents (tests, tools).
    static std::shared_ptr<UIStoryboard> storyboardWithData(const QByteArray &json,
                                                            QString *error = nullptr);

    std::shared_ptr<UIViewController> instantiateInitialViewController();
    // By storyboard identifier; null (and a warning) when no scene has it.
    std::shared_ptr<UIViewController> instantiateViewControllerWithIdentifier(const QString &id);

    // Used by controllers and the loader.
    std::shared_ptr<UIViewController> instantiateScene(const QString &sceneId);
    std::shared_ptr<UIView> instantiateViewForController(UIViewController &controller);
    void performSegue(const std::shared_ptr<UIViewController> &source, const QString &identifier,
                      const std::shared_ptr<UIResponder> &sender);
    void performSegueEntry(const std::shared_ptr<UIViewController> &source, const QJsonObject &segue,
                           const std::shared_ptr<UIResponder> &sender);
    const NibContext &context() const { return context_; }
    QStringList sceneIds() const { return scenes_.keys(); }

private:
    UIStoryboard() = default;
    bool parse(const QJsonObject &root, QString *error);
    void configureScene(const std::shared_ptr<UIViewController> &vc, const QJsonObject &scene);
    QJsonObject findSegue(const QString &sceneId, const QString &identifier) const;

    QMap<QString, QJsonObject> scenes_;
    QMap<QString, QString> identifiers_; // storyboard identifier -> scene id
    QString initial_;
    NibContext context_;
    int depth_ = 0; // scenes being made inside one another (a cyclic file must not recurse forever)
};
