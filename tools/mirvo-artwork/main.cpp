// Draws the ten category card images into a folder (resources/Assets by default), at twice the
// card's size in points, and the splash image and icon a picked TV shows into a second one
// (resources/cast by default). Run by scripts/make-artwork.sh; the output is committed.
#include "CastArt.h"
#include "Scenes.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources/Assets");
    QDir().mkpath(folder);
    // 365 x 181 points: a card on a 375-point screen, at scale 2.
    const QSize size(730, 362);
    for (const auto &scene : artworkScenes()) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        scene.draw(image);
        const QString path = QDir(folder).filePath(scene.name + QStringLiteral("@2x.png"));
        if (!image.convertToFormat(QImage::Format_RGB32).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    const QString cast = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("resources/cast");
    QDir().mkpath(cast);
    const struct {
        QImage image;
        const char *name, *format;
        int quality;
    } castArt[] = {{castSplashImage(), "splash.jpg", "JPEG", 88}, {castIconImage(), "icon.png", "PNG", -1}};
    for (const auto &art : castArt) {
        const QString path = QDir(cast).filePath(QString::fromLatin1(art.name));
        if (!art.image.save(path, art.format, art.quality)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
