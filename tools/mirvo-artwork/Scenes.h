#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <vector>

// The category cards' artwork, drawn from shapes and gradients (no outside images): one scene
// per category image name, each with its genre's look.
struct ArtworkScene {
    QString name;
    std::function<void(QImage &)> draw;
};
std::vector<ArtworkScene> artworkScenes();
