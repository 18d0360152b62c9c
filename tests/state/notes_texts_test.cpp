/*
 * Checks the functions that turn a note's raw values into what is displayed: file type and picture
 * from a name, size text, time and date text, and the indexes of the notes a query shows. Most
 * groups pair a small case struct with one parameterized test and a table of rows, so a new case
 * usually means just a new row. Text in the rows is plain UTF-8 and becomes a QString in the test
 * body. The current day is passed in as a constant, so results do not depend on the clock, and the
 * shared data is constant, so the tests can run in any order.
 */
#include "models/comment.h"
#include "models/note_files.h"
#include "models/note_texts.h"
#include "models/notes_filter.h"

#include <gtest/gtest.h>

#include <optional>

using namespace velmo;
using namespace Qt::StringLiterals;

namespace {

// ----- what a file's name says -----

struct FileTypeCase {
    const char *path;
    const char *type;
};

// The empty class only ties the parameter type to a suite name; the table below supplies the
// values.
class GetFileType : public ::testing::TestWithParam<FileTypeCase> {};

TEST_P(GetFileType, ByTheMimeTypeOfItsEnding)
{
    EXPECT_EQ(getFileType(QString::fromUtf8(GetParam().path)), QString::fromUtf8(GetParam().type));
}

// Three kinds have a name of their own. An ending with a known but different type, such as .gz or
// .txt, gives "other", while a missing or unrecognised ending gives "unknown".
INSTANTIATE_TEST_SUITE_P(Paths, GetFileType,
                         ::testing::Values(FileTypeCase{"/home/mia/photo.png", "image"},
                                           FileTypeCase{"scan.JPG", "image"},
                                           FileTypeCase{"clip.mp4", "video"},
                                           FileTypeCase{"report.pdf", "pdf"},
                                           // The type lookup itself ignores case.
                                           FileTypeCase{"REPORT.PDF", "pdf"},
                                           FileTypeCase{"archive.tar.gz", "other"},
                                           FileTypeCase{"minutes.txt", "other"},
                                           FileTypeCase{"no-ending", "unknown"},
                                           FileTypeCase{"data.qqzzxx", "unknown"}));

struct PictureCase {
    const char *name;
    FilePicture picture;
};

class FilePictureChoice : public ::testing::TestWithParam<PictureCase> {};

// Unlike getFileType, this choice is case-sensitive: "REPORT.PDF" counts as "pdf" there but gets
// the generic picture here. Making both agree would break rows in one of the two tables.
TEST_P(FilePictureChoice, ByTheEndingExactlyAsWritten)
{
    EXPECT_EQ(filePictureFor(QString::fromUtf8(GetParam().name)), GetParam().picture);
}

// "Makefile" and "png" both lack a dot, so the whole name is compared with the listed endings: the
// first matches none, the second does. "trailing." has an empty ending and falls back to the
// generic picture.
INSTANTIATE_TEST_SUITE_P(
    Names, FilePictureChoice,
    ::testing::Values(PictureCase{"photo.png", FilePicture::Itself}, PictureCase{"photo.jpg", FilePicture::Itself},
                      PictureCase{"photo.jpeg", FilePicture::Itself}, PictureCase{"anim.gif", FilePicture::Itself},
                      // Upper-case endings are not the ones listed.
                      PictureCase{"photo.PNG", FilePicture::Generic}, PictureCase{"REPORT.PDF", FilePicture::Generic},
                      PictureCase{"report.pdf", FilePicture::Pdf}, PictureCase{"letter.doc", FilePicture::Document},
                      PictureCase{"letter.docx", FilePicture::Document},
                      PictureCase{"budget.xls", FilePicture::Spreadsheet},
                      PictureCase{"budget.xlsx", FilePicture::Spreadsheet},
                      PictureCase{"budget.csv", FilePicture::Spreadsheet}, PictureCase{"clip.mp4", FilePicture::Video},
                      PictureCase{"clip.mov", FilePicture::Video}, PictureCase{"clip.avi", FilePicture::Video},
                      PictureCase{"clip.wmv", FilePicture::Video},
                      // Only the part after the last "." counts.
                      PictureCase{"archive.tar.gz", FilePicture::Generic},
                      PictureCase{"scan.png.pdf", FilePicture::Pdf}, PictureCase{"Makefile", FilePicture::Generic},
                      PictureCase{"trailing.", FilePicture::Generic},
                      // A name without "." is all ending.
                      PictureCase{"png", FilePicture::Itself}));

struct SizeCase {
    // No value means the size is not known; zero and negative sizes are shown with the same text.
    std::optional<qint64> bytes;
    const char *text;
};

class SizeText : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeText, IsReadableWithUnits)
{
    EXPECT_EQ(humanReadableSize(GetParam().bytes), QString::fromUtf8(GetParam().text));
}

// Units step by 1024 and a decimal appears only when needed: 1536 / 1024 gives 1.5, while 1024
// gives 1 and not 1.0. The cast to qint64 matters in the last row, since 5632 * 1024 * 1024 is
// 5905580032 and does not fit a 32-bit int.
INSTANTIATE_TEST_SUITE_P(Sizes, SizeText,
                         ::testing::Values(SizeCase{std::nullopt, "Unknown size"}, SizeCase{0, "Unknown size"},
                                           SizeCase{-12, "Unknown size"}, SizeCase{1, "1 B"},
                                           SizeCase{1023, "1023 B"}, SizeCase{1024, "1 KB"},
                                           SizeCase{1536, "1.5 KB"}, SizeCase{10 * 1024 * 1024, "10 MB"},
                                           SizeCase{qint64(300) * 1024 * 1024, "300 MB"},
                                           SizeCase{qint64(5632) * 1024 * 1024, "5.5 GB"}));

// ----- the header line, with a fixed "today" -----

struct HeaderCase {
    const char *name;
    QDateTime createdAt; // local time
    const char *time;
    // Empty when the note was created on the fixed "today", since the date is then left out.
    const char *date;
};

const QDate kToday(2030, 3, 7);

class NoteHeader : public ::testing::TestWithParam<HeaderCase> {};

// Converting to UTC keeps the instant but may change the calendar day. One hour east of UTC, 00:15
// on 12/31 becomes 23:15 on 12/30, so a text made without going back to local time would show the
// wrong day.
TEST_P(NoteHeader, ShowsTimeAndDateUnlessToday)
{
    const HeaderCase &c = GetParam();
    EXPECT_EQ(noteTimeText(c.createdAt), QString::fromUtf8(c.time));
    EXPECT_EQ(noteDateText(c.createdAt, kToday), QString::fromUtf8(c.date));
    // Stored timestamps come back in UTC: the texts are the same.
    EXPECT_EQ(noteTimeText(c.createdAt.toUTC()), QString::fromUtf8(c.time));
    EXPECT_EQ(noteDateText(c.createdAt.toUTC(), kToday), QString::fromUtf8(c.date));
}

// Hours run on the 24-hour count without a leading zero and still get AM or PM, so 13:05 reads
// "13:05 PM". Month and day are padded to two digits. The last row lies after "today" and shows
// its date too, so only the same day hides it.
INSTANTIATE_TEST_SUITE_P(
    Days, NoteHeader,
    ::testing::Values(HeaderCase{"today", QDateTime(kToday, QTime(13, 5)), "13:05 PM", ""},
                      HeaderCase{"todayMorning", QDateTime(kToday, QTime(9, 0)), "9:00 AM", ""},
                      HeaderCase{"yesterday", QDateTime(kToday.addDays(-1), QTime(9, 30)), "9:30 AM", "03/06/2030"},
                      // "k" counts midnight as hour 24.
                      HeaderCase{"otherYear", QDateTime(QDate(2029, 12, 31), QTime(0, 15)), "24:15 AM",
                                 "12/31/2029"},
                      HeaderCase{"noon", QDateTime(QDate(2031, 1, 2), QTime(12, 0)), "12:00 PM", "01/02/2031"}),
    [](const auto &info) { return std::string(info.param.name); });

// An invalid QDateTime must give empty text for both parts, also when a valid "today" is passed.
TEST(NoteHeaderText, MissingTimeGivesNoText)
{
    EXPECT_EQ(noteTimeText(QDateTime()), QString());
    EXPECT_EQ(noteDateText(QDateTime(), kToday), QString());
}

// ----- filter x search x type -----

Comment note(std::optional<QString> type, std::optional<QString> text)
{
    // Fields other than type and text keep their defaults, so the query cases can depend on those
    // two alone.
    Comment c;
    c.type = std::move(type);
    c.comment = std::move(text);
    return c;
}

// 0: text note, 1: file note, 2: text note, 3: file note without text, 4: note without type.
const QList<Comment> kNotes{note(u"text"_s, u"Lens polished today"_s), note(u"file"_s, u"LENS drawings attached"_s),
                            note(u"text"_s, u"Meeting moved"_s), note(u"file"_s, std::nullopt),
                            note(std::nullopt, u"an old lens note"_s)};

struct QueryCase {
    const char *name;
    NotesFilter filter;
    bool searching;
    const char *text;
    // Positions in kNotes, in list order, not the notes themselves. Reordering kNotes would mean
    // changing these rows.
    QList<int> shown;
};

class NotesQueryTable : public ::testing::TestWithParam<QueryCase> {};

TEST_P(NotesQueryTable, ShowsTheMatchingNotesInOrder)
{
    const QueryCase &c = GetParam();
    const NotesQuery query{c.filter, c.searching, QString::fromUtf8(c.text)};
    EXPECT_EQ(shownNotes(kNotes, query), c.shown);
}

// "lens" finds 0, 1 and 4 through "Lens", "LENS" and "lens"; note 3 has no text, so a search
// cannot match it. In searchMediaOnly the word "moved" finds note 2, a text note that the filter
// alone would hide.
INSTANTIATE_TEST_SUITE_P(
    Queries, NotesQueryTable,
    ::testing::Values(
        QueryCase{"all", NotesFilter::AllNotes, false, "", {0, 1, 2, 3, 4}},
        QueryCase{"textOnly", NotesFilter::TextOnly, false, "", {0, 2}},
        // A note without a type is not a text note.
        QueryCase{"mediaOnly", NotesFilter::MediaOnly, false, "", {1, 3, 4}},
        // Searching ignores the filter and case, and matches anywhere.
        QueryCase{"searchAll", NotesFilter::AllNotes, true, "lens", {0, 1, 4}},
        QueryCase{"searchTextOnly", NotesFilter::TextOnly, true, "LeNs", {0, 1, 4}},
        QueryCase{"searchMediaOnly", NotesFilter::MediaOnly, true, "moved", {2}},
        QueryCase{"searchMiddle", NotesFilter::AllNotes, true, "ished to", {0}},
        QueryCase{"searchNothing", NotesFilter::MediaOnly, true, "prism", {}},
        // The stored text stays after the field is emptied: the filter is back.
        QueryCase{"stoppedSearching", NotesFilter::TextOnly, false, "lens", {0, 2}}),
    [](const auto &info) { return std::string(info.param.name); });

// The labels are compared letter by letter, so a change of wording has to be made here as well.
TEST(NotesFilterLabels, AreTheMenuTexts)
{
    EXPECT_EQ(notesFilterLabel(NotesFilter::AllNotes), u"All notes"_s);
    EXPECT_EQ(notesFilterLabel(NotesFilter::TextOnly), u"Text only"_s);
    EXPECT_EQ(notesFilterLabel(NotesFilter::MediaOnly), u"Media only"_s);
}

} // namespace
