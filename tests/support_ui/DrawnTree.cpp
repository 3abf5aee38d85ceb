/*
 * Walks a view tree depth first and hands each drawn view to a query: label texts are gathered, or
 * an accessibility identifier is looked for.
 */
#include "DrawnTree.h"

#include "platform/ui/controls/UILabel.h"
#include "platform/ui/core/UIView.h"

#include <functional>

namespace {
void visitDrawn(const UIView &view, double alpha, const std::function<void(const UIView &)> &visit)
{
    alpha *= view.alpha();
    // Alpha 0.1 on a parent and 0.1 on its child gives 0.01, so the child and its whole subtree
    // are skipped.
    if (view.isHidden() || alpha <= 0.01)
        return;
    visit(view);
    for (const auto &child : view.subviews())
        visitDrawn(*child, alpha, visit);
}
} // namespace

QStringList drawnTexts(const UIView &root)
{
    QStringList texts;
    visitDrawn(root, 1, [&](const UIView &view) {
        if (auto label = dynamic_cast<const UILabel *>(&view); label && !label->text().isEmpty())
            texts << label->text();
    });
    return texts;
}

bool isDrawn(const UIView &root, const QString &accessibilityIdentifier)
{
    bool found = false;
    visitDrawn(root, 1, [&](const UIView &view) {
        found = found || view.accessibilityIdentifier() == accessibilityIdentifier;
    });
    return found;
}
