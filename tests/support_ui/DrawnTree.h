#pragma once

#include <QString>
#include <QStringList>

class UIView;

// What a user can see of a view tree: views that are in it, not hidden and not transparent
// (alpha counted along the way down, as the renderer multiplies it).

// The texts of the visible labels, depth first.
QStringList drawnTexts(const UIView &root);
// Whether a visible view carries the accessibility identifier ("hud" for the HUD box).
bool isDrawn(const UIView &root, const QString &accessibilityIdentifier);
