#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "foundation/UndoHistory.h"

namespace {

// Records every Do, Undo and destruction as "+name", "-name" and "~name" in one log, so a
// test can check exactly which calls the history made and in what order.
struct Log {
    std::string text;
    void Add(char op, const char* name)
    {
        if (!text.empty()) text += ' ';
        text += op;
        text += name;
    }
    std::string Take()
    {
        std::string t = text;
        text.clear();
        return t;
    }
};

class TestAction : public UndoableAction {
public:
    TestAction(Log* log, const char* name, int answer = 1) : log(log), name(name), answer(answer) {}
    int Do() override
    {
        log->Add('+', name);
        return answer;
    }
    void Undo() override { log->Add('-', name); }
    ~TestAction() override { log->Add('~', name); }

    Log* log;
    const char* name;
    int answer;
};

// Checks that the links run first..last both ways, start with the sentinel and match count.
void ExpectConsistent(const UndoHistory& h)
{
    ASSERT_NE(h.first, nullptr);
    EXPECT_EQ(h.first->prev, nullptr);
    u32 n = 0;
    const UndoableAction* prev = nullptr;
    for (const UndoableAction* a = h.first; a; a = a->next) {
        EXPECT_EQ(a->prev, prev);
        prev = a;
        ++n;
    }
    EXPECT_EQ(prev, h.last);
    EXPECT_EQ(n, h.count);
    if (h.current) {
        bool found = false;
        for (const UndoableAction* a = h.first; a; a = a->next) found |= a == h.current;
        EXPECT_TRUE(found) << "current is not in the list";
    }
}

// The action's name; "sentinel" for the history's first, "none" for null.
std::string Name(const UndoableAction* a)
{
    if (!a) return "none";
    const TestAction* t = dynamic_cast<const TestAction*>(a);
    return t ? t->name : "sentinel";
}

// The actions after the sentinel, by name, in order.
std::string Names(const UndoHistory& h)
{
    std::string names;
    for (const UndoableAction* a = h.first ? h.first->next : nullptr; a; a = a->next)
        names += (names.empty() ? "" : " ") + Name(a);
    return names;
}

// Steps with Undo (or Redo) until it answers 0; answers how often it answered 1 before, or -1
// when it answered anything else or went on past the history's length.
int StepAll(UndoHistory& h, int (UndoHistory::*step)())
{
    for (u32 n = 0; n <= h.count; ++n) {
        const int answer = (h.*step)();
        if (answer != 1) return answer == 0 ? int(n) : -1;
    }
    return -1;
}
int UndoAll(UndoHistory& h) { return StepAll(h, &UndoHistory::Undo); }
int RedoAll(UndoHistory& h) { return StepAll(h, &UndoHistory::Redo); }

// A history of the sentinel and `actions` actions named A, B, ... pushed through Do, `undos`
// of them undone, each call checked as it was made; the log is empty after.
struct History {
    Log log;
    UndoHistory h;
    UndoableAction* a[5];
    History(int actions, int undos)
    {
        static const char* names[5] = {"A", "B", "C", "D", "E"};
        for (int i = 0; i < actions; ++i) {
            a[i] = new TestAction(&log, names[i]);
            EXPECT_EQ(h.Push(a[i], 0), 1);
            EXPECT_EQ(log.Take(), std::string("+") + names[i]);
        }
        for (int i = actions - 1; i >= actions - undos; --i) {
            EXPECT_EQ(h.Undo(), 1);
            EXPECT_EQ(log.Take(), std::string("-") + names[i]);
        }
    }
};

}  // namespace

TEST(UndoHistory, NewHistoryHasOnlyTheSentinelAndNothingToUndoOrRedo)
{
    UndoHistory h;
    EXPECT_EQ(h.count, 1u);
    EXPECT_EQ(h.current, h.first);
    EXPECT_EQ(h.first, h.last);
    EXPECT_EQ(h.limit, 0xFFFFFFFFu);
    EXPECT_EQ(h.Undo(), 0);
    EXPECT_EQ(h.Redo(), 0);
    ExpectConsistent(h);
}

TEST(UndoHistory, PushRunsDoUnlessAlreadyApplied)
{
    Log log;
    UndoHistory h;
    EXPECT_EQ(h.Push(new TestAction(&log, "A"), 0), 1);
    EXPECT_EQ(log.Take(), "+A");
    EXPECT_EQ(h.Push(new TestAction(&log, "B"), 1), 1);
    EXPECT_EQ(log.Take(), "");
    EXPECT_EQ(h.count, 3u);
    ExpectConsistent(h);
}

TEST(UndoHistory, UndoAndRedoWalkTheHistoryCallingUndoAndDo)
{
    History f(2, 0);
    EXPECT_EQ(UndoAll(f.h), 2);
    EXPECT_EQ(f.log.Take(), "-B -A");
    EXPECT_EQ(f.h.current, f.h.first);

    EXPECT_EQ(RedoAll(f.h), 2);
    EXPECT_EQ(f.log.Take(), "+A +B");
    EXPECT_EQ(f.h.current, f.h.last);
    ExpectConsistent(f.h);
}

namespace {

// A push onto a history of A and B with `undos` of them undone: C, already applied or run
// with Do answering `answer`.
struct PushCase {
    const char* name;
    int undos;
    int alreadyApplied;
    int answer;
    int pushed;            // what Push answers
    const char* pushLog;   // the calls the push made
    const char* actions;   // the history after it
    const char* current;
    int redos;             // then redone to the end
    const char* walkLog;   // the calls of redoing and then undoing everything
};

const PushCase kPushCases[] = {
    {"AfterUndoDropsTheRedoTail", 1, 0, 1, 1, "+C ~B", "A C", "C", 0, "-C -A"},
    {"AfterUndoingEverythingReplacesTheWholeHistory", 2, 1, 1, 1, "~A ~B", "C", "C", 0, "-C"},
    {"WhoseDoFailsDeletesTheActionAndKeepsTheRedoTail", 1, 0, 0, 0, "+C ~C", "A B", "A", 1, "+B -B -A"},
};

void PrintTo(const PushCase& c, std::ostream* os) { *os << c.name; }

class UndoHistoryPush : public ::testing::TestWithParam<PushCase> {};

}  // namespace

TEST_P(UndoHistoryPush, LeavesTheHistoryItsCallsAndWalkAsExpected)
{
    const PushCase& c = GetParam();
    History f(2, c.undos);
    EXPECT_EQ(f.h.Push(new TestAction(&f.log, "C", c.answer), c.alreadyApplied), c.pushed);
    EXPECT_EQ(f.log.Take(), c.pushLog);
    EXPECT_EQ(Names(f.h), c.actions);
    EXPECT_EQ(f.h.count, 1 + (strlen(c.actions) + 1) / 2);
    EXPECT_EQ(Name(f.h.current), c.current);
    ExpectConsistent(f.h);
    EXPECT_EQ(RedoAll(f.h), c.redos);
    EXPECT_EQ(UndoAll(f.h), int(f.h.count) - 1);
    EXPECT_EQ(f.log.Take(), c.walkLog);
    ExpectConsistent(f.h);
}

INSTANTIATE_TEST_SUITE_P(Cases, UndoHistoryPush, ::testing::ValuesIn(kPushCases),
                         [](const ::testing::TestParamInfo<PushCase>& info) { return info.param.name; });

TEST(UndoHistory, PushOfNullAnswersZero)
{
    UndoHistory h;
    EXPECT_EQ(h.Push(nullptr, 0), 0);
    EXPECT_EQ(h.Push(nullptr, 1), 0);
    EXPECT_EQ(h.count, 1u);
}

TEST(UndoHistory, ResetDeletesEverythingButTheSentinelAndLeavesNothingCurrent)
{
    History f(2, 1);
    f.h.Reset();
    EXPECT_EQ(f.log.Take(), "~A ~B");
    EXPECT_EQ(f.h.current, nullptr);
    EXPECT_EQ(f.h.count, 1u);
    EXPECT_EQ(f.h.first, f.h.last);
    EXPECT_EQ(f.h.Undo(), 0);
    EXPECT_EQ(f.h.Redo(), 0);
    EXPECT_EQ(f.log.Take(), "");
    ExpectConsistent(f.h);

    f.h.Push(new TestAction(&f.log, "C"), 0);
    EXPECT_EQ(f.h.count, 2u);
    EXPECT_EQ(UndoAll(f.h), 1);
    EXPECT_EQ(RedoAll(f.h), 1);
    EXPECT_EQ(f.log.Take(), "+C -C +C");
    ExpectConsistent(f.h);
}

TEST(UndoHistory, DestructorDeletesEveryActionOnce)
{
    Log log;
    {
        UndoHistory h;
        h.Push(new TestAction(&log, "A"), 0);
        h.Push(new TestAction(&log, "B"), 0);
        h.Undo();
        log.Take();
    }
    EXPECT_EQ(log.Take(), "~A ~B");
}

TEST(UndoHistory, ManyActionsAreKeptWithoutBound)
{
    Log log;
    UndoHistory h;
    const u32 n = 5000;
    for (u32 i = 0; i < n; ++i) h.Push(new TestAction(&log, "x"), 1);
    EXPECT_EQ(h.count, n + 1);
    EXPECT_EQ(UndoAll(h), int(n));
    ExpectConsistent(h);
}

namespace {

// EraseRange of a run of the history A..E with `undos` of them undone.
struct EraseCase {
    const char* name;
    int undos;
    int from, to;          // indices of A..E
    const char* eraseLog;  // the calls the erase made
    const char* actions;   // the history after it
    const char* current;
    int redos;             // then redone to the end
    const char* walkLog;   // the calls of redoing and then undoing everything
};

const EraseCase kEraseCases[] = {
    {"DeletesTheRunInOrderAndRelinks", 0, 1, 3, "~B ~C ~D", "A E", "E", 0, "-E -A"},
    // Current C (D and E undone); erasing B..D makes A current and E stays redoable.
    {"HoldingCurrentMovesCurrentBeforeTheRun", 2, 1, 3, "~B ~C ~D", "A E", "A", 1, "+E -E -A"},
    {"OfTheNewestActionsMovesLastAndCurrent", 0, 3, 4, "~D ~E", "A B C", "C", 0, "-C -B -A"},
    {"OfEverythingLeavesTheSentinelCurrent", 1, 0, 4, "~A ~B ~C ~D ~E", "", "sentinel", 0, ""},
    {"OfOneActionBeforeCurrentKeepsCurrent", 1, 1, 1, "~B", "A C D E", "D", 1, "+E -E -D -C -A"},
};

void PrintTo(const EraseCase& c, std::ostream* os) { *os << c.name; }

class UndoHistoryEraseRange : public ::testing::TestWithParam<EraseCase> {};

}  // namespace

// After the erase the history is linked as listed, with the right current and last actions:
// walking it calls what is left in order, and a push at its end appends.
TEST_P(UndoHistoryEraseRange, LeavesTheRestLinkedAndWalkable)
{
    const EraseCase& c = GetParam();
    History f(5, c.undos);
    EXPECT_EQ(f.h.EraseRange(f.a[c.from], f.a[c.to]), 1);
    EXPECT_EQ(f.log.Take(), c.eraseLog);
    EXPECT_EQ(Names(f.h), c.actions);
    const u32 left = u32(strlen(c.actions) + 1) / 2;
    EXPECT_EQ(f.h.count, 1 + left);
    EXPECT_EQ(Name(f.h.current), c.current);
    EXPECT_EQ(Name(f.h.last), left ? std::string(1, c.actions[strlen(c.actions) - 1]) : "sentinel");
    ExpectConsistent(f.h);
    EXPECT_EQ(RedoAll(f.h), c.redos);
    EXPECT_EQ(UndoAll(f.h), int(left));
    EXPECT_EQ(f.log.Take(), c.walkLog);

    EXPECT_EQ(RedoAll(f.h), int(left));
    f.log.Take();
    EXPECT_EQ(f.h.Push(new TestAction(&f.log, "F"), 1), 1);
    EXPECT_EQ(Names(f.h), left ? std::string(c.actions) + " F" : "F");
    EXPECT_EQ(f.h.count, 2 + left);
    ExpectConsistent(f.h);
}

INSTANTIATE_TEST_SUITE_P(Cases, UndoHistoryEraseRange, ::testing::ValuesIn(kEraseCases),
                         [](const ::testing::TestParamInfo<EraseCase>& info) { return info.param.name; });

TEST(UndoHistory, EraseRangeRefusesRunsThatAreNotForwardRunsOfThisHistory)
{
    History f(5, 0);
    History other(5, 0);
    EXPECT_EQ(f.h.EraseRange(f.a[3], f.a[1]), 0);           // backwards
    EXPECT_EQ(f.h.EraseRange(f.h.first, f.a[1]), 0);        // includes the sentinel
    EXPECT_EQ(f.h.EraseRange(other.a[0], other.a[1]), 0);   // another history's actions
    EXPECT_EQ(f.h.EraseRange(f.a[0], other.a[1]), 0);       // ends outside
    EXPECT_EQ(f.h.EraseRange(nullptr, f.a[1]), 0);
    EXPECT_EQ(f.h.EraseRange(f.a[1], nullptr), 0);
    EXPECT_EQ(f.log.Take(), "");
    EXPECT_EQ(f.h.count, 6u);
    ExpectConsistent(f.h);
    ExpectConsistent(other.h);
}
