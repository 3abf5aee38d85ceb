/*
 * Paints the category card artwork procedurally. Each scene function opens its own QPainter on the
 * given image, fills a vertical gradient background and layers shapes on top; later shapes cover
 * earlier ones. Scenes that scatter items use a QRandomGenerator with a fixed seed, so every run
 * draws the same card. Adding, removing or reordering a random draw shifts every value drawn after
 * it in that scene. Several scenes hard-code a 730 by 362 canvas, and artworkScenes pairs each key
 * with its function.
 */
#include "Scenes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979;

// Runs from y = 0 to the image's bottom, so a stop at 0.55 lands 55% of the way down whatever the
// height.
QLinearGradient vertical(const QImage &img, std::initializer_list<std::pair<double, QColor>> stops)
{
    QLinearGradient g(0, 0, 0, img.height());
    for (const auto &[at, colour] : stops)
        g.setColorAt(at, colour);
    return g;
}

// Fades from colour at the centre to the same colour at alpha 0 at the radius. colour is a
// by-value parameter, so the caller's value is untouched. Leaves the painter with no pen and the
// gradient brush.
void glow(QPainter &p, QPointF centre, double radius, QColor colour)
{
    QRadialGradient g(centre, radius);
    g.setColorAt(0, colour);
    colour.setAlpha(0);
    g.setColorAt(1, colour);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius, radius);
}

// Film-strip perforations along the top and bottom edges: the cards read as cinema.
void filmStrip(QPainter &p, const QImage &img, QColor colour)
{
    // Every size is half the splash's strip: 22 px bands, and 18 by 10 holes every 34 px from x =
    // 10.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawRect(0, 0, img.width(), 22);
    p.drawRect(0, img.height() - 22, img.width(), 22);
    p.setBrush(colour);
    for (int x = 10; x < img.width(); x += 34) {
        p.drawRoundedRect(x, 6, 18, 10, 2, 2);
        p.drawRoundedRect(x, img.height() - 16, 18, 10, 2, 2);
    }
}

void skyline(QPainter &p, const QImage &img, QRandomGenerator &rng, double base, QColor colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Starting at x = -10 hides the first building's left edge. Each building is 30 to 79 wide and
    // 40 to 189 tall with a 2 px gap, and the loop ends once x passes the width.
    double x = -10;
    while (x < img.width()) {
        const double w = 30 + rng.bounded(50);
        const double h = 40 + rng.bounded(150);
        // The rectangle extends a full image height below base, so buildings reach the bottom edge
        // whatever base is.
        p.drawRect(QRectF(x, base - h, w, h + img.height()));
        // bounded(3) is 0 about one time in three, giving a 4 by 25 mast centred on that roof.
        if (rng.bounded(3) == 0)
            p.drawRect(QRectF(x + w / 2 - 2, base - h - 25, 4, 25)); // a mast
        x += w + 2;
    }
}

void windows(QPainter &p, const QImage &img, QRandomGenerator &rng, double top, QColor colour)
{
    p.setPen(Qt::NoPen);
    // 220 windows of 4 by 6 px, each with alpha 80 to 229, placed anywhere from top to the bottom
    // edge; colour is a copy whose alpha changes per window.
    for (int i = 0; i < 220; ++i) {
        colour.setAlpha(80 + rng.bounded(150));
        p.setBrush(colour);
        p.drawRect(QRectF(rng.bounded(img.width()), top + rng.bounded(img.height() - top), 4, 6));
    }
}

void stars(QPainter &p, const QImage &img, QRandomGenerator &rng, int count, double maxY)
{
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        // Radius 0.6 to 2.4 and alpha 90 to 254; x spans the whole width, y only the band above
        // maxY.
        const double r = 0.6 + rng.generateDouble() * 1.8;
        p.setBrush(QColor(255, 255, 255, 90 + rng.bounded(165)));
        p.drawEllipse(QPointF(rng.bounded(img.width()), rng.generateDouble() * maxY), r, r);
    }
}

QPainterPath heart(QPointF c, double s)
{
    QPainterPath path;
    // Starts at the bottom tip, c.y + 0.35 s. Two mirrored cubics meet at the dip between the
    // lobes, c.y - 0.45 s, with control points reaching 1.1 s to either side.
    path.moveTo(c.x(), c.y() + s * 0.35);
    path.cubicTo(c.x() - s * 1.1, c.y() - s * 0.35, c.x() - s * 0.45, c.y() - s * 1.05, c.x(), c.y() - s * 0.45);
    path.cubicTo(c.x() + s * 0.45, c.y() - s * 1.05, c.x() + s * 1.1, c.y() - s * 0.35, c.x(), c.y() + s * 0.35);
    return path;
}

void foreignFilms(QImage &img)
{
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Seed 11; the skyline and then the windows draw from it, in that order.
    QRandomGenerator rng(11);
    p.fillRect(img.rect(), vertical(img, {{0, QColor(18, 32, 72)}, {0.55, QColor(210, 90, 60)}, {1, QColor(250, 170, 80)}}));
    glow(p, {520, 250}, 190, QColor(255, 210, 120, 220));
    p.setBrush(QColor(255, 236, 190));
    // The sun's disc sits on the glow's centre and is painted before the skyline, so the buildings
    // stand in front of it.
    p.drawEllipse(QPointF(520, 250), 46, 46);
    skyline(p, img, rng, 300, QColor(20, 18, 40));
    windows(p, img, rng, 200, QColor(255, 210, 120));
    // A searchlight crossing the sky.
    p.setBrush(QColor(255, 255, 255, 40));
    // The beam widens from a point on the bottom edge at x = 160 to a span of x 60 to 150 along
    // the top, at alpha 40.
    p.drawPolygon(QPolygonF({QPointF(160, 362), QPointF(60, 0), QPointF(150, 0)}));
    // Drawn last so the strip lies over the sky and buildings.
    filmStrip(p, img, QColor(255, 255, 255, 90));
}

void foreignSeries(QImage &img)
{
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Seed 12 feeds only the 40 dots at the end.
    QRandomGenerator rng(12);
    p.fillRect(img.rect(), vertical(img, {{0, QColor(30, 16, 70)}, {1, QColor(10, 60, 110)}}));
    glow(p, {365, 181}, 320, QColor(120, 80, 255, 120));
    // Episodes: screens one behind the other, each with its own glow.
    const QColor tints[] = {QColor(60, 200, 255), QColor(170, 90, 255), QColor(255, 90, 160), QColor(80, 255, 200)};
    for (int i = 0; i < 4; ++i) {
        // Screens step 110 px right and alternate 30 px down; each is 200 wide, so each later one
        // overlaps the one before.
        const QRectF frame(120 + i * 110, 70 + (i % 2) * 30, 200, 130);
        p.setPen(QPen(QColor(255, 255, 255, 180), 4));
        QLinearGradient g(frame.topLeft(), frame.bottomRight());
        // darker(150) divides the tint's brightness by 1.5 for the top-left corner of each screen.
        g.setColorAt(0, tints[i].darker(150));
        g.setColorAt(1, tints[i]);
        p.setBrush(g);
        p.drawRoundedRect(frame, 12, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 200));
        const QPointF c = frame.center();
        // A play triangle about the frame's centre, drawn after the pen is cleared so it has no
        // outline.
        p.drawPolygon(QPolygonF({c + QPointF(-14, -18), c + QPointF(-14, 18), c + QPointF(20, 0)}));
    }
    for (int i = 0; i < 40; ++i) {
        p.setBrush(QColor(255, 255, 255, 40 + rng.bounded(80)));
        p.drawEllipse(QPointF(rng.bounded(730), rng.bounded(362)), 2, 2);
    }
}

void arabicFilms(QImage &img)
{
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator rng(13);
    p.fillRect(img.rect(), vertical(img, {{0, QColor(12, 14, 48)}, {0.6, QColor(70, 40, 90)}, {1, QColor(200, 120, 60)}}));
    // Stars only in the top 200 px, above the dunes.
    stars(p, img, rng, 140, 200);
    // A crescent moon.
    p.setBrush(QColor(255, 230, 160));
    QPainterPath moon;
    moon.addEllipse(QPointF(590, 90), 42, 42);
    QPainterPath bite;
    bite.addEllipse(QPointF(608, 78), 38, 38);
    // Subtracting a circle centred up and right at (608, 78) from the disc at (590, 90) leaves a
    // crescent toward the lower left.
    p.drawPath(moon.subtracted(bite));
    // Dunes.
    const QColor dunes[] = {QColor(150, 80, 50), QColor(190, 110, 60), QColor(225, 150, 80)};
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath d;
        // Layers sit 38 px apart at base 250, 288 and 326, and each is painted over the one behind
        // it.
        const double base = 250 + layer * 38;
        d.moveTo(0, 362);
        d.lineTo(0, base);
        // Each crest is base minus 28 sin(x / (90 + 40 layer) + 1.7 layer), so nearer layers have
        // longer waves and a shifted phase. The path runs up the left edge, along the crest every
        // 10 px, and down the right edge to the bottom.
        for (int x = 0; x <= 730; x += 10)
            d.lineTo(x, base - 28 * std::sin(x / (90.0 + layer * 40) + layer * 1.7));
        d.lineTo(730, 362);
        p.setBrush(dunes[layer]);
        p.drawPath(d);
    }
    // Arches and a dome on the horizon.
    p.setBrush(QColor(30, 20, 40));
    QPainterPath town;
    // A long wall, a dome on it at (210, 190) and two towers with round tops, all gathered into
    // one path and filled in the dark colour.
    town.addRect(80, 190, 260, 70);
    town.addEllipse(QPointF(210, 190), 55, 48);
    town.addRect(120, 120, 14, 90);
    town.addRect(290, 130, 14, 80);
    town.addEllipse(QPointF(127, 118), 10, 12);
    town.addEllipse(QPointF(297, 128), 10, 12);
    p.drawPath(town);
    p.setBrush(QColor(255, 200, 110, 200));
    // Five arches 48 px apart, each a 22 by 38 rectangle topped by a circle of radius 11, in a
    // warm translucent light.
    for (int i = 0; i < 5; ++i) {
        QPainterPath arch;
        arch.addRect(100 + i * 48, 222, 22, 38);
        arch.addEllipse(QPointF(111 + i * 48, 222), 11, 11);
        p.drawPath(arch);
    }
}

void indianFilms(QImage &img)
{
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // No random generator here: the scene is fixed apart from the gradient, which follows the
    // image height.
    p.fillRect(img.rect(), vertical(img, {{0, QColor(200, 20, 110)}, {1, QColor(255, 140, 0)}}));
    // A mandala of petal rings.
    const QPointF c(365, 181);
    const QColor rings[] = {QColor(255, 220, 60, 200), QColor(255, 255, 255, 150), QColor(120, 0, 80, 170),
                            QColor(255, 170, 40, 220), QColor(255, 240, 200, 230)};
    for (int ring = 0; ring < 5; ++ring) {
        // Rings shrink by 42 from radius 230 to 62 and gain two petals each, from 12 to 20; each
        // inner ring is painted over the one outside.
        const double radius = 230 - ring * 42;
        const int petals = 12 + ring * 2;
        p.setBrush(rings[ring]);
        p.setPen(QPen(QColor(90, 0, 50, 120), 2));
        for (int i = 0; i < petals; ++i) {
            // Each ring is turned a further 0.2 rad so its petals fall between those of the ring
            // outside.
            const double a = 2 * kPi * i / petals + ring * 0.2;
            // save and restore stop each petal's translate and rotate from adding to the next.
            // Rotating by a lays the petal's long axis along the radius; the petal is 0.28 by 0.11
            // of the ring radius, centred 0.62 radius out.
            p.save();
            p.translate(c + QPointF(std::cos(a), std::sin(a)) * radius * 0.62);
            p.rotate(a * 180 / kPi);
            p.drawEllipse(QPointF(0, 0), radius * 0.28, radius * 0.11);
            p.restore();
        }
    }
    // The centre glow goes on top of the petals.
    glow(p, c, 60, QColor(255, 255, 220, 255));
    // Marigold garlands along the edges.
    p.setPen(Qt::NoPen);
    for (int x = 0; x < 730; x += 22) {
        // Beads every 22 px follow a sine of amplitude 18 about y = 20. The lower row, at 362 - y,
        // mirrors it against the bottom edge and is shifted 11 px.
        const double y = 20 + 18 * std::sin(x / 60.0);
        // As x grows by 22, x % 3 steps through 0, 1 and 2, cycling the green between 160, 190 and
        // 220.
        p.setBrush(QColor(255, 160 + (x % 3) * 30, 0));
        p.drawEllipse(QPointF(x, y), 10, 10);
        p.drawEllipse(QPointF(x + 11, 342 - y + 20), 10, 10);
    }
}

void action(QImage &img)
{
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator rng(15);
    p.fillRect(img.rect(), vertical(img, {{0, QColor(20, 10, 10)}, {1, QColor(90, 20, 10)}}));
    const QPointF c(470, 200);
    // Blast rays.
    for (int i = 0; i < 36; ++i) {
        // 36 wedges 0.06 rad wide, each turned by up to 0.08 rad of jitter, 300 to 599 long and
        // radiating from c.
        const double a = 2 * kPi * i / 36 + rng.generateDouble() * 0.08;
        const double len = 300 + rng.bounded(300);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 120 + rng.bounded(100), 20, 90));
        p.drawPolygon(QPolygonF({c, c + QPointF(std::cos(a - 0.03), std::sin(a - 0.03)) * len,
                                 c + QPointF(std::cos(a + 0.03), std::sin(a + 0.03)) * len}));
    }
    // Wide orange glow first, then a small pale one, so the core is brightest.
    glow(p, c, 220, QColor(255, 140, 30, 230));
    glow(p, c, 110, QColor(255, 230, 150, 255));
    // Sparks and debris.
    for (int i = 0; i < 120; ++i) {
        // Sparks start 60 to 390 from c and point straight outward along the same angle; each is 6
        // to 19 long and 2 to 4 wide.
        const double a = rng.generateDouble() * 2 * kPi, d = 60 + rng.generateDouble() * 330;
        const QPointF at = c + QPointF(std::cos(a), std::sin(a)) * d;
        p.setPen(QPen(QColor(255, 200 + rng.bounded(55), 80), 2 + rng.bounded(3)));
        p.drawLine(at, at + QPointF(std::cos(a), std::sin(a)) * (6 + rng.bounded(14)));
    }
    // A running silhouette in front of the blast.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(10, 5, 5));
    QPainterPath man;
    // The silhouette is a head circle plus one closed polygon for the body and limbs, left of the
    // blast.
    man.addEllipse(QPointF(190, 170), 16, 16);
    man.moveTo(178, 190);
    man.lineTo(206, 188);
    man.lineTo(222, 250);
    man.lineTo(258, 300);
    man.lineTo(244, 310);
    man.lineTo(206, 264);
    man.lineTo(176, 320);
    man.lineTo(160, 312);
    man.lineTo(184, 250);
    man.lineTo(150, 236);
    man.lineTo(158, 222);
    man.lineTo(186, 232);
    man.closeSubpath();
    p.drawPath(man);
    // The ground strip along the bottom 32 px is filled last, over the rays and sparks.
    p.fillRect(QRectF(0, 330, 730, 32), QColor(10, 5, 5));
}

void comedy(QImage &img)
{
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator rng(16);
    p.fillRect(img.rect(), vertical(img, {{0, QColor(255, 214, 0)}, {1, QColor(255, 130, 40)}}));
    // Confetti.
    const QColor confetti[] = {QColor(255, 60, 120), QColor(40, 180, 255), QColor(90, 220, 90), QColor(255, 255, 255)};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 160; ++i) {
        // Each piece draws three values in turn: a colour, a position, then an angle of 0 to 179
        // degrees.
        p.setBrush(confetti[rng.bounded(4)]);
        p.save();
        // save and restore around translate and rotate keep each piece centred on its own origin
        // without disturbing the next.
        p.translate(rng.bounded(730), rng.bounded(362));
        p.rotate(rng.bounded(180));
        p.drawRect(QRectF(-5, -2, 10, 4));
        p.restore();
    }
    // Two laughing faces.
    for (int i = 0; i < 2; ++i) {
        // The faces sit at (250, 195) with radius 95 and at (480, 175) with radius 80.
        const QPointF c(250 + i * 230, 185 + (i ? -10 : 10));
        const double r = 95 - i * 15;
        p.setBrush(QColor(255, 245, 200));
        p.setPen(QPen(QColor(120, 60, 0), 6));
        p.drawEllipse(c, r, r);
        p.setBrush(QColor(120, 60, 0));
        p.setPen(Qt::NoPen);
        // Eyes squeezed by laughter.
        for (int side : {-1, 1}) {
            QPainterPath eye;
            // Each eye is an unfilled 32 px arch centred 0.45 r to one side, bowing up toward a
            // control point 0.45 r above the centre; the round cap softens its ends.
            eye.moveTo(c + QPointF(side * r * 0.45 - 16, -r * 0.2));
            eye.quadTo(c + QPointF(side * r * 0.45, -r * 0.45), c + QPointF(side * r * 0.45 + 16, -r * 0.2));
            p.setPen(QPen(QColor(120, 60, 0), 7, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawPath(eye);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 40, 60));
        // Qt angles are in sixteenths of a degree. A sweep of -180 from 0 runs clockwise through
        // the lower half, so the chord is a half disc with its flat top at c.y + 0.15 r, an open
        // mouth.
        p.drawChord(QRectF(c.x() - r * 0.55, c.y() - r * 0.35, r * 1.1, r * 1.0), 0, -180 * 16);
    }
}

void scienceFiction(QImage &img)
{
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator rng(17);
    p.fillRect(img.rect(), vertical(img, {{0, QColor(4, 6, 24)}, {0.62, QColor(40, 10, 80)}, {1, QColor(10, 0, 30)}}));
    // Stars fill the sky down to y = 230, where the grid's horizon starts.
    stars(p, img, rng, 220, 230);
    // A ringed planet.
    glow(p, {520, 110}, 150, QColor(120, 60, 255, 110));
    // The gradient is centred up and left of the disc at (520, 110), lighting its top-left side.
    QRadialGradient planet(QPointF(500, 90), 90);
    planet.setColorAt(0, QColor(120, 230, 255));
    planet.setColorAt(1, QColor(30, 60, 160));
    p.setBrush(planet);
    p.drawEllipse(QPointF(520, 110), 68, 68);
    p.setPen(QPen(QColor(200, 180, 255, 200), 6));
    p.setBrush(Qt::NoBrush);
    p.save();
    // The ring is a 120 by 26 ellipse around the planet's centre, tilted -18 degrees and drawn
    // after the disc so it passes in front.
    p.translate(520, 110);
    p.rotate(-18);
    p.drawEllipse(QPointF(0, 0), 120, 26);
    p.restore();
    // A neon grid to the horizon.
    const double horizon = 230;
    p.setPen(QPen(QColor(0, 240, 255, 170), 2));
    // 25 lines leave the horizon 12 px apart and reach the bottom edge 90 px apart, so they
    // converge toward (365, 230).
    for (int i = -12; i <= 12; ++i)
        p.drawLine(QPointF(365 + i * 12, horizon), QPointF(365 + i * 90, 362));
    for (int j = 0; j < 8; ++j) {
        // Spacing grows with the square of j: y is 230 for j = 0, about 232.7 for j = 1 and 362
        // for j = 7, so the lines bunch near the horizon.
        const double y = horizon + std::pow(j / 7.0, 2) * (362 - horizon);
        p.drawLine(QPointF(0, y), QPointF(730, y));
    }
    // A magenta glow over the grid where it meets the horizon, drawn last.
    glow(p, {365, horizon}, 260, QColor(255, 40, 200, 70));
}

void cartoon(QImage &img)
{
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator rng(18);
    p.fillRect(img.rect(), vertical(img, {{0, QColor(90, 200, 255)}, {1, QColor(190, 240, 255)}}));
    // A rainbow.
    const QColor bands[] = {Qt::red, QColor(255, 140, 0), Qt::yellow, QColor(60, 200, 60), QColor(40, 120, 255), QColor(140, 60, 220)};
    p.setBrush(Qt::NoBrush);
    // Six 14 px bands whose radius drops by 14 each, so neighbouring strokes touch; the arc covers
    // the upper half of a circle about (365, 330).
    for (int i = 0; i < 6; ++i) {
        p.setPen(QPen(bands[i], 14));
        const double r = 300 - i * 14;
        p.drawArc(QRectF(365 - r, 330 - r, 2 * r, 2 * r), 0, 180 * 16);
    }
    // Puffy clouds.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Each cloud is five overlapping ellipses 26 px apart, with every other one lifted 14 px.
    for (QPointF c : {QPointF(110, 90), QPointF(600, 70), QPointF(420, 150)})
        for (int i = 0; i < 5; ++i)
            p.drawEllipse(c + QPointF(i * 26 - 52, (i % 2) * -14), 30, 26);
    // Green hills and bouncing balls.
    p.setBrush(QColor(80, 200, 80));
    // Both hill centres lie below the 362 bottom edge, so only their tops show.
    p.drawEllipse(QPointF(160, 420), 260, 140);
    p.setBrush(QColor(50, 170, 70));
    p.drawEllipse(QPointF(600, 430), 280, 150);
    const QColor balls[] = {QColor(255, 80, 80), QColor(255, 200, 0), QColor(180, 90, 255)};
    for (int i = 0; i < 3; ++i) {
        const QPointF c(250 + i * 120, 270 - (i % 2) * 40);
        p.setBrush(balls[i]);
        p.drawEllipse(c, 26, 26);
        p.setBrush(QColor(255, 255, 255, 170));
        // The highlight sits up and left of each ball.
        p.drawEllipse(c + QPointF(-9, -9), 8, 6);
    }
    (void)rng;
}

void horror(QImage &img)
{
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator rng(19);
    p.fillRect(img.rect(), vertical(img, {{0, QColor(8, 10, 14)}, {1, QColor(20, 40, 30)}}));
    glow(p, {540, 110}, 170, QColor(170, 210, 170, 120));
    p.setBrush(QColor(225, 235, 210));
    p.drawEllipse(QPointF(540, 110), 62, 62);
    // A bare tree.
    std::function<void(QPointF, double, double, int)> branch = [&](QPointF from, double angle, double length, int depth) {
        if (depth == 0)
            return;
        // Each call draws one segment, then branches twice. The left branch turns 0.45 to 0.65 rad
        // and scales by 0.72; the right turns 0.35 to 0.55 rad and scales by 0.68. Pen width is
        // depth times 2.2.
        const QPointF to = from + QPointF(std::cos(angle), std::sin(angle)) * length;
        p.setPen(QPen(QColor(5, 5, 8), depth * 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(from, to);
        branch(to, angle - 0.45 - rng.generateDouble() * 0.2, length * 0.72, depth - 1);
        branch(to, angle + 0.35 + rng.generateDouble() * 0.2, length * 0.68, depth - 1);
    };
    // Starting at depth 8, pointing straight up (-pi/2, since y grows downward), gives 255
    // segments, from a 17.6 px trunk down to 2.2 px twigs. The tree takes its random draws before
    // the bats, so changing it moves them.
    branch(QPointF(170, 362), -kPi / 2, 95, 8);
    // Bats.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(5, 5, 8));
    for (int i = 0; i < 6; ++i) {
        const QPointF c(400 + rng.bounded(280), 40 + rng.bounded(150));
        const double s = 8 + rng.bounded(10);
        QPainterPath bat;
        // Four quadratic curves run out to each wingtip at 2 s and back, so a bat with s = 10
        // spans 40 px.
        bat.moveTo(c);
        bat.quadTo(c + QPointF(-s, -s), c + QPointF(-2 * s, -s * 0.2));
        bat.quadTo(c + QPointF(-s, -s * 0.2), c);
        bat.quadTo(c + QPointF(s, -s * 0.2), c + QPointF(2 * s, -s * 0.2));
        bat.quadTo(c + QPointF(s, -s), c);
        p.drawPath(bat);
    }
    // Fog and a pair of eyes in the dark.
    for (int i = 0; i < 14; ++i)
        glow(p, {double(rng.bounded(730)), 320.0 + rng.bounded(40)}, 90, QColor(120, 200, 140, 50));
    // Two small red ovals 22 px apart, drawn after the fog so it does not veil them.
    p.setBrush(QColor(255, 40, 30));
    p.drawEllipse(QPointF(330, 290), 6, 3);
    p.drawEllipse(QPointF(352, 290), 6, 3);
}

void romance(QImage &img)
{
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator rng(20);
    p.fillRect(img.rect(), vertical(img, {{0, QColor(120, 10, 60)}, {1, QColor(255, 120, 150)}}));
    // Soft light, as out of focus.
    for (int i = 0; i < 40; ++i)
        glow(p, {double(rng.bounded(730)), double(rng.bounded(362))}, 20 + rng.bounded(50),
             QColor(255, 200 + rng.bounded(55), 220, 90));
    // The small hearts come after the glows and before the large central heart, which is drawn
    // last over them.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 18; ++i) {
        p.setBrush(QColor(255, 60 + rng.bounded(80), 110, 120 + rng.bounded(100)));
        p.drawPath(heart(QPointF(rng.bounded(730), rng.bounded(362)), 10 + rng.bounded(22)));
    }
    QLinearGradient big(QPointF(300, 90), QPointF(430, 280));
    big.setColorAt(0, QColor(255, 90, 120));
    big.setColorAt(1, QColor(200, 0, 60));
    p.setBrush(big);
    p.setPen(QPen(QColor(255, 255, 255, 180), 4));
    // Size 120 puts the tip at y = 242, the dip at y = 146 and the control points 132 px either
    // side of the centre.
    p.drawPath(heart(QPointF(365, 200), 120));
}
} // namespace

std::vector<ArtworkScene> artworkScenes()
{
    // Ten pairs, each a key and the function that paints that key's card, built afresh on each
    // call.
    return {
        {QStringLiteral("action"), foreignFilms}, {QStringLiteral("bbww"), foreignSeries},
        {QStringLiteral("ar"), arabicFilms},      {QStringLiteral("xx"), indianFilms},
        {QStringLiteral("mm"), action},           {QStringLiteral("bb"), comedy},
        {QStringLiteral("ww"), scienceFiction},   {QStringLiteral("cc"), cartoon},
        {QStringLiteral("qq"), horror},           {QStringLiteral("tf"), romance},
    };
}
