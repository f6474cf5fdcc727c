/*
 * Checks a doubly linked list whose links live inside the listed objects, so linking and unlinking
 * touch the embedded nodes and the objects stay where they are. Contents are read both from the
 * head and from the tail, because a change that mends only one direction would look right from the
 * other. The last tests cover lifetime: list and objects may be destroyed in either order, and
 * whichever goes first undoes the links.
 */
#include "TavLinkedList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The node is given the address of its enclosing object, which is how a walk over nodes gets back
// to the values.
struct Item {
    int value = 0;
    TavLinkedListNode<Item> node{this};
    explicit Item(int v) : value(v) {}
};

std::vector<int> Values(const TavLinkedList<Item>& list)
{
    std::vector<int> values;
    for (auto* node = list.GetHead(); node; node = node->next)
        values.push_back(node->item->value);
    return values;
}

std::vector<int> ValuesBackwards(const TavLinkedList<Item>& list)
{
    std::vector<int> values;
    for (auto* node = list.GetTail(); node; node = node->previous)
        values.push_back(node->item->value);
    return values;
}

TEST(TavLinkedListTest, AppendLinksAfterTheTail)
{
    Item a(1), b(2), c(3);
    TavLinkedList<Item> list;
    // An empty list already reports itself in use, so IsInUse is no test for having elements.
    EXPECT_EQ(list.IsInUse(), 1);
    list.Append(&a.node);
    list.Append(&b.node);
    list.Append(&c.node);
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ValuesBackwards(list), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(b.node.list, &list);
    EXPECT_EQ(b.node.previous, &a.node);
    EXPECT_EQ(b.node.next, &c.node);
}

TEST(TavLinkedListTest, InsertAndPrependPlaceNodesWhereAsked)
{
    Item a(1), b(2), c(3), d(4), e(5);
    TavLinkedList<Item> list;
    // The order grows as 2; 1 2; 1 2 4; 1 2 3 4. Inserting before null then means the end, which
    // puts 5 last.
    list.Append(&b.node);
    list.Prepend(&a.node);
    list.InsertAfter(&b.node, &d.node);
    list.InsertBefore(&d.node, &c.node);
    list.InsertBefore(nullptr, &e.node);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(ValuesBackwards(list), (std::vector<int>{5, 4, 3, 2, 1}));
    EXPECT_EQ(list.GetCount(), 5u);
}

TEST(TavLinkedListTest, RemoveJoinsTheNeighboursAndClearsTheNode)
{
    Item a(1), b(2), c(3);
    TavLinkedList<Item> list;
    list.Append(&a.node);
    list.Append(&b.node);
    list.Append(&c.node);

    list.Remove(&b.node);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
    EXPECT_EQ(b.node.next, nullptr);
    EXPECT_EQ(b.node.previous, nullptr);
    EXPECT_EQ(b.node.list, nullptr);
    // Removal clears the links and the list pointer but keeps the item pointer, so the node still
    // knows its object.
    EXPECT_EQ(b.node.item, &b);

    // Node 1 leaves as head and node 3 as the sole remaining node, so head and tail must both end
    // up null.
    list.Remove(&a.node);
    list.Remove(&c.node);
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(TavLinkedListTest, RemovingTheOnlyNodeEmptiesTheList)
{
    Item a(1);
    TavLinkedList<Item> list;
    list.Append(&a.node);
    list.Remove(&a.node);
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(a.node.next, nullptr);
    EXPECT_EQ(a.node.previous, nullptr);
    EXPECT_EQ(a.node.list, nullptr);
}

TEST(TavLinkedListTest, DestroyingTheListUnlinksButKeepsTheObjects)
{
    Item a(1), b(2);
    {
        // The owner is a pointer the list hands back through GetOwner. It is set to an object that
        // is also listed, and that object still outlives the list.
        TavLinkedList<Item> list(&a);
        EXPECT_EQ(list.GetOwner(), &a);
        list.Append(&a.node);
        list.Append(&b.node);
    }
    EXPECT_FALSE(a.node.IsLinked());
    EXPECT_FALSE(b.node.IsLinked());
    EXPECT_EQ(a.node.next, nullptr);
    EXPECT_EQ(b.value, 2);
}

TEST(TavLinkedListTest, DestroyingAListedObjectLeavesTheList)
{
    TavLinkedList<Item> list;
    Item a(1);
    {
        // This object dies while linked, and its node takes itself out: the tail moves back to the
        // first node. That first object is declared after the list, so it too is destroyed while
        // the list exists.
        Item b(2);
        list.Append(&a.node);
        list.Append(&b.node);
    }
    EXPECT_EQ(Values(list), (std::vector<int>{1}));
    EXPECT_EQ(list.GetTail(), &a.node);
}

}  // namespace
