/*
 * Checks script values through their public calls: how copies share one object, which type codes
 * they report, how members, arrays and function calls behave, and what is left of a value once its
 * movie is released. Each test builds its own Kit and makes a movie from it, so no state passes
 * between tests. Values come from the movie's create calls, from plain literals, or by name
 * through Get. Where a movie carries a script, the test calls Advance before reading what the
 * script stored.
 */
#include "KitFixture.h"

#include <gtest/gtest.h>

namespace platform::flashui {
namespace {

TEST(Value, CopiesShareOneReferenceCountedObject)
{
    Kit kit;
    Ref<Movie> m = kit.Make(Kit::Json(""));
    Value a = m->CreateObject();
    // A plain pointer keeps nothing alive, so every use of o stays above the line that overwrites
    // a.
    Object* o = a.GetObject();
    // Later counts are compared with this start value, so the test does not depend on how many
    // references a new object begins with.
    const int32_t base = o->RefCount();
    {
        Value b = a;  // a copy takes a reference
        EXPECT_EQ(o->RefCount(), base + 1);
        EXPECT_TRUE(b.IsManaged());
        // Written through b and read through a after b is gone, which shows that both reach the
        // same object.
        b.SetMember("x", 1);
    }
    EXPECT_EQ(o->RefCount(), base);  // the copy's release drops it
    Value x;
    EXPECT_TRUE(a.GetMember("x", &x));
    EXPECT_EQ(x.GetInt(), 1);
    a = Value(3);  // overwriting releases
    EXPECT_FALSE(a.IsManaged());
}

TEST(Value, TypeCodesAndKinds)
{
    Kit kit;
    Ref<Movie> m = kit.Make(Kit::Json(R"({"type":"clip","name":"mc"})"));
    struct Case {
        Value v;
        uint32_t code;
        bool display;
    } cases[] = {
        {Value(), kTypeUndefined, false},
        {Value::Null(), kTypeNull, false},
        {Value(true), kTypeBool, false},
        {Value(int32_t{3}), kTypeInt, false},
        {Value(2.5), kTypeNumber, false},
        {Value("s"), kTypeString, false},
        {m->CreateObject(), kTypeObject | kTypeManagedBit, false},
        {m->CreateArray(), kTypeArray | kTypeManagedBit, false},
        {Get(*m, "mc"), kTypeDisplayObject | kTypeManagedBit, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.v.TypeCode(), c.code) << c.v.ToString();
        // With the managed bit off both sides, kTypeMask must keep the whole kind: an array's
        // kTypeArray | kTypeManagedBit has to come out as plain kTypeArray.
        EXPECT_EQ(c.v.TypeCode() & kTypeMask & ~kTypeManagedBit, c.code & ~kTypeManagedBit);
        EXPECT_EQ(c.v.IsDisplayObject(), c.display) << c.v.ToString();
    }
    // Ints and numbers stay apart.
    EXPECT_TRUE(Value(int32_t{2}).IsInt());
    // A whole number stored as a double stays a number; the kind follows the C++ type, not the
    // value.
    EXPECT_FALSE(Value(2.0).IsInt());
}

TEST(Value, MembersKeepTheirFirstOrderAndArraysGrow)
{
    Kit kit;
    Ref<Movie> m = kit.Make(Kit::Json(""));
    Value o = m->CreateObject();
    EXPECT_TRUE(o.SetMember("b", 1));
    EXPECT_TRUE(o.SetMember("a", 2));
    EXPECT_TRUE(o.SetMember("b", 3));  // overwrite keeps the place
    EXPECT_EQ(testing::Describe(o), "{b:3(int),a:2(int)}");
    EXPECT_FALSE(o.GetMember("missing", nullptr));
    EXPECT_FALSE(Value(5).SetMember("x", 1));  // not an object

    Value arr = m->CreateArray();
    EXPECT_TRUE(arr.PushBack("x"));
    EXPECT_TRUE(arr.PushBack(o));
    // The array holds two elements here, so writing index 3 grows it to four and leaves index 2 as
    // an undefined gap.
    EXPECT_TRUE(arr.SetElement(3, 1.5));
    EXPECT_EQ(arr.GetArraySize(), 4u);
    Value e;
    EXPECT_TRUE(arr.GetElement(1, &e));
    EXPECT_TRUE(e.StrictEquals(o));
    EXPECT_TRUE(arr.GetElement(2, &e));
    EXPECT_TRUE(e.IsUndefined());
    // Index 4 equals the size and is the first one out of range.
    EXPECT_FALSE(arr.GetElement(4, &e));
    EXPECT_FALSE(o.PushBack(1));
}

TEST(Value, InvokeAnswersWhetherTheFunctionExistedAndHandlersSeeThisAndArguments)
{
    Kit kit;
    Ref<Movie> m = kit.Make(Kit::Json(""));
    Value seenThis;
    std::vector<Value> seenArgs;
    testing::LambdaHandler handler([&](Value* ret, Movie* movie, const Value& self, std::span<const Value> args) {
        EXPECT_EQ(movie, m.Get());
        seenThis = self;
        // The span only views the caller's arguments, so they are copied out to be checked after
        // Invoke returns.
        seenArgs.assign(args.begin(), args.end());
        *ret = Value(static_cast<int32_t>(args.size()) * 10);
    });
    Value obj = m->CreateObject();
    obj.SetMember("Fn", m->CreateFunction(&handler));
    const Value args[] = {Value("a"), Value(2.5), Value(true)};
    Value result;
    EXPECT_TRUE(obj.Invoke("Fn", args, &result));
    EXPECT_TRUE(seenThis.StrictEquals(obj));
    ASSERT_EQ(seenArgs.size(), 3u);
    EXPECT_EQ(seenArgs[0].GetString(), "a");
    EXPECT_EQ(result.GetInt(), 30);

    // A known value goes in first, so that finding undefined afterwards proves the failed call
    // cleared the result.
    result = Value(7);
    EXPECT_FALSE(obj.Invoke("Absent", args, &result));
    EXPECT_TRUE(result.IsUndefined());
    obj.SetMember("NotAFunction", 3);
    EXPECT_FALSE(obj.Invoke("NotAFunction"));
    EXPECT_FALSE(Value().Invoke("Fn"));
}

TEST(Value, ScriptCyclesComeApartWhenTheMovieGoes)
{
    // Run under LeakSanitizer: objects that point at each other are freed.
    Kit kit;
    // Makes two cycles: a and b hold each other, and a holds a function that captures b. Reference
    // counts alone would never reach zero for them.
    Ref<Movie> m = kit.Make(Kit::Json("", "local a = Object(); local b = Object(); a.b = b; b.a = a; "
                                          "self.keep = a; a.fn = function() return b end"));
    m->Advance(0);
    EXPECT_FALSE(kit.LoggedError());
    Value kept = Get(*m, "keep");
    m = Ref<Movie>();
    // A value that outlived its movie is empty but safe to use.
    EXPECT_FALSE(kept.GetMember("b", nullptr));
    EXPECT_FALSE(kept.Invoke("fn"));
}

}  // namespace
}  // namespace platform::flashui

namespace platform::flashui {
namespace {

TEST(Value, LongChainsFreeWithoutRecursionAndDeepTreesAreRefused)
{
    Kit kit(100'000'000);
    // The first loop links 100000 objects through next, so a release that recursed per link would
    // go that many calls deep. The second nests clips until one is refused; its bound of 100 has
    // to stay above the depth limit for the break to be reached.
    Ref<Movie> m = kit.Make(Kit::Json("", "local h = Object()\n"
                                          "for i = 1, 100000 do local n = Object(); n.next = h; h = n end\n"
                                          "self.h = h\n"
                                          "local c, depth = self, 0\n"
                                          "for i = 1, 100 do\n"
                                          "  local n = c.createEmptyMovieClip('c')\n"
                                          "  if n == nil then break end\n"
                                          "  c, depth = n, depth + 1\n"
                                          "end\n"
                                          "self.depth = depth"));
    m->Advance(0);
    // The message is evaluated only when the check fails, so back() is not called on a log that
    // may be empty.
    EXPECT_FALSE(kit.LoggedError()) << kit.log.lines.back().second;
    // Counting starts below self, which takes up one level of the limit.
    EXPECT_EQ(Get(*m, "depth").GetInt(), kMaxDisplayDepth - 1);
    // Dropping the only kit-side reference to the head frees the whole list.
    EXPECT_TRUE(m->SetVariable("h", Value()));
    m = Ref<Movie>();
}

}  // namespace
}  // namespace platform::flashui
