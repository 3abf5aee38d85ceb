/*
 * Keeps a constraint's items as weak references, installs an activated constraint on a holder view
 * found by walking up from its first item, and places items in a single layout pass with no
 * solver. That pass gathers the items of the constraints a view holds plus its subviews and sorts
 * them so shallower ones come first. For each item it evaluates the right-hand side of each active
 * constraint into start, end, center or size slots per axis, then resolves those slots into a new
 * frame. Placement reads neither the relation nor the priority.
 */
#include "NSLayoutConstraint.h"

#include "UIView.h"

#include <algorithm>
#include <optional>

NSLayoutConstraint::NSLayoutConstraint(const std::shared_ptr<UIView> &first, NSLayoutAttribute attr1,
                                       NSLayoutRelation relation, const std::shared_ptr<UIView> &second,
                                       NSLayoutAttribute attr2, CGFloat multiplier, CGFloat constant)
    : first_(first), second_(second), attr1_(attr1), attr2_(attr2), relation_(relation),
      multiplier_(multiplier), constant_(constant)
{
}

NSLayoutConstraint::Ptr NSLayoutConstraint::constraintWithItem(
    const std::shared_ptr<UIView> &first, NSLayoutAttribute attr1, NSLayoutRelation relation,
    const std::shared_ptr<UIView> &second, NSLayoutAttribute attr2, CGFloat multiplier, CGFloat constant)
{
    return std::make_shared<NSLayoutConstraint>(first, attr1, relation, second, attr2, multiplier, constant);
}

// Nothing is recomputed here: the holder, the item and the item's superview are only marked, and
// the next layout pass reads the new constant.
void NSLayoutConstraint::setConstant(CGFloat c)
{
    constant_ = c;
    if (owner_)
        owner_->setNeedsLayout();
    if (auto f = first_.lock()) {
        f->setNeedsLayout();
        if (auto s = f->superview())
            s->setNeedsLayout();
    }
}

void NSLayoutConstraint::setActive(bool active)
{
    // Repeated calls with the same state do nothing.
    if (active == active_)
        return;
    if (!active) {
        active_ = false;
        if (owner_)
            owner_->removeConstraint(shared_from_this());
        return;
    }
    auto first = first_.lock();
    auto second = second_.lock();
    // With an expired first item the constraint silently stays inactive.
    if (!first)
        return;
    // The closest common ancestor holds it (the item itself for a constant size).
    UIView *holder = first.get();
    if (second) {
        holder = nullptr;
        // Walks up from the first item; the first view on that chain that has the second item
        // beneath it becomes the holder.
        for (UIView *v = first.get(); v && !holder; v = v->superview().get())
            if (second->isDescendantOfView(v))
                holder = v;
    }
    // Items in unrelated trees leave the constraint inactive.
    if (!holder)
        return;
    active_ = true;
    holder->addConstraint(shared_from_this());
}

void NSLayoutConstraint::activateConstraints(const std::vector<Ptr> &constraints)
{
    for (auto &c : constraints)
        if (c)
            c->setActive(true);
}

namespace {
using A = NSLayoutAttribute;

bool horizontal(A a)
{
    // Anything not listed here, notAnAttribute included, is handled as vertical.
    return a == A::left || a == A::right || a == A::leading || a == A::trailing || a == A::width ||
           a == A::centerX || a == A::leftMargin || a == A::rightMargin || a == A::leadingMargin ||
           a == A::trailingMargin;
}

// The attribute's value for view, in the coordinates of `space` (the first item's superview).
std::optional<CGFloat> valueOf(const UIView &view, A attr, const UIView *space)
{
    CGRect r;
    UIEdgeInsets m;
    // A view measured against itself uses its bounds, and only in that case its margins. For other
    // views the margins stay zero, so margin attributes equal plain edges.
    if (&view == space) {
        r = view.bounds();
        m = view.layoutMargins();
    } else {
        // Without a space, as for a root item, the view's frame is used.
        r = space ? view.convertRectToView(view.bounds(), space) : view.frame();
    }
    switch (attr) {
    case A::left: case A::leading: return r.minX();
    case A::right: case A::trailing: return r.maxX();
    case A::top: return r.minY();
    case A::bottom: return r.maxY();
    case A::width: return r.width();
    case A::height: return r.height();
    case A::centerX: return r.midX();
    case A::centerY: return r.midY();
    case A::leftMargin: case A::leadingMargin: return r.minX() + m.left;
    case A::rightMargin: case A::trailingMargin: return r.maxX() - m.right;
    case A::topMargin: return r.minY() + m.top;
    case A::bottomMargin: return r.maxY() - m.bottom;
    // notAnAttribute gives no value, and placeItem then skips the constraint.
    case A::notAnAttribute: break;
    }
    return std::nullopt;
}

struct Axis {
    std::optional<CGFloat> start, end, center, size;
};

// A later constraint on the same slot overwrites an earlier one.
void place(Axis &axis, A attr, CGFloat value)
{
    switch (attr) {
    case A::left: case A::leading: case A::top: case A::leftMargin: case A::leadingMargin: case A::topMargin:
        axis.start = value; break;
    case A::right: case A::trailing: case A::bottom: case A::rightMargin: case A::trailingMargin:
    case A::bottomMargin:
        axis.end = value; break;
    case A::centerX: case A::centerY: axis.center = value; break;
    case A::width: case A::height: axis.size = value; break;
    case A::notAnAttribute: break;
    }
}

// Start and length along one axis from what is known, keeping the current values otherwise.
void resolve(const Axis &a, CGFloat &origin, CGFloat &length)
{
    // Start and end together win over size. Otherwise, end 100 with size 30 gives origin 70, and
    // center 50 with length 20 gives origin 40; whatever is unknown keeps the current frame value.
    if (a.size)
        length = *a.size;
    if (a.start && a.end) {
        origin = *a.start;
        length = *a.end - *a.start;
    } else if (a.start) {
        origin = *a.start;
    } else if (a.end) {
        origin = *a.end - length;
    } else if (a.center) {
        origin = *a.center - length / 2;
    }
    // An end before the start leaves a length of 0, not a negative one.
    length = std::max<CGFloat>(0, length);
}

void placeItem(UIView &item, const std::vector<NSLayoutConstraint *> &list)
{
    const UIView *space = item.superview().get();
    Axis h, v;
    for (auto *c : list) {
        const A attr = c->firstAttribute();
        CGFloat value = c->constant();
        // A missing second item or attribute leaves the constant alone, as for a fixed size.
        // Otherwise, a second width of 200 with multiplier 0.5 and constant 10 gives 110.
        if (auto second = c->secondItem(); second && c->secondAttribute() != A::notAnAttribute) {
            auto base = valueOf(*second, c->secondAttribute(), space);
            if (!base)
                continue;
            value += *base * c->multiplier();
        }
        place(horizontal(attr) ? h : v, attr, value);
    }
    CGRect f = item.frame();
    resolve(h, f.origin.x, f.size.width);
    resolve(v, f.origin.y, f.size.height);
    // Only a changed frame is written back.
    if (!(f == item.frame()))
        item.setFrame(f);
}
} // namespace

void applyLayoutConstraints(UIView &view)
{
    // Items placed in this pass: first items of the constraints the view holds (its subviews or
    // deeper descendants, the view itself only when it is a root), and its subviews for their own
    // size constraints. Shallower items go first, since deeper ones may be pinned to them.
    auto depth = [&view](const UIView *v) {
        int d = 0;
        for (; v && v != &view; v = v->superview().get())
            ++d;
        return d;
    };
    std::vector<UIView *> items;
    auto add = [&items](UIView *v) {
        if (v && std::find(items.begin(), items.end(), v) == items.end())
            items.push_back(v);
    };
    for (auto &c : view.constraints()) {
        UIView *first = c->firstItem().get();
        // The view itself counts only as a root; otherwise it is placed in its superview's pass.
        if (c->isActive() && first && (first != &view || !view.superview()))
            add(first);
    }
    // Subviews are added even without held constraints, so their own size constraints still apply.
    for (auto &s : view.subviews())
        add(s.get());
    if (!view.superview())
        add(&view);
    // Stable, so items at the same depth keep the order in which they were gathered.
    std::stable_sort(items.begin(), items.end(),
                     [&](const UIView *a, const UIView *b) { return depth(a) < depth(b); });
    for (UIView *item : items) {
        std::vector<NSLayoutConstraint *> list;
        // For the root view, size constraints are left out here because the loop below reads them
        // from the same view's list, which would list them twice.
        for (auto &c : view.constraints())
            if (c->isActive() && c->firstItem().get() == item && (item != &view || !view.superview()) &&
                !(item == &view && c->secondItem() == nullptr))
                list.push_back(c.get());
        // The item's own size constraints.
        for (auto &c : item->constraints())
            if (c->isActive() && c->firstItem().get() == item && !c->secondItem())
                list.push_back(c.get());
        // Items with no applicable constraint keep their frame.
        if (!list.empty())
            placeItem(*item, list);
    }
}
