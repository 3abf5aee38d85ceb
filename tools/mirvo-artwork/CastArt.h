#pragma once

#include <QImage>

// What a TV shows once it is picked: the splash (1280 x 720, saved as JPEG) and the app's icon
// (512 x 512, PNG with rounded corners), drawn from shapes like the category cards.
QImage castSplashImage();
QImage castIconImage();
