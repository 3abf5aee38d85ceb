/*
 * Lays text out with QTextLayout under a width, a line count and a height, measures the result and
 * draws it when a painter is given. layoutText turns the attributes into a QTextOption, using
 * alignmentFor for alignment and the break mode for wrapping. It then creates lines until Qt runs
 * out or a limit stops it, and records in elideFrom the offset where the last shown line begins.
 * After endLayout it builds that line's text with QFontMetricsF. It draws the plain lines from the
 * layout and the elided line with a separate single-line drawText. The result is the widest line
 * and the total height, both rounded up.
 */
#include "TextLayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {
// Natural alignment follows the text's own direction (Qt does not resolve it in QTextLayout).
Qt::Alignment alignmentFor(std::optional<NSTextAlignment> a, bool rtl)
{
    // A missing or natural alignment breaks out of the switch to the direction-based choice below;
    // AlignAbsolute keeps left and right from being mirrored again for right-to-left text.
    switch (a.value_or(NSTextAlignment::natural)) {
    case NSTextAlignment::left: return Qt::AlignLeft | Qt::AlignAbsolute;
    case NSTextAlignment::right: return Qt::AlignRight | Qt::AlignAbsolute;
    case NSTextAlignment::center: return Qt::AlignHCenter;
    case NSTextAlignment::justified: return Qt::AlignJustify;
    case NSTextAlignment::natural: break;
    }
    return (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
}

bool truncates(NSLineBreakMode m)
{
    return m == NSLineBreakMode::byTruncatingTail || m == NSLineBreakMode::byTruncatingHead ||
           m == NSLineBreakMode::byTruncatingMiddle;
}

// Tail truncation and every other mode take ElideRight; the caller only asks when truncates()
// holds.
Qt::TextElideMode elideFor(NSLineBreakMode m)
{
    switch (m) {
    case NSLineBreakMode::byTruncatingHead: return Qt::ElideLeft;
    case NSLineBreakMode::byTruncatingMiddle: return Qt::ElideMiddle;
    default: return Qt::ElideRight;
    }
}
} // namespace

CGSize layoutText(QPainter *painter, const QString &text, const CGRect &rect,
                  const NSStringAttributes &attrs, int maxLines, CGFloat maxHeight)
{
    if (text.isEmpty())
        return {0, 0};
    const UIFont font = attrs.font.value_or(UIFont::systemFontOfSize(12));
    const QFont &qfont = font.qFont();
    // A width that is zero or less, NaN, infinite or above 1e6 counts as no limit: layout runs in
    // 1e6 with no wrapping, so lines break only at line feeds.
    const bool unbounded = rect.size.width <= 0 || !std::isfinite(rect.size.width) || rect.size.width > 1e6;
    const CGFloat width = unbounded ? 1e6 : rect.size.width;
    const bool rtl = text.isRightToLeft();

    QTextOption option(alignmentFor(attrs.alignment, rtl));
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // Any maxLines other than 1 wraps, including 0 (no limit), so only a one-line truncating label
    // stays unwrapped.
    const bool wraps = attrs.lineBreakMode == NSLineBreakMode::byWordWrapping ||
                       attrs.lineBreakMode == NSLineBreakMode::byCharWrapping || maxLines != 1;
    option.setWrapMode(!wraps || unbounded ? QTextOption::NoWrap
                       : attrs.lineBreakMode == NSLineBreakMode::byCharWrapping ? QTextOption::WrapAnywhere
                                                                                 : QTextOption::WrapAtWordBoundaryOrAnywhere);

    // QTextLayout breaks lines only at U+2028; a line feed in a label's text is a new line too.
    QString shown = text;
    // Each line feed is replaced by one character, so offsets in shown match offsets in text;
    // textStart() below indexes both.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, qfont);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    CGFloat y = 0, used = 0;
    int lines = 0;
    int elideFrom = -1;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The line that uses up maxLines, e.g. lines == 1 when maxLines is 2.
        const bool lastAllowed = maxLines > 0 && lines == maxLines - 1;
        // Only checked from the second line on, so the first line is shown even when it is taller
        // than maxHeight; 0.01 absorbs rounding.
        const bool tooTall = maxHeight > 0 && lines > 0 && y + line.height() > maxHeight + 0.01;
        if (tooTall) {
            // The rejected line is already created, so the previous line's start is read after
            // endLayout.
            elideFrom = -2; // the line before was the last shown
            break;
        }
        const bool moreAfter = line.textStart() + line.textLength() < text.size();
        if (lastAllowed && moreAfter && (truncates(attrs.lineBreakMode) || maxLines > 0)) {
            elideFrom = line.textStart();
            line.setPosition({0, y});
            y += line.height();
            ++lines;
            break;
        }
        line.setPosition({0, y});
        y += line.height();
        // Only plain lines add their width here; an elided line's width comes from its elided text
        // further down.
        used = std::max<CGFloat>(used, line.naturalTextWidth());
        ++lines;
    }
    layout.endLayout();

    // Text left over after the last shown line: that line shows the rest elided.
    QString elided;
    int shownLines = layout.lineCount();
    if (elideFrom == -2 && shownLines > 0) {
        // lineCount also counts the rejected line, so the count of placed lines is used instead.
        shownLines = lines;
        elideFrom = layout.lineAt(shownLines - 1).textStart();
    }
    if (elideFrom >= 0) {
        const QFontMetricsF fm(qfont);
        // simplified() folds the remaining line feeds and runs of spaces into single spaces,
        // joining all leftover text into one line.
        const QString rest = text.mid(elideFrom).simplified();
        // A break mode that does not truncate shows the rest without an ellipsis; its width still
        // counts only up to width.
        elided = truncates(attrs.lineBreakMode) ? fm.elidedText(rest, elideFor(attrs.lineBreakMode), width)
                                                : rest;
        used = std::max<CGFloat>(used, std::min<CGFloat>(width, fm.horizontalAdvance(elided)));
    }
    // Without a width limit, used is rebuilt from the natural width of each shown line, discarding
    // the widths gathered above.
    if (unbounded)
        used = 0;
    for (int i = 0; i < std::min(shownLines, layout.lineCount()); ++i)
        if (unbounded)
            used = std::max<CGFloat>(used, layout.lineAt(i).naturalTextWidth());

    if (painter) {
        painter->save();
        painter->setFont(qfont);
        painter->setPen(attrs.foregroundColor.value_or(UIColor::blackColor()).qColor());
        const QPointF origin = rect.origin.toQt();
        // The elided line is drawn from the elided string rather than from the layout, so it is
        // left out of this count.
        const int plain = elideFrom >= 0 ? shownLines - 1 : shownLines;
        for (int i = 0; i < plain && i < layout.lineCount(); ++i)
            layout.lineAt(i).draw(painter, origin);
        if (elideFrom >= 0 && shownLines > 0) {
            const QTextLine last = layout.lineAt(shownLines - 1);
            // The box spans used, not 1e6, when there is no limit, so right or centred alignment
            // lands within the measured text.
            QRectF box(origin.x(), origin.y() + last.y(), unbounded ? used : width, last.height());
            QTextOption one(option.alignment());
            one.setTextDirection(option.textDirection());
            one.setWrapMode(QTextOption::NoWrap);
            painter->drawText(box, elided, one);
        }
        painter->restore();
    }
    return {std::ceil(used), std::ceil(y)};
}
