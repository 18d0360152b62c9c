// Card texts of any length lay out in bounded work: a card measures and draws
// at most a fixed number of lines of each text and ends a cut text with an
// ellipsis; the lines are shaped once and drawn where plain text drawing
// would put them.

#include "board/task_card.h"
#include "board/task_card_layout.h"
#include "constants/task_board_style.h"
#include "kit/fonts.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

using namespace velmo;

namespace {

// 1,048,576, used as a number of QChars; as these are UTF-16 units, such a text takes about two
// megabytes.
constexpr qsizetype kMegabyte = 1 << 20;
const QChar kEllipsis(0x2026);

// Appends whole units until the length is reached, so the result can be up to unit.size() - 1
// longer, which the reserve allows for. "lens " has 5 characters, so kMegabyte gives 209,716 units
// and 1,048,580 characters. The unit must not be empty, or the loop would not end.
QString repeated(const QString &unit, qsizetype length)
{
    QString text;
    text.reserve(length + unit.size());
    while (text.size() < length)
        text += unit;
    return text;
}

// Starts from a card with short, ordinary texts and lets fill change it last, so a case differs
// from a normal card only in the text it is about.
Task cardWith(const std::function<void(Task &)> &fill)
{
    Task t;
    t.taskTitle = QStringLiteral("Grind the lens");
    t.taskDescription = QStringLiteral("Polish both faces");
    t.phase = QStringLiteral("Optical Design");
    t.startDate = QStringLiteral("2030/1/2");
    t.endDate = QStringLiteral("2030/2/3");
    t.priorityLevel = 1;
    t.deliverables = {TaskFile{QStringLiteral("file:///d/a.pdf"), QStringLiteral("a.pdf")}};
    fill(t);
    return t;
}

struct HugeCase {
    const char *name;
    std::function<void(Task &)> fill;
    // The block that holds the huge text, and its line limit on each face.
    std::function<const TextBlock &(const TaskCardLayout &)> block;
    // These limits come from the board constants that the cases name, so a changed constant moves
    // the expectation with it.
    int expandedLines;
    int collapsedLines;
};

class HugeCardText : public ::testing::TestWithParam<HugeCase> {};

TEST_P(HugeCardText, IsCutToItsLinesWithAnEllipsis)
{
    const HugeCase &p = GetParam();
    const Task card = cardWith(p.fill);
    // Both faces are computed from the same task at the same width, since each has its own line
    // limit.
    for (const bool expanded : {true, false}) {
        SCOPED_TRACE(expanded ? "expanded" : "collapsed");
        const TaskCardLayout l = TaskCardLayout::compute(card, expanded, 400);
        const TextBlock &b = p.block(l);
        const int limit = expanded ? p.expandedLines : p.collapsedLines;
        // Has to stop the test when there are no lines, because last() below needs one.
        ASSERT_FALSE(b.lines.isEmpty());
        EXPECT_LE(b.lines.size(), limit);
        EXPECT_TRUE(b.elided);
        EXPECT_TRUE(b.lines.last().endsWith(kEllipsis)) << qPrintable(b.lines.last().right(20));
        EXPECT_FALSE(b.glyphs.isEmpty());
        // Half a pixel is allowed for rounding in the measured widths.
        for (qsizetype i = 0; i < b.lineWidths.size(); ++i)
            EXPECT_LE(b.lineWidths.at(i), b.rect.width() + 0.5) << i;
        // The card stays as tall as its limits allow, whatever the text holds.
        EXPECT_LT(l.height, 2000);
        // The card's own rectangle must reach at least as far down as the text, so cut text does
        // not hang out of the card.
        EXPECT_GE(l.card.bottom(), b.rect.bottom());
    }
}

// The return type is spelled out in these three: without it the lambda would return a copy, and
// the reference handed on by std::function would point to a temporary that is gone.
const auto description = [](const TaskCardLayout &l) -> const TextBlock & { return l.description; };
const auto title = [](const TaskCardLayout &l) -> const TextBlock & { return l.title; };
const auto phase = [](const TaskCardLayout &l) -> const TextBlock & { return l.phase; };

// The texts differ in where they can break: nowhere but inside a word, at spaces, after every
// character by a forced break (524,288 lines of "a"), and between wide characters.
INSTANTIATE_TEST_SUITE_P(
    Table, HugeCardText,
    ::testing::Values(
        HugeCase{"DescriptionWithoutSpaces", [](Task &t) { t.taskDescription = QString(kMegabyte, u'x'); }, description,
                 board::expandedDescriptionLines, board::collapsedDescriptionLines},
        HugeCase{"DescriptionOfWords", [](Task &t) { t.taskDescription = repeated(QStringLiteral("lens "), kMegabyte); },
                 description, board::expandedDescriptionLines, board::collapsedDescriptionLines},
        HugeCase{"DescriptionOfLineBreaks",
                 [](Task &t) { t.taskDescription = repeated(QStringLiteral("a\n"), kMegabyte); }, description,
                 board::expandedDescriptionLines, board::collapsedDescriptionLines},
        HugeCase{"WideCharacters", [](Task &t) { t.taskDescription = repeated(QStringLiteral("\u6f22\u5b57"), kMegabyte); },
                 description, board::expandedDescriptionLines, board::collapsedDescriptionLines},
        HugeCase{"Title", [](Task &t) { t.taskTitle = QString(kMegabyte, u'T'); }, title, board::expandedTitleLines,
                 board::collapsedTitleLines},
        HugeCase{"Phase", [](Task &t) { t.phase = repeated(QStringLiteral("phase "), kMegabyte); }, phase,
                 board::expandedPhaseLines, board::phaseLines}),
    [](const auto &info) { return std::string(info.param.name); });

// Kept out of the table because the layout holds file names as a list, one block per tile, and
// only the expanded face is looked at here.
TEST(HugeCardText, AHugeFileNameFillsItsTile)
{
    const Task card = cardWith([](Task &t) {
        t.deliverables = {TaskFile{QStringLiteral("file:///d/a"), QString(kMegabyte, u'f')}};
    });
    const TaskCardLayout l = TaskCardLayout::compute(card, true, 400);
    ASSERT_EQ(l.tileNames.size(), 1);
    EXPECT_LE(l.tileNames.first().lines.size(), board::tileLines);
    EXPECT_TRUE(l.tileNames.first().lines.last().endsWith(kEllipsis));
}

TEST(CardText, ShortTextsAreWholeAndUncut)
{
    // The forced break gives two lines, well under the limit of five, so nothing may be cut.
    const TextBlock b = TextBlock::make(QStringLiteral("Polish both faces\nthen coat"), cardfonts::body(), 300, 5);
    EXPECT_EQ(b.lines, (QStringList{QStringLiteral("Polish both faces"), QStringLiteral("then coat")}));
    EXPECT_FALSE(b.elided);
    // A text that fills its lines exactly is not cut either.
    const TextBlock exact = TextBlock::make(QStringLiteral("one\ntwo"), cardfonts::body(), 300, 2);
    EXPECT_EQ(exact.lines, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_FALSE(exact.elided);
    // One line more than the limit ends the last shown line in an ellipsis.
    const TextBlock cut = TextBlock::make(QStringLiteral("one\ntwo\nthree"), cardfonts::body(), 300, 2);
    // Stops here if the count is wrong, since first() and last() below should be two different
    // lines.
    ASSERT_EQ(cut.lines.size(), 2);
    EXPECT_EQ(cut.lines.first(), QStringLiteral("one"));
    // The last line keeps its own text and gains the ellipsis; "three" is dropped and not joined
    // to it.
    EXPECT_TRUE(cut.lines.last().startsWith(QStringLiteral("two")));
    EXPECT_TRUE(cut.lines.last().endsWith(kEllipsis));
}

// The ink of the stored glyphs lies where drawing the same lines as text puts it.
QRect inkOf(const std::function<void(QPainter &)> &paint)
{
    // Paints on white and returns the bounding box of all pixels darker than middle grey, which
    // leaves out the faint edges of smoothed glyphs. Dark pixels at (20, 30) and (25, 41) alone
    // would give a box 6 wide and 12 high; a blank image gives an empty one.
    QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished before the pixels are read.
        QPainter p(&image);
        p.setPen(Qt::black);
        paint(p);
    }
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

class GlyphPlacement : public ::testing::TestWithParam<Qt::Alignment> {};

TEST_P(GlyphPlacement, MatchesPlainTextDrawing)
{
    // At 180 wide the sentence has to wrap, so the alignment is tested on several lines of
    // different length.
    TextBlock b = TextBlock::make(QStringLiteral("Grind the lens and polish it until it shines"), cardfonts::body(), 180,
                                  3, GetParam());
    // Moved after the lines were shaped, so the stored glyphs have to follow the block to its new
    // place.
    b.moveTo(20, 30);
    ASSERT_GE(b.lines.size(), 2);
    const QRect glyphs = inkOf([&](QPainter &p) { b.draw(p); });
    const QRect text = inkOf([&](QPainter &p) {
        p.setFont(b.font);
        for (qsizetype i = 0; i < b.lines.size(); ++i) {
            // The reference drawing gives each line a box of lineHeight, stacked from the top of
            // the block, and centres the text vertically in it.
            const QRectF line(b.rect.left(), b.rect.top() + i * b.lineHeight, b.rect.width(), b.lineHeight);
            p.drawText(line, static_cast<int>(GetParam() | Qt::AlignVCenter), b.lines.at(i));
        }
    });
    // Two empty boxes would agree with each other, so the glyphs must have left some ink first.
    ASSERT_FALSE(glyphs.isEmpty());
    EXPECT_NEAR(glyphs.left(), text.left(), 2);
    EXPECT_NEAR(glyphs.right(), text.right(), 2);
    EXPECT_NEAR(glyphs.top(), text.top(), 2);
    EXPECT_NEAR(glyphs.bottom(), text.bottom(), 2);
}

INSTANTIATE_TEST_SUITE_P(Alignments, GlyphPlacement, ::testing::Values(Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight));

} // namespace
