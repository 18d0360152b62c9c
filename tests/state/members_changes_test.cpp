// The arithmetic of the members dialog: ticks, "Done" lists, who gets a tick
// row, and the pilot uids found by name.

#include "models/members_draft.h"

#include <gtest/gtest.h>

#include <ostream>

namespace velmo {
namespace {

using namespace Qt::StringLiterals;

// The uid comes first and the name second, while ProjectPilots takes each name before its uid.
// Mixing the two up still compiles, since both are texts.
ProjectMember m(const char *uid, const char *name)
{
    return projectMember(QString::fromLatin1(uid), QString::fromLatin1(name));
}

// Only uid and name are set; the other fields keep User's defaults. An empty name is a real case
// here, used below for a user whom no pilot lookup may match.
User user(const char *uid, const char *name)
{
    User u;
    u.uid = QString::fromLatin1(uid);
    u.name = QString::fromLatin1(name);
    return u;
}

// Joins the entries as uid:name in list order, so one text comparison checks members, names and
// order at once and a failure prints readably: Bea then Mia gives "b:Bea, me:Mia", and an empty
// list gives an empty text. An unset uid or name reads the same as an empty one, so these
// comparisons cannot tell the two apart.
std::string show(const QList<ProjectMember> &list)
{
    QStringList out;
    for (const ProjectMember &e : list)
        out.append(e.uid.value_or(QString()) + u":"_s + e.username.value_or(QString()));
    return out.join(u", "_s).toStdString();
}

// The name doubles as the suffix of the test's name, so it must be unique in its suite and keep to
// letters and digits, as GoogleTest asks.
struct DoneCase {
    const char *name;
    QList<ProjectMember> selection;
    QList<ProjectMember> former;
    // Filled in the order pilot name, pilot uid, co-pilot name, co-pilot uid; plain braces stand
    // for no pilots at all.
    ProjectPilots pilots;
    QList<ProjectMember> newMembers;
    QList<ProjectMember> removed;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DoneCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const DoneCase &c, std::ostream *os)
{
    *os << c.name;
}

class DoneLists : public ::testing::TestWithParam<DoneCase> {};

// Selection + pilot + co-pilot + the signed-in user (me: Mia); a later entry
// replaces an earlier one of the same uid and moves to the end; removed are the
// former members whose uid is nowhere in that list.
TEST_P(DoneLists, FollowTheSelectionThePilotsAndTheSignedInUser)
{
    const DoneCase &c = GetParam();
    // Take the selection me, p, b with p as pilot: adding the pilot drops the first p and leaves
    // me, b, p; adding the signed-in user then drops the first me and leaves b, p, me. An empty
    // selection still gains the signed-in user, which is why that uid cannot end up among the
    // removed.
    const MemberChanges changes = memberChanges(c.selection, c.former, c.pilots, m("me", "Mia"));
    EXPECT_EQ(show(changes.newMembers), show(c.newMembers));
    EXPECT_EQ(show(changes.removed), show(c.removed));
    // The pilots come back untouched, even a name without a uid, although such a pilot adds no
    // member.
    EXPECT_EQ(changes.pilots, c.pilots);
}

INSTANTIATE_TEST_SUITE_P(
    Members, DoneLists,
    ::testing::Values(
        DoneCase{"OnlyMeStaysOnlyMe", {m("me", "Mia")}, {m("me", "Mia")}, {}, {m("me", "Mia")}, {}},
        DoneCase{"TickedUserJoinsAndIMoveToTheEnd",
                 {m("me", "Mia"), m("b", "Bea")},
                 {m("me", "Mia")},
                 {},
                 {m("b", "Bea"), m("me", "Mia")},
                 {}},
        DoneCase{"UntickedMemberIsRemoved",
                 {m("me", "Mia"), m("b", "Bea")},
                 {m("me", "Mia"), m("b", "Bea"), m("c", "Cid")},
                 {},
                 {m("b", "Bea"), m("me", "Mia")},
                 {m("c", "Cid")}},
        DoneCase{"NewPilotJoinsAfterTheSelection",
                 {m("me", "Mia")},
                 {m("me", "Mia")},
                 {u"Pia"_s, u"p"_s, QString(), QString()},
                 {m("p", "Pia"), m("me", "Mia")},
                 {}},
        DoneCase{"PilotAndCopilotAreNeverRemoved",
                 {m("me", "Mia")},
                 {m("me", "Mia"), m("p", "Pia"), m("q", "Quo")},
                 {u"Pia"_s, u"p"_s, u"Quo"_s, u"q"_s},
                 {m("p", "Pia"), m("q", "Quo"), m("me", "Mia")},
                 {}},
        DoneCase{"TickedPilotMovesToThePilotsPlace",
                 {m("me", "Mia"), m("p", "Pia"), m("b", "Bea")},
                 {m("me", "Mia")},
                 {u"Pia"_s, u"p"_s, QString(), QString()},
                 {m("b", "Bea"), m("p", "Pia"), m("me", "Mia")},
                 {}},
        DoneCase{"OnePersonAsPilotAndCopilotIsOneMember",
                 {m("me", "Mia")},
                 {m("me", "Mia")},
                 {u"Pia"_s, u"p"_s, u"Pia"_s, u"p"_s},
                 {m("p", "Pia"), m("me", "Mia")},
                 {}},
        DoneCase{"APilotNameWithoutUidAddsNobody",
                 {m("me", "Mia")},
                 {m("me", "Mia")},
                 {u"Ghost"_s, QString(), QString(), QString()},
                 {m("me", "Mia")},
                 {}},
        DoneCase{"ALaterEntryReplacesTheNameOfAnEarlierOne",
                 {m("me", "Mia"), m("p", "P. old")},
                 {m("me", "Mia"), m("p", "P. old")},
                 {u"Pia"_s, u"p"_s, QString(), QString()},
                 {m("p", "Pia"), m("me", "Mia")},
                 {}},
        DoneCase{"TheSignedInUserIsNeverRemoved",
                 {},
                 {m("me", "Mia"), m("b", "Bea")},
                 {},
                 {m("me", "Mia")},
                 {m("b", "Bea")}}),
    [](const ::testing::TestParamInfo<DoneCase> &info) { return std::string(info.param.name); });

struct TickCase {
    const char *name;
    QList<ProjectMember> before;
    bool ticked;
    ProjectMember who;
    QList<ProjectMember> after;
};

void PrintTo(const TickCase &c, std::ostream *os)
{
    *os << c.name;
}

class Ticks : public ::testing::TestWithParam<TickCase> {};

TEST_P(Ticks, ChangeTheSelection)
{
    const TickCase &c = GetParam();
    // The parameter is const and onUserSelected() edits the list it is given, so it works on a
    // copy.
    QList<ProjectMember> selection = c.before;
    onUserSelected(selection, c.ticked, c.who.uid.value_or(QString()), c.who.username.value_or(QString()));
    EXPECT_EQ(show(selection), show(c.after));
}

// Unticking matches uid and name together: b with Bea takes out both b entries and leaves me,
// while b with Beatrix matches nothing and leaves the list as it was.
INSTANTIATE_TEST_SUITE_P(
    Members, Ticks,
    ::testing::Values(TickCase{"TickAppends", {m("me", "Mia")}, true, m("b", "Bea"), {m("me", "Mia"), m("b", "Bea")}},
                      TickCase{"UntickRemovesEveryMatchingEntry",
                               {m("b", "Bea"), m("me", "Mia"), m("b", "Bea")},
                               false,
                               m("b", "Bea"),
                               {m("me", "Mia")}},
                      TickCase{"UntickNeedsTheSameName",
                               {m("b", "Bea"), m("me", "Mia")},
                               false,
                               m("b", "Beatrix"),
                               {m("b", "Bea"), m("me", "Mia")}}),
    [](const ::testing::TestParamInfo<TickCase> &info) { return std::string(info.param.name); });

// The username is a fixed filler; the tests below tell entries apart by uid alone.
QVariantMap entry(const char *uid)
{
    return {{u"uid"_s, QString::fromLatin1(uid)}, {u"username"_s, u"x"_s}};
}

TEST(MembersOnlyMember, HoldsForExactlyOneEntryOfThatUid)
{
    EXPECT_TRUE(containsOnlyOneItem({entry("me")}, u"me"_s));
    EXPECT_FALSE(containsOnlyOneItem({entry("b")}, u"me"_s));
    // The right uid is there, but a second entry makes the answer false.
    EXPECT_FALSE(containsOnlyOneItem({entry("me"), entry("b")}, u"me"_s));
    EXPECT_FALSE(containsOnlyOneItem({}, u"me"_s));
    EXPECT_FALSE(containsOnlyOneItem({QVariantMap{{u"username"_s, u"x"_s}}}, u"me"_s));
}

// The dialog's rows: every user but the pilot, the co-pilot and the signed-in
// user; the pilots' uids come from the last user bearing their name.
TEST(MembersDraftRows, LeaveOutThePilotsAndMeAndFindThePilotsByName)
{
    Project project;
    // The pilot is known by name only, so the uid expected below can come only from the lookup.
    project.lead = u"Pia"_s;
    project.leadID = QString();
    project.copilot = QString();
    project.copilotID = QString();
    MembersDraft draft = MembersDraft::open({entry("me"), entry("b")}, project);
    // Two users are called Pia, and p2 stands later in the list, so the lookup settles on p2.
    const QList<User> users{user("me", "Mia"), user("p1", "Pia"), user("b", "Bea"), user("p2", "Pia"),
                            user("n", "")};
    draft.resolvePilotIds(users);
    EXPECT_EQ(draft.pilots().leadID, u"p2"_s);
    // A nameless user is not taken for the unset co-pilot.
    EXPECT_EQ(draft.pilots().copilotID, QString());

    QStringList rows;
    for (const User &u : draft.tickRows(users, u"me"_s))
        rows.append(*u.uid);
    // From me, p1, b, p2 and n the rows keep b and n. p1 is gone as well although the pilot's uid
    // is p2, so a match on the uid alone would not be enough; n stays even though the co-pilot's
    // name is empty too.
    EXPECT_EQ(rows, (QStringList{u"b"_s, u"n"_s}));
    EXPECT_TRUE(draft.isTicked(u"b"_s));
    EXPECT_FALSE(draft.isTicked(u"n"_s));

    draft.chooseCopilot(u"Bea"_s);
    // The choice is made by name, so the uids are looked up again before the rows are built. Bea
    // then leaves the rows although she is already a member.
    draft.resolvePilotIds(users);
    EXPECT_EQ(draft.pilots().copilotID, u"b"_s);
    rows.clear();
    for (const User &u : draft.tickRows(users, u"me"_s))
        rows.append(*u.uid);
    EXPECT_EQ(rows, (QStringList{u"n"_s}));
    // The draft's choices leave the project as it was.
    EXPECT_EQ(project.copilot, QString());
}

} // namespace
} // namespace velmo
