/*
 * Lays out and paints the work list as an A4 table for printing, preview and PDF. Printout::layOut
 * measures every column at the list's own font size and picks portrait or landscape. It then
 * shrinks the font down to a floor and drops the columns of highest need until the table fits. It
 * shapes each distinct cell text once and splits the rows into pages, keeping the results in Data.
 * paint replays those shapes page by page onto any paged device, so layOut must run first; preview
 * and writePdf run it when no pages exist yet.
 */
#include "worklist/PrintedSheet.h"

#include "worklist/MarkColour.h"
#include "ui/BoxStack.h"
#include "services/TextFile.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextLayout>

#include <algorithm>
#include <numeric>

namespace printsheet {

namespace {

// Everything is laid out in the pixels of a 300 dpi page and scaled to the device when painted,
// so the text measured is the text painted, whatever the printer's resolution.
constexpr qreal kDpi = 300;
// Converts typographic points to reference pixels: 12 pt gives 12 × 300 / 72 = 50 pixels.
constexpr qreal pt(qreal points) { return points * kDpi / 72.0; }

constexpr qreal kMarginMm = 8;
constexpr qreal kPadX = pt(2.5);
constexpr qreal kPadY = pt(1.2);
constexpr qreal kMarkWidth = pt(13);
constexpr qreal kTickWidth = pt(16);
constexpr qreal kNoteWidth = pt(150);
// The widest a column of long texts is made at the list's own size; its texts wrap.
constexpr qreal kLongest = pt(140);
constexpr qreal kTitleSize = 12;
constexpr qreal kHeadingSize = 8;
constexpr qreal kGap = pt(4);

// A 1×1 image whose dots per metre are set for 300 dpi (300 / 0.0254 ≈ 11811). Fonts and layouts
// measured against it report their sizes in reference pixels, whatever screen the program runs on.
// The image is built once, on first use.
QPaintDevice* reference()
{
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = qRound(kDpi / 0.0254);
        i.setDotsPerMeterX(dotsPerMeter);
        i.setDotsPerMeterY(dotsPerMeter);
        return i;
    }();
    return &image;
}

QFont fontOf(qreal points, bool bold = false)
{
    QFont font;
    font.setPointSizeF(points);
    font.setBold(bold);
    // With hinting off, advances are not snapped to the reference pixels' grid, so they stay
    // proportional when the text is painted scaled.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// A text shaped once: its lines, each with its glyph runs and width, in the reference pixels.
struct Line
{
    QList<QGlyphRun> runs;
    qreal width = 0;
};
struct Shaped
{
    QList<Line> lines;
    qreal height = 0;
};

// Breaks a text into lines at wrapWidth, or keeps it on one line when wrapWidth is 0 or less. The
// glyph runs keep their positions inside the line, so draw only has to offset each line.
Shaped shape(const QString& text, const QFont& font, qreal wrapWidth)
{
    Shaped shaped;
    QTextLayout layout(text, font, reference());
    QTextOption option;
    // A Persian text runs right to left also when it begins with a Latin word ("GnRH : 12 ...").
    const bool persian = std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.direction() == QChar::DirAL || c.direction() == QChar::DirR;
    });
    option.setTextDirection(persian ? Qt::RightToLeft : Qt::LeftToRight);
    // AlignAbsolute stops right-to-left lines from being mirrored, so every line starts at x 0 and
    // draw places it by its natural width.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(wrapWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(wrapWidth > 0 ? wrapWidth : 1e7);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        shaped.lines.append({line.glyphRuns(), line.naturalTextWidth()});
    }
    // The height is at least one line of the font, even when the layout gives none, so every cell
    // and caption takes at least one line's room.
    shaped.height = std::max(y, QFontMetricsF(font, reference()).height());
    return shaped;
}

// Draws a shaped text with its right edge (or its centre) at x.
void draw(QPainter* painter, const Shaped& text, qreal right, qreal top, bool centred = false, qreal width = 0)
{
    for (const Line& line : text.lines) {
        // Right-aligned lines end at right. Centred lines sit in the span of width that ends at
        // right: with right 2000, width 2000 and a 400-pixel line, x is 2000 − 1000 − 200 = 800.
        const qreal x = centred ? right - width / 2 - line.width / 2 : right - line.width;
        for (const QGlyphRun& run : line.runs)
            painter->drawGlyphRun(QPointF(x, top), run);
    }
}

// Fills the cell with the mark's colour and draws the mark's shape in black, centred in the cell.
// None has an invalid colour, so nothing is filled for it.
void drawMark(QPainter* painter, duemarks::Mark mark, const QRectF& cell)
{
    const QColor colour = duemarks::colour(mark);
    if (colour.isValid())
        painter->fillRect(cell, colour);
    // The shape's square is 55% of the cell's shorter side: a 50 by 54 cell gives a 27.5-pixel
    // square.
    const qreal size = std::min(cell.height(), cell.width()) * 0.55;
    const QRectF box(cell.center().x() - size / 2, cell.center().y() - size / 2, size, size);
    painter->save();
    painter->setPen(QPen(Qt::black, pt(0.6)));
    switch (mark) {
    case duemarks::Mark::Overdue: {
        QPainterPath path;
        path.moveTo(box.center().x(), box.top());
        path.lineTo(box.bottomRight());
        path.lineTo(box.bottomLeft());
        path.closeSubpath();
        painter->fillPath(path, Qt::black);
        break;
    }
    case duemarks::Mark::Due:
        painter->setBrush(Qt::black);
        painter->drawEllipse(box);
        break;
    case duemarks::Mark::Soon:
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(box);
        break;
    case duemarks::Mark::Closed:
        painter->drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
        break;
    case duemarks::Mark::None:
        break;
    }
    painter->restore();
}

} // namespace

// The footer of each page. layOut also measures one built from two-digit numbers, before the page
// count is known.
QString pageNumber(int page, int pages)
{
    return QStringLiteral("صفحه %1 از %2").arg(page).arg(pages);
}

// Holds the sheet and everything layOut derives from it. shapes is one pool for cell texts and
// group titles. cells and groups hold one entry per row, in the sheet's row order, each an index
// into that pool.
struct Printout::Data
{
    Sheet sheet;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    qreal size = kFontSize;
    QList<int> kept;
    QList<qreal> widths; // of the kept columns
    qreal markWidth = 0;
    QList<Shaped> shapes;
    QList<QList<int>> cells; // per row, per kept column: index into shapes, -1 for none
    QList<int> groups;       // per row: index into shapes of a group's title, -1 for none
    QList<qreal> heights;
    QList<Shaped> titles; // of the kept columns
    qreal titleHeight = 0;
    Shaped title;
    QList<Shaped> heading;
    QList<std::pair<duemarks::Mark, Shaped>> legend;
    qreal headingHeight = 0;
    Shaped footer; // measured on "page 00 of 00"
    QList<int> starts; // empty until laid out
    QList<Shaped> pageFooters;

    // The printable area of an A4 page in the current orientation, less the 8 mm margins,
    // converted from points to reference pixels. It changes with the orientation, so it is read
    // again after the orientation is chosen.
    QSizeF content() const
    {
        const QPageLayout page(QPageSize(QPageSize::A4), orientation, margins(), QPageLayout::Millimeter);
        const QRectF rect = page.paintRect(QPageLayout::Point);
        return QSizeF(pt(rect.width()), pt(rect.height()));
    }
    static QMarginsF margins() { return QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm); }
};

Printout::Printout(Sheet sheet) : d(std::make_unique<Data>())
{
    d->sheet = std::move(sheet);
}

Printout::~Printout() = default;

QPageLayout::Orientation Printout::orientation() const
{
    return d->orientation;
}
qreal Printout::fontSize() const
{
    return d->size;
}
QList<int> Printout::kept() const
{
    return d->kept;
}
int Printout::rowCount() const
{
    return int(d->sheet.rows.size());
}
int Printout::pageCount() const
{
    return int(d->starts.size());
}
QList<int> Printout::pageStarts() const
{
    return d->starts;
}

// The captions of the sheet's columns not in kept, in the sheet's order. Before layOut runs, kept
// is empty and every caption is returned.
QStringList Printout::leftOut() const
{
    QStringList captions;
    for (int c = 0; c < d->sheet.columns.size(); ++c)
        if (!d->kept.contains(c))
            captions.append(d->sheet.columns.at(c).caption);
    return captions;
}

// Progress counts 2 × rows steps: the measuring pass reports r / 2, the shaping pass reports
// rowCount / 2 + r / 2, and the end reports rowCount. paint continues from rowCount. With no rows
// the total is 2. A callback that answers false stops the layout, and the answer is then false.
bool Printout::layOut(const Progress& progress)
{
    const Sheet& sheet = d->sheet;
    const int columnCount = int(sheet.columns.size());
    const int rowCount = int(sheet.rows.size());
    const int total = 2 * std::max(rowCount, 1);
    const auto tell = [&](int done) { return !progress || progress(done, total); };

    // What each column asks for at the list's own size: its widest value (a long text at most
    // kLongest, wider ones wrap) or its title's longest word.
    const QFontMetricsF metrics(fontOf(kFontSize), reference());
    const QFontMetricsF boldMetrics(fontOf(kFontSize, true), reference());
    // Numbers and dates, most of a list, are measured letter by letter: they need no shaping.
    QHash<QString, qreal> measured;
    // The advance of each code point below 0x300, filled on first use; 0 means not measured yet.
    qreal simple[0x300] = {};
    const auto widthOf = [&](const QString& text) {
        auto found = measured.constFind(text);
        if (found != measured.constEnd())
            return *found;
        qreal width = 0;
        for (const QChar c : text) {
            // A code point at or above 0x300 sends the whole text to horizontalAdvance, so it is
            // measured as a string rather than letter by letter.
            if (c.unicode() >= 0x300) {
                width = -1;
                break;
            }
            qreal& advance = simple[c.unicode()];
            if (advance == 0)
                advance = metrics.horizontalAdvance(c);
            width += advance;
        }
        // Every text is cached with its width, so a value repeated across rows is measured only
        // once.
        return *measured.insert(text, width < 0 ? metrics.horizontalAdvance(text) : width);
    };
    QList<qreal> wanted(columnCount, 0);
    for (int c = 0; c < columnCount; ++c) {
        const Column& column = sheet.columns.at(c);
        // A title may wrap between its words, so only its longest word, in bold, sets the column's
        // floor.
        for (const QString& word : column.caption.split(u' ', Qt::SkipEmptyParts))
            wanted[c] = std::max(wanted[c], boldMetrics.horizontalAdvance(word));
        // Tick and note columns get fixed minimum widths: room for a box to tick, or for a note to
        // be written.
        if (column.kind == Cell::Tick)
            wanted[c] = std::max(wanted[c], kTickWidth);
        else if (column.kind == Cell::Note)
            wanted[c] = std::max(wanted[c], kNoteWidth);
    }
    for (int r = 0; r < rowCount; ++r) {
        const Row& row = sheet.rows.at(r);
        // A row with fewer values than columns leaves the missing ones out of the measuring.
        for (int c = 0; c < columnCount && c < row.values.size(); ++c) {
            if (sheet.columns.at(c).kind != Cell::Text)
                continue;
            const QString& value = row.values.at(c);
            qreal width = widthOf(value);
            if (width > kLongest) {
                // A long text wraps between its words: the column is at least its longest word.
                qreal word = 0;
                for (const QString& part : value.split(u' ', Qt::SkipEmptyParts))
                    word = std::max(word, widthOf(part));
                // Example: kLongest is 140 pt, about 583 pixels. A 900-pixel text whose longest
                // word is 200 pixels asks for 583.
                width = std::max(kLongest, word);
            }
            wanted[c] = std::max(wanted[c], width);
        }
        // Progress is reported only on rows 0, 256, 512 and so on, which keeps the callback's cost
        // low on long lists.
        if ((r & 255) == 0 && !tell(r / 2))
            return false;
    }
    // The texts' widths scale with the font; the padding and the mark's column do not. A hair of
    // room is added, so that a text measured to fit is never wrapped for a rounding.
    for (qreal& width : wanted)
        width = width * 1.02 + 1;
    const qreal markWidth = sheet.marks ? kMarkWidth : 0;
    const qreal padding = 2 * kPadX;
    // Sums the width of the given columns: their texts scaled by factor, padding for each column,
    // and the mark column. With factor 0 it gives only the part that does not scale.
    const auto widthAt = [&](const QList<int>& columns, qreal factor) {
        qreal width = markWidth;
        for (int c : columns)
            width += wanted.at(c) * factor + padding;
        return width;
    };
    d->kept.clear();
    for (int c = 0; c < columnCount; ++c)
        d->kept.append(c);

    // Portrait when the list fits there; else landscape, scaled down to a floor, then the
    // columns of the highest need left out.
    d->orientation = QPageLayout::Portrait;
    // Landscape is chosen only when the natural width overflows portrait. content() is then read
    // again for the wider page.
    if (widthAt(d->kept, 1.0) > d->content().width())
        d->orientation = QPageLayout::Landscape;
    const qreal available = d->content().width();
    const qreal fixed = widthAt(d->kept, 0.0);
    const qreal natural = widthAt(d->kept, 1.0);
    // Only the text part is scaled. With 3000 available, 400 fixed and 3700 natural, factor is
    // 2600 / 3300 ≈ 0.79. When even the fixed part overflows, factor becomes 0.
    qreal factor = natural > available ? std::max(0.0, available - fixed) / (natural - fixed) : 1.0;
    // Below the smallest font, the font is held at kSmallestFont and columns are removed instead,
    // those of highest need first. stable_sort keeps the sheet's order among equal needs. At least
    // one column is kept, even if it still overflows.
    if (kFontSize * factor < kSmallestFont) {
        factor = kSmallestFont / kFontSize;
        QList<int> byNeed = d->kept;
        std::stable_sort(byNeed.begin(), byNeed.end(),
                         [&](int a, int b) { return sheet.columns.at(a).need > sheet.columns.at(b).need; });
        for (int c : byNeed) {
            if (widthAt(d->kept, factor) <= available || d->kept.size() <= 1)
                break;
            d->kept.removeOne(c);
        }
    }
    // The chosen font size. Each kept column's width is its wanted width scaled by the same
    // factor, plus padding.
    d->size = kFontSize * factor;
    d->markWidth = markWidth;
    d->widths.clear();
    for (int c : std::as_const(d->kept))
        d->widths.append(wanted.at(c) * factor + padding);
    // A note column takes what the page has left.
    qreal used = std::accumulate(d->widths.begin(), d->widths.end(), d->markWidth);
    // Every note column is checked, but only the first one reached while room remains gets it all,
    // since used is then set to available.
    for (int i = 0; i < d->kept.size(); ++i)
        if (sheet.columns.at(d->kept.at(i)).kind == Cell::Note && used < available) {
            d->widths[i] += available - used;
            used = available;
        }

    // The texts at the size chosen, each distinct one of a column shaped once.
    const QFont font = fontOf(d->size);
    const QFont bold = fontOf(d->size, true);
    const qreal lineHeight = QFontMetricsF(font, reference()).height();
    d->shapes.clear();
    d->cells.clear();
    d->groups.clear();
    d->heights.clear();
    // Each kept column has its own cache keyed by the value, so the same value in two columns is
    // shaped separately, for each column's width.
    QList<QHash<QString, int>> known(d->kept.size());
    QHash<QString, int> knownGroups;
    for (int r = 0; r < rowCount; ++r) {
        const Row& row = sheet.rows.at(r);
        QList<int> cells(d->kept.size(), -1);
        qreal height = lineHeight;
        int group = -1;
        // A group row has no cells. Its title is shaped in bold across the page's content width
        // less padding, once for each distinct title, and the row takes the title's height.
        if (!row.group.isEmpty()) {
            auto found = knownGroups.constFind(row.group);
            if (found == knownGroups.constEnd()) {
                d->shapes.append(shape(row.group, bold, available - 2 * kPadX));
                found = knownGroups.insert(row.group, int(d->shapes.size()) - 1);
            }
            group = *found;
            height = d->shapes.at(group).height;
        } else {
            for (int i = 0; i < d->kept.size(); ++i) {
                const int c = d->kept.at(i);
                // Only non-empty text cells are shaped. Tick and note cells and missing values
                // keep -1.
                if (sheet.columns.at(c).kind != Cell::Text || c >= row.values.size() || row.values.at(c).isEmpty())
                    continue;
                const QString& value = row.values.at(c);
                auto found = known[i].constFind(value);
                if (found == known[i].constEnd()) {
                    // Measured once already, at the list's own size: widths scale with the font.
                    const qreal inside = d->widths.at(i) - 2 * kPadX;
                    // The cached width, scaled by factor with the same 2% and 1-pixel allowance,
                    // is compared with the cell's inside width. Texts within it are shaped on one
                    // line; the others wrap to the inside width.
                    const bool wraps = widthOf(value) * factor * 1.02 + 1 > inside;
                    d->shapes.append(shape(value, font, wraps ? inside : 0));
                    found = known[i].insert(value, int(d->shapes.size()) - 1);
                }
                cells[i] = *found;
                height = std::max(height, d->shapes.at(*found).height);
            }
        }
        d->cells.append(cells);
        d->groups.append(group);
        // A row's height is its tallest shaped cell (at least one line) plus padding above and
        // below.
        d->heights.append(height + 2 * kPadY);
        if ((r & 255) == 0 && !tell(rowCount / 2 + r / 2))
            return false;
    }

    // Column titles are shaped in bold and wrapped to their cells' inside width; the title row
    // takes the tallest of them.
    d->titles.clear();
    d->titleHeight = lineHeight;
    for (int i = 0; i < d->kept.size(); ++i) {
        d->titles.append(shape(sheet.columns.at(d->kept.at(i)).caption, bold, d->widths.at(i) - 2 * kPadX));
        d->titleHeight = std::max(d->titleHeight, d->titles.last().height);
    }
    d->titleHeight += 2 * kPadY;

    // The heading: the title, its lines, what was left out, and the legend.
    const qreal pageWidth = d->content().width();
    d->title = shape(sheet.title, fontOf(kTitleSize, true), pageWidth);
    d->heading.clear();
    QStringList lines = sheet.heading;
    // When columns were dropped, one more heading line names them, so the printed sheet shows what
    // it lacks.
    if (!leftOut().isEmpty())
        lines.append(QStringLiteral("ستونهاي چاپ نشده (جا نشد): ") + leftOut().join(QStringLiteral("، ")));
    for (const QString& line : std::as_const(lines))
        d->heading.append(shape(line, fontOf(kHeadingSize), pageWidth));
    d->legend.clear();
    qreal legendHeight = 0;
    // The legend shows the four marks in a fixed order, and only when the sheet has a mark column.
    if (sheet.marks) {
        for (const duemarks::Mark mark :
             {duemarks::Mark::Overdue, duemarks::Mark::Due, duemarks::Mark::Soon, duemarks::Mark::Closed}) {
            d->legend.append({mark, shape(duemarks::caption(mark), fontOf(kHeadingSize), 0)});
            legendHeight = std::max(legendHeight, d->legend.last().second.height);
        }
    }
    // The heading's height is the title, a gap, the heading lines, the legend's tallest caption
    // and another gap. Only the first page carries the heading.
    d->headingHeight = d->title.height + kGap;
    for (const Shaped& line : std::as_const(d->heading))
        d->headingHeight += line.height;
    d->headingHeight += legendHeight + kGap;

    // Pages: whole rows only; a group's title goes with its first row.
    d->footer = shape(pageNumber(88, 88), fontOf(kHeadingSize), 0);
    // Rows may fill each page down to the footer's height plus a gap above the footer.
    const qreal pageHeight = d->content().height() - d->footer.height - kGap;
    d->starts = {0};
    qreal y = d->headingHeight + d->titleHeight;
    for (int r = 0; r < rowCount; ++r) {
        qreal need = d->heights.at(r);
        // A group's title row also needs room for the row after it, so the title moves to the next
        // page rather than end a page alone.
        if (d->groups.at(r) >= 0 && r + 1 < rowCount)
            need += d->heights.at(r + 1);
        // A row that does not fit starts a new page, unless it is already that page's first row. A
        // row taller than a page is therefore still placed, and no page is left empty. Later pages
        // begin below the column titles only.
        if (y + need > pageHeight && r > d->starts.last()) {
            d->starts.append(r);
            y = d->titleHeight;
        }
        y += d->heights.at(r);
    }
    d->pageFooters.clear();
    // The footers are shaped once the page count is known, one for each page.
    for (int page = 1; page <= d->starts.size(); ++page)
        d->pageFooters.append(shape(pageNumber(page, int(d->starts.size())), fontOf(kHeadingSize), 0));
    // The last progress step; its answer is the method's answer.
    return tell(rowCount);
}

// Gives the device the same A4 page, orientation and margins that layout used, so its paint area
// matches content(). It must run before paint on the same device.
void Printout::preparePage(QPagedPaintDevice* device) const
{
    device->setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), d->orientation, Data::margins(), QPageLayout::Millimeter));
}

// Paints every page from Data without measuring anything again. It returns false when the painter
// cannot begin, a new page cannot be started, or progress answers false.
bool Printout::paint(QPagedPaintDevice* device, const Progress& progress) const
{
    const Sheet& sheet = d->sheet;
    const int rowCount = int(sheet.rows.size());
    QPainter painter;
    if (!painter.begin(device))
        return false;
    // Scales reference pixels to the device: at 1200 dpi, one reference pixel becomes 4 device
    // pixels.
    const qreal scale = device->logicalDpiX() / kDpi;
    const QSizeF content = d->content();
    const QPen line(QColor(90, 90, 90), pt(0.4));
    const QColor titleBackground(232, 232, 232);
    const QColor groupBackground(245, 240, 220);
    const QColor muted(110, 110, 110);
    const qreal tableWidth = std::accumulate(d->widths.begin(), d->widths.end(), d->markWidth);
    const qreal right = content.width();

    for (int page = 0; page < d->starts.size(); ++page) {
        if (page > 0 && !device->newPage())
            return false;
        // The transform is reset for each page and scaled again, so nothing drawn on one page
        // shifts the next.
        painter.resetTransform();
        painter.scale(scale, scale);
        painter.setPen(Qt::black);
        qreal y = 0;
        if (page == 0) {
            draw(&painter, d->title, right, y);
            y += d->title.height + kGap;
            for (const Shaped& text : std::as_const(d->heading)) {
                draw(&painter, text, right, y);
                y += text.height;
            }
            // The legend runs leftward from the right edge: a coloured box as tall as the caption,
            // a 2 pt gap, the caption, then a 10 pt gap before the next mark.
            qreal x = right;
            qreal legendHeight = 0;
            for (const auto& [mark, caption] : std::as_const(d->legend)) {
                const qreal box = caption.height;
                drawMark(&painter, mark, QRectF(x - box, y, box, box));
                x -= box + pt(2);
                draw(&painter, caption, x, y);
                x -= caption.lines.value(0).width + pt(10);
                legendHeight = std::max(legendHeight, caption.height);
            }
            y += legendHeight + kGap;
        }

        // The titles, right to left: the mark, then the columns in order.
        const auto cellLeft = [&](int column) {
            qreal x = right - d->markWidth;
            for (int i = 0; i <= column; ++i)
                x -= d->widths.at(i);
            return x;
        };
        painter.fillRect(QRectF(right - tableWidth, y, tableWidth, d->titleHeight), titleBackground);
        for (int i = 0; i < d->kept.size(); ++i)
            draw(&painter, d->titles.at(i), cellLeft(i) + d->widths.at(i) - kPadX, y + kPadY);
        const qreal tableTop = y;
        y += d->titleHeight;

        const int first = d->starts.at(page);
        const int last = page + 1 < d->starts.size() ? d->starts.at(page + 1) : rowCount;
        for (int r = first; r < last; ++r) {
            const Row& row = sheet.rows.at(r);
            const qreal height = d->heights.at(r);
            painter.setPen(line);
            painter.drawLine(QPointF(right - tableWidth, y), QPointF(right, y));
            // A group row is a tinted band across the table with its bold title at the right; it
            // draws no mark and no cells.
            if (d->groups.at(r) >= 0) {
                painter.fillRect(QRectF(right - tableWidth, y, tableWidth, height), groupBackground);
                painter.setPen(Qt::black);
                draw(&painter, d->shapes.at(d->groups.at(r)), right - kPadX, y + kPadY);
                y += height;
                continue;
            }
            if (sheet.marks)
                drawMark(&painter, row.mark, QRectF(right - d->markWidth, y, d->markWidth, height));
            // Closed rows are written with a grey pen, so their texts look faded.
            painter.setPen(row.mark == duemarks::Mark::Closed ? muted : QColor(Qt::black));
            const QList<int>& cells = d->cells.at(r);
            for (int i = 0; i < d->kept.size(); ++i) {
                const qreal left = cellLeft(i);
                switch (sheet.columns.at(d->kept.at(i)).kind) {
                case Cell::Text:
                    if (cells.at(i) >= 0)
                        draw(&painter, d->shapes.at(cells.at(i)), left + d->widths.at(i) - kPadX, y + kPadY);
                    break;
                // A tick cell gets an empty square to tick by hand, as large as the cell's inside
                // allows and centred in the cell.
                case Cell::Tick: {
                    const qreal box = std::min(height - 2 * kPadY, d->widths.at(i) - 2 * kPadX);
                    painter.save();
                    painter.setPen(QPen(Qt::black, pt(0.8)));
                    painter.drawRect(QRectF(left + (d->widths.at(i) - box) / 2, y + (height - box) / 2, box, box));
                    painter.restore();
                    break;
                }
                // A note cell gets a dotted line near its bottom to write on.
                case Cell::Note:
                    painter.save();
                    painter.setPen(QPen(QColor(150, 150, 150), pt(0.4), Qt::DotLine));
                    painter.drawLine(QPointF(left + kPadX, y + height - kPadY),
                                     QPointF(left + d->widths.at(i) - kPadX, y + height - kPadY));
                    painter.restore();
                    break;
                }
            }
            y += height;
            // Progress continues after layOut's share: rows count on from rowCount and are
            // reported every 128 rows.
            if ((r & 127) == 0 && progress && !progress(rowCount + r, 2 * std::max(rowCount, 1)))
                return false;
        }
        // The grid's lines: the table's frame and the lines between the columns.
        painter.setPen(line);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(right - tableWidth, tableTop, tableWidth, y - tableTop));
        painter.drawLine(QPointF(right - tableWidth, tableTop + d->titleHeight),
                         QPointF(right, tableTop + d->titleHeight));
        // Draws a line at the right edge of each kept column, starting at the mark column's left
        // edge; the frame supplies the table's left side.
        qreal x = right - d->markWidth;
        for (int i = 0; i < d->kept.size(); ++i) {
            painter.drawLine(QPointF(x, tableTop), QPointF(x, y));
            x -= d->widths.at(i);
        }
        painter.setPen(Qt::black);
        const Shaped& footer = d->pageFooters.at(page);
        // The footer is centred across the content width at the foot of the page.
        draw(&painter, footer, right, content.height() - footer.height, true, content.width());
    }
    return painter.end();
}

// Lays the printout out first when it has no pages, then shows a preview dialog. Each repaint the
// dialog asks for runs paint again, with the progress that progressFor builds for the dialog, if
// one is given.
void preview(QWidget* parent, Printout& printout, const std::function<Progress(QWidget* preview)>& progressFor)
{
    if (printout.pageCount() == 0 && !printout.layOut())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printout.preparePage(&printer);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    dialog.setLayoutDirection(Qt::RightToLeft);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&](QPrinter* target) { printout.paint(target, progressFor ? progressFor(&dialog) : Progress()); });
    boxstack::exec(dialog);
}

// error is cleared first. A layout or paint stopped by progress returns false and leaves error
// empty; otherwise error is whatever textfile::writeBytes sets.
bool writePdf(Printout& printout, const QString& path, const Progress& progress, QString* error)
{
    error->clear();
    if (printout.pageCount() == 0 && !printout.layOut(progress))
        return false;
    // Laid out in memory and written whole, as every file of the program is.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // At 300 dpi the device's scale in paint is 1, so one reference pixel is one PDF unit. The
        // writer and buffer are scoped so they are gone before bytes is read.
        QPdfWriter pdf(&buffer);
        pdf.setResolution(int(kDpi));
        pdf.setCreator(QStringLiteral("Vetrilo"));
        printout.preparePage(&pdf);
        if (!printout.paint(&pdf, progress))
            return false;
    }
    // An empty buffer after painting counts as a failure and is given a message of its own.
    if (bytes.isEmpty()) {
        *error = QStringLiteral("فايل PDF ساخته نشد");
        return false;
    }
    return textfile::writeBytes(path, bytes, error);
}

} // namespace printsheet
