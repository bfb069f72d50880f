// The collections: array growth, insertion and removal with counts, elements
// passed in from the array itself, list walking with removal, map walking
// that visits every key once, rehashing, and the faults for bad indexes and
// stale positions.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/afx/array.h"
#include "platform/afx/list.h"
#include "platform/afx/map.h"

namespace {

// Copies the array through its own operator[], as plain ints, so that a whole array can be
// compared and printed in one expectation.
std::vector<int> Items(const CWordArray& a) {
  std::vector<int> v;
  for (int i = 0; i < a.GetSize(); ++i) v.push_back(a[i]);
  return v;
}

void Fill(CWordArray& a, std::initializer_list<WORD> items) {
  a.RemoveAll();
  for (WORD w : items) a.Add(w);
}

// GetNext answers the element at pos and then moves pos on, leaving null after the last one, so
// the loop has no step of its own. An empty list has a null head position and gives an empty
// vector.
template <class L>
std::vector<std::string> Walk(const L& list) {
  std::vector<std::string> v;
  for (POSITION pos = list.GetHeadPosition(); pos;) v.push_back(std::string(list.GetNext(pos)));
  return v;
}

// Goes through the list from the tail by its backward links. Comparing it with Walk finds an
// insertion that joined a node in one direction only.
template <class L>
std::vector<std::string> WalkBack(const L& list) {
  std::vector<std::string> v;
  for (POSITION pos = list.GetTailPosition(); pos;) v.push_back(std::string(list.GetPrev(pos)));
  return v;
}

using Strings = std::vector<std::string>;

}  // namespace

// ---- Arrays -------------------------------------------------------------------

TEST(ArrayTest, InsertAndRemoveWithCounts) {
  struct Case {
    const char* edge;
    bool insert;
    int index;
    int count;
    std::vector<int> want;
  };
  // Each case starts from 0 1 2 3 4 and inserts nines. For index 7 with count 2 the size becomes 7
  // + 2 = 9: slots 5 and 6 are the gap and read 0, slots 7 and 8 hold the nines.
  const Case cases[] = {
      {"insert three in the middle", true, 2, 3, {0, 1, 9, 9, 9, 2, 3, 4}},
      {"insert at the head", true, 0, 1, {9, 0, 1, 2, 3, 4}},
      {"insert just past the end appends", true, 5, 2, {0, 1, 2, 3, 4, 9, 9}},
      {"insert beyond the end fills the gap with zeros", true, 7, 2, {0, 1, 2, 3, 4, 0, 0, 9, 9}},
      {"insert a count of zero does nothing", true, 1, 0, {0, 1, 2, 3, 4}},
      {"remove three from the middle", false, 1, 3, {0, 4}},
      {"remove the last", false, 4, 1, {0, 1, 2, 3}},
      {"remove everything", false, 0, 5, {}},
      {"remove a count of zero at the end", false, 5, 0, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    CWordArray a;
    Fill(a, {0, 1, 2, 3, 4});
    if (c.insert)
      a.InsertAt(c.index, 9, c.count);
    else
      a.RemoveAt(c.index, c.count);
    EXPECT_EQ(Items(a), c.want) << c.edge;
    // The upper bound is the size less one, so it is -1 once everything has been removed.
    EXPECT_EQ(a.GetUpperBound(), static_cast<int>(c.want.size()) - 1) << c.edge;
  }
}

TEST(ArrayTest, SetSizeAndSetAtGrowZeroTheNewElements) {
  CWordArray a;
  // The second argument is the growth step for later additions and adds no elements: the size is
  // 3, not 5.
  a.SetSize(3, 2);
  EXPECT_EQ(Items(a), (std::vector<int>{0, 0, 0}));
  a[0] = 7;
  a[1] = 8;
  a[2] = 9;
  // Slots 1 and 2 held 8 and 9 before the shrink. Growing to 4 must set them to zero again, even
  // if the same storage is used.
  a.SetSize(1);
  a.SetSize(4);
  EXPECT_EQ(Items(a), (std::vector<int>{7, 0, 0, 0})) << "elements dropped by shrinking do not come back";
  // Index 6 in an array of four makes the size 7, with slots 4 and 5 set to zero.
  a.SetAtGrow(6, 5);
  EXPECT_EQ(Items(a), (std::vector<int>{7, 0, 0, 0, 0, 0, 5}));
  a.SetAtGrow(1, 3);
  EXPECT_EQ(a.GetSize(), 7) << "SetAtGrow inside the array does not grow it";
  EXPECT_EQ(a.GetAt(1), 3);
  EXPECT_EQ(a.Add(4), 7) << "Add answers the new index";
  a.SetSize(0);
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.GetData(), nullptr);

  CObArray objects;
  // A growth step of 0 must still allow a large size, and each new pointer must be null.
  objects.SetSize(1000, 0);
  for (int i = 0; i < objects.GetSize(); ++i) ASSERT_EQ(objects[i], nullptr);
}

TEST(ArrayTest, ElementsFromTheArrayItselfSurviveItsGrowth) {
  CStringArray a;
  a.Add("first");
  a.Add("second");
  a.Add("third");
  // Add takes a reference to an element whose storage it may have to replace, so the text must be
  // kept until the new element has it. Three elements and 100 more make 103, the last at index
  // 102.
  for (int i = 0; i < 100; ++i) a.Add(a[0]);  // the reference points into the array as it moves
  EXPECT_EQ(a.GetSize(), 103);
  EXPECT_STREQ(a[102], "first");
  // The insertion moves its own source from index 2 to 52, so the value must be taken before the
  // shift. Afterwards the old elements begin at 50: "first" there and "second" at 51.
  a.InsertAt(0, a[2], 50);
  EXPECT_STREQ(a[0], "third");
  EXPECT_STREQ(a[49], "third");
  EXPECT_STREQ(a[50], "first");
  // The source is again inside the array, which grows from 153 to 1001 elements during the call.
  a.SetAtGrow(1000, a[51]);
  EXPECT_STREQ(a[1000], "second");
  EXPECT_STREQ(a[999], "") << "new texts are empty";

  // Takes the fifty copies of "third" out again, so that cutting to two elements leaves "first"
  // and "second".
  a.RemoveAt(0, 50);
  a.SetSize(2);
  // Appending an array to itself must copy only the two elements present at the start. The copy
  // begins at index 2 and the size becomes 4.
  EXPECT_EQ(a.Append(a), 2) << "Append answers where the copy starts";
  ASSERT_EQ(a.GetSize(), 4);
  EXPECT_STREQ(a[2], "first");
  EXPECT_STREQ(a[3], "second");

  CStringArray b;
  b.Add("x");
  b.Add("y");
  // The whole of b goes in before the old index 1: first, x, y, second, first, second.
  a.InsertAt(1, &b);
  EXPECT_EQ(a.GetSize(), 6);
  EXPECT_STREQ(a[1], "x");
  EXPECT_STREQ(a[2], "y");
  EXPECT_STREQ(a[3], "second");
  EXPECT_STREQ(a[5], "second");
  // Copy replaces what b held, so the size is 6 and not 2 + 6.
  b.Copy(a);
  EXPECT_EQ(b.GetSize(), 6);
  EXPECT_STREQ(b[5], "second");
}

TEST(ArrayTest, EachTypedArrayHasItsOwnRunTimeClass) {
  CObArray ob;
  CPtrArray ptr;
  CStringArray str;
  CByteArray bytes;
  CUIntArray uints;
  CDWordArray dwords;
  EXPECT_TRUE(ob.IsKindOf(RUNTIME_CLASS(CObArray)));
  EXPECT_TRUE(ob.IsKindOf(RUNTIME_CLASS(CObject)));
  // The two pointer arrays are separate classes: both derive from CObject, but neither counts as
  // the other.
  EXPECT_FALSE(ob.IsKindOf(RUNTIME_CLASS(CPtrArray)));
  EXPECT_STREQ(str.GetRuntimeClass()->m_lpszClassName, "CStringArray");
  EXPECT_STREQ(ptr.GetRuntimeClass()->m_lpszClassName, "CPtrArray");
  // These values have the top bit set, so a signed or too narrow element type would fail the
  // comparisons below.
  bytes.Add(0xFF);
  uints.Add(0xFFFFFFFFu);
  dwords.Add(0x80000000u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(uints[0], 0xFFFFFFFFu);
  EXPECT_EQ(dwords[0], 0x80000000u);
  // Classes are compared by the address of their run-time record, so the search by name must find
  // that same record and not an equal copy.
  EXPECT_EQ(CRuntimeClass::FromName("CMapStringToPtr"), RUNTIME_CLASS(CMapStringToPtr));
}

TEST(ArrayDeathTest, AnIndexOutsideTheArrayStopsTheProgram) {
  struct Case {
    const char* call;
    // A plain function pointer is enough because the lambdas capture nothing; each gets the array
    // it is to misuse.
    void (*run)(CWordArray&);
  };
  // With five elements, 5 is the first bad index. RemoveAt(3, 3) starts inside the array but would
  // reach 3 + 3 = 6. The operator[] case expects the name ElementAt, since that is the method the
  // message names.
  const Case cases[] = {
      {"GetAt", [](CWordArray& a) { (void)a.GetAt(-1); }},
      {"GetAt", [](CWordArray& a) { (void)a.GetAt(5); }},
      {"ElementAt", [](CWordArray& a) { a[5] = 1; }},
      {"SetAt", [](CWordArray& a) { a.SetAt(5, 1); }},
      {"RemoveAt", [](CWordArray& a) { a.RemoveAt(3, 3); }},
      {"RemoveAt", [](CWordArray& a) { a.RemoveAt(-1); }},
      {"InsertAt", [](CWordArray& a) { a.InsertAt(-1, 1); }},
      {"InsertAt", [](CWordArray& a) { a.InsertAt(0, 1, -2); }},
      {"SetAtGrow", [](CWordArray& a) { a.SetAtGrow(-1, 1); }},
      {"SetSize", [](CWordArray& a) { a.SetSize(-1); }},
  };
  for (const Case& c : cases) {
    // The statement runs in a child process, so the array is built inside it and the test itself
    // goes on. The pattern checks that the message names the class and the method, and not merely
    // that the program died.
    EXPECT_DEATH(
        {
          CWordArray a;
          Fill(a, {0, 1, 2, 3, 4});
          c.run(a);
        },
        std::string("CWordArray::") + c.call)
        << c.call;
  }
}

// ---- Lists ------------------------------------------------------------------------

TEST(ListTest, PositionsWalkInsertAndFind) {
  CStringList list;
  // The positions b and d stay valid while other elements are added around them.
  POSITION b = list.AddTail("b");
  list.AddHead("a");
  POSITION d = list.AddTail("d");
  list.InsertBefore(d, "c");
  list.InsertAfter(d, "e");
  // A null position stands for the end of the list: InsertBefore then adds at the head and
  // InsertAfter at the tail.
  list.InsertBefore(nullptr, "head");
  list.InsertAfter(nullptr, "tail");
  EXPECT_EQ(Walk(list), (Strings{"head", "a", "b", "c", "d", "e", "tail"}));
  EXPECT_EQ(WalkBack(list), (Strings{"tail", "e", "d", "c", "b", "a", "head"}));
  EXPECT_EQ(list.GetCount(), 7);
  EXPECT_STREQ(list.GetHead(), "head");
  EXPECT_STREQ(list.GetTail(), "tail");

  CString key("b");  // found by its text, not by where it is stored
  EXPECT_EQ(list.Find(key), b);
  list.AddTail("b");
  // The second argument is the position after which the search starts. Giving b skips b itself and
  // finds the later copy, and giving that copy finds nothing more.
  POSITION second_b = list.Find("b", b);
  ASSERT_NE(second_b, nullptr);
  EXPECT_NE(second_b, b);
  EXPECT_EQ(list.Find("b", second_b), nullptr);
  EXPECT_EQ(list.Find("zz"), nullptr);

  // Index 0 is "head" and 1 is "a", so 2 is b. The list has eight elements by now, so 8 is the
  // first index without a position.
  EXPECT_EQ(list.FindIndex(2), b);
  EXPECT_EQ(list.FindIndex(8), nullptr);
  EXPECT_EQ(list.FindIndex(-1), nullptr);
  list.SetAt(b, "B");
  EXPECT_STREQ(list.GetAt(b), "B");
  EXPECT_STREQ(list.RemoveHead(), "head");
  // This is the second "b", added at the tail for the search. The first one was changed to "B" in
  // place and stays.
  EXPECT_STREQ(list.RemoveTail(), "b");
  EXPECT_EQ(Walk(list), (Strings{"a", "B", "c", "d", "e", "tail"}));
}

TEST(ListTest, RemovingWhileWalking) {
  CPtrList list;
  int items[10];
  for (int& i : items) list.AddTail(&i);
  // Take out every other element, the one just handed out.
  int index = 0;
  for (POSITION pos = list.GetHeadPosition(); pos; ++index) {
    // The position is kept and pos is moved on before the removal. Removing first would leave pos
    // on a node that no longer exists, and GetNext would stop the program.
    POSITION here = pos;
    list.GetNext(pos);
    if (index % 2 == 0) list.RemoveAt(here);
  }
  ASSERT_EQ(list.GetCount(), 5);
  std::vector<void*> left;
  for (POSITION pos = list.GetHeadPosition(); pos;) left.push_back(list.GetNext(pos));
  EXPECT_EQ(left, (std::vector<void*>{&items[1], &items[3], &items[5], &items[7], &items[9]}));

  // Then everything, from the tail: the list ends empty and usable.
  for (POSITION pos = list.GetTailPosition(); pos;) {
    POSITION here = pos;
    list.GetPrev(pos);
    list.RemoveAt(here);
  }
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  EXPECT_EQ(list.GetTailPosition(), nullptr);
  // A single element is head and tail at once, so both ends must be set again after the list was
  // emptied.
  list.AddHead(&items[0]);
  EXPECT_EQ(list.GetHead(), &items[0]);
  EXPECT_EQ(list.GetTail(), &items[0]);
}

TEST(ListTest, AddingAWholeListKeepsItsOrder) {
  CStringList a, b;
  a.AddTail("1");
  a.AddTail("2");
  b.AddTail("x");
  b.AddTail("y");
  // The added list keeps its order in front. Adding its elements one by one at the head would give
  // y, x.
  a.AddHead(&b);
  EXPECT_EQ(Walk(a), (Strings{"x", "y", "1", "2"}));
  a.AddTail(&b);
  EXPECT_EQ(Walk(a), (Strings{"x", "y", "1", "2", "x", "y"}));
  // Only the elements present at the start may be copied. A walk that ran on to the list's new end
  // would never finish. The count goes from 2 to 4 here and to 8 with AddHead.
  b.AddTail(&b);
  EXPECT_EQ(Walk(b), (Strings{"x", "y", "x", "y"})) << "a list added to itself once";
  b.AddHead(&b);
  EXPECT_EQ(b.GetCount(), 8);
  // The list a holds elements of its own, so emptying b leaves its six in place.
  b.RemoveAll();
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(a.GetCount(), 6);
}

TEST(ListDeathTest, EmptyEndsAndStalePositionsStopTheProgram) {
  EXPECT_DEATH(
      {
        CObList list;
        (void)list.GetHead();
      },
      "CObList::GetHead");
  EXPECT_DEATH(
      {
        CObList list;
        (void)list.RemoveTail();
      },
      "CObList::RemoveTail");
  // A second element stays in the list, so it is the stale position that stops the program and not
  // an empty list.
  EXPECT_DEATH(
      {
        CStringList list;
        POSITION pos = list.AddTail("gone");
        list.AddTail("other");
        list.RemoveAt(pos);
        (void)list.GetAt(pos);
      },
      "CStringList::GetAt");
  // RemoveAll makes a position stale just as RemoveAt does.
  EXPECT_DEATH(
      {
        CStringList list;
        POSITION pos = list.AddTail("gone");
        list.RemoveAll();
        list.GetNext(pos);
      },
      "CStringList::GetNext");
  // A position belongs to the list that gave it out. Here it is still valid in a, and b refuses it
  // although b has an element too.
  EXPECT_DEATH(
      {
        CStringList a;
        CStringList b;
        POSITION pos = a.AddTail("in a");
        b.AddTail("in b");
        b.RemoveAt(pos);
      },
      "CStringList::RemoveAt");
  EXPECT_DEATH(
      {
        CPtrList list;
        POSITION pos = nullptr;
        list.GetNext(pos);
      },
      "CPtrList::GetNext");
}

// ---- Maps -------------------------------------------------------------------------

TEST(MapTest, StringKeysMatchExactly) {
  CMapStringToPtr map;
  int one = 1, two = 2;
  map.SetAt("Alpha", &one);
  map.SetAt("beta", &two);
  void* found = nullptr;
  EXPECT_TRUE(map.Lookup("Alpha", found));
  EXPECT_EQ(found, &one);
  EXPECT_FALSE(map.Lookup("alpha", found)) << "case counts";
  EXPECT_FALSE(map.Lookup("Alph", found));
  map.SetAt("Alpha", &two);
  EXPECT_EQ(map.GetCount(), 2) << "setting a key again replaces its value";
  EXPECT_TRUE(map.Lookup("Alpha", found));
  EXPECT_EQ(found, &two);
  // Reading through operator[] adds the key as a side effect, which is why the count goes to 3.
  // Lookup leaves the map as it is.
  EXPECT_EQ(map["new"], nullptr) << "operator[] adds a new key as null";
  EXPECT_EQ(map.GetCount(), 3);
  EXPECT_TRUE(map.RemoveKey("Alpha"));
  EXPECT_FALSE(map.RemoveKey("Alpha"));
  EXPECT_FALSE(map.Lookup("Alpha", found));
  EXPECT_EQ(map.GetCount(), 2);

  CMapStringToString texts;
  EXPECT_FALSE(texts.RemoveKey("nothing")) << "an empty map";
  texts.SetAt("community", "public");
  // The reference from operator[] can be assigned to, so this adds the key and sets its text in
  // one step.
  texts["host"] = "router-1";
  CString value;
  EXPECT_TRUE(texts.Lookup("host", value));
  EXPECT_STREQ(value, "router-1");
  EXPECT_TRUE(texts.Lookup("community", value));
  EXPECT_STREQ(value, "public");
}

TEST(MapTest, WalkingVisitsEveryKeyOnceAndMayRemoveTheKeyJustVisited) {
  CMapStringToOb map;
  EXPECT_EQ(map.GetStartPosition(), nullptr);
  // With 300 keys in 17 buckets there are on average more than 17 in each, so the walk has to
  // follow long chains as well as cross from bucket to bucket.
  const int kKeys = 300;  // many per bucket of the default 17
  for (int i = 0; i < kKeys; ++i) map.SetAt(("key" + std::to_string(i)).c_str(), nullptr);
  ASSERT_EQ(map.GetCount(), kKeys);
  // The table keeps its size however many keys are added; only InitHashTable changes it.
  EXPECT_EQ(map.GetHashTableSize(), 17u);

  // A multiset keeps repeated keys. Its size shows how many steps the walk took, and the set made
  // from it shows how many keys were different. Both being 300 means that no key was missed or
  // repeated.
  std::multiset<std::string> seen;
  CString key;
  CObject* value = nullptr;
  for (POSITION pos = map.GetStartPosition(); pos;) {
    map.GetNextAssoc(pos, key, value);
    seen.insert(std::string(key));
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kKeys));
  EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), static_cast<std::size_t>(kKeys))
      << "no key twice";

  int visited = 0;
  for (POSITION pos = map.GetStartPosition(); pos; ++visited) {
    // GetNextAssoc hands out the entry and has already moved pos to the next one, so the entry
    // just handed out can be removed without harm to the walk.
    map.GetNextAssoc(pos, key, value);
    EXPECT_TRUE(map.RemoveKey(key));
  }
  EXPECT_EQ(visited, kKeys);
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_EQ(map.GetStartPosition(), nullptr);
}

TEST(MapTest, ResizingTheTableKeepsTheEntries) {
  CMapWordToPtr map;
  map.InitHashTable(3);
  int values[40];
  // The largest key is 39 * 1000 = 39000, which fits in a WORD, so the 40 keys are all different.
  // Key 0 is among them.
  for (WORD k = 0; k < 40; ++k) map.SetAt(static_cast<WORD>(k * 1000), &values[k]);
  // A key's bucket depends on the size of the table, so the entries must be placed anew when the
  // map already holds some.
  map.InitHashTable(101);
  EXPECT_EQ(map.GetHashTableSize(), 101u);
  EXPECT_EQ(map.GetCount(), 40);
  std::map<WORD, void*> all;
  WORD key = 0;
  void* value = nullptr;
  // The walk finds entries by following the table and Lookup by computing the bucket. An entry
  // left in a wrong bucket would pass the first and fail the second.
  for (POSITION pos = map.GetStartPosition(); pos;) {
    map.GetNextAssoc(pos, key, value);
    all[key] = value;
  }
  ASSERT_EQ(all.size(), 40u);
  for (WORD k = 0; k < 40; ++k) {
    void* found = nullptr;
    EXPECT_TRUE(map.Lookup(static_cast<WORD>(k * 1000), found));
    EXPECT_EQ(found, &values[k]);
  }

  CMapPtrToPtr ptrs;
  ptrs.SetAt(&values[1], &values[2]);
  // A key stored with a null value is still present. Lookup's result, not the value, tells it from
  // a missing key.
  ptrs.SetAt(&values[2], nullptr);
  EXPECT_TRUE(ptrs.Lookup(&values[2], value));
  EXPECT_EQ(value, nullptr);
  EXPECT_FALSE(ptrs.Lookup(&values[3], value));
  ptrs.RemoveAll();
  EXPECT_TRUE(ptrs.IsEmpty());
  ptrs[&values[0]] = &values[0];
  EXPECT_EQ(ptrs.GetCount(), 1) << "usable after RemoveAll";

  CMapPtrToWord words;
  words[&values[5]] = 0xBEEF;
  WORD w = 0;
  EXPECT_TRUE(words.Lookup(&values[5], w));
  EXPECT_EQ(w, 0xBEEF);
}

TEST(MapDeathTest, AStalePositionStopsTheProgram) {
  // The position still points at the entry that RemoveKey takes away. In the walk above the
  // removal was allowed because pos had already moved past the entry.
  EXPECT_DEATH(
      {
        CMapStringToPtr map;
        map.SetAt("only", nullptr);
        POSITION pos = map.GetStartPosition();
        map.RemoveKey("only");
        CString key;
        void* value;
        map.GetNextAssoc(pos, key, value);
      },
      "CMapStringToPtr::GetNextAssoc");
}
