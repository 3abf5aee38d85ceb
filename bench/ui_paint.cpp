// Paints a home-grid-like scene (navigation bar, two-column grid of 20 image cells, tab bar)
// offscreen at scale 2, and scrolls a 10,000-item grid. The paint goal here is a median under 4 ms.
#include "platform/ui/UIKit.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>

namespace {
// Creates a single offscreen QGuiApplication for the whole process. argc and argv are static
// because QGuiApplication keeps referring to them. The platform variable is set before
// construction so the offscreen backend is the one chosen.
void ensureApp()
{
    static int argc = 1;
    static char name[] = "bench_ui_paint";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
}

// Registered with the grid as "MovieCell". It shows a clipped, aspect-filled poster above a
// 30-point title strip, inside a content view with rounded corners.
class PosterCell : public UICollectionViewCell {
public:
    explicit PosterCell(const CGRect &frame) : UICollectionViewCell(frame)
    {
        poster = std::make_shared<UIImageView>(CGRectZero);
        poster->setContentMode(UIViewContentMode::scaleAspectFill);
        poster->setClipsToBounds(true);
        title = UILabel::make();
        title->setFont(UIFont::fontWithName(QStringLiteral("Droid Arabic Kufi"), 13));
        title->setTextColor(UIColor::whiteColor());
        title->setTextAlignment(NSTextAlignment::center);
        contentView()->addSubview(poster);
        contentView()->addSubview(title);
        contentView()->layer()->setCornerRadius(6);
        contentView()->setClipsToBounds(true);
    }
    void layoutSubviews() override
    {
        UICollectionViewCell::layoutSubviews();
        const CGRect b = contentView()->bounds();
        // For example, a 172.5 × 270 cell gets a 172.5 × 240 poster, with the title strip at y =
        // 240.
        poster->setFrame({{0, 0}, {b.size.width, b.size.height - 30}});
        title->setFrame({{0, b.size.height - 30}, {b.size.width, 30}});
    }
    std::shared_ptr<UIImageView> poster;
    std::shared_ptr<UILabel> title;
};

// Serves as both the grid's data source and its flow-layout delegate. Scene sets count and the
// single image that every cell shows.
class Feed : public UICollectionViewDataSource, public UICollectionViewDelegateFlowLayout {
public:
    long count = 20;
    UIImage::Ptr image;
    long numberOfItemsInSection(UICollectionView &, long) override { return count; }
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView &cv, const NSIndexPath &p) override
    {
        // The static cast holds only because Scene registers PosterCell alone under "MovieCell".
        auto cell = std::static_pointer_cast<PosterCell>(cv.dequeueReusableCellWithReuseIdentifier(QStringLiteral("MovieCell"), p));
        cell->poster->setImage(image);
        cell->title->setText(QStringLiteral("فيلم رقم %1").arg(p.item + 1));
        return cell;
    }
    std::optional<CGSize> sizeForItemAtIndexPath(UICollectionView &cv, UICollectionViewFlowLayout &,
                                                 const NSIndexPath &) override
    {
        // The item size ignores the index path. On the 375-point grid each item is 172.5 wide,
        // leaving 30 points for the 10-point insets and the gap between the two columns.
        return CGSize{(cv.bounds().size.width - 30) / 2, 270};
    }
};

UIImage::Ptr makePoster()
{
    // At scale 2 this 344 × 480 bitmap matches a 172 × 240 poster.
    QImage img(344, 480, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 480);
    g.setColorAt(0, QColor(40, 60, 120));
    g.setColorAt(1, QColor(200, 80, 60));
    p.fillRect(img.rect(), g);
    p.end();
    return UIImage::imageWithQImage(img, 2);
}

// Builds a 375 × 667 window: a 64-point navigation bar, the grid from y 64 to 618 and a 49-point
// tab bar below it. The Scene keeps the feed for as long as it exists.
struct Scene {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UICollectionView> grid;
    std::shared_ptr<Feed> feed = std::make_shared<Feed>();

    explicit Scene(long items)
    {
        window = std::make_shared<UIWindow>();
        window->setBackgroundColor(UIColor::blackColor());
        auto nav = UIView::make(CGRectMake(0, 0, 375, 64));
        nav->setBackgroundColor(UIColor::colorWithWhite(0.1, 1));
        auto title = UILabel::make(CGRectMake(0, 20, 375, 44));
        title->setText(QStringLiteral("الرئيسية"));
        title->setTextAlignment(NSTextAlignment::center);
        title->setTextColor(UIColor::whiteColor());
        title->setFont(UIFont::fontWithName(QStringLiteral("Droid Arabic Kufi"), 17));
        nav->addSubview(title);

        auto layout = UICollectionViewFlowLayout::make();
        layout->sectionInset = {10, 10, 10, 10};
        grid = UICollectionView::make(CGRectMake(0, 64, 375, 554), layout);
        grid->registerClass<PosterCell>(QStringLiteral("MovieCell"));
        feed->count = items;
        feed->image = makePoster();
        grid->setDataSource(feed);
        grid->setDelegate(feed);

        auto tabs = UIView::make(CGRectMake(0, 618, 375, 49));
        tabs->setBackgroundColor(UIColor::colorWithWhite(0.08, 1));
        for (int i = 0; i < 5; ++i) {
            // Each of the five 75-point tabs gets a 25-point icon centred at x offset 25, with its
            // label below at y 32.
            auto icon = UIView::make(CGRectMake(i * 75 + 25, 6, 25, 25));
            icon->setBackgroundColor(UIColor::grayColor());
            icon->layer()->setCornerRadius(4);
            auto label = UILabel::make(CGRectMake(i * 75, 32, 75, 14));
            label->setFont(UIFont::systemFontOfSize(10));
            label->setTextAlignment(NSTextAlignment::center);
            label->setTextColor(UIColor::lightGrayColor());
            label->setText(QStringLiteral("Tab %1").arg(i + 1));
            tabs->addSubview(icon);
            tabs->addSubview(label);
        }
        // The grid is added first so the navigation and tab bars, added after it, draw over its
        // scrolled content.
        window->addSubview(grid);
        window->addSubview(nav);
        window->addSubview(tabs);
        // Lays out before any render, so the first timed frame already has its cells.
        window->layoutIfNeeded();
    }
};

void BM_PaintHomeGrid(benchmark::State &state)
{
    ensureApp();
    Scene scene(20);
    // This warm-up render is kept out of the timed loop.
    UIRenderer::renderWindow(scene.window, 2); // first frame draws the labels once
    for (auto _ : state) {
        QImage frame = UIRenderer::renderWindow(scene.window, 2);
        // Stops the compiler from discarding the rendered frame as unused.
        benchmark::DoNotOptimize(frame.constBits());
    }
}
// Nine repetitions, reporting only the aggregates (mean, median and deviation) that the median
// goal is judged on.
BENCHMARK(BM_PaintHomeGrid)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_ScrollTenThousand(benchmark::State &state)
{
    ensureApp();
    Scene scene(10000);
    size_t mostVisible = 0;
    for (auto _ : state) {
        CGPoint o = scene.grid->contentOffset();
        // Steps 37 points per iteration and wraps to the top once past the largest offset, so the
        // loop can run for any number of iterations.
        o.y += 37;
        if (o.y > scene.grid->maximumContentOffset().y)
            o.y = 0;
        scene.grid->setContentOffset(o);
        // Tracks the largest number of cells on screen at once, which the cell-count check below
        // is measured against.
        mostVisible = std::max(mostVisible, scene.grid->visibleCells().size());
    }
    // Visible cells plus at most one row (two cells) are ever made.
    if (scene.grid->createdCellCount() > mostVisible + 2)
        state.SkipWithError("the grid made more cells than it shows plus one row");
    // Reports the total number of cells created, whether or not the check above failed.
    state.counters["cells"] = double(scene.grid->createdCellCount());
}
BENCHMARK(BM_ScrollTenThousand);
} // namespace

BENCHMARK_MAIN();
