#pragma once

#include <QString>

#include <memory>
#include <vector>

class UIResponder;

// Nib files: "<name>.nib.json" in a bundle folder (":/" is the main bundle; a resource bundle is
// a folder "<Name>.bundle" in the resources). A nib holds top-level view trees; "owner" in it
// means the object passed as owner, whose outlets and actions it connects.
namespace UINib {
// The top-level objects in file order; empty (and a warning) when the nib is missing or broken.
std::vector<std::shared_ptr<UIResponder>> loadNibNamed(const QString &name,
                                                       const std::shared_ptr<UIResponder> &owner,
                                                       const QString &bundlePath = ":/");
// The folder of the resource bundle "<name>.bundle" in the main bundle, or empty when none.
QString resourceBundlePath(const QString &name);
} // namespace UINib
