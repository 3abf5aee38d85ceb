/*
 * Builds a MovieCell with its poster, title, star-rating and tag outlets set by hand, then checks
 * what fill does with a MovieModel. The rate out of ten becomes stars out of five only for plain
 * decimal strings and falls back to 1 otherwise. The tag is touched only with Tag::show. Posters
 * come through the shared ImageLoader: a poster that arrives after the cell was reused is dropped,
 * and a poster already in memory shows at once. The loader is reset around each test so cached
 * posters don't carry over.
 */
#include "AppTestCase.h"

#include "fixtures/PngBytes.h"
#include "components/imageloader/ImageLoader.h"
#include "components/rating/StarRatingView.h"
#include "model/MovieModel.h"
#include "platform/ui/controls/UIImageView.h"
#include "platform/ui/controls/UILabel.h"
#include "platform/ui/render/UIRenderer.h"
#include "views/MovieCell.h"

#include <QHttpServer>
#include <QHttpServerResponse>

namespace {

MovieModel movie(const QString &title, const QString &rate, const QString &image, const QString &tag)
{
    // Fields the test does not name keep their default values.
    MovieModel m;
    m.title = title;
    m.rate = rate;
    m.image = image;
    m.tag = tag;
    return m;
}

} // namespace

class MovieCellTest : public AppTestCase {
protected:
    void SetUp() override
    {
        AppTestCase::SetUp();
        ImageLoader::shared().reset();
        // The outlets are assigned and added to contentView here, so fill finds the same views a
        // scene would give it.
        cell = std::make_shared<MovieCell>(CGRectMake(0, 0, 120, 200));
        cell->moviePoster = std::make_shared<UIImageView>(CGRectMake(0, 0, 120, 160));
        cell->movieTitle = UILabel::make();
        cell->movieRating = StarRatingView::make(CGRectMake(0, 180, 100, 20));
        // The tag label is also kept in the fixture, so tests can still reach it after the cell's
        // outlet is changed.
        tag = UILabel::make();
        cell->tagLabel = tag;
        for (const UIView::Ptr &v : {UIView::Ptr(cell->moviePoster), UIView::Ptr(cell->movieTitle),
                                     UIView::Ptr(cell->movieRating), UIView::Ptr(tag)})
            cell->contentView()->addSubview(v);
    }
    void TearDown() override
    {
        ImageLoader::shared().reset();
        AppTestCase::TearDown();
    }
    std::shared_ptr<MovieCell> cell;
    std::shared_ptr<UILabel> tag;
};

TEST_F(MovieCellTest, RateOutOfTenBecomesStarsOutOfFiveOnlyForWholeDecimalNumbers)
{
    // Readable rates are halved, so "7" gives 3.5 and ".5" gives 0.25. Anything else, including a
    // leading space, a comma, "nan" or "inf", gives the fallback of 1.0.
    const std::pair<const char *, double> cases[] = {
        {"7", 3.5}, {"8.4", 4.2}, {"10", 5.0}, {"0", 0.0}, {".5", 0.25},
        {"", 1.0}, {"abc", 1.0}, {"8,4", 1.0}, {"7abc", 1.0}, {" 7", 1.0}, {"7.5.1", 1.0},
        {"nan", 1.0}, {"inf", 1.0}, {"٧", 1.0}, // Arabic-Indic digits are not read
    };
    for (const auto &[rate, stars] : cases) {
        EXPECT_DOUBLE_EQ(MovieCell::starsForRate(rate), stars) << '"' << rate << '"';
        // fill has to give the rating view the same value that starsForRate returns.
        cell->fill(movie("T", rate, "", ""), MovieCell::Tag::leave);
        EXPECT_DOUBLE_EQ(cell->movieRating->rating(), stars) << '"' << rate << '"';
    }
    EXPECT_EQ(cell->movieTitle->text(), "T");
}

TEST_F(MovieCellTest, StarsFillFractionallyAndStayInRange)
{
    auto stars = StarRatingView::make(CGRectMake(0, 0, 100, 20));
    stars->setRating(4.2);
    // A rating of 4.2 fills stars 0 to 3 completely and leaves 0.2 for the last star, which has
    // index 4.
    EXPECT_DOUBLE_EQ(stars->fillOfStar(0), 1.0);
    EXPECT_NEAR(stars->fillOfStar(4), 0.2, 1e-12);

    // Rendered: 3.5 stars fill three stars and the left half of the fourth.
    stars->setRating(3.5);
    const QImage image = UIRenderer::renderView(stars, 2).convertToFormat(QImage::Format_ARGB32);
    // Five equal stars share the 100-point width after four gaps. The y value of 10.5 is the
    // middle of the 20-point height, and the pixel lambda doubles it to match the scale-2 render.
    const double side = (100 - 4 * stars->starSpacing()) / 5, y = 10.5;
    auto pixel = [&](double x) { return image.pixelColor(int(x * 2), int(y * 2)); };
    auto gold = [](QColor c) { return c.alpha() > 200 && c.red() > 200 && c.blue() < 100; };
    auto centre = [&](int i) { return i * (side + stars->starSpacing()) + side / 2; };
    EXPECT_TRUE(gold(pixel(centre(0))));
    EXPECT_TRUE(gold(pixel(centre(2))));
    // Points 2 to the left and 2 to the right of the fourth star's centre straddle its half-fill
    // edge for a rating of 3.5.
    EXPECT_TRUE(gold(pixel(centre(3) - 2)));
    EXPECT_LT(pixel(centre(3) + 2).alpha(), 50);
    EXPECT_LT(pixel(centre(4)).alpha(), 50);

    // Ratings are clamped to the range 0 to 5, in both directions.
    stars->setRating(42.5); // a rate of 85 "out of ten"
    EXPECT_EQ(stars->rating(), 5.0);
    stars->setRating(-1);
    EXPECT_EQ(stars->rating(), 0.0);
}

TEST_F(MovieCellTest, TagShowsOnlyOnTheHomeGridAndHidesAgainOnReuse)
{
    cell->fill(movie("A", "7", "", "جديد"), MovieCell::Tag::show);
    // With Tag::show and a non-empty tag, the label is shown with the tag's text.
    EXPECT_FALSE(tag->isHidden());
    EXPECT_EQ(tag->text(), "جديد");

    cell->fill(movie("B", "7", "", ""), MovieCell::Tag::show);
    // An empty tag hides the label, so a reused cell does not keep the previous title's tag.
    EXPECT_TRUE(tag->isHidden());

    tag->setText("kept");
    tag->setHidden(false);
    // With Tag::leave, fill does not touch the label at all, whatever the model's tag holds.
    cell->fill(movie("C", "7", "", ""), MovieCell::Tag::leave);
    EXPECT_EQ(tag->text(), "kept");
    EXPECT_FALSE(tag->isHidden());

    cell->tagLabel.reset(); // grids without a tag label
    // With the outlet reset, Tag::show has no label to write to; the test only requires that fill
    // returns.
    cell->fill(movie("D", "7", "", "x"), MovieCell::Tag::show);
}

TEST_F(MovieCellTest, ReusedCellNeverShowsThePreviousTitlesPosterAndACachedPosterShowsAtOnce)
{
    QHttpServer server;
    server.route("/a.png", [] { return QHttpServerResponse("image/png", pngOf(Qt::red)); });
    server.route("/b.png", [] { return QHttpServerResponse("image/png", pngOf(Qt::green)); });
    // Port 0 asks for any free local port; the URLs below are built from the port that listen
    // returns.
    const quint16 port = server.listen(QHostAddress::LocalHost, 0);
    const QString a = QStringLiteral("http://127.0.0.1:%1/a.png").arg(port);
    const QString b = QStringLiteral("http://127.0.0.1:%1/b.png").arg(port);

    // Title A asks for its poster, the cell is reused for B (no link) before it arrives.
    cell->fill(movie("A", "7", a, ""), MovieCell::Tag::leave);
    EXPECT_FALSE(cell->moviePoster->image()) << "no placeholder";
    cell->fill(movie("B", "7", "not a link at all", ""), MovieCell::Tag::leave);
    // A memory cost above zero shows that A's download finished and was cached, even though the
    // cell has moved on to B.
    ASSERT_TRUE(waitFor([&] { return ImageLoader::shared().memoryCost() > 0; })) << "A's poster came";
    // Advancing by 2 goes past the one-second fade, so a late poster would already be on screen by
    // now.
    advance(2);
    EXPECT_FALSE(cell->moviePoster->image()) << "A's late poster must not land on B";

    // A third title's poster arrives and fades in over a second.
    cell->fill(movie("C", "7", b, ""), MovieCell::Tag::leave);
    // C's poster arrives asynchronously, so the test waits until the view holds it.
    ASSERT_TRUE(waitFor([&] { return cell->moviePoster->image() != nullptr; }));
    EXPECT_EQ(cell->moviePoster->image()->qImage().pixelColor(0, 0), QColor(Qt::green));

    // Back to A: its poster is in memory and shows before fill returns.
    cell->fill(movie("A", "7", a, ""), MovieCell::Tag::leave);
    // There is no wait here: A's poster is in memory, so fill sets it before returning.
    ASSERT_TRUE(cell->moviePoster->image());
    EXPECT_EQ(cell->moviePoster->image()->qImage().pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(MovieCellTest, FailedPosterLeavesTheViewEmpty)
{
    // Nothing listens on port 1 of the loopback address, so the request fails.
    cell->fill(movie("A", "7", "http://127.0.0.1:1/none.png", ""), MovieCell::Tag::leave);
    bool done = false;
    // A second request for the same URL signals when the failed load has finished, which tells the
    // test when to look at the cell.
    ImageLoader::shared().loadImage(QUrl("http://127.0.0.1:1/none.png"), [&](const QImage &) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    advance(2);
    // A failed load leaves the poster view empty, with no error image.
    EXPECT_FALSE(cell->moviePoster->image());
}
